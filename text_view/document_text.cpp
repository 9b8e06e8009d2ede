// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "document_text.h"

#include "text_replace.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

bool shown_as_line_feed(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

QString with_line_feeds(QString text)
{
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

} // namespace

QString editor_text(const QTextDocument *document)
{
    return with_line_feeds(document->toRawText());
}

QString editor_text(const QTextDocument *document, int from, int to)
{
    if (from >= to)
        return QString();
    QTextCursor cursor(const_cast<QTextDocument *>(document));
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return with_line_feeds(cursor.selectedText());
}

bool reads_back_as_set(QStringView text)
{
    // A CR becomes a block break too, and a CR LF one break.
    return !text.contains(u'\r') && !holds_characters_shown_as_line_feeds(text);
}

bool holds_characters_shown_as_line_feeds(QStringView text)
{
    return std::any_of(text.cbegin(), text.cend(), shown_as_line_feed);
}

QString as_editor_shows(QStringView text)
{
    QString shown = text.toString();
    std::replace_if(shown.begin(), shown.end(), shown_as_line_feed, QChar(u'\n'));
    return shown;
}

QString with_held_characters(const QString &held, const QString &shown)
{
    if (!holds_characters_shown_as_line_feeds(held))
        return shown;
    // Held and shown share a prefix and a suffix once held is read as the editor shows it; the part between is the
    // edit's, and comes from shown.
    const TextSpan span = differing_span(as_editor_shows(held), shown);
    const qsizetype prefix = span.new_position;
    const qsizetype suffix = shown.size() - prefix - span.new_length;
    return held.first(prefix) + shown.sliced(prefix, shown.size() - prefix - suffix) + held.last(suffix);
}

void HeldTextHistory::reset(const QTextDocument *document, const QString &held)
{
    watched = document;
    states.clear();
    // Kept only while it holds such characters: nothing else can come back as another character.
    if (!holds_characters_shown_as_line_feeds(held))
        return;
    states.resize(document->availableUndoSteps() + 1);
    states.last() = State{as_editor_shows(held), held};
}

QString HeldTextHistory::after_edit(const QTextDocument *document, const QString &held, const QString &shown)
{
    if (document != watched)
        reset(document, QString());
    const qsizetype steps = document->availableUndoSteps();
    const QString text = steps < states.size() && !states[steps].held.isNull() && states[steps].shown == shown
                             ? states[steps].held
                             : with_held_characters(held, shown);
    if (states.isEmpty() && !holds_characters_shown_as_line_feeds(text))
        return text;
    if (states.size() <= steps)
        states.resize(steps + 1);
    states[steps] = State{shown, text};
    return text;
}
