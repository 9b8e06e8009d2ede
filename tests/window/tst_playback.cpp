// Transport controls and subtitle tracking against the real media backend, with clips that ffmpeg makes at start.
#include "subtitle_editor.h"
#include "window_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QMediaPlayer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <QtEndian>

#include <cstring>
#include <limits>

using namespace window_test;
using Probe = SubtitleEditorProbe;
using State = QMediaPlayer::PlaybackState;

// Stops the calling test function when a helper it called has failed.
#define CHECKED(call)                                                                                                  \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

namespace {

// The backend shares the machine with the rest of the suite, so every wait is long; a passing run never comes near.
constexpr int patience = 20000;

// The length that ffmpeg is asked to give the short clip. The slider's maximum, the End key's
// target and the duration label are checked against it.
constexpr qint64 clip_ms = 10'000;
// The largest value a QSlider can hold, 2,147,483,647. Read as milliseconds that is 596:31:23, and
// longer media have to be clamped to it.
constexpr int int_max = std::numeric_limits<int>::max();

// The button names what a press would do, not what the player is doing, so a stopped and a paused
// player share this text.
const QString play_text = QStringLiteral("\u25B6 Play");
const QString pause_text = QStringLiteral("\u23F8 Pause");

QString button_text_for(State state)
{
    return state == QMediaPlayer::PlayingState ? pause_text : play_text;
}

// Goes through the window's own formatter, so a comparison with it shows that a label holds the
// right moment but says nothing about the format. The format is pinned by the literal texts in
// clock_labels and long_media.
QString clock(qint64 ms)
{
    return Probe::format_time(ms);
}

QMediaPlayer *player(SubtitleEditor &window)
{
    return Probe::media_player(window);
}

QPushButton *button(SubtitleEditor &window, const char *name)
{
    // The lookup is by object name and type, and findChild gives null for an unknown name, so a
    // button renamed in the window has to be renamed in these tests too.
    return window.findChild<QPushButton *>(QLatin1String(name));
}

QSlider *slider(SubtitleEditor &window)
{
    return window.findChild<QSlider *>(QStringLiteral("time_slider"));
}

QString text_of(SubtitleEditor &window, const char *name)
{
    return label(window, name)->text();
}

void click(SubtitleEditor &window, const char *name)
{
    QTest::mouseClick(button(window, name), Qt::LeftButton);
}

// Waits for n more ticks of the tracking timer: each one has run update_current_subtitle when this returns.
void wait_ticks(SubtitleEditor &window, int n)
{
    // Qt calls slots in the order they were connected. The spy is connected after the window's own
    // slot, so a tick it has counted has already been handled. Ticks from before this line do not
    // count, and the first one counted may come almost at once, so n ticks span at least n - 1
    // whole intervals.
    QSignalSpy ticks(Probe::subtitle_timer(window), &QTimer::timeout);
    // wait() returns at the next tick, hence the loop. Each tick has the full patience to itself.
    while (ticks.count() < n)
        QVERIFY2(ticks.wait(patience), "the tracking timer stopped ticking");
}

void open_video(SubtitleEditor &window, const QString &path)
{
    auto seen = std::make_shared<DialogSeen>();
    // The answer has to be arranged before the action is triggered: the checks right after the
    // trigger already read what was seen of the dialog.
    answer_file_dialog(seen, path);
    action(window, "open_video_action")->trigger();
    QVERIFY2(seen->shown, "File > Open Video showed no file dialog");
    QCOMPARE(seen->title, QStringLiteral("Open Video"));
}

// Opens a clip through the File menu and waits until the backend has read it and reported its duration.
void open_clip(SubtitleEditor &window, const QString &path, qint64 duration)
{
    // CHECKED leaves just this helper when the dialog fails. The caller needs its own CHECKED
    // around open_clip to stop the test as well.
    CHECKED(open_video(window, path));
    QTRY_COMPARE_WITH_TIMEOUT(player(window)->mediaStatus(), QMediaPlayer::LoadedMedia, patience);
    // For the two long clips this also proves that the backend believed the duration written into
    // the header, since their real content lasts two seconds.
    QTRY_COMPARE_WITH_TIMEOUT(player(window)->duration(), duration, patience);
    QTRY_COMPARE_WITH_TIMEOUT(text_of(window, "duration_label"), clock(duration), patience);
}

// The entries travel as a file through the File menu and the parser, as a user's would, instead of
// being put into the window directly. The size check catches an entry lost on that way, which
// would shift the indexes the tests compare.
void load_entries(SubtitleEditor &window, const QString &dir, const QString &name, const QList<SubtitleEntry> &entries)
{
    const QString path = dir + u'/' + name;
    QVERIFY(write_file(path, SRTParser::to_string(entries).toUtf8()));
    QVERIFY2(open_srt(window, path), "File > Open SRT File showed no file dialog");
    QCOMPARE(Probe::subtitles(window).size(), entries.size());
}

// Brings the player to state with the two buttons, as a user would.
void reach(SubtitleEditor &window, State state)
{
    QMediaPlayer *media = player(window);
    switch (state) {
    // The stop button is clicked in any state. On a stopped player the state already fits, and the
    // waits below pass at once.
    case QMediaPlayer::StoppedState:
        click(window, "stop_button");
        break;
    case QMediaPlayer::PlayingState:
        // The play button toggles, so a click while playing would pause the player instead of
        // leaving it as asked.
        if (media->playbackState() != QMediaPlayer::PlayingState)
            click(window, "play_button");
        break;
    case QMediaPlayer::PausedState:
        // The button pauses only a playing player, so a stopped or paused one is started first and
        // the report awaited. A player that was paused already therefore plays for a moment and
        // may end up a little further on.
        if (media->playbackState() != QMediaPlayer::PlayingState) {
            click(window, "play_button");
            QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PlayingState, patience);
        }
        click(window, "play_button");
        break;
    }
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), state, patience);
    QTRY_COMPARE_WITH_TIMEOUT(button(window, "play_button")->text(), button_text_for(state), patience);
}

// Holds the player paused at ms without playing first, so that no tick has tracked anything on the way.
void pause_at(SubtitleEditor &window, qint64 ms)
{
    QMediaPlayer *media = player(window);
    // Pausing comes before the seek because a playing position moves on, and the exact comparison
    // with ms below could miss it.
    media->pause();
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PausedState, patience);
    media->setPosition(ms);
    QTRY_COMPARE_WITH_TIMEOUT(media->position(), ms, patience);
    // The slider is set by the window, so waiting for it shows that the window has handled the
    // position report too. The value has to fit an int, which is why long_media, with positions
    // beyond that, seeks without this helper.
    QTRY_COMPARE_WITH_TIMEOUT(slider(window)->value(), int(ms), patience);
}

QStyleOptionSlider slider_option(QSlider *time_slider)
{
    // initStyleOption is protected in QSlider. The using declaration makes its name public in this
    // local struct, yet the pointer taken through it still belongs to QSlider, so it can be called
    // on a slider that is not an Access.
    struct Access : QSlider
    {
        using QSlider::initStyleOption;
    };
    // The slider fills the option itself, so the geometry computed from it matches the slider's
    // present range, value and size.
    QStyleOptionSlider option;
    (time_slider->*&Access::initStyleOption)(&option);
    return option;
}

// The rectangle is in the slider's own coordinates and holds for its value at the time of the
// call. The handle's rectangle has to be asked for again after each move.
QRect slider_part(QSlider *time_slider, QStyle::SubControl part)
{
    const QStyleOptionSlider option = slider_option(time_slider);
    return time_slider->style()->subControlRect(QStyle::CC_Slider, &option, part, time_slider);
}

// A drag of the handle as the mouse does it: pressed at its centre, moved, released.
class HandleDrag
{
public:
    explicit HandleDrag(QSlider *dragged) : time_slider(dragged) {}

    // Comes first in a drag, since move_to relies on the grip stored here.
    void press()
    {
        const QRect handle = slider_part(time_slider, QStyle::SC_SliderHandle);
        // The offset of the mouse from the handle's top left corner. QSlider keeps this offset
        // while it is dragged, so move_to adds it to the place where the handle's corner should
        // go.
        grip = handle.center() - handle.topLeft();
        QTest::mousePress(time_slider, Qt::LeftButton, {}, handle.center());
        // A press beside the handle or on a disabled slider would not take hold of it, and the
        // moves that follow would then test nothing.
        QVERIFY(time_slider->isSliderDown());
    }

    // Moves the mouse to where the handle shows value; the slider's pixels decide the value it really takes.
    void move_to(int value)
    {
        const QRect groove = slider_part(time_slider, QStyle::SC_SliderGroove);
        const QRect handle = slider_part(time_slider, QStyle::SC_SliderHandle);
        // The handle's left edge can travel the groove's width less its own. With a range of 0 to
        // 10,000 and a span of 200 pixels, the value 7,000 lies 140 pixels from the groove's
        // start.
        const int span = groove.width() - handle.width();
        const int x = groove.x() +
                      QStyle::sliderPositionFromValue(time_slider->minimum(), time_slider->maximum(), value, span) +
                      grip.x();
        QTest::mouseMove(time_slider, QPoint(x, handle.center().y()));
        // The number of values one pixel stands for, 50 in a range of 10,000 over 200 pixels, and
        // the check allows two pixels of rounding, here 100. The inner qMax avoids a division by
        // zero in a slider without room, the outer one a tolerance of zero when there are more
        // pixels than values.
        const int step = qMax(1, (time_slider->maximum() - time_slider->minimum()) / qMax(1, span));
        QVERIFY2(qAbs(time_slider->value() - value) <= 2 * step, "the handle did not follow the mouse");
    }

    void release()
    {
        QTest::mouseRelease(time_slider, Qt::LeftButton, {},
                            slider_part(time_slider, QStyle::SC_SliderHandle).center());
        QVERIFY(!time_slider->isSliderDown());
    }

private:
    QSlider *time_slider;
    QPoint grip;
};

// A whole drag while the player plays: paused while the handle is held, playing again from the new place after.
void drag_while_playing(SubtitleEditor &window, int value)
{
    QMediaPlayer *media = player(window);
    HandleDrag drag(slider(window));
    CHECKED(drag.press());
    // The pause is awaited before the mouse moves, so that the handle is dragged with a player
    // that stands still.
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PausedState, patience);
    CHECKED(drag.move_to(value));
    CHECKED(drag.release());
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PlayingState, patience);
}

// Four entries with gaps between them and none at position 0; the third has two lines.
QList<SubtitleEntry> four_entries()
{
    // The whole list fits into the ten-second clip. The gaps are 3,000 to 3,500, 5,500 to 6,000
    // and 7,500 to 8,000 ms, and 100 ms remain after the last entry.
    return {SubtitleEntry(1, 1000, 3000, QStringLiteral("one")), SubtitleEntry(2, 3500, 5500, QStringLiteral("two")),
            SubtitleEntry(3, 6000, 7500, QStringLiteral("three\nlines")),
            SubtitleEntry(4, 8000, 9900, QStringLiteral("four"))};
}

// The display label puts an entry on one line, so the text "three\nlines" is expected there as
// "three lines". The index counts from 0, while the entries' own numbers count from 1.
QString shown_text_of(qsizetype index)
{
    QString text = four_entries().at(index).text;
    return text.replace(u'\n', u' ');
}

// Entries from text such as "1000-5000 5000-8000", named "entry 1", "entry 2" and so on, after a first entry that
// ends before it starts: tracking never finds that one, so that the index shows every entry tracking does find.
QList<SubtitleEntry> entries_after_unfindable(const QString &spans)
{
    // No position is both at or after 99,000 and at or before 0. Index 0 in a result therefore
    // means that tracking has found nothing yet.
    QList<SubtitleEntry> entries{SubtitleEntry(1, 99'000, 0, QStringLiteral("never found"))};
    for (const QString &span : spans.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList bounds = span.split(u'-');
        // Taken before the entry is appended, so the name carries the entry's index: the first
        // span becomes "entry 1" at index 1, although its number in the file is 2.
        const qsizetype n = entries.size();
        entries << SubtitleEntry(n + 1, bounds.at(0).toLongLong(), bounds.at(1).toLongLong(),
                                 QStringLiteral("entry %1").arg(n));
    }
    return entries;
}

} // namespace

// Each test function builds its own SubtitleEditor, and again for each data row, so no window
// state passes from one to the next. What they share is the temporary directory and the three
// clips that initTestCase makes once.
class TestPlayback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void labels_follow_the_first_duration_report();
    void clock_labels_data();
    void clock_labels();
    void transport_data();
    void transport();
    void end_of_media();
    void drag_data();
    void drag();
    void keys_and_wheel_data();
    void keys_and_wheel();
    void long_media_data();
    void long_media();
    void unplayable_data();
    void unplayable();

    void tick_without_entries();
    void tick_reads_the_player();
    void tick_on_the_current_entry_writes_nothing();
    void tracking_data();
    void tracking();
    void step_while_paused_holds_data();
    void step_while_paused_holds();
    void step_while_playing_data();
    void step_while_playing();

    void whole_loop();

private:
    void make_media(const QStringList &arguments);
    void make_long_clip(const QString &path, qint64 duration);
    void window_shown(SubtitleEditor &window);

    // Removed with its contents when the test object goes. Rows of one function write their
    // subtitle file under the same name, each replacing the one before.
    QTemporaryDir dir;
    QString clip;
    QString long_clip;      // reports 3,000,000,000 ms
    QString very_long_clip; // reports 2^32 + 10,000 ms
};

void TestPlayback::make_media(const QStringList &arguments)
{
    QProcess ffmpeg;
    // ffmpeg writes its errors to the error channel. Merging the channels puts them into readAll
    // below, and so into the failure message.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments);
    QVERIFY2(ffmpeg.waitForStarted(patience), "ffmpeg could not be started; it comes from the Debian package ffmpeg");
    // Encoding is given more time than the waits on the player, since it is the slowest single
    // step here.
    QVERIFY2(ffmpeg.waitForFinished(120'000), "ffmpeg did not finish");
    const QByteArray output = ffmpeg.readAll();
    // An exit code means something only after a normal exit, so the status is tested first.
    QVERIFY2(ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0, output.constData());
}

// A short Matroska clip whose header claims duration (ms at the default time code scale): the backend takes the
// header's word for it and seeks anywhere inside it.
void TestPlayback::make_long_clip(const QString &path, qint64 duration)
{
    CHECKED(
        make_media({"-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=25", "-f", "lavfi", "-i",
                    "sine=duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path}));
    QByteArray bytes = file_bytes(path);
    // The segment's Duration element: ID 0x4489, size 8, a big-endian double.
    const qsizetype at = bytes.indexOf(QByteArray("\x44\x89\x88", 3));
    // The search takes the first match in the file, which is the one in the header, ahead of the
    // encoded pictures and sound. Without this check a missing element would send the write below
    // to a wrong place.
    QVERIFY2(at >= 0, "no Duration element in the Matroska header");
    quint64 bits = 0;
    // A double holds whole numbers exactly up to 2^53, so both durations used here, 3,000,000,000
    // and 2^32 + 10,000, come through unrounded.
    const double value = double(duration);
    std::memcpy(&bits, &value, sizeof bits);
    // The value starts three bytes after the match, past two bytes of ID and one of size: found at
    // 300, it fills bytes 303 to 310. It is overwritten in place, so the file keeps its length and
    // the elements after it stay where they were.
    qToBigEndian(bits, bytes.data() + at + 3);
    QVERIFY(write_file(path, bytes));
}

void TestPlayback::initTestCase()
{
    // A failure anywhere in this function keeps QTest from running the test functions.
    QVERIFY(dir.isValid());
    clip = dir.filePath(QStringLiteral("testsrc.mp4"));
    CHECKED(
        make_media({"-f", "lavfi", "-i", "testsrc=duration=10:size=320x240:rate=25", "-f", "lavfi", "-i",
                    "sine=duration=10", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip}));
    long_clip = dir.filePath(QStringLiteral("long.mkv"));
    CHECKED(make_long_clip(long_clip, 3'000'000'000));
    very_long_clip = dir.filePath(QStringLiteral("very_long.mkv"));
    CHECKED(make_long_clip(very_long_clip, (qint64(1) << 32) + 10'000));

    // Every test below needs a backend that plays the clip; without one they fail here instead of being skipped.
    SubtitleEditor window;
    CHECKED(window_shown(window));
    // open_video instead of open_clip, so that a machine without a working backend gets the
    // message below and not a bare failed comparison.
    CHECKED(open_video(window, clip));
    QTRY_VERIFY2_WITH_TIMEOUT(player(window)->duration() == clip_ms,
                              "no media backend reported the clip's duration: Qt Multimedia cannot play here",
                              patience);
    // A known duration shows only that the file was read. A position above 0 shows that the clip
    // really plays.
    player(window)->play();
    QTRY_VERIFY2_WITH_TIMEOUT(player(window)->position() > 0, "the media backend did not play the clip", patience);
}

void TestPlayback::window_shown(SubtitleEditor &window)
{
    // Clicks and drags need a window that is laid out and on the screen, as HandleDrag takes its
    // mouse positions from the slider's geometry.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

void TestPlayback::labels_follow_the_first_duration_report()
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    // Before any media the labels have two fields, while the clock's own text has three. That
    // difference lets the tests tell an untouched label from one set to zero.
    QCOMPARE(text_of(window, "current_time_label"), QStringLiteral("00:00"));
    QCOMPARE(text_of(window, "duration_label"), QStringLiteral("00:00"));

    QStringList at_first_report;
    connect(player(window), &QMediaPlayer::durationChanged, &window, [&] {
        // Keeps the texts of the first report alone, since the duration may be reported again. The
        // window's handler was connected earlier and has run by then, so both labels have to be in
        // the three-field form already.
        if (at_first_report.isEmpty())
            at_first_report << text_of(window, "current_time_label") << text_of(window, "duration_label");
    });
    CHECKED(open_clip(window, clip, clip_ms));
    QCOMPARE(at_first_report, QStringList({"00:00:00", "00:00:10"}));
    QCOMPARE(text_of(window, "current_time_label"), QStringLiteral("00:00:00"));
    QCOMPARE(slider(window)->minimum(), 0);
    QCOMPARE(slider(window)->maximum(), int(clip_ms));
}

// The clock text as the current-time label shows it, for positions of a paused long clip.
void TestPlayback::clock_labels_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    // 59,999 ms are 59 whole seconds. Rounding to the nearest second would carry into the minutes
    // and give 00:01:00.
    QTest::newRow("milliseconds dropped, not carried") << qint64(59'999) << "00:00:59";
    QTest::newRow("a minute and a second and a half") << qint64(61'500) << "00:01:01";
    QTest::newRow("an hour") << qint64(3'600'000) << "01:00:00";
    // 360,000,000 ms are 360,000 seconds, and divided by 3,600 that is 100 hours. The hours take a
    // third digit instead of starting over after a day.
    QTest::newRow("hours never wrap") << qint64(360'000'000) << "100:00:00";
}

void TestPlayback::clock_labels()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    SubtitleEditor window;
    CHECKED(window_shown(window));
    // The long clip is needed for its range: the largest row lies at 100 hours, and the detour
    // before it is more than two hours further on.
    CHECKED(open_clip(window, long_clip, 3'000'000'000));
    // Start elsewhere, so that the label has to change to the row's text.
    CHECKED(pause_at(window, ms + 7'654'321));
    // The detour is 02:07:34 later than the row's own time, so the zero row, for one, has to come
    // back from 02:07:34 to 00:00:00.
    CHECKED(pause_at(window, ms));
    QTRY_COMPARE_WITH_TIMEOUT(text_of(window, "current_time_label"), text, patience);
    // 3,000,000,000 ms are 3,000,000 seconds: 833 hours take 2,998,800 of them, and the 1,200 left
    // are 20 minutes.
    QCOMPARE(text_of(window, "duration_label"), QStringLiteral("833:20:00"));
}

// One more case than the player's own states: without a video the player is stopped as well, but
// has nothing to play.
enum class From { no_video, stopped, playing, paused };

void TestPlayback::transport_data()
{
    QTest::addColumn<From>("from");
    QTest::addColumn<QByteArray>("pressed");
    QTest::addColumn<State>("expected");
    QTest::addColumn<bool>("rewound"); // stopped by the click, not by the end of the clip
    const QByteArray play = "play_button";
    const QByteArray stop = "stop_button";
    // Play has nothing to start here, so the state stays stopped. A false in the last column just
    // leaves out the check of the position.
    QTest::newRow("no video: play") << From::no_video << play << QMediaPlayer::StoppedState << false;
    QTest::newRow("no video: stop") << From::no_video << stop << QMediaPlayer::StoppedState << true;
    QTest::newRow("stopped: play") << From::stopped << play << QMediaPlayer::PlayingState << false;
    QTest::newRow("stopped: stop") << From::stopped << stop << QMediaPlayer::StoppedState << true;
    QTest::newRow("playing: pause") << From::playing << play << QMediaPlayer::PausedState << false;
    QTest::newRow("playing: stop") << From::playing << stop << QMediaPlayer::StoppedState << true;
    QTest::newRow("paused: play") << From::paused << play << QMediaPlayer::PlayingState << false;
    QTest::newRow("paused: stop") << From::paused << stop << QMediaPlayer::StoppedState << true;
}

void TestPlayback::transport()
{
    QFETCH(From, from);
    QFETCH(QByteArray, pressed);
    QFETCH(State, expected);
    QFETCH(bool, rewound);
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    if (from != From::no_video)
        CHECKED(open_clip(window, clip, clip_ms));
    // From::stopped and From::no_video have no branch, as those rows take the player as it stands
    // at this point.
    if (from == From::playing)
        CHECKED(reach(window, QMediaPlayer::PlayingState));
    if (from == From::paused)
        CHECKED(reach(window, QMediaPlayer::PausedState));

    // Connected after the window's own handler, so each report sees the text that handler left.
    QList<State> reports;
    QStringList texts_at_report;
    // Connected only now, so the states that reach went through on the way are not in the list.
    connect(media, &QMediaPlayer::playbackStateChanged, &window, [&](State state) {
        reports << state;
        texts_at_report << button(window, "play_button")->text();
    });
    const QString before = button(window, "play_button")->text();

    click(window, pressed.constData());
    // The click itself leaves the text alone; only a report changes it.
    QCOMPARE(button(window, "play_button")->text(), reports.isEmpty() ? before : button_text_for(reports.last()));

    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), expected, patience);
    QTRY_COMPARE_WITH_TIMEOUT(button(window, "play_button")->text(), button_text_for(expected), patience);
    // Tells a stop by the button from one at the clip's end: the button has to take the player
    // back to 0.
    if (rewound)
        QCOMPARE(media->position(), qint64(0));
    // The state and the text are compared again after three ticks, because the tracking timer goes
    // on running and must not disturb either.
    CHECKED(wait_ticks(window, 3));
    QCOMPARE(media->playbackState(), expected);
    QCOMPARE(button(window, "play_button")->text(), button_text_for(expected));
    // Covers any state in between as well: at the moment of each report the button had to carry
    // that state's text already.
    for (qsizetype i = 0; i < reports.size(); ++i)
        QCOMPARE(texts_at_report.at(i), button_text_for(reports.at(i)));
    QCOMPARE(button(window, "stop_button")->text(), QStringLiteral("\u23F9 Stop"));

    if (from == From::no_video) {
        // A player without a source reports nothing, so nothing in the row changes.
        QVERIFY(reports.isEmpty());
        QCOMPARE(text_of(window, "current_time_label"), QStringLiteral("00:00"));
        QCOMPARE(text_of(window, "duration_label"), QStringLiteral("00:00"));
    }
}

void TestPlayback::end_of_media()
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, clip, clip_ms));
    // Starts 800 ms before the end, so that the clip runs out soon without a seek while it plays.
    CHECKED(pause_at(window, clip_ms - 800));
    QSignalSpy positions(player(window), &QMediaPlayer::positionChanged);
    click(window, "play_button");
    // The pause text has to appear first. Otherwise the play text found after the end could be the
    // one from before the click.
    QTRY_COMPARE_WITH_TIMEOUT(button(window, "play_button")->text(), pause_text, patience);

    // The player stops by itself at the end; the button follows that report as it does a click's.
    QTRY_COMPARE_WITH_TIMEOUT(player(window)->playbackState(), QMediaPlayer::StoppedState, patience);
    QCOMPARE(button(window, "play_button")->text(), play_text);
    QVERIFY(!positions.isEmpty());
    // The backend decides which position it reports last, so the slider and the label are compared
    // with that report and not with the clip's nominal length.
    const qint64 last = positions.last().first().toLongLong();
    QCOMPARE(slider(window)->value(), int(last));
    QCOMPARE(text_of(window, "current_time_label"), clock(last));
    QCOMPARE(text_of(window, "duration_label"), QStringLiteral("00:00:10"));
}

void TestPlayback::drag_data()
{
    QTest::addColumn<State>("begun_in");
    // Every row follows an earlier drag while playing, which left was_playing true.
    QTest::newRow("begun while playing") << QMediaPlayer::PlayingState;
    QTest::newRow("begun while paused") << QMediaPlayer::PausedState;
    QTest::newRow("begun while stopped") << QMediaPlayer::StoppedState;
}

void TestPlayback::drag()
{
    QFETCH(State, begun_in);
    const bool playing = begun_in == QMediaPlayer::PlayingState;
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(load_entries(window, dir.path(), QStringLiteral("drag.srt"), four_entries()));

    CHECKED(reach(window, QMediaPlayer::PlayingState));
    CHECKED(drag_while_playing(window, 1500));
    QVERIFY(Probe::was_playing(window));
    CHECKED(reach(window, begun_in));
    // A step by button sets the manual navigation flag. With the flag set before the drag, the end
    // of the test can tell whether the drop lifted it: it does when the player resumes, and does
    // not otherwise.
    click(window, "next_button");
    QVERIFY(Probe::manual_navigation(window));

    HandleDrag drag(slider(window));
    CHECKED(drag.press());
    // The earlier drag left the flag true, so the paused and stopped rows show that a press writes
    // it anew each time.
    QCOMPARE(Probe::was_playing(window), playing);
    if (playing) {
        QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PausedState, patience);
        QCOMPARE(button(window, "play_button")->text(), play_text);
    }
    // Read after the pause has been reported, when the position no longer moves by itself.
    const qint64 held = media->position();
    CHECKED(drag.move_to(7000));
    // The slider's pixels seldom allow exactly 7,000, so the checks below use the value it really
    // took.
    const int dropped = slider(window)->value();
    // The handle must be well away from the player, or the checks that each stays in its place
    // would prove nothing.
    QVERIFY(qAbs(dropped - held) > 1000);

    // While the handle is held the player stays where it was and the handle stays under the mouse.
    CHECKED(wait_ticks(window, 3));
    QCOMPARE(media->position(), held);
    QCOMPARE(media->playbackState(), playing ? QMediaPlayer::PausedState : begun_in);
    QCOMPARE(slider(window)->value(), dropped);

    // Both spies are set before the release, so that they catch the first reports it causes.
    QSignalSpy positions(media, &QMediaPlayer::positionChanged);
    QSignalSpy states(media, &QMediaPlayer::playbackStateChanged);
    CHECKED(drag.release());
    if (playing) {
        QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PlayingState, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), patience);
        // The first report is compared and not the latest, because playback moves on at once. It
        // also shows that the player did not play on from the old place before the seek.
        QCOMPARE(positions.first().first().toLongLong(), qint64(dropped));
        QCOMPARE(button(window, "play_button")->text(), pause_text);
        QVERIFY(!Probe::manual_navigation(window));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(media->position(), qint64(dropped), patience);
        CHECKED(wait_ticks(window, 3));
        // A short start and stop would leave the right state at the end, so the list of reports is
        // searched for it.
        for (const QList<QVariant> &report : states)
            QVERIFY(report.first().value<State>() != QMediaPlayer::PlayingState);
        QCOMPARE(media->playbackState(), begun_in);
        QCOMPARE(media->position(), qint64(dropped));
        QCOMPARE(button(window, "play_button")->text(), play_text);
        QVERIFY(!Probe::was_playing(window));
        // The flag goes with a playing report. Here the player did not start, so the step made
        // before the drag still holds.
        QVERIFY(Probe::manual_navigation(window));
    }
}

void TestPlayback::keys_and_wheel_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("wheel");
    QTest::addColumn<int>("handle"); // where the handle goes, from 5,000 ms

    // An arrow key moves the handle by a single step of 1 and a Page key by 10, QSlider's
    // defaults, so the expected values are a few milliseconds from 5,000.
    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << 5001;
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << 4999;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << 5001;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << 4999;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0 << 5010;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0 << 4990;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << 0;
    QTest::newRow("End") << int(Qt::Key_End) << 0 << int(clip_ms);
    // An angle of 120 is one notch of the wheel. Qt scrolls three single steps for it by default,
    // which takes 5,000 to 5,003.
    QTest::newRow("wheel up") << 0 << 120 << 5003;
    QTest::newRow("wheel down") << 0 << -120 << 4997;
}

void TestPlayback::keys_and_wheel()
{
    QFETCH(int, key);
    QFETCH(int, wheel);
    QFETCH(int, handle);
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    QSlider *time_slider = slider(window);
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(pause_at(window, 5000));

    // Set after the seek to 5,000, so that an empty list later means that the key or the wheel
    // caused no report.
    QSignalSpy positions(media, &QMediaPlayer::positionChanged);
    // No key has the code 0, so 0 marks the rows that turn the wheel.
    if (key) {
        QTest::keyClick(time_slider, Qt::Key(key));
    } else {
        const QPointF at = time_slider->rect().center();
        QWheelEvent event(at, time_slider->mapToGlobal(at), QPoint(), QPoint(0, wheel), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent returns after the slider has handled the event, so the value can be compared
        // without waiting.
        QApplication::sendEvent(time_slider, &event);
    }
    QCOMPARE(time_slider->value(), handle);

    // The player does not move, and so reports nothing that would set the handle back.
    CHECKED(wait_ticks(window, 3));
    QCOMPARE(media->position(), qint64(5000));
    QCOMPARE(media->playbackState(), QMediaPlayer::PausedState);
    QCOMPARE(time_slider->value(), handle);
    QVERIFY(positions.isEmpty());

    // The next position report puts the handle back where the player is.
    click(window, "play_button");
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), patience);
    const qint64 reported = positions.last().first().toLongLong();
    // In the Home row the handle stood at 0, so a report from 5,000 on shows that the player had
    // not taken over the handle's place.
    QVERIFY(reported >= 5000);
    QCOMPARE(time_slider->value(), int(reported));
}

// Media longer than the slider's 32-bit values hold: the slider is clamped, the clock labels stay exact.
void TestPlayback::long_media_data()
{
    QTest::addColumn<bool>("very_long");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("handle");
    QTest::addColumn<QString>("duration_text");
    QTest::addColumn<QString>("position_text");

    // 2,000,000,000 ms are 2,000,000 seconds: 555 hours take 1,998,000 of them, and the 2,000 left
    // are 33 minutes and 20 seconds.
    QTest::newRow("below the slider's limit") << false << qint64(2'000'000'000) << 2'000'000'000 << "833:20:00"
                                              << "555:33:20";
    QTest::newRow("at the slider's limit") << false << qint64(int_max) << int_max << "833:20:00"
                                           << "596:31:23";
    // One millisecond more stays within the same second, so the label cannot differ from the row
    // above. The row is about the handle, which a plain cut to 32 bits would turn negative.
    QTest::newRow("just beyond it") << false << qint64(int_max) + 1 << int_max << "833:20:00"
                                    << "596:31:23";
    QTest::newRow("far beyond it") << false << qint64(2'500'000'000) << int_max << "833:20:00"
                                   << "694:26:40";
    // Cut to 32 bits these would read as 10,000 and 5,000 ms.
    QTest::newRow("beyond 32 bits") << true << (qint64(1) << 32) + 5000 << int_max << "1193:02:57"
                                    << "1193:02:52";
}

void TestPlayback::long_media()
{
    QFETCH(bool, very_long);
    QFETCH(qint64, position);
    QFETCH(int, handle);
    QFETCH(QString, duration_text);
    QFETCH(QString, position_text);
    const qint64 duration = very_long ? (qint64(1) << 32) + 10'000 : 3'000'000'000;
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, very_long ? very_long_clip : long_clip, duration));
    QCOMPARE(text_of(window, "duration_label"), duration_text);
    QCOMPARE(slider(window)->minimum(), 0);
    QCOMPARE(slider(window)->maximum(), int_max);

    // Done by hand, as pause_at would wait for the slider to show the position itself, and the
    // clamped slider cannot show one beyond its limit.
    player(window)->pause();
    QTRY_COMPARE_WITH_TIMEOUT(player(window)->playbackState(), QMediaPlayer::PausedState, patience);
    player(window)->setPosition(position);
    // The wait is on the label because it stays exact where the slider is clamped. Once it shows
    // the text, the position report has been handled, and the handle can be compared at once.
    QTRY_COMPARE_WITH_TIMEOUT(text_of(window, "current_time_label"), position_text, patience);
    QCOMPARE(player(window)->position(), position);
    QCOMPARE(slider(window)->value(), handle);
    QCOMPARE(text_of(window, "duration_label"), duration_text);
}

void TestPlayback::unplayable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");

    QByteArray noise(200'000, '\0');
    // The bytes come from a formula, so each run tests the same file. The first term alone would
    // repeat after 256 bytes; the second shifts it at every 32nd: byte 1 is 239 and byte 32 is
    // 249.
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + (i >> 5) * 104'729) & 0xff);
    QTest::newRow("noise") << "noise.mp4" << noise;
    QTest::newRow("empty file") << "empty.mp4" << QByteArray("");
    QTest::newRow("text") << "text.mkv" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nnot a video\n");
}

// The window shows no error for media it cannot play, and its controls say what the player says.
void TestPlayback::unplayable()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = dir.filePath(name);
    QVERIFY(write_file(path, bytes));
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    // Both spies are in place before the file is opened, so an empty one means that the player has
    // not reported that value to this window at all.
    QSignalSpy durations(media, &QMediaPlayer::durationChanged);
    QSignalSpy positions(media, &QMediaPlayer::positionChanged);

    // A failed comparison leaves just the lambda, hence CHECKED around each call. What is expected
    // depends on what the player has reported, as the duration label keeps its first text until a
    // duration comes.
    const auto consistent = [&] {
        QCOMPARE(button(window, "play_button")->text(), button_text_for(media->playbackState()));
        QCOMPARE(text_of(window, "duration_label"),
                 durations.isEmpty() ? QStringLiteral("00:00") : clock(media->duration()));
        // While the player plays, its position can be ahead of the last report, so the time label
        // is compared only in the other states.
        if (positions.isEmpty() && durations.isEmpty())
            QCOMPARE(text_of(window, "current_time_label"), QStringLiteral("00:00"));
        else if (media->playbackState() != QMediaPlayer::PlayingState)
            QCOMPARE(text_of(window, "current_time_label"), clock(media->position()));
        QVERIFY(!QApplication::activeModalWidget());
    };

    CHECKED(open_video(window, path));
    QTRY_COMPARE_WITH_TIMEOUT(media->mediaStatus(), QMediaPlayer::InvalidMedia, patience);
    CHECKED(consistent());
    // No state is demanded after this click: the controls have to agree with the player whatever
    // it makes of such a file.
    click(window, "play_button");
    CHECKED(wait_ticks(window, 3));
    CHECKED(consistent());
    click(window, "stop_button");
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::StoppedState, patience);
    CHECKED(wait_ticks(window, 2));
    CHECKED(consistent());

    // The window goes on working: the clip opened next plays.
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(reach(window, QMediaPlayer::PlayingState));
}

void TestPlayback::tick_without_entries()
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(pause_at(window, 1500));

    // Index 0 stands for no entry while the list is empty, so a tick must not look it up.
    const auto nothing_changed = [&] {
        QCOMPARE(Probe::current_subtitle_index(window), 0);
        QCOMPARE(text_of(window, "subtitle_display"), QStringLiteral("No subtitle loaded"));
        QCOMPARE(text_of(window, "subtitle_info"), QStringLiteral("0 / 0"));
        QCOMPARE(subtitle_editor(window)->toPlainText(), QString());
    };
    CHECKED(wait_ticks(window, 3));
    // A direct call besides the timer's own, so that the check does not rest on the timer alone.
    Probe::update_current_subtitle(window);
    CHECKED(nothing_changed());
    QCOMPARE(raw_editor(window)->toPlainText(), QString());

    // A file without entries leaves the list empty too; the raw view keeps the file's text.
    const QString prose = QStringLiteral("Just prose, no entries.\n");
    const QString path = dir.filePath(QStringLiteral("prose.srt"));
    QVERIFY(write_file(path, prose.toUtf8()));
    QVERIFY(open_srt(window, path));
    QVERIFY(Probe::subtitles(window).isEmpty());
    CHECKED(wait_ticks(window, 3));
    Probe::update_current_subtitle(window);
    CHECKED(nothing_changed());
    QCOMPARE(raw_editor(window)->toPlainText(), prose);
}

// The handle moved by a key stands in another entry; ticks follow the player, which stayed.
void TestPlayback::tick_reads_the_player()
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(load_entries(window, dir.path(), QStringLiteral("handle.srt"),
                         {SubtitleEntry(1, 0, 500, QStringLiteral("at the start")),
                          SubtitleEntry(2, 4000, 5000, QStringLiteral("in the middle"))}));
    CHECKED(pause_at(window, 4500));
    QTRY_COMPARE_WITH_TIMEOUT(Probe::current_subtitle_index(window), 1, patience);

    // Home puts the handle into the first entry, 0 to 500 ms, while the player stays at 4,500 in
    // the second. A tick that read the slider would switch to index 0.
    QTest::keyClick(slider(window), Qt::Key_Home);
    QCOMPARE(slider(window)->value(), 0);
    CHECKED(wait_ticks(window, 3));
    QCOMPARE(Probe::current_subtitle_index(window), 1);
    QCOMPARE(text_of(window, "subtitle_display"), QStringLiteral("in the middle"));
}

// A tick that finds the entry already current leaves the screen alone: the raw view keeps the file's own text and
// the cursor the user put in the entry editor stays.
void TestPlayback::tick_on_the_current_entry_writes_nothing()
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, clip, clip_ms));
    // The extra blank lines mark the file's own text: a raw view written again from the parsed
    // entries would not be expected to keep them.
    const QByteArray file_text = "1\n00:00:01,000 --> 00:00:03,000\nfirst entry\n\n\n\n"
                                 "2\n00:00:04,000 --> 00:00:05,000\nsecond entry\n";
    const QString path = dir.filePath(QStringLiteral("as_written.srt"));
    QVERIFY(write_file(path, file_text));
    QVERIFY(open_srt(window, path));
    QCOMPARE(raw_editor(window)->toPlainText(), QString::fromUtf8(file_text));

    QTextEdit *editor = subtitle_editor(window);
    QTextCursor cursor = editor->textCursor();
    // Any place but the start will do: setting the editor's text again would put the cursor back
    // to 0.
    cursor.setPosition(5);
    editor->setTextCursor(cursor);
    CHECKED(pause_at(window, 2000));
    CHECKED(wait_ticks(window, 3));
    QCOMPARE(Probe::current_subtitle_index(window), 0);
    QCOMPARE(editor->textCursor().position(), 5);
    QCOMPARE(raw_editor(window)->toPlainText(), QString::fromUtf8(file_text));
}

void TestPlayback::tracking_data()
{
    QTest::addColumn<QString>("spans");
    QTest::addColumn<QList<qint64>>("positions"); // visited in this order
    QTest::addColumn<QList<int>>("current");      // the index after each; 0 is the entry never found

    // 999 lies before the span and leaves index 0, and 1,000 finds the entry.
    QTest::newRow("start bound inclusive") << "1000-2000" << QList<qint64>{999, 1000} << QList<int>{0, 1};
    QTest::newRow("end bound inclusive") << "1000-2000 2001-3000" << QList<qint64>{2000, 2001} << QList<int>{1, 2};
    QTest::newRow("shared millisecond to the earlier")
        << "1000-5000 5000-8000" << QList<qint64>{5000, 5001} << QList<int>{1, 2};
    QTest::newRow("shared millisecond, coming back")
        << "1000-5000 5000-8000" << QList<qint64>{5001, 5000} << QList<int>{2, 1};
    // Only the second span holds 2,000 and 8,000. Both hold 4,000 and 3,000, and there the one
    // that stands first in the list wins although it starts later.
    QTest::newRow("overlap: list order decides")
        << "3000-7000 1000-9000" << QList<qint64>{2000, 4000, 8000, 3000} << QList<int>{2, 1, 2, 1};
    // 4,000 lies in neither span, so the entry found at 1,500 stays current and its text stays on
    // the display.
    QTest::newRow("gap keeps the last") << "1000-2000 6000-7000" << QList<qint64>{1500, 4000} << QList<int>{1, 1};
    QTest::newRow("gap after the last entry") << "1000-2000 3000-4000" << QList<qint64>{3500, 9000} << QList<int>{2, 2};
    QTest::newRow("end before start never found")
        << "3000-1000" << QList<qint64>{1000, 2000, 3000} << QList<int>{0, 0, 0};
    QTest::newRow("end before start passed over") << "3000-1000 1000-3000" << QList<qint64>{2000} << QList<int>{2};
    // The hit comes last on purpose: once found, the entry would stay current at 3,999 and 4,001
    // too, as in any gap.
    QTest::newRow("equal bounds found only there")
        << "4000-4000" << QList<qint64>{3999, 4001, 4000} << QList<int>{0, 0, 1};
}

void TestPlayback::tracking()
{
    QFETCH(QString, spans);
    QFETCH(QList<qint64>, positions);
    QFETCH(QList<int>, current);
    const QList<SubtitleEntry> entries = entries_after_unfindable(spans);
    SubtitleEditor window;
    CHECKED(window_shown(window));
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(load_entries(window, dir.path(), QStringLiteral("tracking.srt"), entries));
    // No span covers 0, so each row begins with index 0, whatever its first position is.
    CHECKED(pause_at(window, 0));

    for (qsizetype i = 0; i < positions.size(); ++i) {
        const qint64 position = positions.at(i);
        const int index = current.at(i);
        CHECKED(pause_at(window, position));
        CHECKED(wait_ticks(window, 2));
        // Called once more with the player at rest. The index must be the same as after the ticks.
        Probe::update_current_subtitle(window);
        const QByteArray where = "at " + QByteArray::number(position) + " ms";
        QVERIFY2(Probe::current_subtitle_index(window) == index, where.constData());
        // The texts made by entries_after_unfindable have one line each, so they can be compared
        // without replacing line breaks.
        QCOMPARE(text_of(window, "subtitle_display"), entries.at(index).text);
        QCOMPARE(text_of(window, "subtitle_info"), QStringLiteral("%1 / %2").arg(index + 1).arg(entries.size()));
    }
}

void TestPlayback::step_while_paused_holds_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("dragged_to");
    QTest::addColumn<int>("found_after_play");

    // From the second entry, paused inside it.
    QTest::newRow("Next") << QByteArray("next_button") << 2 << 1800 << 0;
    // Each drag ends in an entry that is neither the one left nor the one chosen. Here Previous
    // goes from index 1 to 0, and 8,500 lies in the fourth entry, index 3; in the row above, 1,800
    // lies in the first.
    QTest::newRow("Previous") << QByteArray("prev_button") << 0 << 8500 << 3;
}

void TestPlayback::step_while_paused_holds()
{
    QFETCH(QByteArray, step);
    QFETCH(int, chosen);
    QFETCH(int, dragged_to);
    QFETCH(int, found_after_play);
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(load_entries(window, dir.path(), QStringLiteral("hold.srt"), four_entries()));
    CHECKED(pause_at(window, 4500));
    QTRY_COMPARE_WITH_TIMEOUT(Probe::current_subtitle_index(window), 1, patience);

    click(window, step.constData());
    QCOMPARE(Probe::current_subtitle_index(window), chosen);
    QVERIFY(Probe::manual_navigation(window));
    // A step also moves the player to the chosen entry's start. Waiting for that keeps its report
    // out of the drag that follows.
    QTRY_COMPARE_WITH_TIMEOUT(media->position(), four_entries().at(chosen).start_time, patience);

    // Drag elsewhere while paused: the player moves, the chosen entry stays current through every tick.
    HandleDrag drag(slider(window));
    CHECKED(drag.press());
    CHECKED(drag.move_to(dragged_to));
    CHECKED(wait_ticks(window, 2));
    QCOMPARE(Probe::current_subtitle_index(window), chosen);
    CHECKED(drag.release());
    const qint64 dropped = slider(window)->value();
    QTRY_COMPARE_WITH_TIMEOUT(media->position(), dropped, patience);
    CHECKED(wait_ticks(window, 3));
    QCOMPARE(media->playbackState(), QMediaPlayer::PausedState);
    QVERIFY(Probe::manual_navigation(window));
    QCOMPARE(Probe::current_subtitle_index(window), chosen);
    QCOMPARE(text_of(window, "subtitle_display"), shown_text_of(chosen));

    // Play lifts the hold: the first tick after the playing report finds the entry under the position.
    click(window, "play_button");
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PlayingState, patience);
    // No tick is needed for this: the flag falls with the playing report, and the tick after it
    // does the search.
    QVERIFY(!Probe::manual_navigation(window));
    CHECKED(wait_ticks(window, 1));
    QCOMPARE(Probe::current_subtitle_index(window), found_after_play);
    QCOMPARE(text_of(window, "subtitle_display"), shown_text_of(found_after_play));
}

void TestPlayback::step_while_playing_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<qint64>("paused_at");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("chosen");

    // The player is paused shortly after an entry's start, which leaves 1,900 ms of it here and
    // 1,300 ms in the row below, so that playback is still inside when the button is clicked.
    QTest::newRow("Next") << QByteArray("next_button") << qint64(3600) << 1 << 2;
    QTest::newRow("Previous") << QByteArray("prev_button") << qint64(6200) << 2 << 1;
}

void TestPlayback::step_while_playing()
{
    QFETCH(QByteArray, step);
    QFETCH(qint64, paused_at);
    QFETCH(int, from);
    QFETCH(int, chosen);
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(load_entries(window, dir.path(), QStringLiteral("playing.srt"), four_entries()));
    CHECKED(pause_at(window, paused_at));
    QTRY_COMPARE_WITH_TIMEOUT(Probe::current_subtitle_index(window), from, patience);
    CHECKED(reach(window, QMediaPlayer::PlayingState));

    // Set after playback has begun, so that the first position report after the click can be
    // checked and the list of states starts empty.
    QSignalSpy positions(media, &QMediaPlayer::positionChanged);
    QSignalSpy states(media, &QMediaPlayer::playbackStateChanged);
    click(window, step.constData());
    QCOMPARE(Probe::current_subtitle_index(window), chosen);
    QCOMPARE(text_of(window, "subtitle_display"), shown_text_of(chosen));
    // The flag is set while playing too, but holds nothing there, as the tracking below shows.
    QVERIFY(Probe::manual_navigation(window));

    // The player jumps to the chosen entry's start and plays on from there; ticks keep tracking.
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), patience);
    QCOMPARE(positions.first().first().toLongLong(), four_entries().at(chosen).start_time);
    // From the chosen entry's start the next one is reached by playing alone: Next lands at 6,000
    // and index 3 follows at 8,000, Previous lands at 3,500 and index 2 follows at 6,000.
    QTRY_COMPARE_WITH_TIMEOUT(Probe::current_subtitle_index(window), chosen + 1, patience);
    QCOMPARE(text_of(window, "subtitle_display"), shown_text_of(chosen + 1));
    QCOMPARE(media->playbackState(), QMediaPlayer::PlayingState);
    // The step must not pause and resume on its way. A state reported after the click may be the
    // playing one and no other.
    for (const QList<QVariant> &report : states)
        QCOMPARE(report.first().value<State>(), QMediaPlayer::PlayingState);
}

// What a user sees: open the clip and its subtitles from the File menu, press Play, read the display line.
void TestPlayback::whole_loop()
{
    SubtitleEditor window;
    CHECKED(window_shown(window));
    QMediaPlayer *media = player(window);
    CHECKED(open_clip(window, clip, clip_ms));
    CHECKED(load_entries(window, dir.path(), QStringLiteral("loop.srt"), four_entries()));
    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel - loop.srt"));

    // Sampled after each of the window's ticks, which runs first: every change of the display line with the
    // counter and the player's position at that moment.
    QStringList seen{text_of(window, "subtitle_display")};
    QStringList counters{text_of(window, "subtitle_info")};
    // The display already holds the first entry before Play is pressed, so this first place is
    // earlier than that entry's start.
    QList<qint64> seen_at{media->position()};
    connect(Probe::subtitle_timer(window), &QTimer::timeout, &window, [&] {
        if (text_of(window, "subtitle_display") != seen.last()) {
            seen << text_of(window, "subtitle_display");
            counters << text_of(window, "subtitle_info");
            seen_at << media->position();
        }
    });

    click(window, "play_button");
    QTRY_COMPARE_WITH_TIMEOUT(button(window, "play_button")->text(), pause_text, patience);
    // The whole clip has to play here, so the wait is three times as long as the others.
    QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::StoppedState, 3 * patience);
    // Whether the stopped player stands at the end or at 0, no entry lies there, so these ticks
    // have to leave the last one on the display.
    CHECKED(wait_ticks(window, 3));

    // The gaps add nothing to the list, because an entry's text stays until the next one is found.
    QCOMPARE(seen, QStringList({"one", "two", "three lines", "four"}));
    QCOMPARE(counters, QStringList({"1 / 4", "2 / 4", "3 / 4", "4 / 4"}));
    // Starts at 1 because the first text was there before playback and has no start time to keep
    // to.
    for (qsizetype i = 1; i < seen_at.size(); ++i)
        QVERIFY2(seen_at.at(i) >= four_entries().at(i).start_time, qPrintable(seen.at(i)));
    QCOMPARE(subtitle_editor(window)->toPlainText(), QStringLiteral("four"));
    QCOMPARE(button(window, "play_button")->text(), play_text);
}

// Makes the application object and runs the test class. The generated moc code is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
