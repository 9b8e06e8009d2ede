// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "document_text.h"

#include <QTest>

// Checks that characters an editor can only show as line feeds survive an edit:
// with_held_characters must restore them from the text before, and as_editor_shows must turn the
// restored text back into what the editor showed.
class TestDocumentText : public QObject
{
    Q_OBJECT

private slots:
    void held_characters_data();
    void held_characters();
};

void TestDocumentText::held_characters_data()
{
    QTest::addColumn<QString>("held");  // the entry's text before
    QTest::addColumn<QString>("shown"); // the editor's text after an edit, those characters as line feeds
    // What must come back: the edited text, with a line feed only where one was typed or was there
    // before.
    QTest::addColumn<QString>("kept");
    const QString ps(QChar::ParagraphSeparator);
    // A Unicode noncharacter, which QTextDocument itself uses to mark the start of a frame.
    const QString nc(QChar(0xFDD0));
    QTest::newRow("shown unchanged") << "a" + ps + "b"
                                     << "a\nb"
                                     << "a" + ps + "b";
    QTest::newRow("typed at the end") << "a" + ps + "b"
                                      << "a\nb!"
                                      << "a" + ps + "b!";
    QTest::newRow("typed at the start") << "a" + nc + "b"
                                        << "!a\nb"
                                        << "!a" + nc + "b";
    QTest::newRow("typed between two of them") << ps + ps << "\nx\n" << ps + "x" + ps;
    // One line feed is left for two held characters: the separator before the deletion keeps its
    // place, and U+FDD0 goes.
    QTest::newRow("one of them deleted") << "a" + ps + "b" + nc + "c"
                                         << "a\nbc"
                                         << "a" + ps + "bc";
    // Nothing in the shown text tells the two line feeds apart; the first counts as the held
    // separator, the second as typed.
    QTest::newRow("replaced by a typed line feed") << "a" + ps + "b"
                                                   << "a\n\nb"
                                                   << "a" + ps + "\nb";
    QTest::newRow("none held") << "a\nb"
                               << "a\nb!"
                               << "a\nb!";
}

void TestDocumentText::held_characters()
{
    QFETCH(QString, held);
    QFETCH(QString, shown);
    QFETCH(QString, kept);
    QCOMPARE(with_held_characters(held, shown), kept);
    // Starts from the row's expected text, not the result above, so it also proves that the row
    // agrees with itself.
    QCOMPARE(as_editor_shows(kept), shown);
}

QTEST_MAIN(TestDocumentText)
#include "tst_document_text.moc"
