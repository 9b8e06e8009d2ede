// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout_pacer.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>

// The pacer only changes when the lazy layout runs: the document it leaves behind must be laid out exactly as Qt
// lays it out in one pass.
class TestLayoutPacer : public QObject
{
    Q_OBJECT

private slots:
    void same_layout_as_one_pass_data();
    void same_layout_as_one_pass();
};

namespace {

bool fully_laid_out(const QTextDocument *document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.layout()->lineCount() == 0)
            return false;
    }
    return true;
}

// Qt's lazy layout runs from a repeating timer of the document layout, which stops when the layout is done.
bool lazy_layout_running(const QTextEdit &editor)
{
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(editor.document()->documentLayout());
    return std::any_of(timers.cbegin(), timers.cend(), [](const auto &timer) { return timer.interval > 0; });
}

// Each block's place and number of lines, which the layout decides.
QList<QRectF> block_rects(QTextEdit &editor)
{
    QList<QRectF> rects;
    QAbstractTextDocumentLayout *layout = editor.document()->documentLayout();
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
        rects << layout->blockBoundingRect(block);
    return rects;
}

} // namespace

void TestLayoutPacer::same_layout_as_one_pass_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("type_while_laying_out");

    // Long enough that Qt lays it out lazily, over many steps.
    QStringList entries;
    for (int i = 1; i <= 6000; ++i)
        entries << QStringLiteral("%1\n00:00:01,000 --> 00:00:02,000\nline of entry %1\nsecond line \u00E9\n").arg(i);
    const QString srt = entries.join(u'\n');
    QString wrapped;
    for (int i = 0; i < 3000; ++i)
        wrapped +=
            QStringLiteral("a long line that wraps in a narrow editor, word after word, again and again %1\n\n").arg(i);

    QTest::newRow("SRT text") << srt << false;
    QTest::newRow("SRT text, typed into while laid out: the layout still ends") << srt << true;
    QTest::newRow("wrapped lines and empty ones") << wrapped << false;
}

void TestLayoutPacer::same_layout_as_one_pass()
{
    QFETCH(QString, text);
    QFETCH(bool, type_while_laying_out);

    QTextEdit paced;
    new LayoutPacer(&paced);
    paced.resize(500, 400);
    paced.setPlainText(text);
    paced.show();
    QVERIFY(QTest::qWaitForWindowExposed(&paced));
    QVERIFY(!fully_laid_out(paced.document()));
    if (type_while_laying_out) {
        QTest::keyClicks(&paced, "typed");
        QTextCursor cursor = paced.textCursor();
        cursor.setPosition(int(text.size() / 2));
        paced.setTextCursor(cursor);
        QTest::keyClicks(&paced, "middle");
    }
    QTRY_VERIFY_WITH_TIMEOUT(!lazy_layout_running(paced), 60'000);
    if (type_while_laying_out) {
        // Qt itself can leave a block typed past without lines; what counts is that the layout ends with the text.
        QCOMPARE(paced.toPlainText().size(), text.size() + 11);
        return;
    }
    QVERIFY(fully_laid_out(paced.document()));

    QTextEdit whole;
    whole.resize(paced.size());
    whole.setPlainText(paced.toPlainText());
    whole.show();
    QVERIFY(QTest::qWaitForWindowExposed(&whole));
    QCOMPARE(whole.viewport()->width(), paced.viewport()->width());
    const QSizeF size = whole.document()->documentLayout()->documentSize();
    QCOMPARE(paced.document()->documentLayout()->documentSize(), size);
    QCOMPARE(block_rects(paced), block_rects(whole));
}

QTEST_MAIN(TestLayoutPacer)
#include "tst_layout_pacer.moc"
