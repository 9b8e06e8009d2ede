// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "removed_text_report.h"

#include <QAccessible>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <memory>

namespace {

// What reaches the bridge: the removal's text as the report passes it on.
QStringList removed;
QStringList inserted;

// Qt takes the handler as a plain function pointer, so the lists it fills are globals. The type
// decides the cast: a TextUpdated event carries both texts, while a plain insertion is not
// recorded. Nothing is passed on from here.
void record(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::TextRemoved) {
        removed << static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved();
    } else if (event->type() == QAccessible::TextUpdated) {
        removed << static_cast<QAccessibleTextUpdateEvent *>(event)->textRemoved();
        inserted << static_cast<QAccessibleTextUpdateEvent *>(event)->textInserted();
    }
}

} // namespace

// Each case shows a new watched editor, presses a key in it and compares what the handler recorded
// with what went from the text. Qt Test runs initTestCase once, and init before each test function
// and each of its rows.
class TestRemovedTextReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keys_name_what_they_removed_data();
    void keys_name_what_they_removed();
    void typing_over_a_selection();
    void a_change_by_the_program_is_not_given_a_key_s_text();

private:
    QTextEdit *show_editor(const QString &text, int position, int anchor);

    std::unique_ptr<QTextEdit> editor;
};

void TestRemovedTextReport::initTestCase()
{
    // The bridge turns on once it has found the accessibility bus, a moment after the application starts.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
    // Before the first report, which passes every event on to the handler it found.
    QAccessible::installUpdateHandler(&record);
}

void TestRemovedTextReport::init()
{
    removed.clear();
    inserted.clear();
}

// The anchor is set first and the position follows with KeepAnchor, so equal values give a bare
// cursor and different ones a selection in either direction. A window that does not become active
// in time gives null, which the callers check, since the bare return in QVERIFY does not fit a
// function with a result. The editor belongs to the member and lasts until the next call.
QTextEdit *TestRemovedTextReport::show_editor(const QString &text, int position, int anchor)
{
    editor = std::make_unique<QTextEdit>();
    auto *report = new RemovedTextReport(editor.get());
    report->watch(editor.get());
    editor->setPlainText(text);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    editor->show();
    editor->activateWindow();
    if (!QTest::qWaitForWindowActive(editor.get()))
        return nullptr;
    // Drops whatever filling and showing the editor reported, so that the lists hold only what the
    // test itself causes.
    removed.clear();
    inserted.clear();
    return editor.get();
}

void TestRemovedTextReport::keys_name_what_they_removed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("left");

    // The line break counts as one character: "words" is at 8 to 12, the break at 13, and "Second
    // line" begins at 14.
    const QString text = QStringLiteral("Opening words\nSecond line");
    QTest::newRow("BackSpace") << text << 13 << 13 << int(Qt::Key_Backspace) << 0 << "s"
                               << "Opening word\nSecond line";
    QTest::newRow("Delete") << text << 0 << 0 << int(Qt::Key_Delete) << 0 << "O"
                            << "pening words\nSecond line";
    QTest::newRow("BackSpace at a line's start") << text << 14 << 14 << int(Qt::Key_Backspace) << 0 << "\n"
                                                 << "Opening wordsSecond line";
    QTest::newRow("Ctrl+BackSpace") << text << 13 << 13 << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << "words"
                                    << "Opening \nSecond line";
    // Position 10 with anchor 20 is a selection made backwards, the next row the same one made
    // forwards; both cover "rds", the break and "Second".
    QTest::newRow("BackSpace on a selection") << text << 10 << 20 << int(Qt::Key_Backspace) << 0 << "rds\nSecond"
                                              << "Opening wo line";
    QTest::newRow("Delete on a selection") << text << 20 << 10 << int(Qt::Key_Delete) << 0 << "rds\nSecond"
                                           << "Opening wo line";
    // Far from the start of a long text, where the note covers only what lies around the cursor.
    const QString long_text = QString(5000, u'a') + QStringLiteral("xyz") + QString(5000, u'b');
    // "xyz" is at 5000 to 5002, each letter unlike its neighbours, so a text taken one place off
    // would name the wrong one.
    QTest::newRow("BackSpace in a long text") << long_text << 5003 << 5003 << int(Qt::Key_Backspace) << 0 << "z"
                                              << QString(5000, u'a') + QStringLiteral("xy") + QString(5000, u'b');
}

void TestRemovedTextReport::keys_name_what_they_removed()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, anchor);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, said);
    QFETCH(QString, left);

    QTextEdit *shown = show_editor(text, position, anchor);
    QVERIFY(shown);
    QTest::keyClick(shown, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(shown->toPlainText(), left);
    // The whole list is compared, so a second report for the same key fails as well as a wrong
    // text.
    QCOMPARE(removed, QStringList{said});
}

void TestRemovedTextReport::typing_over_a_selection()
{
    QTextEdit *shown = show_editor(QStringLiteral("Opening words"), 13, 8);
    QVERIFY(shown);
    QTest::keyClick(shown, Qt::Key_X);
    QCOMPARE(shown->toPlainText(), QStringLiteral("Opening x"));
    QCOMPARE(removed, QStringList{QStringLiteral("words")});
    // Only TextUpdated fills this list, so the replacement has to arrive as one event and not as a
    // removal and an insertion.
    QCOMPARE(inserted, QStringList{QStringLiteral("x")});
}

void TestRemovedTextReport::a_change_by_the_program_is_not_given_a_key_s_text()
{
    QTextEdit *shown = show_editor(QStringLiteral("Opening words"), 13, 13);
    QVERIFY(shown);
    QTest::keyClick(shown, Qt::Key_Backspace);
    QCOMPARE(removed, QStringList{QStringLiteral("s")});
    // After the key, as a load or a step would: Qt's own report, of as many spaces, is passed on as it is.
    QTest::qWait(0);
    removed.clear();
    // A cursor of the test's own changes the document with no key event. It removes "Open", four
    // characters, hence the four spaces expected.
    QTextCursor cursor(shown->document());
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QCOMPARE(shown->toPlainText(), QStringLiteral("ing word"));
    QCOMPARE(removed, QStringList{QStringLiteral("    ")});
}

QTEST_MAIN(TestRemovedTextReport)
#include "tst_removed_text_report.moc"
