// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry_text.h"

#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace {

bool shown_as_line_feed(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

} // namespace

bool holds_empty_line(QStringView text)
{
    return text.startsWith(u'\n') || text.contains(u"\n\n");
}

QString without_empty_lines(QStringView before, QStringView after, qsizetype cursor)
{
    if (!holds_empty_line(after))
        return after.toString();

    // The edit's span: what lies between the parts before and after share at both ends. Where a run of equal
    // characters leaves it open, the inserted part is taken to end at the cursor, as typing and pasting leave it.
    const qsizetype shorter = qMin(before.size(), after.size());
    const qsizetype growth = after.size() - before.size();
    const qsizetype prefix_limit = qBound(qsizetype(0), cursor - qMax(qsizetype(0), growth), shorter);
    qsizetype prefix = 0;
    while (prefix < prefix_limit && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const QStringView inserted = after.sliced(prefix, after.size() - prefix - suffix);
    const QStringView rest = after.last(suffix);

    QString kept = after.first(prefix).toString();
    for (QChar c : inserted) {
        if (c == u'\n' && (kept.isEmpty() || kept.back() == u'\n'))
            continue;
        kept += c;
    }
    if (kept.size() > prefix && kept.back() == u'\n' && rest.startsWith(u'\n'))
        kept.chop(1);
    kept += rest;
    if (!holds_empty_line(kept))
        return kept;
    if (!holds_empty_line(before))
        return before.toString();
    // Only a text that held an empty line already gets here; keeping none of them is what loses nothing at a save.
    QString collapsed;
    for (QChar c : after) {
        if (c != u'\n' || (!collapsed.isEmpty() && collapsed.back() != u'\n'))
            collapsed += c;
    }
    return collapsed;
}

void amend_last_edit(QTextEdit *editor, QStringView current, const QString &text)
{
    const qsizetype shorter = qMin(current.size(), text.size());
    qsizetype prefix = 0;
    while (prefix < shorter && current[prefix] == text[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && current[current.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    QTextCursor cursor(editor->document());
    cursor.joinPreviousEditBlock();
    cursor.setPosition(int(prefix));
    cursor.setPosition(int(current.size() - suffix), QTextCursor::KeepAnchor);
    cursor.insertText(text.sliced(prefix, text.size() - prefix - suffix));
    cursor.endEditBlock();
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
    const auto same = [&](qsizetype in_held, qsizetype in_shown) {
        const QChar c = held[in_held];
        return (shown_as_line_feed(c) ? QChar(u'\n') : c) == shown[in_shown];
    };
    const qsizetype shorter = qMin(held.size(), shown.size());
    qsizetype prefix = 0;
    while (prefix < shorter && same(prefix, prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && same(held.size() - 1 - suffix, shown.size() - 1 - suffix))
        ++suffix;
    return held.first(prefix) + shown.sliced(prefix, shown.size() - prefix - suffix) + held.last(suffix);
}
