// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// What a person waits for: each action runs the event loop until the process is idle again, repaint and the
// flush to the display server included, with the window shown on a real X server (bench/run starts Xvfb). In the
// same run each action is timed on its floor: a bare QTextEdit holding the same text taking the same keystroke,
// a bare window for start-up. Prints one JSON object.
#include "app_icon.h"
#include "bench_document.h"
#include "editor_probe.h"
#include "peak_memory.h"
#include "srt_file.h"
#include "srt_parser.h"
#include "styles.h"
#include "subtitle_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QAudioOutput>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Timings of one action. A run that hit its bound is counted apart and reported as such, never as a time.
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

// One key timed from its event to idle; -1 when the bound was hit.
double timed_key(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 double bound = action_bound_ms)
{
    const double start = now_ms();
    QTest::keyClick(widget, key, modifiers);
    const double idle = run_until_idle(bound);
    return idle < 0 ? -1 : idle - start;
}

// The four edits of the raw view's rows, each timed, in a round that leaves the text as it found it: a character,
// Backspace that takes it out, Return, and Ctrl+Z that takes the Return back.
struct EditRound
{
    Stats character, backspace, line_break, undo;

    void run(QTextEdit *editor, int rounds)
    {
        run_until_idle();
        for (int i = 0; i < rounds; ++i) {
            character.add(timed_key(editor, Qt::Key_X));
            backspace.add(timed_key(editor, Qt::Key_Backspace));
            line_break.add(timed_key(editor, Qt::Key_Return));
            undo.add(timed_key(editor, Qt::Key_Z, Qt::ControlModifier));
        }
    }
    void store(QJsonObject &result, const QString &prefix, const QString &suffix = QString()) const
    {
        result[prefix + QStringLiteral("_character") + suffix] = character.json();
        result[prefix + QStringLiteral("_backspace") + suffix] = backspace.json();
        result[prefix + QStringLiteral("_return") + suffix] = line_break.json();
        result[prefix + QStringLiteral("_undo") + suffix] = undo.json();
    }
};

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
        return painted.painted_at < 0 ? -1 : painted.painted_at - start;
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

// Ctrl+End in the raw view as soon as the Raw SRT tab has painted its first screen, in a fresh window that has just
// opened the file: to idle.
Stats ctrl_end_after_switch(const QString &path, int count)
{
    Stats stats;
    const int switches = count >= 100'000 ? 1 : 3;
    for (int i = 0; i < switches; ++i) {
        Window fresh;
        fresh.load(path);
        PaintWatch painted(fresh.raw->viewport());
        fresh.click_tab(1);
        wait_for_paint(painted);
        fresh.raw->setFocus();
        stats.add(timed_key(fresh.raw, Qt::Key_End, Qt::ControlModifier));
    }
    return stats;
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
        Stats first_screen;
        for (int i = 0; i < std::max(3, runs / 3); ++i)
            first_screen.add(w.load_to_first_screen(path));
        result["open_first_screen"] = first_screen.json();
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
        result["raw_switch_ctrl_end"] = ctrl_end_after_switch(path, count).json();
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
        {
            // Ctrl+End in a bare QTextEdit that has just painted its first screen.
            Stats end;
            auto fresh = bare_editor_like(w.raw, srt::read_srt_file(path).text);
            PaintWatch fresh_painted(fresh->viewport());
            fresh->show();
            wait_for_paint(fresh_painted);
            end.add(timed_key(fresh.get(), Qt::Key_End, Qt::ControlModifier));
            result["raw_switch_ctrl_end_floor"] = end.json();
        }
        result["raw_switch_idle_floor"] = to_idle.json();
        result["raw_switch_longest_wait_floor"] = longest_wait.json();
    }

    // Edits in the visible raw view, its layout settled first, in the middle entry and in the first; beside the same
    // edits in a bare QTextEdit, whose layout Qt's own.
    w.raw->document()->documentLayout()->documentSize();
    run_until_idle();
    w.raw->setFocus();
    auto bare = bare_editor_like(w.raw, w.raw->toPlainText());
    bare->document()->documentLayout()->documentSize();
    show_and_settle(*bare);
    for (const auto &[where, entry] :
         {std::pair{QStringLiteral("mid"), target}, std::pair{QStringLiteral("first"), 0}}) {
        w.raw->activateWindow();
        w.raw->setFocus();
        cursor_to_entry_text_end(w.raw, entry);
        EditRound ours;
        ours.run(w.raw, runs);
        ours.store(result, QStringLiteral("raw_") + where);
        bare->activateWindow();
        bare->setFocus();
        cursor_to_entry_text_end(bare.get(), entry);
        EditRound floor;
        floor.run(bare.get(), runs);
        floor.store(result, QStringLiteral("raw_") + where, QStringLiteral("_floor"));
    }
    bare.reset();
    result["raw_in_step_after_edits"] = w.raw->toPlainText() == srt::read_srt_file(path).text;
    w.window.activateWindow();

    // Entry-editor keystroke while the Raw SRT tab was shown before: the raw view is laid out and hidden.
    w.click_tab(0);
    run_until_idle();
    w.entry->setFocus();
    w.entry->moveCursor(QTextCursor::End);
    result["entry_keystroke_after_raw"] = keystrokes(w.entry, runs).json();
    result["raw_in_step_after_raw"] = w.raw_in_step();
    return result;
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
// bare QTextEdit of the raw view's size that took the file's text and was shown. Prints the peak in KiB.
int memory_child(const QString &what, const QString &path, int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setCursorFlashTime(0);
    if (what == QLatin1String("window")) {
        Window w;
        w.load(path);
        w.click_tab(1);
        run_until_idle();
    } else {
        QTextEdit bare;
        bare.setFont(styles::raw_view_font());
        bare.setWordWrapMode(QTextOption::WordWrap);
        bare.resize(1176, 700);
        bare.setPlainText(srt::read_srt_file(path).text);
        show_and_settle(bare);
    }
    std::printf("%ld\n", resident_peak_kib());
    return 0;
}

double peak_memory_mib(const QString &self, const QString &what, const QString &path)
{
    QProcess child;
    child.start(self, {QStringLiteral("--memory"), what, path});
    if (!child.waitForFinished(int(action_bound_ms * 3)))
        return -1;
    return child.readAllStandardOutput().trimmed().toDouble() / 1024;
}

// A 10 MB unbroken word pasted into the entry editor and into the raw view at the middle entry, then three keys
// typed: the paste and each key timed to idle, and the longest of them, which is the longest any input waited.
// Beside the same in a bare QTextEdit of each view's size holding the same text.
QJsonObject measure_long_line(const QString &path, int count)
{
    QJsonObject result;
    QGuiApplication::clipboard()->setText(QString(10'000'000, u'w'));
    const auto paste_and_type = [](QTextEdit *editor) {
        Stats paste, keys;
        double longest = 0;
        const double start = now_ms();
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        const double idle = run_until_idle();
        paste.add(idle < 0 ? -1 : idle - start);
        longest = idle < 0 ? -1 : idle - start;
        for (int i = 0; i < 3; ++i) {
            const double key = timed_key(editor, Qt::Key_X);
            keys.add(key);
            longest = longest < 0 || key < 0 ? -1 : std::max(longest, key);
        }
        Stats most;
        most.add(longest);
        return QJsonObject{{"paste", paste.json()}, {"keys", keys.json()}, {"longest", most.json()}};
    };

    {
        Window w;
        w.load(path);
        w.make_current();
        w.entry->setFocus();
        w.entry->moveCursor(QTextCursor::End);
        result["entry"] = paste_and_type(w.entry);
        result["entry_taken"] = w.entry->toPlainText().size() > 1'000'000;
    }
    {
        Window w;
        auto bare =
            bare_editor_like(w.entry, bench::entries_found_at_zero(count, target_of(count)).at(target_of(count)).text);
        show_and_settle(*bare);
        bare->setFocus();
        bare->moveCursor(QTextCursor::End);
        result["entry_floor"] = paste_and_type(bare.get());
    }
    {
        Window w;
        w.load(path);
        w.make_current();
        w.click_tab(1);
        run_until_idle();
        w.raw->setFocus();
        cursor_to_entry_text_end(w.raw, target_of(count));
        result["raw"] = paste_and_type(w.raw);
    }
    {
        Window w;
        auto bare = bare_editor_like(w.raw, srt::read_srt_file(path).text);
        show_and_settle(*bare);
        bare->setFocus();
        cursor_to_entry_text_end(bare.get(), target_of(count));
        result["raw_floor"] = paste_and_type(bare.get());
    }
    QGuiApplication::clipboard()->clear();
    return result;
}

// The entries of a document of count entries that still fits the reader's limit at 1,000,000: each keeps its
// first line, cut to 16 characters.
QList<SubtitleEntry> compact_entries(int count)
{
    QList<SubtitleEntry> entries = bench::generate_entries(count);
    for (SubtitleEntry &entry : entries)
        entry.text = entry.text.section(u'\n', 0, 0).left(16).trimmed();
    return entries;
}

// Opening a document far larger than the others, to its first screen, beside setPlainText of its text into a
// bare hidden QTextEdit; once each, they take seconds.
QJsonObject measure_open_large(int count, const QString &dir, const QString &self)
{
    QJsonObject result;
    const QString path = dir + QStringLiteral("/compact-%1.srt").arg(count);
    if (!srt::write_srt_file(path, SRTParser::to_string(compact_entries(count)), u"\n").ok ||
        !write_bytes(srt::backup_path_for(path), {})) {
        std::fprintf(stderr, "cannot write the document\n");
        std::exit(1);
    }
    result["file_bytes"] = double(QFileInfo(path).size());
    {
        Window w;
        Stats first_screen;
        first_screen.add(w.load_to_first_screen(path));
        result["open_first_screen"] = first_screen.json();
    }
    {
        Stats floor;
        QTextEdit bare;
        const QString text = srt::read_srt_file(path).text;
        const double start = now_ms();
        bare.setPlainText(text);
        const double idle = run_until_idle();
        floor.add(idle < 0 ? -1 : idle - start);
        result["open_floor"] = floor.json();
    }
    result["peak_memory_mib"] = peak_memory_mib(self, QStringLiteral("window"), path);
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
    if (argc == 4 && std::strcmp(argv[1], "--memory") == 0)
        return memory_child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);

    QApplication app(argc, argv);
    // A blinking cursor repaints twice a second, which would land inside timed actions at random.
    QApplication::setCursorFlashTime(0);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "run on an X server (QT_QPA_PLATFORM=xcb): bench/run starts one\n");
        return 2;
    }
    QList<int> sizes(bench::document_sizes.begin(), bench::document_sizes.end());
    bool with_start = true;
    bool with_long_line = true;
    QList<int> large_sizes = {1'000'000};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
            sizes.clear();
            for (const QString &s : QString::fromLocal8Bit(argv[++i]).split(u','))
                sizes.append(s.toInt());
        } else if (std::strcmp(argv[i], "--no-start") == 0) {
            with_start = false;
        } else if (std::strcmp(argv[i], "--no-long-line") == 0) {
            with_long_line = false;
        } else if (std::strcmp(argv[i], "--large") == 0 && i + 1 < argc) {
            large_sizes.clear();
            for (const QString &s : QString::fromLocal8Bit(argv[++i]).split(u',', Qt::SkipEmptyParts))
                large_sizes.append(s.toInt());
        }
    }
    QTemporaryDir dir;
    QJsonObject out;
    QJsonObject documents;
    for (int count : sizes) {
        std::fprintf(stderr, "end to end: %d entries\n", count);
        QJsonObject document = measure_document(count, dir.path());
        const QString path = dir.filePath(QStringLiteral("entries-%1.srt").arg(count));
        document["peak_memory_mib"] = peak_memory_mib(QCoreApplication::applicationFilePath(), "window", path);
        document["peak_memory_floor_mib"] = peak_memory_mib(QCoreApplication::applicationFilePath(), "bare", path);
        documents[QString::number(count)] = document;
    }
    out["documents"] = documents;
    if (with_long_line && !sizes.isEmpty()) {
        std::fprintf(stderr, "end to end: a 10 MB line pasted\n");
        out["long_line"] =
            measure_long_line(dir.filePath(QStringLiteral("entries-%1.srt").arg(sizes.first())), sizes.first());
        out["long_line_entries"] = sizes.first();
    }
    for (int count : large_sizes) {
        std::fprintf(stderr, "end to end: open %d entries\n", count);
        QJsonObject large = out["open_large"].toObject();
        large[QString::number(count)] = measure_open_large(count, dir.path(), QCoreApplication::applicationFilePath());
        out["open_large"] = large;
    }
    if (with_start) {
        std::fprintf(stderr, "end to end: start-up\n");
        out["start"] = measure_start(QCoreApplication::applicationFilePath());
    }
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Indented).constData());
    return 0;
}
