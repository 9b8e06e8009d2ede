// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// What the raw view's text engine relies on in Qt without Qt documenting it, each pinned by a test named after it,
// so that a Qt that changes it fails here first. CONTRIBUTING lists them ("Qt behaviour we rely on"); the line-count
// totals in 32 bits are pinned in tst_on_demand_text_layout (qt_sums_line_counts_in_32_bits_without_a_sign).
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// A layout that lays nothing out and counts how often Qt asks it where a block is.
class CountingLayout : public QAbstractTextDocumentLayout
{
public:
    explicit CountingLayout(QTextDocument *document) : QAbstractTextDocumentLayout(document) {}

    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {100, 100}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {0, 0, 100, 100}; }
    QRectF blockBoundingRect(const QTextBlock &) const override
    {
        ++asked;
        return {};
    }

    mutable int asked = 0;

protected:
    void documentChanged(int, int, int) override {}
};

} // namespace

class TestQtTextBehaviour : public QObject
{
    Q_OBJECT

private slots:
    void hover_move_asks_every_block();
    void left_press_asks_every_block_and_double_click_does_not_data();
    void left_press_asks_every_block_and_double_click_does_not();
    void cursor_width_reaches_the_layout_as_a_property();
    void user_state_is_left_to_the_layout();
};

namespace {

constexpr int marked_blocks = 500;

// How many blocks Qt asks the layout about for one mouse event on the viewport of an editor whose every block
// carries a list marker: blockWithMarkerAt's walk shows only there, where it asks for each block's rectangle.
// -1 when the editor is never shown.
int blocks_asked_for(QEvent::Type type, Qt::MouseButton button)
{
    QTextEdit editor;
    QStringList lines;
    for (int i = 0; i < marked_blocks; ++i)
        lines << QStringLiteral("line %1").arg(i);
    editor.setPlainText(lines.join(u'\n'));
    QTextCursor all(editor.document());
    all.select(QTextCursor::Document);
    QTextBlockFormat marked;
    marked.setMarker(QTextBlockFormat::MarkerType::Unchecked);
    all.mergeBlockFormat(marked);
    auto *layout = new CountingLayout(editor.document());
    editor.document()->setDocumentLayout(layout);
    editor.resize(300, 200);
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor))
        return -1;
    layout->asked = 0;
    const QPointF at(20, 20);
    QMouseEvent event(type, at, editor.viewport()->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &event);
    return layout->asked;
}

} // namespace

void TestQtTextBehaviour::hover_move_asks_every_block()
{
    // OnDemandTextLayout drops the viewport's mouse moves without a button: for each, Qt's text control asks
    // blockWithMarkerAt for a list marker under the pointer, which walks every block of the document and asks the
    // layout for the rectangle of each block that has one. When this fails, Qt no longer does that and the filter can
    // go.
    const int asked = blocks_asked_for(QEvent::MouseMove, Qt::NoButton);
    QVERIFY2(asked >= marked_blocks, qPrintable(QString::number(asked)));
}

void TestQtTextBehaviour::left_press_asks_every_block_and_double_click_does_not_data()
{
    QTest::addColumn<QEvent::Type>("type");
    QTest::addColumn<bool>("walks");
    QTest::newRow("left press") << QEvent::MouseButtonPress << true;
    QTest::newRow("double click") << QEvent::MouseButtonDblClick << false;
}

void TestQtTextBehaviour::left_press_asks_every_block_and_double_click_does_not()
{
    // MouseSelection handles the left button's presses itself because Qt's press walks every block for a list
    // marker, as its hover does; it leaves double clicks to Qt, whose double click does not. When the first row
    // fails, MouseSelection can go; when the second does, double clicks walk too and want handling of their own.
    QFETCH(QEvent::Type, type);
    QFETCH(bool, walks);
    const int asked = blocks_asked_for(type, Qt::LeftButton);
    QVERIFY(asked >= 0);
    QCOMPARE(asked >= marked_blocks, walks);
}

void TestQtTextBehaviour::cursor_width_reaches_the_layout_as_a_property()
{
    // OnDemandTextLayout draws the cursor as wide as the dynamic property "cursorWidth" that the editor's text
    // control sets on the document's layout, which QAbstractTextDocumentLayout does not declare. (Reading the public
    // QTextEdit::cursorWidth instead made tst_on_demand_text_layout's pictures differ from those of Qt's own layout.)
    QTextEdit editor;
    auto *layout = new CountingLayout(editor.document());
    editor.document()->setDocumentLayout(layout);
    editor.setCursorWidth(3);
    QCOMPARE(layout->property("cursorWidth").toInt(), 3);
    editor.setCursorWidth(0);
    QCOMPARE(layout->property("cursorWidth").toInt(), 0);
}

void TestQtTextBehaviour::user_state_is_left_to_the_layout()
{
    // OnDemandTextLayout keeps in each block's userState what its height is. That holds only while Qt sets no user
    // state of its own (a QSyntaxHighlighter would, so the raw view can never have one), keeps a state through edits
    // of the block's text, and gives the block that a line break splits off none.
    QTextDocument document;
    document.setPlainText(QStringLiteral("one\ntwo"));
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
        QCOMPARE(block.userState(), -1);
    document.firstBlock().setUserState(9);
    QTextCursor cursor(&document);
    cursor.setPosition(1);
    cursor.insertText(QStringLiteral("x"));
    QCOMPARE(document.firstBlock().userState(), 9);
    cursor.insertText(QStringLiteral("\n"));
    QCOMPARE(document.blockCount(), 3);
    QCOMPARE(document.firstBlock().userState(), 9);
    QCOMPARE(document.firstBlock().next().userState(), -1);
}

QTEST_MAIN(TestQtTextBehaviour)
#include "tst_qt_text_behaviour.moc"
