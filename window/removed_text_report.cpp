// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "removed_text_report.h"

#include "document_text.h"

#include <QAccessible>
#include <QEvent>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <optional>

namespace {

// Around the cursor, a deletion by BackSpace, Delete or their word-wise forms, and the first and last characters
// on either side of what it removed, which show that the notes still hold for the document.
constexpr int noted_around = 256;
constexpr int checked_beside = 16;

// What an edit about to be made may remove, in the document's positions. One event at a time reaches an editor,
// whichever window it is in.
struct Noted
{
    // A QObject's pointer: events come also while the editor is being destroyed, no longer a QTextEdit.
    QPointer<QObject> editor;
    int from = 0;
    QString text;
};
Noted noted;
QAccessible::UpdateHandler passed_to = nullptr;
bool installed = false;

std::optional<QString> removed_text(int position, qsizetype length)
{
    const qsizetype start = position - noted.from;
    const qsizetype end = start + length;
    if (start < 0 || end > noted.text.size())
        return std::nullopt;
    const auto *editor = qobject_cast<const QTextEdit *>(noted.editor.data());
    if (!editor)
        return std::nullopt;
    const QTextDocument *document = editor->document();
    const qsizetype before = qMin<qsizetype>(checked_beside, start);
    const qsizetype after = qMin<qsizetype>(checked_beside, noted.text.size() - end);
    if (editor_text(document, int(position - before), position) !=
            QStringView(noted.text).mid(start - before, before) ||
        editor_text(document, position, int(position + after)) != QStringView(noted.text).mid(end, after))
        return std::nullopt;
    return noted.text.mid(start, length);
}

void report(QAccessibleEvent *event)
{
    std::optional<QAccessibleTextRemoveEvent> removed;
    std::optional<QAccessibleTextUpdateEvent> updated;
    QAccessibleEvent *sent = event;
    if (noted.editor && event->object() == noted.editor.data()) {
        if (event->type() == QAccessible::TextRemoved) {
            const auto *change = static_cast<QAccessibleTextRemoveEvent *>(event);
            if (const auto text = removed_text(change->changePosition(), change->textRemoved().size())) {
                sent = &removed.emplace(event->object(), change->changePosition(), *text);
            }
        } else if (event->type() == QAccessible::TextUpdated) {
            const auto *change = static_cast<QAccessibleTextUpdateEvent *>(event);
            if (const auto text = removed_text(change->changePosition(), change->textRemoved().size())) {
                sent = &updated.emplace(event->object(), change->changePosition(), *text, change->textInserted());
            }
        }
    }
    const QAccessible::UpdateHandler own = QAccessible::installUpdateHandler(passed_to);
    QAccessible::updateAccessibility(sent);
    QAccessible::installUpdateHandler(own);
}

} // namespace

RemovedTextReport::RemovedTextReport(QObject *parent) : QObject(parent)
{
    // Installed once, for every window, and left in place: it changes nothing while no note is taken.
    if (!installed) {
        installed = true;
        passed_to = QAccessible::installUpdateHandler(&report);
    }
}

void RemovedTextReport::watch(QTextEdit *editor)
{
    editor->installEventFilter(this);
}

bool RemovedTextReport::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::InputMethod) || !QAccessible::isActive())
        return false;
    auto *editor = static_cast<QTextEdit *>(watched);
    const QTextCursor cursor = editor->textCursor();
    const QTextDocument *document = editor->document();
    const int from = qMax(0, cursor.selectionStart() - noted_around);
    const int to = qMin(document->characterCount() - 1, cursor.selectionEnd() + noted_around);
    noted = Noted{editor, from, editor_text(document, from, to)};
    // The notes hold for this event alone: a change the program makes later is none of the user's.
    QMetaObject::invokeMethod(
        this, [] { noted = Noted(); }, Qt::QueuedConnection);
    return false;
}
