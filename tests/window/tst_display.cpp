// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display_format.h"
#include "subtitle_editor.h"
#include "window_test_support.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace window_test;
using Probe = SubtitleEditorProbe;

// Drives a real SubtitleEditor window through its buttons and editors, then checks that the
// display line, the counter, the entry editor and the model agree on what is current. A slot whose
// name ends in _data fills a table, and Qt Test runs the slot of the same name without that ending
// once per row, where QFETCH reads the columns by name. Each window test makes its own window, so
// no index or navigation flag carries over; only the temporary directory is shared. The clock rows
// need no window, as they call the formatter directly.
class TestDisplay : public QObject
{
    Q_OBJECT

private slots:
    void empty_list();
    void one_entry();
    void steps_data();
    void steps();
    void index_out_of_range_after_shorter_reparse();
    void display_markup_data();
    void display_markup();
    void long_word_leaves_window_width_data();
    void long_word_leaves_window_width();
    void clock_text_data();
    void clock_text();

private:
    static QString shown(SubtitleEditor &window) { return label(window, "subtitle_display")->text(); }
    static QString counter(SubtitleEditor &window) { return label(window, "subtitle_info")->text(); }
    // A new text asks its layouts again through posted events, one level of widgets at a time.
    static void settle_layout()
    {
        // The null receiver means every object, but only layout requests are delivered, so other
        // posted events keep waiting. Ten rounds let a changed size hint climb ten levels of
        // nested widgets, and a round with nothing pending does nothing.
        for (int level = 0; level < 10; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    QTemporaryDir dir;
};

void TestDisplay::empty_list()
{
    SubtitleEditor window;
    window.show();
    // With no entries there is nowhere to go either way: the index must become neither 1 nor -1,
    // and a click that moves nothing must not count as manual navigation.
    click_button(window, "next_button");
    click_button(window, "prev_button");
    QCOMPARE(Probe::current_subtitle_index(window), 0);
    QVERIFY(!Probe::manual_navigation(window));
    QCOMPARE(shown(window), QStringLiteral("No subtitle loaded"));
    QCOMPARE(counter(window), QStringLiteral("0 / 0"));
    QCOMPARE(subtitle_editor(window)->toPlainText(), QString());

    // A file without entries shows the empty state too.
    QVERIFY(open_srt_text(window, dir.path(), "prose.srt", "Just some prose.\n"));
    QCOMPARE(shown(window), QStringLiteral("No subtitle loaded"));
    QCOMPARE(counter(window), QStringLiteral("0 / 0"));
    QCOMPARE(subtitle_editor(window)->toPlainText(), QString());
    // The flag is checked again here because a loaded file with zero entries reaches the empty
    // state by another path than a fresh window.
    click_button(window, "next_button");
    QVERIFY(!Probe::manual_navigation(window));
}

void TestDisplay::one_entry()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "one.srt", "1\n00:00:01,000 --> 00:00:02,000\nOnly\n"));
    QCOMPARE(shown(window), QStringLiteral("Only"));
    QCOMPARE(counter(window), QStringLiteral("1 / 1"));
    // The only entry is both first and last, so each button meets its own end of the list and
    // leaves index and flag alone.
    click_button(window, "next_button");
    click_button(window, "prev_button");
    QCOMPARE(Probe::current_subtitle_index(window), 0);
    QVERIFY(!Probe::manual_navigation(window));
    QCOMPARE(counter(window), QStringLiteral("1 / 1"));
}

void TestDisplay::steps_data()
{
    QTest::addColumn<QString>("clicks"); // P for Previous, N for Next
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("editor");

    // A click that cannot move leaves the flag false. The row also shows the two forms of one
    // text: the display line joins the lines with a space, the entry editor keeps the line break.
    QTest::newRow("previous at the first") << "P" << 0 << false << "Hello world"
                                           << "Hello\nworld";
    // Leading and doubled spaces must survive in both places; only line breaks are changed for
    // display.
    QTest::newRow("next") << "N" << 1 << true << "  two  spaced"
                          << "  two  spaced";
    QTest::newRow("next to the last") << "NN" << 2 << true << "Three"
                                      << "Three";
    // The third Next has no entry to go to, so the index stays 2, while the flag stays true from
    // the first two steps.
    QTest::newRow("next at the last") << "NNN" << 2 << true << "Three"
                                      << "Three";
    // Two Next clicks reach index 2, two Previous clicks return to 0 and the last one does
    // nothing. The flag stays true although the index is back where it began.
    QTest::newRow("back to the first") << "NNPPP" << 0 << true << "Hello world"
                                       << "Hello\nworld";
}

void TestDisplay::steps()
{
    QFETCH(QString, clicks);
    QFETCH(int, index);
    QFETCH(bool, manual);
    QFETCH(QString, display);
    QFETCH(QString, editor);

    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    for (QChar c : clicks)
        click_button(window, c == u'N' ? "next_button" : "prev_button");

    QCOMPARE(Probe::current_subtitle_index(window), index);
    QCOMPARE(Probe::manual_navigation(window), manual);
    QCOMPARE(shown(window), display);
    // The index counts from 0 and the counter from 1, so index 2 reads "3 / 3".
    QCOMPARE(counter(window), QStringLiteral("%1 / 3").arg(index + 1));
    QCOMPARE(subtitle_editor(window)->toPlainText(), editor);
    // Stepping through the entries must not write to them: the model still equals a fresh parse of
    // the same text.
    QCOMPARE(Probe::subtitles(window), SRTParser::parse(QString::fromUtf8(three_entries)));
    QVERIFY(handlers_attached_once(window));
}

void TestDisplay::index_out_of_range_after_shorter_reparse()
{
    SubtitleEditor window;
    window.show();
    CHECKED(open_three_at_third(window, dir.path()));

    // The raw view now holds one entry: the index stays beyond it and the Main tab keeps the third entry.
    QTextEdit *raw = raw_editor(window);
    // With everything selected, the typed text replaces all three entries, so the reparse leaves
    // one entry while the index is still 2.
    raw->selectAll();
    type_text(raw, "1\n00:00:07,000 --> 00:00:08,000\nNew");
    QCOMPARE(Probe::subtitles(window).size(), 1);
    QCOMPARE(Probe::current_subtitle_index(window), 2);
    QCOMPARE(shown(window), QStringLiteral("Three"));
    QCOMPARE(counter(window), QStringLiteral("3 / 3"));

    // Typing in the entry editor stores nothing, and Next does nothing.
    QTest::keyClicks(subtitle_editor(window), "x");
    // Index 2 has no entry in a list of one, so the keystroke must not land in entry 0 by mistake,
    // nor be written back into the raw text.
    QCOMPARE(Probe::subtitles(window)[0].text, QStringLiteral("New"));
    QCOMPARE(raw->toPlainText(), QStringLiteral("1\n00:00:07,000 --> 00:00:08,000\nNew"));
    click_button(window, "next_button");
    QCOMPARE(Probe::current_subtitle_index(window), 2);

    // Previous lowers the index and shows nothing until the index lies within the list.
    click_button(window, "prev_button");
    // Index 1 is still outside a list of one, so the old counter remains. The next click reaches
    // 0, the first valid index, and then display, counter and editor are all refreshed.
    QCOMPARE(Probe::current_subtitle_index(window), 1);
    QCOMPARE(counter(window), QStringLiteral("3 / 3"));
    click_button(window, "prev_button");
    QCOMPARE(Probe::current_subtitle_index(window), 0);
    QCOMPARE(shown(window), QStringLiteral("New"));
    QCOMPARE(counter(window), QStringLiteral("1 / 1"));
    QCOMPARE(subtitle_editor(window)->toPlainText(), QStringLiteral("New"));
    QVERIFY(handlers_attached_once(window));
}

void TestDisplay::display_markup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("formatted");

    QTest::newRow("nested tables") << QString("<table><tr><td>").repeated(20) + "deep" << false;
    // The image source is the path of this source file, so the row names a local file rather than
    // an invented one; as plain text the tag is shown, not acted on.
    QTest::newRow("image") << QString("<img src=\"%1\"> picture").arg(QFINDTESTDATA("tst_display.cpp")) << false;
    QTest::newRow("italic") << "<i>x</i>" << true;
    QTest::newRow("font colour and bold") << "<font color=\"#ff0000\"><b>red</b></font>" << true;
}

void TestDisplay::display_markup()
{
    QFETCH(QString, text);
    QFETCH(bool, formatted);

    SubtitleEditor window;
    window.show();
    const QByteArray srt = "1\n00:00:01,000 --> 00:00:02,000\n" + text.toUtf8() + "\n";
    QVERIFY(open_srt_text(window, dir.path(), "markup.srt", srt));

    QLabel *display = label(window, "subtitle_display");
    QCOMPARE(display->text(), text);
    // The text reaches the label unchanged in every row and only the format differs: PlainText
    // shows the tags as characters, AutoText lets the label render them.
    QCOMPARE(display->textFormat(), formatted ? Qt::AutoText : Qt::PlainText);
    QCOMPARE(label(window, "subtitle_info")->text(), QStringLiteral("1 / 1"));
    QCOMPARE(subtitle_editor(window)->toPlainText(), text);

    // Left to automatic detection, the label would take every one of these texts for markup.
    QVERIFY(Qt::mightBeRichText(text));
}

void TestDisplay::long_word_leaves_window_width_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("300 characters") << 300;
    QTest::newRow("100 KB") << 100'000;
}

void TestDisplay::long_word_leaves_window_width()
{
    QFETCH(int, length);
    // One unbroken word offers word wrap no place to break, so its full width could otherwise
    // raise the label's minimum width and with it the window's.
    const QString word(length, u'w');
    SubtitleEditor window;
    window.show();
    QVERIFY(open_srt_text(window, dir.path(), "words.srt",
                          "1\n00:00:01,000 --> 00:00:02,000\nAn ordinary line of text\n\n"
                          "2\n00:00:03,000 --> 00:00:04,000\n" +
                              word.toUtf8() + "\n"));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The reference widths below are taken from the ordinary first entry, once the window is
    // exposed and no layout request is pending.
    settle_layout();
    const int ordinary_width = window.minimumSizeHint().width();
    const int shown_width = window.width();

    QElapsedTimer timer;
    timer.start();
    click_button(window, "next_button");
    // Grabbing renders the window at once, so the time logged below includes laying out and
    // painting the word. The time is only reported; no limit is checked.
    window.grab();
    qInfo("%d-character word shown in %lld ms", length, timer.elapsed());

    // Without this a widening still waiting in the event queue would go unnoticed by the two
    // comparisons.
    settle_layout();
    QCOMPARE(window.minimumSizeHint().width(), ordinary_width);
    QCOMPARE(window.width(), shown_width);
    // Cut in the display line only: the entry editor, the raw view and the model hold the whole word.
    QCOMPARE(shown(window), length <= display_line_length ? word : word.first(display_line_length) + QChar(0x2026));
    QCOMPARE(subtitle_editor(window)->toPlainText(), word);
    QVERIFY(raw_editor(window)->toPlainText().contains(word));
    QCOMPARE(Probe::subtitles(window).at(1).text, word);
    QCOMPARE(counter(window), QStringLiteral("2 / 2"));
}

void TestDisplay::clock_text_data()
{
    // QFETCH and the row data must use the column's exact type, hence the qint64 around each
    // number.
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    // Whole seconds are cut, not rounded: 59,999 ms gives 59 s, not a full minute.
    QTest::newRow("milliseconds dropped") << qint64(59'999) << "00:00:59";
    QTest::newRow("minute and a half second") << qint64(61'500) << "00:01:01";
    QTest::newRow("an hour") << qint64(3'600'000) << "01:00:00";
    // 360,000 s divided by 3600 is 100 hours, so the hour field grows to three digits instead of
    // starting again at 24.
    QTest::newRow("hours never wrap") << qint64(360'000'000) << "100:00:00";
    // One more than the largest signed 32-bit value: 2,147,483 s is 596 hours with 1883 s left,
    // which is 31 minutes and 23 seconds.
    QTest::newRow("beyond 32 bits") << qint64(2'147'483'648) << "596:31:23";
}

void TestDisplay::clock_text()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(Probe::format_time(ms), text);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestDisplay)
#include "tst_display.moc"
