// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry_text.h"

#include "srt_text.h"
#include "text_replace.h"

QString without_empty_lines(QStringView before, QStringView after, qsizetype cursor)
{
    if (!srt::holds_empty_line(after))
        return after.toString();

    // The edit's span: what lies between the parts before and after share at both ends. Where a run of equal
    // characters leaves it open, the inserted part is taken to end at the cursor, as typing and pasting leave it.
    const qsizetype growth = after.size() - before.size();
    const TextSpan span = differing_span(before, after, cursor - qMax(qsizetype(0), growth));
    const qsizetype prefix = span.new_position;
    const QStringView inserted = after.sliced(prefix, span.new_length);
    const QStringView rest = after.sliced(prefix + span.new_length);

    QString kept = after.first(prefix).toString();
    for (QChar c : inserted) {
        if (c == u'\n' && (kept.isEmpty() || kept.back() == u'\n'))
            continue;
        kept += c;
    }
    if (kept.size() > prefix && kept.back() == u'\n' && rest.startsWith(u'\n'))
        kept.chop(1);
    kept += rest;
    if (!srt::holds_empty_line(kept))
        return kept;
    if (!srt::holds_empty_line(before))
        return before.toString();
    // Only a text that held an empty line already gets here; keeping none of them is what loses nothing at a save.
    QString collapsed;
    for (QChar c : after) {
        if (c != u'\n' || (!collapsed.isEmpty() && collapsed.back() != u'\n'))
            collapsed += c;
    }
    return collapsed;
}
