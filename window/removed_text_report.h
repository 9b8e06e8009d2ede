// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QTextEdit;

// Qt reports text removed from a QTextEdit to a screen reader only after its document has dropped it, and so as that
// many spaces: a reader says "space" for whatever BackSpace deleted (Orca 43), or nothing at all (Orca 48). This
// notes, before each key or input-method event of an editor it watches, the text around that editor's cursor and
// selection, and puts the characters that the removal took from there into Qt's report of it.
class RemovedTextReport : public QObject
{
public:
    explicit RemovedTextReport(QObject *parent);
    void watch(QTextEdit *editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
