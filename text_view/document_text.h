// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>
#include <QStringView>

class QTextDocument;

// How a QTextDocument holds plain text: a block break is one position, read back as one LF.

// The document's text exactly as held, lines separated by LF, and the characters from to to of it, in its positions.
QString editor_text(const QTextDocument *document);
QString editor_text(const QTextDocument *document, int from, int to);

// Whether a document set to text holds it as it is: QTextDocument turns some characters into block breaks.
bool reads_back_as_set(QStringView text);

// QTextDocument holds U+2029, U+FDD0 and U+FDD1 only as block breaks, so an editor shows each of them as a line
// feed, one position for one character. Whether text holds any of them, and the text as an editor shows it:
bool holds_characters_shown_as_line_feeds(QStringView text);
QString as_editor_shows(QStringView text);

// The text after an edit that left an editor showing shown, held being the text before it (an entry's, or the raw
// view's): such characters come back wherever the edit left the text alone, so that showing a text or editing one
// part of it does not turn them into line feeds.
QString with_held_characters(const QString &held, const QString &shown);

// What an editor's undo and redo steps lead back to, with the characters shown as line feeds that each text held: an
// undo that brings back what an edit removed brings those characters back too, where with_held_characters alone would
// see only line feeds typed there.
class HeldTextHistory
{
public:
    // The program set document to show held.
    void reset(const QTextDocument *document, const QString &held);
    // The text after an edit that left document showing shown, held being the text before it: the text its undo step
    // held when an undo or a redo brought back what it showed then, else with_held_characters.
    QString after_edit(const QTextDocument *document, const QString &held, const QString &shown);
    // Whether an undo or a redo may still bring such characters back: the text held some since the last reset.
    bool active() const { return !states.isEmpty(); }

private:
    struct State
    {
        QString shown;
        QString held;
    };
    const QTextDocument *watched = nullptr;
    QList<State> states; // by the document's number of undo steps
};
