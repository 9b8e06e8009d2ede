// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// What a person waits for: each action runs the event loop until the process is idle again, repaint and the
// flush to the display server included, with the window shown on a real X server (bench/run starts Xvfb). In the
// same run each action is timed on its floor: a bare QTextEdit holding the same text taking the same keystroke,
// a bare window for start-up. Prints each figure as a JSON line as soon as it is measured (see Results).
#include "app_icon.h"
#include "bench_document.h"
#include "editor_probe.h"
#include "peak_memory.h"
#include "scroll_bar_handle.h"
#include "srt_file.h"
#include "srt_parser.h"
#include "subtitle_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QAudioOutput>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWindow>

#include <sys/prctl.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

double now_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A line on stderr for each step, with the time of day, which the floor processes share, so that a slow stage
// shows where it is.
void progress(const char *format, ...)
{
    std::fprintf(stderr, "[%s] ", qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))));
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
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

// How long one action may take before it counts as hung: long enough for the slowest floor on a busy machine,
// short enough that every stage of the run ends.
constexpr double action_bound_ms = 60'000;

// Runs the event loop until no event has been delivered for quiet_ms (longer than the 10 ms step of Qt's lazy
// text layout, so that a layout still in progress counts as busy), or until limit_ms have passed. Returns the
// time at which the last busy pass of the loop ended, after a round trip to the X server, or -1 when the bound was
// hit.
double run_until_idle(double limit_ms = action_bound_ms, double *longest_wait = nullptr, double quiet_ms = 40)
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

    // The time from start to the end of the first paint, or -1 when it has not painted.
    double since(double start) const { return painted_at < 0 ? -1 : painted_at - start; }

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

// Runs the event loop until the watched widget has painted, or the bound has passed.
void wait_for_paint(const PaintWatch &painted, double bound = action_bound_ms)
{
    const double start = now_ms();
    while (painted.painted_at < 0 && now_ms() - start < bound)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

// Timings of one action. A run that hit its bound is counted apart and reported as such, never as a time; the runs
// left after it are skipped, since they would only wait out the same bound.
struct Stats
{
    std::vector<double> samples;
    int bound_hit = 0;
    double bound_ms = 0;

    void add(double ms, double bound = action_bound_ms)
    {
        if (ms < 0) {
            ++bound_hit;
            bound_ms = bound;
        } else {
            samples.push_back(ms);
        }
    }
    bool hit() const { return bound_hit > 0; }
    QJsonObject json() const
    {
        std::vector<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        QJsonObject o;
        if (bound_hit) {
            o["bound_hit"] = bound_hit;
            o["bound_ms"] = bound_ms;
        }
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

// A row that could not be timed because the process timing it was stopped at its bound.
QJsonObject stopped_at(double bound)
{
    return QJsonObject{{"bound_hit", 1}, {"bound_ms", bound}, {"stopped", true}};
}

// Each figure goes out as soon as it is measured, one JSON line of its place in the results and its value, so that
// a stage stopped at its bound keeps what it had measured. report.py puts the lines together.
class Results
{
public:
    explicit Results(QStringList at = {}) : prefix(std::move(at)) {}

    void operator()(const QString &name, const QJsonValue &value) const
    {
        const QJsonObject line{{"at", QJsonArray::fromStringList(prefix + QStringList{name})}, {"value", value}};
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }
    Results under(const QString &name) const { return Results(prefix + QStringList{name}); }

private:
    QStringList prefix;
};

// How many times an action is timed: fewer where one takes long.
// --rounds sets it for every size instead, so that a profiler attached during one step sees that step long enough.
int rounds_override = 0;

int repetitions(int count)
{
    if (rounds_override > 0)
        return rounds_override;
    return count <= 1'500 ? 31 : count <= 10'000 ? 15 : 5;
}

// The bare QTextEdit with Qt's layout takes about a second an edit at 100,000 entries: fewer rounds there.
int floor_repetitions(int count)
{
    return count >= 100'000 ? 3 : repetitions(count);
}

// How many times the Raw SRT tab is shown for the first time, each in a window of its own.
int switches(int count)
{
    return count >= 100'000 ? 1 : 3;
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

// The time from start to idle, or -1 when the wait for idle hit its bound.
double until_idle_from(double start, double bound = action_bound_ms, double *longest_wait = nullptr)
{
    const double idle = run_until_idle(bound, longest_wait);
    return idle < 0 ? -1 : idle - start;
}

// One key timed from its event to idle; -1 when the bound was hit.
double timed_key(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 double bound = action_bound_ms)
{
    const double start = now_ms();
    QTest::keyClick(widget, key, modifiers);
    return until_idle_from(start, bound);
}

// One keystroke timed to idle: typing x and deleting it in turn, so the text comes back to where it started.
double keystroke(QWidget *widget, bool &typed)
{
    const Qt::Key key = typed ? Qt::Key_Backspace : Qt::Key_X;
    typed = !typed;
    return timed_key(widget, key);
}

// The four edits of the raw view's rows, each timed, in a round that leaves the text as it found it: a character,
// Backspace that takes it out, Return, and Ctrl+Z that takes the Return back.
struct EditRound
{
    Stats character, backspace, line_break, undo;

    void run(QTextEdit *editor, int rounds)
    {
        run_until_idle();
        for (int i = 0; i < rounds && !hit(); ++i) {
            character.add(timed_key(editor, Qt::Key_X));
            backspace.add(timed_key(editor, Qt::Key_Backspace));
            line_break.add(timed_key(editor, Qt::Key_Return));
            undo.add(timed_key(editor, Qt::Key_Z, Qt::ControlModifier));
        }
    }
    bool hit() const { return character.hit() || backspace.hit() || line_break.hit() || undo.hit(); }
    void store(const Results &out, const QString &prefix, const QString &suffix = QString()) const
    {
        out(prefix + QStringLiteral("_character") + suffix, character.json());
        out(prefix + QStringLiteral("_backspace") + suffix, backspace.json());
        out(prefix + QStringLiteral("_return") + suffix, line_break.json());
        out(prefix + QStringLiteral("_undo") + suffix, undo.json());
    }
};

// The mouse over a view, as the window system delivers it to the window: moves without a button between two
// places, and clicks that place the cursor on one line and then on another, each timed to idle.
struct MouseRound
{
    Stats move, click;

    void run(QTextEdit *editor, int rounds)
    {
        QWidget *viewport = editor->viewport();
        QWidget *top = viewport->window();
        QWindow *window = top->windowHandle();
        const auto at = [&](double x, double y) {
            return viewport->mapTo(top, QPoint(int(viewport->width() * x), int(viewport->height() * y)));
        };
        run_until_idle();
        for (int i = 0; i < rounds && !move.hit(); ++i) {
            const double start = now_ms();
            QTest::mouseMove(window, at(i % 2 ? 0.7 : 0.3, 0.5));
            move.add(until_idle_from(start));
        }
        for (int i = 0; i < rounds && !click.hit(); ++i) {
            const double start = now_ms();
            QTest::mouseClick(window, Qt::LeftButton, {}, at(0.2, i % 2 ? 0.35 : 0.65));
            click.add(until_idle_from(start));
        }
    }
    void store(const Results &out, const QString &prefix, const QString &suffix = QString()) const
    {
        out(prefix + QStringLiteral("_mouse_move") + suffix, move.json());
        out(prefix + QStringLiteral("_click") + suffix, click.json());
    }
};

// Ctrl+End in a view that has just painted its first screen: to the paint that shows the end, and to idle, which
// includes whatever layout the view goes on with in the background.
struct CtrlEnd
{
    Stats to_screen, to_idle;

    void run(QTextEdit *view)
    {
        PaintWatch painted(view->viewport());
        const double start = now_ms();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        wait_for_paint(painted);
        to_screen.add(painted.since(start));
        to_idle.add(until_idle_from(start));
    }
    bool hit() const { return to_screen.hit() || to_idle.hit(); }
    void store(const Results &out, const QString &suffix = QString()) const
    {
        out(QStringLiteral("raw_switch_ctrl_end") + suffix, to_screen.json());
        out(QStringLiteral("raw_switch_ctrl_end_idle") + suffix, to_idle.json());
    }
};

// Save SRT from the File menu, its success box answered as soon as it shows: to the box (the file written, the
// entries read back and the raw view brought to the text written), to idle after the box, and the longest wait of
// an event meanwhile, which is how long input arriving at the worst moment would have waited.
struct SaveRound
{
    Stats to_box, to_idle, longest_wait;

    void run(QWidget &window)
    {
        QAction *save = window.findChild<QAction *>(QStringLiteral("save_action"));
        double box_at = -1;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                box_at = now_ms();
                // Stopped first: a timer still running would keep the process from ever being idle.
                answer.stop();
                box->done(QMessageBox::Ok);
            }
        });
        answer.start(1);
        const double start = now_ms();
        QTimer::singleShot(0, save, &QAction::trigger);
        double longest = 0;
        const double idle = until_idle_from(start, action_bound_ms, &longest);
        to_box.add(box_at < 0 ? -1 : box_at - start);
        to_idle.add(idle);
        longest_wait.add(idle < 0 ? -1 : longest);
    }
    bool hit() const { return to_box.hit() || to_idle.hit(); }
    void store(const Results &out) const
    {
        out(QStringLiteral("save_to_box"), to_box.json());
        out(QStringLiteral("save_idle"), to_idle.json());
        out(QStringLiteral("save_longest_wait"), longest_wait.json());
    }
};

// Keys typed at the end of the raw view, one every key_spacing_ms with the event loop running between them, for longer
// than the recovery copy's delay: the longest wait of an event over the whole time, in which the copy of the unsaved
// document is written; and whether it was, while the keys still came: the copy holds the document as it stood after
// one of the keys but the last. Each round starts from a Save, which leaves no copy and none due.
struct TypingRound
{
    static constexpr int keys = 14;
    static constexpr double key_spacing_ms = 300;
    Stats longest_wait;
    bool copied_while_typing = true;

    void run(SubtitleEditor &window, QTextEdit *raw, const QString &path)
    {
        SaveRound().run(window);
        const QString copy = SubtitleEditorProbe::recovery_path_for(path);
        const QList<SubtitleEntry> &entries = SubtitleEditorProbe::subtitles(window);
        const bool clean = !QFileInfo::exists(copy);
        raw->setFocus();
        raw->moveCursor(QTextCursor::End);
        run_until_idle();
        QStringList typed;
        {
            EventWatch watch;
            QTimer wake;
            watch.ignored = &wake;
            wake.start(1);
            const double start = now_ms();
            for (int key = 0; key < keys; ++key) {
                QTest::keyClick(raw, Qt::Key_X);
                typed.append(entries.constLast().text);
                while (now_ms() < start + (key + 1) * key_spacing_ms)
                    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            }
            longest_wait.add(watch.longest_wait);
        }
        const QDeadlineTimer bound{qint64(action_bound_ms)};
        while (!QFileInfo::exists(copy) && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        const srt::FileResult kept = srt::read_srt_file(copy);
        const QList<SubtitleEntry> held = SRTParser::parse(kept.text);
        typed.removeLast();
        copied_while_typing = copied_while_typing && clean && kept.ok && held.size() == entries.size() &&
                              typed.contains(held.constLast().text);
    }
    void store(const Results &out) const
    {
        out(QStringLiteral("typing_longest_wait"), longest_wait.json());
        out(QStringLiteral("recovery_copy_while_typing"), copied_while_typing);
    }
};

// Floor of a save: a bare QTextEdit's whole text written to a file, as a plain-text editor saves, to idle.
Stats save_floor(const QString &text, const QString &path, int runs)
{
    QTextEdit bare;
    bare.setPlainText(text);
    Stats floor;
    for (int i = 0; i < runs && !floor.hit(); ++i) {
        const double start = now_ms();
        srt::write_srt_file(path, bare.toPlainText(), u"\n");
        floor.add(until_idle_from(start));
    }
    return floor;
}

// Whether a view shows the end of its text: the line at the bottom of its text area is the document's last.
bool shows_end(const QTextEdit *view)
{
    const int margin = int(view->document()->documentMargin());
    const QPoint bottom(margin + 1, view->viewport()->height() - margin - view->fontMetrics().height() / 2);
    return view->cursorForPosition(bottom).block() == view->document()->lastBlock();
}

// The handle of a view's vertical scroll bar dragged with the mouse to past the bar's end, as the window system
// delivers it to the window; timed from the press to idle.
double drag_scroll_bar_to_end(QTextEdit *view)
{
    QScrollBar *bar = view->verticalScrollBar();
    QWidget *top = bar->window();
    QWindow *window = top->windowHandle();
    const QPoint from = bar->mapTo(top, test_support::scroll_bar_handle(bar).center());
    // The bar's own end: far enough, since the handle is held by its middle.
    const QPoint to = bar->mapTo(top, QPoint(bar->width() / 2, bar->height() - 2));
    const double start = now_ms();
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(window, from + (to - from) * step / 4);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    return until_idle_from(start);
}

Stats keystrokes(QWidget *widget, int runs)
{
    Stats stats;
    bool typed = false;
    run_until_idle();
    for (int i = 0; i < runs * 2 && !stats.hit(); ++i)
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

// What a bare QTextEdit copies from the view it stands beside: its size, font and wrap.
struct ViewShape
{
    QSize size;
    QFont font;
    QTextOption::WrapMode wrap = QTextOption::WordWrap;

    static ViewShape of(const QTextEdit *view) { return {view->size(), view->font(), view->wordWrapMode()}; }
    QStringList arguments() const
    {
        return {QString::number(size.width()), QString::number(size.height()), font.toString(),
                QString::number(int(wrap))};
    }
    static ViewShape from(const QStringList &arguments)
    {
        ViewShape shape;
        shape.size = QSize(arguments.value(0).toInt(), arguments.value(1).toInt());
        shape.font.fromString(arguments.value(2));
        shape.wrap = QTextOption::WrapMode(arguments.value(3).toInt());
        return shape;
    }
};

// A bare QTextEdit of that shape, holding the text, not shown yet.
std::unique_ptr<QTextEdit> bare_editor(const ViewShape &shape, const QString &text)
{
    auto bare = std::make_unique<QTextEdit>();
    bare->setFont(shape.font);
    bare->setWordWrapMode(shape.wrap);
    bare->resize(shape.size);
    bare->setPlainText(text);
    return bare;
}

// Floor of a load: the file read and its text set into a bare QTextEdit that is not shown, as the raw view is not
// while a file opens; each run to idle.
Stats open_floor(const QString &path, int runs)
{
    Stats floor;
    for (int i = 0; i < runs && !floor.hit(); ++i) {
        QTextEdit bare;
        const double start = now_ms();
        bare.setPlainText(srt::read_srt_file(path).text);
        floor.add(until_idle_from(start));
    }
    return floor;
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
        return until_idle_from(start);
    }

    // From the call of load_srt to the window's first paint after it, which shows the new document's first entry.
    double load_to_first_screen(const QString &path)
    {
        // A label set to the text it has does not repaint: the window shows another document first.
        const QString tiny = QFileInfo(path).dir().filePath(QStringLiteral("tiny.srt"));
        if (!QFileInfo::exists(tiny)) {
            write_bytes(tiny, "1\n00:00:05,000 --> 00:00:06,000\nA tiny document\n");
            write_bytes(srt::backup_path_for(tiny), {});
        }
        SubtitleEditorProbe::load_srt(window, tiny);
        run_until_idle();
        const double start = now_ms();
        SubtitleEditorProbe::load_srt(window, path);
        PaintWatch painted(window.findChild<QLabel *>(QStringLiteral("subtitle_display")));
        wait_for_paint(painted);
        run_until_idle();
        return painted.since(start);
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

// A 10 MB unbroken word pasted (the clipboard holds it), then three keys typed: the paste and each key timed to
// idle, and the longest of them, which is the longest any input waited.
QJsonObject paste_and_type(QTextEdit *editor)
{
    Stats paste, keys, most;
    double longest = -1;
    const double start = now_ms();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    longest = until_idle_from(start);
    paste.add(longest);
    for (int i = 0; i < 3 && !paste.hit() && !keys.hit(); ++i) {
        const double key = timed_key(editor, Qt::Key_X);
        keys.add(key);
        longest = key < 0 ? -1 : std::max(longest, key);
    }
    most.add(longest);
    return QJsonObject{{"paste", paste.json()}, {"keys", keys.json()}, {"longest", most.json()}};
}

void set_long_word_on_clipboard()
{
    QGuiApplication::clipboard()->setText(QString(10'000'000, u'w'));
}

// The floors with Qt's own layout, each kind in a process of its own that prints its rows as Results lines. At
// 100,000 entries one of Qt's lazy layout steps can hold the event loop for minutes in one call, which no bound
// inside the process can cut short; the parent reads the rows as they come and stops the child at its bound.
int floor_child(const QStringList &arguments, int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setCursorFlashTime(0);
    const QString kind = arguments.value(0);
    const QString path = arguments.value(1);
    const int count = arguments.value(2).toInt();
    const ViewShape shape = ViewShape::from(arguments.mid(3));
    const Results out;
    if (kind == QLatin1String("switch")) {
        // Hidden while it takes the text, then shown, as the raw view is when its tab is chosen; its layout is
        // Qt's lazy one, in steps of the event loop.
        // The first screens first, each editor dropped once it has painted, so that they are measured even where
        // the layout to idle does not finish.
        const QString text = srt::read_srt_file(path).text;
        Stats first_screen, to_idle, longest_wait;
        for (int i = 0; i < switches(count) && !first_screen.hit(); ++i) {
            auto bare = bare_editor(shape, text);
            PaintWatch painted(bare->viewport());
            const double start = now_ms();
            bare->show();
            wait_for_paint(painted);
            first_screen.add(painted.since(start));
        }
        out("raw_switch_first_screen_floor", first_screen.json());
        for (int i = 0; i < switches(count) && !to_idle.hit(); ++i) {
            auto bare = bare_editor(shape, text);
            const double start = now_ms();
            bare->show();
            double longest = 0;
            const double idle = until_idle_from(start, action_bound_ms, &longest);
            to_idle.add(idle);
            longest_wait.add(idle < 0 ? -1 : longest);
        }
        out("raw_switch_idle_floor", to_idle.json());
        out("raw_switch_longest_wait_floor", longest_wait.json());
    } else if (kind == QLatin1String("ctrl_end")) {
        // Ctrl+End as soon as the first screen has painted.
        const QString text = srt::read_srt_file(path).text;
        CtrlEnd end;
        for (int i = 0; i < switches(count) && !end.hit(); ++i) {
            auto bare = bare_editor(shape, text);
            PaintWatch painted(bare->viewport());
            bare->show();
            wait_for_paint(painted);
            end.run(bare.get());
        }
        end.store(out, QStringLiteral("_floor"));
    } else if (kind == QLatin1String("edits")) {
        // One window for every row, its layout completed once up front.
        auto bare = bare_editor(shape, srt::read_srt_file(path).text);
        Stats layout;
        const double start = now_ms();
        bare->show();
        bare->document()->documentLayout()->documentSize();
        layout.add(until_idle_from(start));
        out("raw_floor_layout", layout.json());
        if (layout.hit())
            return 0;
        bare->activateWindow();
        bare->setFocus();
        for (const auto &[where, entry] :
             {std::pair{QStringLiteral("mid"), target_of(count)}, std::pair{QStringLiteral("first"), 0}}) {
            progress("%d entries: raw edits floor, %s", count, qPrintable(where));
            cursor_to_entry_text_end(bare.get(), entry);
            EditRound floor;
            floor.run(bare.get(), floor_repetitions(count));
            floor.store(out, QStringLiteral("raw_") + where, QStringLiteral("_floor"));
        }
        progress("%d entries: mouse floor", count);
        cursor_to_entry_text_end(bare.get(), target_of(count));
        MouseRound mouse;
        mouse.run(bare.get(), floor_repetitions(count));
        mouse.store(out, QStringLiteral("raw"), QStringLiteral("_floor"));
    } else if (kind == QLatin1String("long_entry") || kind == QLatin1String("long_raw")) {
        // The same paste into a bare QTextEdit of the view's shape holding the same text: the current entry's, or
        // the whole document at the middle entry.
        const bool raw = kind == QLatin1String("long_raw");
        const QString text = raw ? srt::read_srt_file(path).text
                                 : bench::entries_found_at_zero(count, target_of(count)).at(target_of(count)).text;
        auto bare = bare_editor(shape, text);
        show_and_settle(*bare);
        bare->setFocus();
        if (raw)
            cursor_to_entry_text_end(bare.get(), target_of(count));
        else
            bare->moveCursor(QTextCursor::End);
        set_long_word_on_clipboard();
        out(raw ? QStringLiteral("raw_floor") : QStringLiteral("entry_floor"), paste_and_type(bare.get()));
        QGuiApplication::clipboard()->clear();
    }
    return 0;
}

// Kills a child when the benchmark that started it ends, however it ends.
void die_with_parent()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// Runs a floor child for the shape of view and passes on its rows; when no row has come for bound_ms, stops it
// and reports each of the expected rows it had not given as stopped at that bound.
void run_floor(const Results &out, const QString &kind, const QString &path, int count, const ViewShape &shape,
               const QStringList &rows, double bound_ms = action_bound_ms + 15'000)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setChildProcessModifier(die_with_parent);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--floor"), kind, path, QString::number(count)} + shape.arguments());
    QSet<QString> given;
    QByteArray pending;
    double last_row = now_ms();
    const auto pass_on = [&] {
        pending += child.readAllStandardOutput();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QJsonObject line = QJsonDocument::fromJson(pending.left(end)).object();
            pending.remove(0, end + 1);
            const QString name = line["at"].toArray().last().toString();
            if (name.isEmpty())
                continue;
            out(name, line["value"]);
            given.insert(name);
            last_row = now_ms();
        }
    };
    for (;;) {
        child.waitForReadyRead(250);
        pass_on();
        if (child.state() == QProcess::NotRunning)
            break;
        if (now_ms() - last_row > bound_ms) {
            progress("floor %s stopped at its bound of %.0f s", qPrintable(kind), bound_ms / 1000);
            child.kill();
            child.waitForFinished(10'000);
            break;
        }
    }
    pass_on();
    for (const QString &row : rows) {
        if (!given.contains(row))
            out(row, stopped_at(bound_ms));
    }
}

// Ctrl+End in the raw view as soon as the Raw SRT tab has painted its first screen, in a fresh window that has just
// opened the file.
CtrlEnd ctrl_end_after_switch(const QString &path, int count)
{
    CtrlEnd end;
    for (int i = 0; i < switches(count) && !end.hit(); ++i) {
        Window fresh;
        fresh.load(path);
        PaintWatch painted(fresh.raw->viewport());
        fresh.click_tab(1);
        wait_for_paint(painted);
        fresh.raw->setFocus();
        end.run(fresh.raw);
    }
    return end;
}

// The peak resident memory of this process image. Unlike getrusage's, it starts again at exec, where getrusage
// counts the parent's memory at the fork.
long resident_peak_kib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return test_support::peak_memory_kib();
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return test_support::peak_memory_kib();
}

// Peak memory, in a process of its own: the window that opened the file and showed its raw view until idle, or a
// bare QTextEdit of the raw view's shape (size, font, wrap) that took the file's text, was shown and laid all of it
// out, as the raw view does. Prints the peak in KiB.
int memory_child(const QStringList &arguments, int argc, char **argv)
{
    const QString what = arguments.value(0);
    const QString path = arguments.value(1);
    QApplication app(argc, argv);
    QApplication::setCursorFlashTime(0);
    if (what == QLatin1String("window")) {
        Window w;
        w.load(path);
        w.click_tab(1);
        run_until_idle();
    } else {
        // Qt's lazy steps would not finish at 100,000 entries: the layout is completed in one go.
        auto bare = bare_editor(ViewShape::from(arguments.mid(2)), srt::read_srt_file(path).text);
        bare->show();
        bare->document()->documentLayout()->documentSize();
        run_until_idle();
    }
    std::printf("%ld\n", resident_peak_kib());
    return 0;
}

// The peak in MiB, or a row stopped at its bound when the child did not end within it.
QJsonValue peak_memory_mib(const QString &what, const QString &path, const ViewShape &shape = {})
{
    constexpr double bound = 3 * action_bound_ms;
    QProcess child;
    child.setChildProcessModifier(die_with_parent);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--memory"), what, path} + shape.arguments());
    if (!child.waitForFinished(int(bound))) {
        child.kill();
        child.waitForFinished(10'000);
        return stopped_at(bound);
    }
    return child.readAllStandardOutput().trimmed().toDouble() / 1024;
}

void measure_document(int count, const QString &dir, const Results &out)
{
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

    progress("%d entries: open", count);
    Window w;
    {
        Stats open;
        for (int i = 0; i < std::max(3, runs / 3) && !open.hit(); ++i)
            open.add(w.load(path));
        out("open", open.json());
        Stats first_screen;
        for (int i = 0; i < std::max(3, runs / 3) && !first_screen.hit(); ++i)
            first_screen.add(w.load_to_first_screen(path));
        out("open_first_screen", first_screen.json());
    }
    out("open_floor", open_floor(path, std::max(3, runs / 3)).json());

    progress("%d entries: first keystroke", count);
    // First keystroke in the entry editor after opening an ordinary file, then the later ones.
    {
        Stats first;
        for (int i = 0; i < std::max(3, runs / 3) && !first.hit(); ++i) {
            w.load(ordinary);
            w.make_current();
            w.entry->setFocus();
            w.entry->moveCursor(QTextCursor::End);
            run_until_idle();
            bool typed = false;
            first.add(keystroke(w.entry, typed));
            keystroke(w.entry, typed);
        }
        out("first_keystroke_ordinary", first.json());
        out("later_keystroke_ordinary", keystrokes(w.entry, runs).json());
        out("raw_in_step_ordinary", w.raw_in_step());
    }

    progress("%d entries: entry keystrokes", count);
    w.load(path);
    w.make_current();
    w.entry->setFocus();
    w.entry->moveCursor(QTextCursor::End);
    out("entry_keystroke", keystrokes(w.entry, runs).json());
    out("raw_in_step", w.raw_in_step());
    {
        auto bare = bare_editor(ViewShape::of(w.entry), w.entry->toPlainText());
        show_and_settle(*bare);
        bare->moveCursor(QTextCursor::End);
        out("entry_keystroke_floor", keystrokes(bare.get(), runs).json());
    }

    progress("%d entries: save", count);
    // Save after an edit in the entry editor, as a person saves, with the raw view's place and cursor set in the
    // middle first: a Save keeps them. An even number of rounds, typing x and taking it out in turn, leaves the
    // file as it was.
    {
        w.click_tab(1);
        run_until_idle();
        w.raw->verticalScrollBar()->setValue(w.raw->verticalScrollBar()->maximum() / 2);
        w.raw->setTextCursor(w.raw->cursorForPosition(w.raw->viewport()->rect().center()));
        w.click_tab(0);
        run_until_idle();
        w.entry->setFocus();
        SaveRound save;
        bool typed = false;
        bool kept = true;
        for (int i = 0; i < 4 && !save.hit(); ++i) {
            keystroke(w.entry, typed);
            const int scroll = w.raw->verticalScrollBar()->value();
            const int cursor = w.raw->textCursor().position();
            save.run(w.window);
            kept = kept && w.raw->verticalScrollBar()->value() == scroll && w.raw->textCursor().position() == cursor;
        }
        save.store(out);
        out("raw_in_step_after_save", w.raw_in_step() && w.raw->toPlainText() == srt::read_srt_file(path).text);
        out("raw_kept_by_save", kept);
        out("save_floor", save_floor(document, dir + QStringLiteral("/save-floor.srt"), 4).json());
    }

    progress("%d entries: raw switch", count);
    // Switch to the Raw SRT tab: to its first screen and to idle, each time in a fresh window that has just opened
    // the file, so that the raw view is shown for the first time.
    {
        Stats first_screen, to_idle, longest_wait;
        for (int i = 0; i < switches(count) && !to_idle.hit(); ++i) {
            Window fresh;
            fresh.load(path);
            PaintWatch painted(fresh.raw->viewport());
            const double start = now_ms();
            fresh.click_tab(1);
            double longest = 0;
            const double idle = until_idle_from(start, action_bound_ms, &longest);
            first_screen.add(painted.since(start));
            to_idle.add(idle);
            longest_wait.add(idle < 0 ? -1 : longest);
        }
        out("raw_switch_first_screen", first_screen.json());
        out("raw_switch_idle", to_idle.json());
        out("raw_switch_longest_wait", longest_wait.json());
        ctrl_end_after_switch(path, count).store(out);
    }
    w.load(path);
    w.click_tab(1);
    run_until_idle();
    const ViewShape raw_shape = ViewShape::of(w.raw);
    progress("%d entries: raw switch floor", count);
    run_floor(out, QStringLiteral("switch"), path, count, raw_shape,
              {QStringLiteral("raw_switch_first_screen_floor"), QStringLiteral("raw_switch_idle_floor"),
               QStringLiteral("raw_switch_longest_wait_floor")});
    run_floor(out, QStringLiteral("ctrl_end"), path, count, raw_shape,
              {QStringLiteral("raw_switch_ctrl_end_floor"), QStringLiteral("raw_switch_ctrl_end_idle_floor")});

    progress("%d entries: raw edits", count);
    // Edits in the visible raw view, its layout settled first, in the middle entry and in the first; then the
    // mouse over it, at the middle entry.
    w.raw->document()->documentLayout()->documentSize();
    run_until_idle();
    w.window.activateWindow();
    w.raw->setFocus();
    for (const auto &[where, entry] :
         {std::pair{QStringLiteral("mid"), target}, std::pair{QStringLiteral("first"), 0}}) {
        cursor_to_entry_text_end(w.raw, entry);
        EditRound ours;
        ours.run(w.raw, runs);
        ours.store(out, QStringLiteral("raw_") + where);
    }
    out("raw_in_step_after_edits", w.raw->toPlainText() == srt::read_srt_file(path).text);
    progress("%d entries: raw mouse", count);
    cursor_to_entry_text_end(w.raw, target);
    MouseRound mouse;
    mouse.run(w.raw, runs);
    mouse.store(out, QStringLiteral("raw"));

    // The same edits and mouse in a bare QTextEdit, whose layout is Qt's own.
    QStringList floor_rows = {QStringLiteral("raw_floor_layout"), QStringLiteral("raw_mouse_move_floor"),
                              QStringLiteral("raw_click_floor")};
    for (const QString &where : {QStringLiteral("mid"), QStringLiteral("first")}) {
        for (const QString &key : {QStringLiteral("character"), QStringLiteral("backspace"), QStringLiteral("return"),
                                   QStringLiteral("undo")})
            floor_rows.append(QStringLiteral("raw_%1_%2_floor").arg(where, key));
    }
    run_floor(out, QStringLiteral("edits"), path, count, raw_shape, floor_rows);

    progress("%d entries: entry after raw", count);
    // Entry-editor keystroke while the Raw SRT tab was shown before: the raw view is laid out and hidden.
    w.window.activateWindow();
    w.click_tab(0);
    run_until_idle();
    w.make_current();
    w.entry->setFocus();
    w.entry->moveCursor(QTextCursor::End);
    out("entry_keystroke_after_raw", keystrokes(w.entry, runs).json());
    out("raw_in_step_after_raw", w.raw_in_step());

    progress("%d entries: peak memory", count);
    out("peak_memory_mib", peak_memory_mib(QStringLiteral("window"), path));
    out("peak_memory_floor_mib", peak_memory_mib(QStringLiteral("bare"), path, raw_shape));
}

// A 10 MB unbroken word pasted into the entry editor and into the raw view at the middle entry, then three keys
// typed, each to idle; beside the same in a bare QTextEdit of each view's shape holding the same text.
void measure_long_line(int count, const QString &dir, const Results &out)
{
    const QString path = dir + QStringLiteral("/entries-%1.srt").arg(count);
    if (!srt::write_srt_file(path, SRTParser::to_string(bench::entries_found_at_zero(count, target_of(count))), u"\n")
             .ok ||
        !write_bytes(srt::backup_path_for(path), {})) {
        std::fprintf(stderr, "cannot write the document\n");
        std::exit(1);
    }
    out("entries", count);
    ViewShape entry_shape, raw_shape;
    {
        Window w;
        w.load(path);
        w.make_current();
        w.entry->setFocus();
        w.entry->moveCursor(QTextCursor::End);
        set_long_word_on_clipboard();
        progress("long line: entry editor");
        out("entry", paste_and_type(w.entry));
        out("entry_taken", w.entry->toPlainText().size() > 1'000'000);
        entry_shape = ViewShape::of(w.entry);
    }
    {
        Window w;
        w.load(path);
        w.make_current();
        w.click_tab(1);
        run_until_idle();
        w.raw->setFocus();
        cursor_to_entry_text_end(w.raw, target_of(count));
        set_long_word_on_clipboard();
        progress("long line: raw view");
        out("raw", paste_and_type(w.raw));
        raw_shape = ViewShape::of(w.raw);
    }
    QGuiApplication::clipboard()->clear();
    progress("long line: floors");
    run_floor(out, QStringLiteral("long_entry"), path, count, entry_shape, {QStringLiteral("entry_floor")},
              3 * action_bound_ms);
    run_floor(out, QStringLiteral("long_raw"), path, count, raw_shape, {QStringLiteral("raw_floor")},
              3 * action_bound_ms);
}

// The entries of a document of count entries that still fits the reader's limit at 1,000,000: each keeps its
// first line, cut to 16 characters.
// Opening a document far larger than the others, to its first screen, beside the floor of a load (the file read
// and set into a bare hidden QTextEdit, as at the other sizes); once each, they take seconds.
void measure_open_large(int count, const QString &dir, const Results &out)
{
    const QString path = dir + QStringLiteral("/compact-%1.srt").arg(count);
    if (!srt::write_srt_file(path, SRTParser::to_string(bench::compact_entries(count)), u"\n").ok ||
        !write_bytes(srt::backup_path_for(path), {})) {
        std::fprintf(stderr, "cannot write the document\n");
        std::exit(1);
    }
    out("file_bytes", double(QFileInfo(path).size()));
    {
        Window w;
        Stats first_screen;
        first_screen.add(w.load_to_first_screen(path));
        out("open_first_screen", first_screen.json());

        // Then what a person does with it: to the end of the raw view with Ctrl+End and with the scroll bar, each
        // checked by what the view shows there, a click, a key typed at the end, and Save, checked in the file.
        progress("%d entries: to the end", count);
        PaintWatch painted(w.raw->viewport());
        w.click_tab(1);
        wait_for_paint(painted);
        w.raw->setFocus();
        CtrlEnd end;
        end.run(w.raw);
        end.store(out);
        out("end_shown_after_ctrl_end", shows_end(w.raw));
        w.raw->verticalScrollBar()->setValue(0);
        run_until_idle();
        Stats bar;
        bar.add(drag_scroll_bar_to_end(w.raw));
        out("scroll_bar_to_end", bar.json());
        out("end_shown_after_scroll_bar", shows_end(w.raw));
        progress("%d entries: raw mouse", count);
        MouseRound mouse;
        mouse.run(w.raw, 5);
        mouse.store(out, QStringLiteral("raw"));
        progress("%d entries: typed at the end, saved", count);
        w.raw->moveCursor(QTextCursor::End);
        Stats key;
        key.add(timed_key(w.raw, Qt::Key_X));
        out("key_at_end", key.json());
        SaveRound save;
        for (int i = 0; i < 3 && !save.hit(); ++i)
            save.run(w.window);
        save.store(out);
        const QList<SubtitleEntry> &saved = SubtitleEditorProbe::subtitles(w.window);
        out("saved_with_key_at_end", srt::read_srt_file(path).text.endsWith(QStringLiteral("\nx\n")) &&
                                         saved.size() == count && saved.last().text.endsWith(QStringLiteral("\nx")));
        out("raw_in_step_after_save", w.raw_in_step());
        progress("%d entries: typing while the recovery copy is written", count);
        TypingRound typing;
        for (int i = 0; i < 3 && !typing.longest_wait.hit(); ++i)
            typing.run(w.window, w.raw, path);
        typing.store(out);
        // Saved once more: a recovery copy of the typing left behind would be offered, in a question that waits for
        // an answer, when the memory row opens the file again.
        SaveRound().run(w.window);
    }
    out("open_floor", open_floor(path, 1).json());
    out("save_floor",
        save_floor(SRTParser::to_string(bench::compact_entries(count)), dir + QStringLiteral("/save-floor.srt"), 3)
            .json());
    out("peak_memory_mib", peak_memory_mib(QStringLiteral("window"), path));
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
    phases["first_frame"] = painted.since(spawned);
    phases["idle"] = idle < 0 ? -1 : idle - spawned;
    std::printf("%s\n", QJsonDocument(phases).toJson(QJsonDocument::Compact).constData());
    return 0;
}

void measure_start(const Results &out)
{
    const QStringList kinds = {QStringLiteral("lyrandel"), QStringLiteral("bare"), QStringLiteral("media"),
                               QStringLiteral("bare+media")};
    std::map<QString, std::map<QString, Stats>> stats;
    for (int round = 0; round < 11; ++round) {
        for (const QString &kind : kinds) {
            QProcess child;
            child.setChildProcessModifier(die_with_parent);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LYRANDEL_BENCH_SPAWNED_MS"), QString::number(now_ms(), 'f', 3));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start"), kind});
            if (!child.waitForFinished(60'000)) {
                child.kill();
                child.waitForFinished(10'000);
            }
            const QJsonObject phases = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
            // The first round warms the disk cache and the font cache for all others.
            if (round == 0)
                continue;
            for (auto it = phases.begin(); it != phases.end(); ++it)
                stats[kind][it.key()].add(it.value().toDouble());
        }
    }
    for (const auto &[kind, phases] : stats) {
        QJsonObject o;
        for (const auto &[phase, s] : phases)
            o[phase] = s.json();
        out(kind, o);
    }
}

QList<int> counts(const char *list)
{
    QList<int> result;
    for (const QString &s : QString::fromLocal8Bit(list).split(u',', Qt::SkipEmptyParts))
        result.append(s.toInt());
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--start") == 0)
        return start_child(QString::fromLocal8Bit(argv[2]), argc, argv);
    const bool memory = argc > 3 && std::strcmp(argv[1], "--memory") == 0;
    if (memory || (argc > 2 && std::strcmp(argv[1], "--floor") == 0)) {
        QStringList arguments;
        for (int i = 2; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        return memory ? memory_child(arguments, argc, argv) : floor_child(arguments, argc, argv);
    }

    QApplication app(argc, argv);
    // A blinking cursor repaints twice a second, which would land inside timed actions at random.
    QApplication::setCursorFlashTime(0);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "run on an X server (QT_QPA_PLATFORM=xcb): bench/run starts one\n");
        return 2;
    }
    // Each option names stages to run; without any, all of them. bench/run runs each stage in a process of its
    // own, under a bound of its own.
    QList<int> sizes, long_line, large;
    bool start = false;
    bool chosen = false;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--rounds") == 0 && has_value) {
            rounds_override = std::atoi(argv[++i]);
            continue;
        }
        if (std::strcmp(argv[i], "--sizes") == 0 && has_value)
            sizes = counts(argv[++i]);
        else if (std::strcmp(argv[i], "--long-line") == 0 && has_value)
            long_line = counts(argv[++i]);
        else if (std::strcmp(argv[i], "--large") == 0 && has_value)
            large = counts(argv[++i]);
        else if (std::strcmp(argv[i], "--start") == 0)
            start = true;
        else
            continue;
        chosen = true;
    }
    if (!chosen) {
        sizes = QList<int>(bench::document_sizes.begin(), bench::document_sizes.end());
        long_line = {bench::document_sizes.front()};
        large = {1'000'000};
        start = true;
    }
    QTemporaryDir dir;
    const Results out;
    for (int count : sizes) {
        progress("end to end: %d entries", count);
        measure_document(count, dir.path(), out.under(QStringLiteral("documents")).under(QString::number(count)));
    }
    for (int count : long_line) {
        progress("end to end: a 10 MB line pasted, %d entries", count);
        measure_long_line(count, dir.path(), out.under(QStringLiteral("long_line")));
    }
    for (int count : large) {
        progress("end to end: open %d entries", count);
        measure_open_large(count, dir.path(), out.under(QStringLiteral("open_large")).under(QString::number(count)));
    }
    if (start) {
        progress("end to end: start-up");
        measure_start(out.under(QStringLiteral("start")));
    }
    progress("end to end: done");
    return 0;
}
