// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document_text.h"

#include <QString>
#include <QTextEdit>

// The entry editor. Qt lays a paragraph out whole at every change, about a microsecond a character, so a text of
// millions of characters (a file's one unbroken line, a wrong paste) would hold each keystroke for seconds. An entry
// longer than longest_text is therefore shown as its beginning, read-only, with a line that says to edit it on the
// Raw SRT tab; and a paste or a drop that would make the text longer than that is refused.
class EntryEditor : public QTextEdit
{
public:
    // Far beyond any subtitle, and still edited in a few milliseconds a keystroke.
    static constexpr qsizetype longest_text = 250'000;
    // How much of a longer entry is shown.
    static constexpr qsizetype excerpt_length = 2'000;

    // setPlainText, or for a text longer than longest_text its excerpt.
    void show_text(const QString &text);
    // clear, and editable again
    void clear_text();
    // While it shows an excerpt, the editor's text is not the entry's and must not be stored.
    bool shows_excerpt() const { return excerpt; }

    static QString excerpt_of(const QString &text);

    // The entry's text after an edit that left the editor showing shown, held being its text before the edit.
    QString text_after_edit(const QString &held, const QString &shown);

protected:
    void insertFromMimeData(const QMimeData *source) override;

private:
    void set_excerpt(bool shown);
    // Whether it shows text as setPlainText leaves it: cursor and scroll bars at the start, nothing to undo or redo.
    bool shows_as_set(const QString &text) const;

    bool excerpt = false;
    HeldTextHistory held_history;
};
