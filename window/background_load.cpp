// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "background_load.h"

#include "dropped_accessibility_events.h"
#include "on_demand_text_layout.h"
#include "raw_view_sync.h"
#include "srt_parser.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <limits>

namespace {

// A file up to this size is loaded on the GUI thread, in some 50 ms at most: a thread would only add to that.
constexpr qint64 largest_loaded_in_place = 256 * 1024;
// A load that ends this soon runs without the event loop, as any short command does.
constexpr int quiet_wait_ms = 50;
// How often the progress shown is brought up to date: a repaint at least every 100 ms.
constexpr int progress_interval_ms = 100;
// The progress bar's range: tenths of a percent.
constexpr int progress_steps = 1000;
// The document is filled in pieces of about this many characters, so that a Cancel is heard between two.
constexpr qsizetype piece_length = 256 * 1024;

// The state the worker and the GUI thread share.
struct Work
{
    QString path;
    QFont font;
    QTextOption option;
    QSizeF page_size;
    std::atomic<qint64> filled{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancelled{false};
    LoadedFile result;
    QThread *gui_thread = nullptr;
};

// Where a piece that starts at from ends: after a line end where there is one, never inside a surrogate pair.
qsizetype piece_end(const QString &text, qsizetype from)
{
    qsizetype end = qMin(text.size(), from + piece_length);
    if (end == text.size())
        return end;
    const qsizetype line_end = text.lastIndexOf(u'\n', end - 1);
    if (line_end >= from)
        return line_end + 1;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return end;
}

void run(Work &work, bool in_place)
{
    work.result.read = srt::read_srt_file(work.path);
    const QString &text = work.result.read.text;
    if (!work.result.read.ok || work.cancelled)
        return;
    work.total = text.size();
    // Off the GUI thread the entries are parsed on a thread of their own while the document fills: both only read
    // the text, and the parse would otherwise add a tenth to the load.
    std::unique_ptr<QThread> parser;
    if (in_place) {
        work.result.entries = SRTParser::parse(text);
    } else {
        parser.reset(QThread::create([&work, &text] { work.result.entries = SRTParser::parse(text); }));
        parser->start();
    }
    const auto parsed = qScopeGuard([&parser] {
        if (parser)
            parser->wait();
    });

    // Filled as QTextEdit::setPlainText fills its own: one edit, no undo history, not modified.
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(work.font);
    document->setDefaultTextOption(work.option);
    document->setPageSize(work.page_size);
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document.get());
    cursor.beginEditBlock();
    for (qsizetype from = 0; from < text.size() && !work.cancelled;) {
        const qsizetype end = piece_end(text, from);
        cursor.insertText(text.mid(from, end - from));
        from = end;
        work.filled = from;
    }
    cursor.endEditBlock();
    if (work.cancelled)
        return;
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    // The layout comes only now, so that it estimates the heights once, here rather than on the GUI thread.
    new OnDemandTextLayout(document.get());
    work.result.sync = new RawViewSync(document.get());
    work.result.sync->take_read(text);
    document->moveToThread(work.gui_thread);
    work.result.document = std::move(document);
}

// Keeps the user's input from the window while a load runs, as a modal dialog would, and lets everything else
// through: repaints, timers, the player's reports, the progress dialog.
class InputHold : public QObject
{
public:
    explicit InputHold(QWidget *held_window) : window(held_window) { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::Drop:
            return receiver->isWidgetType() && static_cast<QWidget *>(receiver)->window() == window;
        default:
            return false;
        }
    }

private:
    QWidget *window;
};

// The load's progress dialog, shown by the caller's tick rather than by the dialog's own guess from the first values.
void set_up_progress(QProgressDialog &progress, const QString &path)
{
    progress.setObjectName(QStringLiteral("load_progress"));
    progress.setWindowTitle(QStringLiteral("Lyrandel"));
    const QString name = QFileInfo(path).fileName();
    progress.setLabelText(QStringLiteral("Opening %1\u2026").arg(name));
    // A reader names a window after its title, which says only whose it is, and passes over the label.
    progress.setAccessibleName(QStringLiteral("Opening %1").arg(name));
    progress.setAccessibleDescription(QStringLiteral("Cancel stops it."));
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    progress.setRange(0, progress_steps);
}

} // namespace

std::optional<LoadedFile> load_in_background(QWidget *window, const QString &path, const QTextEdit *view,
                                             const ProgressSaying &say)
{
    Work work;
    work.path = path;
    work.font = view->font();
    work.option = view->document()->defaultTextOption();
    work.page_size = view->document()->pageSize();
    work.gui_thread = QThread::currentThread();
    if (QFileInfo(path).size() <= largest_loaded_in_place) {
        run(work, true);
        return std::move(work.result);
    }
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QThread> worker(QThread::create([&work] { run(work, false); }));
    worker->start();

    if (!worker->wait(QDeadlineTimer(quiet_wait_ms))) {
        const InputHold hold(window);
        QEventLoop loop;
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        QProgressDialog progress(window);
        set_up_progress(progress, path);
        QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&work] { work.cancelled = true; });
        // A reader would say the bar's value at its own pace, every ten seconds, which for most loads is once, at an
        // arbitrary point: the bar keeps quiet, and each quarter is said instead.
        const DroppedAccessibilityEvents quiet_bar(progress.findChild<QProgressBar *>(), QAccessible::ValueChanged);
        int quarters_said = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (progress.isHidden() && clock.elapsed() >= load_progress_after_ms) {
                progress.show();
                // Quarters passed before the window was there are not news.
                quarters_said = work.total > 0 ? int(work.filled * 4 / work.total) : 0;
            }
            const qint64 total = work.total;
            if (total <= 0)
                return;
            progress.setValue(int(work.filled * progress_steps / total));
            const int quarters = int(work.filled * 4 / total);
            if (progress.isVisible() && quarters > quarters_said && quarters < 4) {
                quarters_said = quarters;
                say(&progress, QStringLiteral("%1 percent").arg(quarters * 25));
            }
        });
        tick.start(progress_interval_ms);
        // The worker may have ended between the wait and the connection.
        if (!worker->isFinished())
            loop.exec();
        worker->wait();
    }
    if (work.cancelled)
        return std::nullopt;
    return std::move(work.result);
}
