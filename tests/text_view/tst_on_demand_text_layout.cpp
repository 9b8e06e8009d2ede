// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout_probe.h"
#include "mouse_selection.h"
#include "on_demand_text_layout.h"
#include "scroll_bar_handle.h"
#include "styles.h"
#include "window_test_support.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <memory>

// A gesture of the mouse on an editor's viewport.
using Gesture = std::function<void(QWidget *viewport)>;
Q_DECLARE_METATYPE(Gesture)

// The raw view's layout must look and act exactly as Qt's own: each row's document is shown in an editor with the
// layout and in a bare QTextEdit of the same font, wrap and size, both take the same keystrokes and clicks, and
// after each step the two must show the same pixels, place the cursor alike and map every point to the same place.
class TestOnDemandTextLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void same_as_qt_data();
    void same_as_qt();
    void typed_into_while_measured();
    void mouse_same_as_qt_data();
    void mouse_same_as_qt();
    void relayout_data();
    void relayout();
    void repaints_what_an_edit_changes_data();
    void repaints_what_an_edit_changes();
    void accessible_text();
    void long_lines_in_pieces();
    void end_of_a_tall_document();
    void qt_sums_line_counts_in_32_bits_without_a_sign();

private:
    void compare_editors(const char *step);
};

namespace {

QString srt_entries(int count, const std::function<QString(int)> &text)
{
    QString srt;
    for (int i = 1; i <= count; ++i) {
        srt += QStringLiteral("%1\n00:%2:%3,000 --> 00:%2:%4,500\n%5\n\n")
                   .arg(i)
                   .arg(i / 60 % 60, 2, 10, QChar(u'0'))
                   .arg(i % 60, 2, 10, QChar(u'0'))
                   .arg((i + 1) % 60, 2, 10, QChar(u'0'))
                   .arg(text(i));
    }
    return srt;
}

struct EditorPair
{
    QTextEdit ours;
    QTextEdit bare;
    OnDemandTextLayout *layout = nullptr;

    EditorPair(const QString &text, int width, int height = 360)
    {
        for (QTextEdit *editor : {&ours, &bare}) {
            editor->setFont(styles::raw_view_font());
            editor->setWordWrapMode(QTextOption::WordWrap);
            editor->resize(width, height);
        }
        layout = new OnDemandTextLayout(&ours, ours.document());
        new MouseSelection(&ours);
        ours.setPlainText(text);
        bare.setPlainText(text);
        ours.move(0, 0);
        bare.move(width + 20, 0);
        ours.show();
        bare.show();
    }

    void both(const std::function<void(QTextEdit *)> &action)
    {
        action(&ours);
        action(&bare);
    }
};

// The picture of the whole editor, its scroll bars included, as it looks with the keyboard focus.
QImage picture(QTextEdit *editor)
{
    editor->activateWindow();
    editor->setFocus();
    if (!QTest::qWaitForWindowActive(editor))
        qWarning("the editor did not become active");
    return editor->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Types text as a keyboard would, also where QTest knows no key for a character.
void type(QTextEdit *editor, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
        QApplication::sendEvent(editor, &release);
    }
}

void key(QTextEdit *editor, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(editor, k, modifiers);
}

// Qt's lazy layout runs from a repeating timer of the document layout, which stops when the layout is done.
bool lazy_layout_running(const QTextEdit &editor)
{
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(editor.document()->documentLayout());
    return std::any_of(timers.cbegin(), timers.cend(), [](const auto &timer) { return timer.interval > 0; });
}

std::unique_ptr<EditorPair> pair;

// Qt's own layout can leave blocks without lines when it is typed into while it lays out lazily: what the layout
// under test does is compared with Qt's layout of the same text and cursor in one go.
void lay_out_in_one_go(QTextEdit &bare)
{
    const int position = bare.textCursor().position();
    bare.setPlainText(bare.toPlainText());
    QTextCursor cursor = bare.textCursor();
    cursor.setPosition(position);
    bare.setTextCursor(cursor);
    QTRY_VERIFY(!lazy_layout_running(bare));
}

} // namespace

void TestOnDemandTextLayout::initTestCase()
{
    // A blinking cursor would be drawn in one picture and not in the other.
    QApplication::setCursorFlashTime(0);
}

void TestOnDemandTextLayout::compare_editors(const char *step)
{
    QTextEdit &ours = pair->ours;
    QTextEdit &bare = pair->bare;
    QTRY_VERIFY_WITH_TIMEOUT(OnDemandTextLayoutProbe::is_measured(*pair->layout), 30'000);
    // Qt's own layout finishes lazily, in steps from a timer.
    QTRY_VERIFY_WITH_TIMEOUT(!lazy_layout_running(bare), 30'000);
    QTest::qWait(30);
    QCOMPARE(ours.toPlainText(), bare.toPlainText());
    QCOMPARE(ours.document()->documentLayout()->documentSize(), bare.document()->documentLayout()->documentSize());
    for (QTextBlock a = ours.document()->begin(), b = bare.document()->begin(); a.isValid(); a = a.next(), b = b.next())
        QCOMPARE(ours.document()->documentLayout()->blockBoundingRect(a),
                 bare.document()->documentLayout()->blockBoundingRect(b));
    QCOMPARE(ours.verticalScrollBar()->maximum(), bare.verticalScrollBar()->maximum());
    QCOMPARE(ours.verticalScrollBar()->value(), bare.verticalScrollBar()->value());
    QCOMPARE(ours.horizontalScrollBar()->maximum(), bare.horizontalScrollBar()->maximum());
    QCOMPARE(ours.textCursor().position(), bare.textCursor().position());
    QCOMPARE(ours.textCursor().anchor(), bare.textCursor().anchor());
    QCOMPARE(ours.cursorRect(), bare.cursorRect());
    const QSize viewport = ours.viewport()->size();
    for (int y = -3; y < viewport.height() + 3; y += 7) {
        for (int x = -3; x < viewport.width() + 3; x += 11) {
            if (ours.cursorForPosition({x, y}).position() != bare.cursorForPosition({x, y}).position())
                QFAIL(qPrintable(QStringLiteral("%1: the point (%2, %3) goes to %4 instead of %5")
                                     .arg(QLatin1String(step))
                                     .arg(x)
                                     .arg(y)
                                     .arg(ours.cursorForPosition({x, y}).position())
                                     .arg(bare.cursorForPosition({x, y}).position())));
        }
    }
    const QImage mine = picture(&ours);
    const QImage qts = picture(&bare);
    if (mine != qts) {
        mine.save(QStringLiteral("ours-%1.png").arg(QLatin1String(step)));
        qts.save(QStringLiteral("qt-%1.png").arg(QLatin1String(step)));
        QFAIL(qPrintable(
            QStringLiteral("%1: the pictures differ (saved as ours-%1.png and qt-%1.png)").arg(QLatin1String(step))));
    }
}

void TestOnDemandTextLayout::same_as_qt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");

    const QString latin = srt_entries(
        120, [](int i) { return QStringLiteral("Line %1 of the dialogue.\nAnd a second one, \u00E9t\u00E9.").arg(i); });
    const QString arabic = srt_entries(80, [](int i) {
        return QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 %1\n\u0643\u064A\u0641 "
                              "\u062D\u0627\u0644\u0643\u061F")
            .arg(i);
    });
    const QString hebrew = srt_entries(80, [](int i) {
        return QStringLiteral(
                   "\u05E9\u05DC\u05D5\u05DD %1 \u05E2\u05D5\u05DC\u05DD\n\u05DE\u05D4 \u05E9\u05DC\u05D5\u05DE\u05DA?")
            .arg(i);
    });
    const QString mixed = srt_entries(80, [](int i) {
        return QStringLiteral("He said \u05E9\u05DC\u05D5\u05DD and left %1\n\u0642\u0627\u0644 hello "
                              "\u0648\u0630\u0647\u0628 42 times")
            .arg(i);
    });
    const QString cjk = srt_entries(80, [](int i) {
        return QStringLiteral("\u4F60\u597D\uFF0C\u4E16\u754C "
                              "%1\n\u3053\u3093\u306B\u3061\u306F\u3001\u4E16\u754C\u3002\uD55C\uAD6D\uC5B4")
            .arg(i);
    });
    const QString marks = srt_entries(80, [](int i) {
        return QStringLiteral("Cafe\u0301 Vie\u0302\u0323t %1 a\u0308\u0304\nZ\u0351\u0352\u0353a\u0300\u0301lgo "
                              "\u0928\u092E\u0938\u094D\u0924\u0947")
            .arg(i);
    });
    const QString emoji = srt_entries(80, [](int i) {
        return QStringLiteral("Smile \U0001F600 %1 thumbs \U0001F44D\U0001F3FD\nFamily "
                              "\U0001F468\u200D\U0001F469\u200D\U0001F467 flag \U0001F1EB\U0001F1F7")
            .arg(i);
    });
    QString words;
    for (int i = 0; i < 150; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    const QString wrapped = srt_entries(40, [&](int i) { return QStringLiteral("%1 %2\nshort").arg(i).arg(words); });

    for (int width : {300, 517, 860}) {
        QTest::addRow("Latin, %d px", width) << latin << width;
        QTest::addRow("Arabic, %d px", width) << arabic << width;
        QTest::addRow("Hebrew, %d px", width) << hebrew << width;
        QTest::addRow("mixed directions, %d px", width) << mixed << width;
        QTest::addRow("CJK, %d px", width) << cjk << width;
        QTest::addRow("combining marks, %d px", width) << marks << width;
        QTest::addRow("emoji, %d px", width) << emoji << width;
        QTest::addRow("long wrapped lines, %d px", width) << wrapped << width;
    }
}

void TestOnDemandTextLayout::same_as_qt()
{
    QFETCH(QString, text);
    QFETCH(int, width);

    pair = std::make_unique<EditorPair>(text, width);
    QVERIFY(QTest::qWaitForWindowExposed(&pair->ours));
    QVERIFY(QTest::qWaitForWindowExposed(&pair->bare));
    CHECKED(compare_editors("shown"));

    pair->both([](QTextEdit *e) { QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, QPoint(140, 47)); });
    CHECKED(compare_editors("click"));
    pair->both([](QTextEdit *e) { type(e, QStringLiteral("typed \u00FC")); });
    CHECKED(compare_editors("typing"));
    pair->both([](QTextEdit *e) { key(e, Qt::Key_Return); });
    CHECKED(compare_editors("Return"));
    pair->both([](QTextEdit *e) {
        key(e, Qt::Key_Backspace);
        key(e, Qt::Key_Backspace);
    });
    CHECKED(compare_editors("Backspace"));
    pair->both([](QTextEdit *e) { key(e, Qt::Key_Z, Qt::ControlModifier); });
    CHECKED(compare_editors("undo"));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted line\n\n42\n00:00:01,000 --> 00:00:02,000\npasted"));
    pair->both([](QTextEdit *e) { key(e, Qt::Key_V, Qt::ControlModifier); });
    CHECKED(compare_editors("paste"));
    pair->both([](QTextEdit *e) {
        for (int i = 0; i < 3; ++i)
            key(e, Qt::Key_Down);
        key(e, Qt::Key_Up);
    });
    CHECKED(compare_editors("Down and Up"));
    pair->both([](QTextEdit *e) { key(e, Qt::Key_PageDown); });
    CHECKED(compare_editors("PageDown"));
    pair->both([](QTextEdit *e) {
        key(e, Qt::Key_Up, Qt::ShiftModifier);
        key(e, Qt::Key_Up, Qt::ShiftModifier);
    });
    CHECKED(compare_editors("selection"));
    pair->both([](QTextEdit *e) {
        QTest::mousePress(e->viewport(), Qt::LeftButton, {}, QPoint(30, 60));
        QTest::mouseMove(e->viewport(), QPoint(200, 130));
        QTest::mouseRelease(e->viewport(), Qt::LeftButton, {}, QPoint(200, 130));
    });
    CHECKED(compare_editors("drag"));
    pair->both([](QTextEdit *e) {
        QInputMethodEvent preedit(QStringLiteral("\u3042\u3044\u3046"), {{QInputMethodEvent::Cursor, 2, 1}});
        QApplication::sendEvent(e, &preedit);
    });
    CHECKED(compare_editors("pre-edit"));
    pair->both([](QTextEdit *e) {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\u3042\u3044"));
        QApplication::sendEvent(e, &commit);
    });
    CHECKED(compare_editors("pre-edit committed"));
    pair->both([](QTextEdit *e) { key(e, Qt::Key_End, Qt::ControlModifier); });
    CHECKED(compare_editors("Ctrl+End"));
    pair->both([](QTextEdit *e) { QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, QPoint(9, 9)); });
    CHECKED(compare_editors("click after Ctrl+End"));
    pair.reset();
}

void TestOnDemandTextLayout::mouse_same_as_qt_data()
{
    QTest::addColumn<Gesture>("gesture");

    const auto click = [](QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        return [=](QWidget *viewport) { QTest::mouseClick(viewport, Qt::LeftButton, modifiers, at); };
    };
    const auto drag = [](QPoint from, std::initializer_list<QPoint> path) {
        const std::vector<QPoint> through(path);
        return [=](QWidget *viewport) {
            QTest::mousePress(viewport, Qt::LeftButton, {}, from);
            for (const QPoint &at : through)
                QTest::mouseMove(viewport, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, through.back());
        };
    };
    const auto then = [](Gesture first, Gesture second) {
        return [=](QWidget *viewport) {
            first(viewport);
            second(viewport);
        };
    };
    const Gesture double_click = [](QWidget *viewport) {
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(60, 47));
    };

    QTest::newRow("click") << Gesture(click({140, 47}));
    QTest::newRow("click left of the text and past a line's end") << Gesture(then(click({1, 80}), click({400, 30})));
    QTest::newRow("Shift+click extends from the cursor")
        << Gesture(then(click({30, 20}), click({90, 150}, Qt::ShiftModifier)));
    QTest::newRow("Ctrl+click places the cursor") << Gesture(click({90, 110}, Qt::ControlModifier));
    QTest::newRow("drag down across lines") << Gesture(drag({30, 60}, {{60, 70}, {120, 100}, {200, 130}}));
    QTest::newRow("drag down and back above its start") << Gesture(drag({100, 100}, {{120, 160}, {40, 30}}));
    QTest::newRow("click in the selection places the cursor")
        << Gesture(then(drag({30, 60}, {{200, 130}}), click({100, 80})));
    QTest::newRow("press in the selection, a move shorter than a drag")
        << Gesture(then(drag({30, 60}, {{200, 130}}), drag({100, 80}, {{101, 81}})));
    QTest::newRow("double click selects a word") << double_click;
    QTest::newRow("double click, then a drag extends by words") << Gesture([=](QWidget *viewport) {
        double_click(viewport);
        QTest::mouseMove(viewport, QPoint(160, 120));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(160, 120));
    });
    QTest::newRow("triple click selects a line") << Gesture(then(double_click, click({60, 47})));
    QTest::newRow("click after a triple click places the cursor")
        << Gesture(then(then(double_click, click({60, 47})), [](QWidget *viewport) {
               QTest::qWait(QApplication::doubleClickInterval() + 50);
               QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(60, 47));
           }));
    QTest::newRow("click in a scrolled view") << Gesture([=](QWidget *viewport) {
        static_cast<QTextEdit *>(viewport->parentWidget())->verticalScrollBar()->setValue(333);
        click({77, 140})(viewport);
    });
    QTest::newRow("right click leaves the cursor") << Gesture(then(click({30, 20}), [](QWidget *viewport) {
        QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(150, 150));
    }));
}

// The raw view handles the left button itself; every gesture must leave the same cursor, selection, scroll and
// pixels as Qt's own handling, and the same X11 primary selection where the platform has one.
void TestOnDemandTextLayout::mouse_same_as_qt()
{
    QFETCH(Gesture, gesture);

    pair = std::make_unique<EditorPair>(
        srt_entries(300, [](int i) { return QStringLiteral("Line %1 of the dialogue.\nAnd a second one.").arg(i); }),
        517);
    QVERIFY(QTest::qWaitForWindowExposed(&pair->ours));
    QVERIFY(QTest::qWaitForWindowExposed(&pair->bare));
    QClipboard *clipboard = QGuiApplication::clipboard();
    QStringList primary;
    pair->both([&](QTextEdit *e) {
        if (clipboard->supportsSelection())
            clipboard->setText(QStringLiteral("before"), QClipboard::Selection);
        gesture(e->viewport());
        // The primary selection after a drag from a double click is set once the release has been handled.
        QCoreApplication::processEvents();
        primary << (clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection) : QString());
    });
    QCOMPARE(pair->ours.textCursor().selectedText(), pair->bare.textCursor().selectedText());
    QCOMPARE(primary.first(), primary.last());
    CHECKED(compare_editors(QTest::currentDataTag()));
    pair.reset();
}

void TestOnDemandTextLayout::typed_into_while_measured()
{
    // Large enough that the pass is still measuring when the typing comes.
    const QString text =
        srt_entries(6000, [](int i) { return QStringLiteral("line of entry %1\nsecond line \u00E9").arg(i); });
    pair = std::make_unique<EditorPair>(text, 500, 400);
    QVERIFY(QTest::qWaitForWindowExposed(&pair->ours));
    QVERIFY(!OnDemandTextLayoutProbe::is_measured(*pair->layout));
    pair->both([](QTextEdit *e) {
        QTest::keyClicks(e, "typed");
        QTextCursor cursor = e->textCursor();
        cursor.setPosition(e->document()->characterCount() / 2);
        e->setTextCursor(cursor);
        QTest::keyClicks(e, "middle");
        key(e, Qt::Key_End, Qt::ControlModifier);
    });
    CHECKED(lay_out_in_one_go(pair->bare));
    CHECKED(compare_editors("typed while measured"));
    pair.reset();
}

namespace {

// Whole relayouts that Qt asks of a layout: some change what the heights depend on, some not.
enum class Relayout { same_page_size, same_font, same_length_text, other_font };

} // namespace

Q_DECLARE_METATYPE(Relayout)

void TestOnDemandTextLayout::relayout_data()
{
    QTest::addColumn<Relayout>("change");
    QTest::addColumn<bool>("kept"); // the measured heights stay as they are
    QTest::newRow("page size set again, as QTextEdit does when it takes a document")
        << Relayout::same_page_size << true;
    QTest::newRow("the same default font set again") << Relayout::same_font << true;
    QTest::newRow("another text of the same length") << Relayout::same_length_text << false;
    QTest::newRow("another font") << Relayout::other_font << false;
}

// A whole relayout that changes nothing the heights depend on keeps them; any other estimates them again, and the
// view ends up as Qt's own either way.
void TestOnDemandTextLayout::relayout()
{
    QFETCH(Relayout, change);
    QFETCH(bool, kept);
    const auto entry = [](int i) {
        return QStringLiteral("entry %1 with a line long enough to wrap at this width").arg(i);
    };
    pair = std::make_unique<EditorPair>(srt_entries(300, entry), 400);
    QVERIFY(QTest::qWaitForWindowExposed(&pair->ours));
    QTRY_VERIFY_WITH_TIMEOUT(OnDemandTextLayoutProbe::is_measured(*pair->layout), 30'000);
    pair->both([change, &entry](QTextEdit *e) {
        QTextDocument *document = e->document();
        switch (change) {
        case Relayout::same_page_size:
            document->setPageSize(document->pageSize());
            break;
        case Relayout::same_font:
            document->setDefaultFont(document->defaultFont());
            break;
        case Relayout::same_length_text:
            e->setPlainText(srt_entries(300, [&entry](int i) { return entry(i).replace(u'w', u'W'); }));
            break;
        case Relayout::other_font: {
            QFont bold = e->font();
            bold.setBold(true);
            e->setFont(bold);
            break;
        }
        }
    });
    QCOMPARE(OnDemandTextLayoutProbe::is_measured(*pair->layout), kept);
    CHECKED(lay_out_in_one_go(pair->bare));
    CHECKED(compare_editors("after a whole relayout"));
    pair.reset();
}

namespace {

// Edits that change the heights of blocks, or only the text of one, and where they leave the lines below.
enum Edit { character, line_break, lines_joined, line_break_undone, undone_below_cursor, wrapped, paste };

} // namespace

void TestOnDemandTextLayout::repaints_what_an_edit_changes_data()
{
    QTest::addColumn<int>("line"); // the line of the view where the edit is, from its top
    QTest::addColumn<int>("edit");
    const char *edits[] = {
        "a character",    "Return", "lines joined", "Return undone", "Return undone with the cursor further down",
        "a wrapped line", "a paste"};
    for (int edit = character; edit <= paste; ++edit) {
        for (const auto &[where, line] : {std::pair{"top", 0}, std::pair{"middle", 9}, std::pair{"bottom", 19}})
            QTest::addRow("%s at the %s", edits[edit], where) << line << edit;
    }
}

void TestOnDemandTextLayout::repaints_what_an_edit_changes()
{
    // Only what the layout says has changed is painted again after an edit: what the screen then shows must be
    // what a paint of the whole editor shows, the lines that moved below the edit included.
    QFETCH(int, line);
    QFETCH(int, edit);
    const QString text =
        srt_entries(300, [](int i) { return QStringLiteral("Line %1 of the dialogue.\nAnd a second one.").arg(i); });
    pair = std::make_unique<EditorPair>(text, 420);
    QTextEdit &ours = pair->ours;
    QVERIFY(QTest::qWaitForWindowExposed(&ours));
    QTRY_VERIFY_WITH_TIMEOUT(OnDemandTextLayoutProbe::is_measured(*pair->layout), 30'000);
    ours.activateWindow();
    ours.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&ours));
    ours.verticalScrollBar()->setValue(ours.verticalScrollBar()->maximum() / 2);
    const int line_height = ours.cursorRect().height();
    QTextCursor cursor = ours.cursorForPosition(QPoint(5, line * line_height + line_height / 2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    ours.setTextCursor(cursor);
    QTest::qWait(30);

    switch (edit) {
    case character:
        type(&ours, QStringLiteral("x"));
        break;
    case line_break:
        key(&ours, Qt::Key_Return);
        break;
    case lines_joined:
        key(&ours, Qt::Key_Down);
        key(&ours, Qt::Key_Home);
        QTest::qWait(30);
        key(&ours, Qt::Key_Backspace);
        break;
    case line_break_undone:
        key(&ours, Qt::Key_Return);
        QTest::qWait(30);
        key(&ours, Qt::Key_Z, Qt::ControlModifier);
        break;
    case undone_below_cursor:
        key(&ours, Qt::Key_Return);
        QTest::qWait(30);
        for (int i = 0; i < 4; ++i)
            key(&ours, Qt::Key_Down);
        QTest::qWait(30);
        key(&ours, Qt::Key_Z, Qt::ControlModifier);
        break;
    case wrapped:
        type(&ours, QStringLiteral(" and words enough to wrap it"));
        break;
    case paste:
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted\n\n42\n00:00:01,000 --> 00:00:02,000\nlines"));
        key(&ours, Qt::Key_V, Qt::ControlModifier);
        break;
    }
    QTest::qWait(50);
    const QImage shown = ours.screen()->grabWindow(ours.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = ours.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), whole.size());
    if (shown != whole) {
        shown.save(QStringLiteral("shown.png"));
        whole.save(QStringLiteral("whole.png"));
        QFAIL("the screen shows what the editor no longer holds (saved as shown.png and whole.png)");
    }
    pair.reset();
}

void TestOnDemandTextLayout::accessible_text()
{
    const QString text =
        srt_entries(50, [](int i) { return QStringLiteral("entry %1 \u05E9\u05DC\u05D5\u05DD").arg(i); });
    pair = std::make_unique<EditorPair>(text, 400);
    QVERIFY(QTest::qWaitForWindowExposed(&pair->ours));
    pair->both([](QTextEdit *e) { QTest::keyClicks(e, "abc"); });
    QTRY_VERIFY(OnDemandTextLayoutProbe::is_measured(*pair->layout));
    CHECKED(lay_out_in_one_go(pair->bare));
    QAccessibleInterface *ours = QAccessible::queryAccessibleInterface(&pair->ours);
    QAccessibleInterface *bare = QAccessible::queryAccessibleInterface(&pair->bare);
    QVERIFY(ours && ours->textInterface());
    const int count = ours->textInterface()->characterCount();
    QCOMPARE(count, bare->textInterface()->characterCount());
    QCOMPARE(ours->textInterface()->text(0, count), pair->ours.toPlainText());
    // The interface speaks in screen coordinates, and the two editors stand side by side.
    const QPoint ours_origin = pair->ours.mapToGlobal(QPoint(0, 0));
    const QPoint bare_origin = pair->bare.mapToGlobal(QPoint(0, 0));
    const auto same_places = [&](const QList<int> &offsets) {
        for (int offset : offsets) {
            const QRect rect = ours->textInterface()->characterRect(offset).translated(-ours_origin);
            const QRect bare_rect = bare->textInterface()->characterRect(offset).translated(-bare_origin);
            if (rect != bare_rect)
                QFAIL(qPrintable(QStringLiteral("offset %1 is at (%2, %3, %4 × %5) instead of (%6, %7, %8 × %9)")
                                     .arg(offset)
                                     .arg(rect.x())
                                     .arg(rect.y())
                                     .arg(rect.width())
                                     .arg(rect.height())
                                     .arg(bare_rect.x())
                                     .arg(bare_rect.y())
                                     .arg(bare_rect.width())
                                     .arg(bare_rect.height())));
            QCOMPARE(ours->textInterface()->offsetAtPoint(rect.center() + ours_origin),
                     bare->textInterface()->offsetAtPoint(rect.center() + bare_origin));
        }
    };
    // Places of the text on the screen: the interface reads them from the blocks' own layouts, which hold lines
    // where the text was shown.
    CHECKED(same_places({0, 3, 40, 120}));
    pair->both([](QTextEdit *e) { key(e, Qt::Key_End, Qt::ControlModifier); });
    QTRY_VERIFY(OnDemandTextLayoutProbe::is_measured(*pair->layout));
    CHECKED(lay_out_in_one_go(pair->bare));
    QTest::qWait(50); // the paint of the end
    CHECKED(same_places({count - 2, count - 9, count - 30}));
    pair.reset();
}

void TestOnDemandTextLayout::long_lines_in_pieces()
{
    // A line that Qt would shape whole before breaking it is shown in lines of a fixed number of characters, each
    // as Qt shows a line wrapped out of a block: the same as a bare QTextEdit showing the pieces parted by spaces
    // at a width that the pieces fill.
    QString word;
    for (int i = 0; word.size() < 200'000; ++i)
        word += QStringLiteral("abcdefghi%1").arg(i % 10);
    word.truncate(200'000);
    const QString head = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n");
    const QString tail = QStringLiteral("\n\n2\n00:00:03,000 --> 00:00:04,000\nend\n");
    pair = std::make_unique<EditorPair>(QString(), 860);
    pair->ours.setPlainText(head + word + tail);
    QVERIFY(QTest::qWaitForWindowExposed(&pair->ours));
    QTRY_VERIFY(OnDemandTextLayoutProbe::is_measured(*pair->layout));
    // Its second line starts where a click one line's height below its start lands.
    const QTextBlock long_block = pair->ours.document()->findBlockByNumber(2);
    const QRect line_above = pair->ours.cursorRect(QTextCursor(long_block.previous()));
    const QRect first_line = pair->ours.cursorRect(QTextCursor(long_block));
    const int columns = pair->ours.cursorForPosition(QPoint(1, first_line.top() + line_above.height() + 2)).position() -
                        long_block.position();
    QVERIFY(columns > 10);
    QStringList pieces;
    for (qsizetype at = 0; at < word.size(); at += columns)
        pieces << word.mid(at, columns);
    pair->bare.setPlainText(head + pieces.join(u' ') + tail);
    QVERIFY(QTest::qWaitForWindowExposed(&pair->bare));
    QTRY_VERIFY_WITH_TIMEOUT(!lazy_layout_running(pair->bare), 30'000);
    QTest::qWait(30);
    QCOMPARE(pair->ours.verticalScrollBar()->maximum(), pair->bare.verticalScrollBar()->maximum());
    for (int value : {0, pair->ours.verticalScrollBar()->maximum() / 2, pair->ours.verticalScrollBar()->maximum()}) {
        pair->both([value](QTextEdit *e) { e->verticalScrollBar()->setValue(value); });
        QCOMPARE(picture(&pair->ours), picture(&pair->bare));
        // A click in the long line lands on the character under it: one space fewer for each line above.
        for (const QPoint point : {QPoint(70, 9), QPoint(300, pair->ours.viewport()->height() / 2)}) {
            const int bare_in_block = pair->bare.cursorForPosition(point).position() - long_block.position();
            if (bare_in_block < 0 || bare_in_block >= pieces.join(u' ').size())
                continue;
            QCOMPARE(pair->ours.cursorForPosition(point).position() - long_block.position(),
                     bare_in_block - bare_in_block / (columns + 1));
        }
    }
    // Typing in it changes the text where the cursor is and nothing else.
    QTest::mouseClick(pair->ours.viewport(), Qt::LeftButton, {}, QPoint(70, 100));
    const int at = pair->ours.textCursor().position();
    QTest::keyClicks(&pair->ours, "xyz");
    QCOMPARE(pair->ours.toPlainText(), QString(head + word + tail).insert(at, QStringLiteral("xyz")));
    pair.reset();
}

namespace {

// What the text area shows, as it looks with the keyboard focus.
QImage viewport_picture(QTextEdit *editor)
{
    picture(editor);
    return editor->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Drags the handle of a scroll bar with the mouse, from where it is to past the bar's end.
void drag_to_the_end(QScrollBar *bar)
{
    const QPoint from = test_support::scroll_bar_handle(bar).center();
    const QPoint to(from.x(), bar->height() + 50);
    const auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

} // namespace

void TestOnDemandTextLayout::end_of_a_tall_document()
{
    // At a large font a few hundred thousand lines are taller than 2^32 / 64 pixels, where heights added up in
    // 1/64 pixel in 32 bits would wrap: the end must still be where the scroll bar's end and Ctrl+End show it, as
    // a bare QTextEdit shows the same last lines.
    QFont font = styles::raw_view_font();
    font.setPixelSize(200);
    const qint64 wrap = qint64(1) << 26;
    const int count = int(wrap / QFontMetrics(font).lineSpacing() * 5 / 4);
    QStringList lines;
    lines.reserve(count);
    for (int i = 1; i <= count; ++i)
        lines << QString::number(i);
    const int shown = 12;

    QTextEdit ours, bare;
    for (QTextEdit *editor : {&ours, &bare}) {
        editor->setFont(font);
        editor->setWordWrapMode(QTextOption::WordWrap);
        editor->resize(1400, 700);
    }
    auto *layout = new OnDemandTextLayout(&ours, ours.document());
    ours.setPlainText(lines.join(u'\n'));
    bare.setPlainText(lines.mid(count - shown).join(u'\n'));
    ours.move(0, 0);
    bare.move(1420, 0);
    ours.show();
    bare.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ours));
    QVERIFY(QTest::qWaitForWindowExposed(&bare));
    QTRY_VERIFY_WITH_TIMEOUT(!lazy_layout_running(bare), 30'000);

    const auto last_shown_line = [&ours] {
        const QPoint bottom_left(5, ours.viewport()->height() - ours.fontMetrics().height() / 2);
        return ours.cursorForPosition(bottom_left).block().text();
    };
    drag_to_the_end(ours.verticalScrollBar());
    bare.verticalScrollBar()->setValue(bare.verticalScrollBar()->maximum());
    QTest::qWait(30);
    QCOMPARE(last_shown_line(), lines.last());
    QCOMPARE(viewport_picture(&ours), viewport_picture(&bare));

    for (QTextEdit *editor : {&ours, &bare}) {
        editor->verticalScrollBar()->setValue(0);
        key(editor, Qt::Key_End, Qt::ControlModifier);
    }
    QTest::qWait(30);
    QCOMPARE(ours.textCursor().position(), ours.document()->characterCount() - 1);
    QCOMPARE(ours.verticalScrollBar()->maximum() - ours.verticalScrollBar()->value(),
             bare.verticalScrollBar()->maximum() - bare.verticalScrollBar()->value());
    QCOMPARE(last_shown_line(), lines.last());
    QCOMPARE(viewport_picture(&ours), viewport_picture(&bare));
    // The document was as tall as meant.
    QVERIFY(layout->documentSize().height() > qreal(wrap));
}

void TestOnDemandTextLayout::qt_sums_line_counts_in_32_bits_without_a_sign()
{
    // What the layout relies on, which Qt does not document: QTextDocument keeps running totals of its blocks' line
    // counts, in which the layout keeps heights in pixels, as 32 bits without a sign. Totals past 2^31 come back
    // from the int accessors as negative numbers that read right as unsigned, and a line number past 2^31, passed
    // as such an int, finds its block; only past 2^32 would they wrap.
    QTextDocument document;
    document.setPlainText(QStringLiteral("a\nb\nc"));
    const int tall = 1'500'000'000;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
        block.setLineCount(block == document.lastBlock() ? 1 : tall);
    QCOMPARE(quint32(document.lineCount()), quint32(2) * tall + 1);
    QCOMPARE(quint32(document.lastBlock().firstLineNumber()), quint32(2) * tall);
    QCOMPARE(document.findBlockByLineNumber(int(quint32(tall) + quint32(tall) / 2)).text(), QStringLiteral("b"));
    QCOMPARE(document.findBlockByLineNumber(int(quint32(2) * tall)).text(), QStringLiteral("c"));
}

QTEST_MAIN(TestOnDemandTextLayout)
#include "tst_on_demand_text_layout.moc"
