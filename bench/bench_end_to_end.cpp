// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// What a person waits for: each action runs the event loop until the process is idle again, repaint and the
// flush to the display server included, with the window shown on a real X server (bench/run starts Xvfb). In the
// same run each action is timed on its floor: a bare QTextEdit holding the same text taking the same keystroke,
// a bare window for start-up. Prints one JSON object.
#include "app_icon.h"
#include "bench_document.h"
#include "editor_probe.h"
#include "srt_file.h"
#include "srt_parser.h"
#include "subtitle_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QAudioOutput>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMediaPlayer>
#include <QProcess>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

double now_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A round trip to the X server: every request sent before it, the backing store's image included, has been
// carried out when it returns.
void sync_display()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t *connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Sees every event the application delivers, so that the loop can tell when the process has gone quiet and how
// long the longest wait between two events was: with a timer due every millisecond, that is how long an input
// event arriving at the worst moment would have waited.
class EventWatch : public QObject
{
public:
    EventWatch() { qApp->installEventFilter(this); }
    ~EventWatch() override { qApp->removeEventFilter(this); }

    QObject *ignored = nullptr;
    // A periodic timer whose ticks find nothing to do, like the tracking timer of an empty window: it is not work
    // that the user waits for.
    static inline QObject *also_ignored = nullptr;
    int delivered = 0;
    double last_event = now_ms();
    double longest_wait = 0;

protected:
    bool eventFilter(QObject *receiver, QEvent *) override
    {
        const double now = now_ms();
        longest_wait = std::max(longest_wait, now - last_event);
        last_event = now;
        if (receiver != ignored && receiver != also_ignored)
            ++delivered;
        return false;
    }
};

// Runs the event loop until no event has been delivered for quiet_ms (longer than the 10 ms step of Qt's lazy
// text layout, so that a layout still in progress counts as busy), or until limit_ms have passed. Returns the
// time at which the last busy pass of the loop ended, after a round trip to the X server.
double run_until_idle(double limit_ms = 120'000, double *longest_wait = nullptr, double quiet_ms = 40)
{
    EventWatch watch;
    struct Report
    {
        EventWatch &watch;
        double *longest;
        ~Report()
        {
            if (longest)
                *longest = watch.longest_wait;
        }
    } report{watch, longest_wait};
    QTimer wake;
    watch.ignored = &wake;
    wake.start(1);
    const double started = now_ms();
    double last_busy = started;
    for (;;) {
        const int before = watch.delivered;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double now = now_ms();
        if (watch.delivered != before) {
            sync_display();
            last_busy = now_ms();
            QCoreApplication::processEvents(); // what the round trip brought in, such as the image's completion
        } else if (now - last_busy >= quiet_ms) {
            return last_busy;
        }
        if (now - started > limit_ms)
            return -1;
    }
}

// Records when the first paint of a widget has run to its end.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) : target(widget) { target->installEventFilter(this); }
    ~PaintWatch() override
    {
        if (target)
            target->removeEventFilter(this);
    }

    double painted_at = -1;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (receiver != target || event->type() != QEvent::Paint || painted_at >= 0)
            return false;
        target->removeEventFilter(this);
        QCoreApplication::sendEvent(target, event);
        painted_at = now_ms();
        target = nullptr;
        return true;
    }

private:
    QWidget *target;
};

struct Stats
{
    std::vector<double> samples;

    void add(double ms) { samples.push_back(ms); }
    QJsonObject json() const
    {
        std::vector<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        QJsonObject o;
        if (sorted.empty())
            return o;
        const size_t n = sorted.size();
        o["median_ms"] = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        o["min_ms"] = sorted.front();
        o["max_ms"] = sorted.back();
        o["runs"] = int(n);
        return o;
    }
};

// How many times an action is timed: fewer where one takes long.
int repetitions(int count)
{
    return count <= 1'500 ? 31 : count <= 10'000 ? 15 : 5;
}

// The text of a file shaped like the real ones: CR LF line ends and an empty line after the last entry.
QByteArray ordinary_file_bytes(const QString &document)
{
    QByteArray bytes = document.toUtf8();
    bytes.append('\n');
    bytes.replace("\n", "\r\n");
    return bytes;
}

bool write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One keystroke timed to idle: typing x and deleting it in turn, so the text comes back to where it started.
double keystroke(QWidget *widget, bool &typed)
{
    const double start = now_ms();
    QTest::keyClick(widget, typed ? Qt::Key_Backspace : Qt::Key_X);
    typed = !typed;
    const double idle = run_until_idle();
    return idle < 0 ? -1 : idle - start;
}

Stats keystrokes(QWidget *widget, int runs)
{
    Stats stats;
    bool typed = false;
    run_until_idle();
    for (int i = 0; i < runs * 2; ++i)
        stats.add(keystroke(widget, typed));
    if (typed)
        keystroke(widget, typed);
    return stats;
}

// Puts the cursor at the end of the text of entry target in a view holding SRT text.
void cursor_to_entry_text_end(QTextEdit *editor, int target)
{
    const QString text = editor->toPlainText();
    qsizetype position = 0;
    for (int blank = 0; blank <= target; ++blank) {
        position = text.indexOf(QStringLiteral("\n\n"), position);
        if (blank < target)
            position += 2;
    }
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(int(position));
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
}

void show_and_settle(QWidget &widget)
{
    widget.show();
    widget.activateWindow();
    if (!QTest::qWaitForWindowExposed(&widget))
        std::fprintf(stderr, "the window was not exposed\n");
    run_until_idle();
}

// A bare QTextEdit the size of the window's raw view, holding the same document with the same font and wrap.
std::unique_ptr<QTextEdit> bare_editor_like(const QTextEdit *model, const QString &text)
{
    auto bare = std::make_unique<QTextEdit>();
    bare->setFont(model->font());
    bare->setWordWrapMode(model->wordWrapMode());
    bare->resize(model->size());
    bare->setPlainText(text);
    return bare;
}

class Window
{
public:
    Window()
    {
        // The tracking tick has benchmarks of its own; here it would land inside other actions at random.
        SubtitleEditorProbe::subtitle_timer(window)->stop();
        show_and_settle(window);
        tabs = window.findChild<QTabWidget *>(QStringLiteral("tab_widget"));
        entry = window.findChild<QTextEdit *>(QStringLiteral("subtitle_editor"));
        raw = window.findChild<QTextEdit *>(QStringLiteral("raw_editor"));
    }

    double load(const QString &path)
    {
        const double start = now_ms();
        SubtitleEditorProbe::load_srt(window, path);
        const double idle = run_until_idle();
        return idle - start;
    }

    // The documents hold the target entry at 0 s, where the player stands without a video: one tick of tracking
    // makes it current, as playback would.
    void make_current()
    {
        SubtitleEditorProbe::update_current_subtitle(window);
        run_until_idle();
    }

    void click_tab(int index)
    {
        QTabBar *bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    bool raw_in_step() const
    {
        return raw->toPlainText() == SRTParser::to_string(SubtitleEditorProbe::subtitles(window));
    }

    SubtitleEditor window;
    QTabWidget *tabs = nullptr;
    QTextEdit *entry = nullptr;
    QTextEdit *raw = nullptr;
};

// The entry to edit: the middle one, as in the handler-only benchmarks.
int target_of(int count)
{
    return count / 2;
}

QJsonObject measure_document(int count, const QString &dir)
{
    QJsonObject result;
    const int runs = repetitions(count);
    const int target = target_of(count);
    const QString path = dir + QStringLiteral("/entries-%1.srt").arg(count);
    const QString ordinary = dir + QStringLiteral("/ordinary-%1.srt").arg(count);
    // The backups exist from the start, as for any file opened before, so that no load copies the file.
    const QString document = SRTParser::to_string(bench::entries_found_at_zero(count, target));
    if (!srt::write_srt_file(path, document, u"\n").ok || !write_bytes(ordinary, ordinary_file_bytes(document)) ||
        !write_bytes(srt::backup_path_for(path), {}) || !write_bytes(srt::backup_path_for(ordinary), {})) {
        std::fprintf(stderr, "cannot write the documents\n");
        std::exit(1);
    }

    Window w;
    {
        Stats open;
        for (int i = 0; i < std::max(3, runs / 3); ++i)
            open.add(w.load(path));
        result["open"] = open.json();
    }
    {
        // Floor of a load: the same text set into a bare QTextEdit that is not shown, as the raw view is not.
        const QString text = srt::read_srt_file(path).text;
        Stats floor;
        for (int i = 0; i < std::max(3, runs / 3); ++i) {
            QTextEdit bare;
            const double start = now_ms();
            bare.setPlainText(srt::read_srt_file(path).text);
            floor.add(run_until_idle() - start);
        }
        result["open_floor"] = floor.json();
    }

    // First keystroke in the entry editor after opening an ordinary file, then the later ones.
    {
        Stats first;
        for (int i = 0; i < std::max(3, runs / 3); ++i) {
            w.load(ordinary);
            w.make_current();
            w.entry->setFocus();
            w.entry->moveCursor(QTextCursor::End);
            run_until_idle();
            bool typed = false;
            first.add(keystroke(w.entry, typed));
            keystroke(w.entry, typed);
        }
        result["first_keystroke_ordinary"] = first.json();
        result["later_keystroke_ordinary"] = keystrokes(w.entry, runs).json();
        result["raw_in_step_ordinary"] = w.raw_in_step();
    }

    w.load(path);
    w.make_current();
    w.entry->setFocus();
    w.entry->moveCursor(QTextCursor::End);
    result["entry_keystroke"] = keystrokes(w.entry, runs).json();
    result["raw_in_step"] = w.raw_in_step();
    {
        auto bare = bare_editor_like(w.entry, w.entry->toPlainText());
        show_and_settle(*bare);
        bare->moveCursor(QTextCursor::End);
        result["entry_keystroke_floor"] = keystrokes(bare.get(), runs).json();
    }

    // Switch to the Raw SRT tab: to its first screen and to idle, each time in a fresh window that has just opened
    // the file, so that the raw view is shown for the first time.
    {
        Stats first_screen, to_idle, longest_wait;
        const int switches = count >= 100'000 ? 1 : 3;
        for (int i = 0; i < switches; ++i) {
            Window fresh;
            fresh.load(path);
            PaintWatch painted(fresh.raw->viewport());
            const double start = now_ms();
            fresh.click_tab(1);
            double longest = 0;
            const double idle = run_until_idle(count >= 100'000 ? 60'000 : 120'000, &longest);
            first_screen.add(painted.painted_at - start);
            to_idle.add(idle < 0 ? -1 : idle - start);
            longest_wait.add(longest);
            if (idle < 0)
                result["raw_switch_timed_out_ms"] = 60'000;
        }
        result["raw_switch_first_screen"] = first_screen.json();
        result["raw_switch_idle"] = to_idle.json();
        result["raw_switch_longest_wait"] = longest_wait.json();
    }
    w.load(path);
    w.click_tab(1);
    run_until_idle();
    {
        // Floor: a bare QTextEdit, hidden while it takes the text, then shown.
        Stats first_screen, to_idle, longest_wait;
        auto bare = bare_editor_like(w.raw, srt::read_srt_file(path).text);
        PaintWatch painted(bare->viewport());
        const double start = now_ms();
        bare->show();
        double longest = 0;
        const double idle = run_until_idle(60'000, &longest);
        first_screen.add(painted.painted_at - start);
        to_idle.add(idle < 0 ? -1 : idle - start);
        longest_wait.add(longest);
        result["raw_switch_first_screen_floor"] = first_screen.json();
        result["raw_switch_idle_floor"] = to_idle.json();
        result["raw_switch_longest_wait_floor"] = longest_wait.json();
    }

    // Keystroke in the visible raw view, its layout settled first.
    w.raw->document()->documentLayout()->documentSize();
    run_until_idle();
    w.raw->setFocus();
    cursor_to_entry_text_end(w.raw, target);
    result["raw_keystroke"] = keystrokes(w.raw, runs).json();
    {
        auto bare = bare_editor_like(w.raw, w.raw->toPlainText());
        bare->document()->documentLayout()->documentSize();
        show_and_settle(*bare);
        bare->setFocus();
        cursor_to_entry_text_end(bare.get(), target);
        result["raw_keystroke_floor"] = keystrokes(bare.get(), runs).json();
    }

    // Entry-editor keystroke while the Raw SRT tab was shown before: the raw view is laid out and hidden.
    w.click_tab(0);
    run_until_idle();
    w.entry->setFocus();
    w.entry->moveCursor(QTextCursor::End);
    result["entry_keystroke_after_raw"] = keystrokes(w.entry, runs).json();
    result["raw_in_step_after_raw"] = w.raw_in_step();
    return result;
}

// Start-up, in a process of its own: from the parent's spawn to the window's first frame and to idle.
int start_child(const QString &what, int argc, char **argv)
{
    const double spawned = qEnvironmentVariable("LYRANDEL_BENCH_SPAWNED_MS").toDouble();
    QJsonObject phases;
    const auto mark = [&](const char *name) { phases[QLatin1String(name)] = now_ms() - spawned; };
    QApplication app(argc, argv);
    QApplication::setCursorFlashTime(0);
    mark("application");
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QMediaPlayer> player;
    std::unique_ptr<QAudioOutput> audio;
    if (what == QLatin1String("lyrandel")) {
        // The steps of the program's entry.
        QApplication::setApplicationName(QStringLiteral("Lyrandel"));
        QApplication::setApplicationDisplayName(QStringLiteral("Lyrandel"));
        QApplication::setApplicationVersion(QStringLiteral("1.0"));
        QApplication::setOrganizationName(QStringLiteral("Corvaine"));
        QApplication::setWindowIcon(AppIcon::create_icon());
        mark("icon");
        auto editor = std::make_unique<SubtitleEditor>();
        EventWatch::also_ignored = SubtitleEditorProbe::subtitle_timer(*editor);
        window = std::move(editor);
        mark("constructed");
    } else {
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 1200, 800);
        auto *layout = new QVBoxLayout(window.get());
        if (what != QLatin1String("media")) {
            layout->addWidget(new QLabel(QStringLiteral("No subtitle loaded")));
            layout->addWidget(new QTextEdit);
        }
        if (what != QLatin1String("bare")) {
            player = std::make_unique<QMediaPlayer>();
            audio = std::make_unique<QAudioOutput>();
            player->setAudioOutput(audio.get());
            mark("player");
            auto *video = new QVideoWidget;
            player->setVideoOutput(video);
            layout->addWidget(video);
        }
        mark("constructed");
    }
    PaintWatch painted(window.get());
    window->show();
    mark("shown");
    const double idle = run_until_idle(30'000);
    phases["first_frame"] = painted.painted_at - spawned;
    phases["idle"] = idle - spawned;
    std::printf("%s\n", QJsonDocument(phases).toJson(QJsonDocument::Compact).constData());
    return 0;
}

QJsonObject measure_start(const QString &self)
{
    const QStringList kinds = {QStringLiteral("lyrandel"), QStringLiteral("bare"), QStringLiteral("media"),
                               QStringLiteral("bare+media")};
    std::map<QString, std::map<QString, Stats>> stats;
    for (int round = 0; round < 11; ++round) {
        for (const QString &kind : kinds) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LYRANDEL_BENCH_SPAWNED_MS"), QString::number(now_ms(), 'f', 3));
            child.setProcessEnvironment(env);
            child.start(self, {QStringLiteral("--start"), kind});
            child.waitForFinished(60'000);
            const QJsonObject phases = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
            // The first round warms the disk cache and the font cache for all others.
            if (round == 0)
                continue;
            for (auto it = phases.begin(); it != phases.end(); ++it)
                stats[kind][it.key()].add(it.value().toDouble());
        }
    }
    QJsonObject result;
    for (const auto &[kind, phases] : stats) {
        QJsonObject o;
        for (const auto &[phase, s] : phases)
            o[phase] = s.json();
        result[kind] = o;
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--start") == 0)
        return start_child(QString::fromLocal8Bit(argv[2]), argc, argv);

    QApplication app(argc, argv);
    // A blinking cursor repaints twice a second, which would land inside timed actions at random.
    QApplication::setCursorFlashTime(0);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "run on an X server (QT_QPA_PLATFORM=xcb): bench/run starts one\n");
        return 2;
    }
    QList<int> sizes(bench::document_sizes.begin(), bench::document_sizes.end());
    bool with_start = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
            sizes.clear();
            for (const QString &s : QString::fromLocal8Bit(argv[++i]).split(u','))
                sizes.append(s.toInt());
        } else if (std::strcmp(argv[i], "--no-start") == 0) {
            with_start = false;
        }
    }
    QTemporaryDir dir;
    QJsonObject out;
    QJsonObject documents;
    for (int count : sizes) {
        std::fprintf(stderr, "end to end: %d entries\n", count);
        documents[QString::number(count)] = measure_document(count, dir.path());
    }
    out["documents"] = documents;
    if (with_start) {
        std::fprintf(stderr, "end to end: start-up\n");
        out["start"] = measure_start(QCoreApplication::applicationFilePath());
    }
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Indented).constData());
    return 0;
}
