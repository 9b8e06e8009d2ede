// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "editor_probe.h"
#include "entry_support.h"
#include "file_support.h"
#include "srt_file.h"
#include "srt_parser.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#else
#include <io.h>
#endif
#include <utility>

// Stops the calling test function when a helper it called has failed.
#define CHECKED(call)                                                                                                  \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

namespace window_test {

using test_support::entries_of;
using test_support::file_bytes;
using test_support::write_file;

// Runs answer on the next modal widget, from inside the event loop that widget runs. Gives up after timeout_ms so
// that a test whose dialog never comes fails instead of leaving a stray answer for the next one; deleting the
// returned timer withdraws the answer at once.
inline QPointer<QTimer> answer_modal(std::function<void(QWidget *)> answer, int timeout_ms = 10000)
{
    auto *timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, answer, timeout_ms] {
        *waited += timer->interval();
        QWidget *modal = QApplication::activeModalWidget();
        if (modal || *waited > timeout_ms) {
            timer->stop();
            timer->deleteLater();
            if (modal)
                answer(modal);
        }
    });
    timer->start();
    return timer;
}

// What a message box showed before it was closed.
struct BoxSeen
{
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the next message box with its button answer, or accepts it where it has no such button, after recording
// what it showed; while_shown runs just before, to set up the answer to whatever the command shows next.
inline QPointer<QTimer> answer_next_box(const std::shared_ptr<BoxSeen> &seen, QMessageBox::StandardButton answer,
                                        std::function<void()> while_shown = {}, int timeout_ms = 10000)
{
    return answer_modal(
        [seen, answer, while_shown](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            seen->shown = true;
            seen->title = modal->windowTitle();
            if (box) {
                seen->text = box->text();
                seen->icon = box->icon();
            }
            if (while_shown)
                while_shown();
            if (box && box->button(answer))
                box->button(answer)->click();
            else if (box)
                box->accept();
            else
                modal->close();
        },
        timeout_ms);
}

inline QPointer<QTimer> close_next_box(const std::shared_ptr<BoxSeen> &seen, std::function<void()> while_shown = {},
                                       int timeout_ms = 10000)
{
    return answer_next_box(seen, QMessageBox::NoButton, std::move(while_shown), timeout_ms);
}

struct DialogSeen
{
    bool shown = false;
    bool accepted = false;
    QString title;
    QStringList filters;
};

// Answers the next file dialog with path, or cancels it when path is empty. then runs just before the answer, to
// set up the answer to whatever the command shows next.
inline QPointer<QTimer> answer_file_dialog(const std::shared_ptr<DialogSeen> &seen, const QString &path,
                                           std::function<void()> then = {})
{
    return answer_modal([seen, path, then](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        seen->shown = dialog != nullptr;
        seen->title = modal->windowTitle();
        if (!dialog) {
            modal->close();
            return;
        }
        seen->filters = dialog->nameFilters();
        if (then)
            then();
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            // Typed into the name field as a user would: selectFile leaves a focused field alone.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            name->setText(path);
            static_cast<QDialog *>(dialog)->accept(); // public there, protected in QFileDialog
            seen->accepted = !dialog->isVisible();
            if (!seen->accepted)
                dialog->reject();
        }
    });
}

inline QAction *action(QWidget &window, const char *name)
{
    return window.findChild<QAction *>(QLatin1String(name));
}

inline QPushButton *button(QWidget &window, const char *name)
{
    return window.findChild<QPushButton *>(QLatin1String(name));
}

inline void click_button(QWidget &window, const char *name)
{
    QTest::mouseClick(button(window, name), Qt::LeftButton);
}

// File > Open SRT File, with the dialog answered by path; false when no file dialog took the path.
inline bool open_srt(SubtitleEditor &window, const QString &path)
{
    auto seen = std::make_shared<DialogSeen>();
    answer_file_dialog(seen, path);
    action(window, "open_srt_action")->trigger();
    return seen->accepted;
}

// File > Open SRT File over a document with unsaved edits: the dialog answered by path, then the question whether
// to save them answered with answer, as a user would; what the question showed goes to asked. False when no file
// dialog took the path.
inline bool open_srt_answering(SubtitleEditor &window, const QString &path, QMessageBox::StandardButton answer,
                               const std::shared_ptr<BoxSeen> &asked)
{
    auto seen = std::make_shared<DialogSeen>();
    QPointer<QTimer> answerer;
    answer_file_dialog(seen, path, [&answerer, asked, answer] { answerer = answer_next_box(asked, answer); });
    action(window, "open_srt_action")->trigger();
    // No question came: nothing was unsaved.
    delete answerer;
    return seen->accepted;
}

inline QTextEdit *raw_editor(QWidget &window)
{
    return window.findChild<QTextEdit *>(QStringLiteral("raw_editor"));
}
inline QTextEdit *subtitle_editor(QWidget &window)
{
    return window.findChild<QTextEdit *>(QStringLiteral("subtitle_editor"));
}
inline QLabel *label(QWidget &window, const char *name)
{
    return window.findChild<QLabel *>(QLatin1String(name));
}
inline QString text_of(QWidget &window, const char *name)
{
    return label(window, name)->text();
}

// Both change handlers connected exactly once, as outside every detached section.
inline bool handlers_attached_once(const SubtitleEditor &window)
{
    return SubtitleEditorProbe::subtitle_editor_receivers(window) == 1 &&
           SubtitleEditorProbe::raw_editor_receivers(window) == 1;
}

// Captures what is written to file descriptor 1 between construction and lines().
class StdoutCapture
{
public:
    StdoutCapture()
    {
        file.open();
        std::fflush(stdout);
        saved = ::dup(1);
        ::dup2(file.handle(), 1);
    }
    ~StdoutCapture() { restore(); }

    // The captured lines that start with prefix; other output (the test log, say) is left out.
    QStringList lines(const QString &prefix)
    {
        restore();
        file.seek(0);
        QStringList found;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n'))
            if (line.startsWith(prefix))
                found << line;
        return found;
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        saved = -1;
    }

    QTemporaryFile file;
    int saved = -1;
};

} // namespace window_test

namespace window_test {

// The bytes a save writes of SRT text: its lines with the platform's line ends.
inline QByteArray saved_bytes(const QString &text)
{
    return text.toUtf8().replace("\n", srt::native_line_end().toUtf8());
}

// Writes text to name in dir and opens it through the File menu; false when the file or the dialog failed.
inline bool open_srt_text(SubtitleEditor &window, const QString &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir + u'/' + name;
    return write_file(path, text) && open_srt(window, path);
}

// Three entries away from position 0, where the stopped player stands, so that tracking leaves them alone.
inline const QByteArray three_entries = "1\n00:00:01,000 --> 00:00:02,000\nHello\nworld\n\n"
                                        "2\n00:00:03,000 --> 00:00:04,000\n  two  spaced\n\n"
                                        "3\n00:00:05,000 --> 00:00:06,500\nThree\n";

// Opens three_entries as three.srt in dir and steps with Next to the third entry.
inline void open_three_at_third(SubtitleEditor &window, const QString &dir)
{
    QVERIFY(open_srt_text(window, dir, "three.srt", three_entries));
    click_button(window, "next_button");
    click_button(window, "next_button");
    QCOMPARE(SubtitleEditorProbe::current_subtitle_index(window), 2);
}

} // namespace window_test

namespace window_test {

// Types text key by key as a user would, a line feed as the Return key.
inline void type_text(QWidget *widget, const QString &text)
{
    for (QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::keyClicks(widget, QString(c));
    }
}

#ifdef Q_OS_UNIX
// Lowers this process's file size limit, with SIGXFSZ ignored so that a write past it fails instead of killing
// the process; root is bound by it too. The limit and the signal's handling go back on destruction.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous_handler);
    }

private:
    rlimit saved{};
    void (*previous_handler)(int) = nullptr;
};
#endif

} // namespace window_test
