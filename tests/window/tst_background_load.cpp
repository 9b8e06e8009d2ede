// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// A large file opens while the window goes on repainting, with its progress shown and a Cancel that ends the load.
#include "paint_count.h"
#include "srt_parser.h"
#include "window_test_support.h"

#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace window_test;
using Probe = SubtitleEditorProbe;

namespace {

// Large enough that reading it and filling the raw view take well over half a second on any machine.
constexpr int big_entry_count = 200'000;

QByteArray file_of(int count)
{
    QList<SubtitleEntry> entries;
    for (int i = 1; i <= count; ++i)
        entries.append(SubtitleEntry(i, i * 2000, i * 2000 + 1500,
                                     QStringLiteral("Entry %1, déjà vu\nsecond line of entry %1").arg(i)));
    return SRTParser::to_string(entries).toUtf8();
}

// What the window showed while a load ran, sampled from its event loop as a user would see it.
struct DuringLoad
{
    bool dialog_shown = false;
    QString title;
    QString label;
    QList<int> values;     // each value the progress bar showed, in order, repeats dropped
    int dialog_paints = 0; // of the progress dialog
    int window_paints = 0; // of the display line, asked for a repaint at each sample
    QString typed_into;    // the entry editor's text after a key was typed into it during the load
};

class LoadWatch : public QObject
{
public:
    LoadWatch(SubtitleEditor &watched, DuringLoad &seen, bool cancel) : window(watched), during(seen)
    {
        display = window.findChild<QLabel *>(QStringLiteral("subtitle_display"));
        display->installEventFilter(&display_paints);
        sampler.setInterval(20);
        connect(&sampler, &QTimer::timeout, this, [this, cancel] { sample(cancel); });
        sampler.start();
    }
    ~LoadWatch() override
    {
        during.window_paints = display_paints.paints;
        during.dialog_paints = dialog_paints.paints;
    }

private:
    void sample(bool cancel)
    {
        auto *dialog = window.findChild<QProgressDialog *>(QStringLiteral("load_progress"));
        display->update();
        if (!dialog || !dialog->isVisible())
            return;
        if (!during.dialog_shown) {
            during.dialog_shown = true;
            during.title = dialog->windowTitle();
            during.label = dialog->labelText();
            dialog->installEventFilter(&dialog_paints);
            QTextEdit *editor = subtitle_editor(window);
            QTest::keyClick(editor, Qt::Key_Z);
            during.typed_into = editor->toPlainText();
        }
        if (during.values.isEmpty() || during.values.back() != dialog->value())
            during.values.append(dialog->value());
        if (cancel && during.values.size() >= 2) {
            sampler.stop();
            QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
        }
    }

    SubtitleEditor &window;
    DuringLoad &during;
    QLabel *display = nullptr;
    PaintCount display_paints;
    PaintCount dialog_paints;
    QTimer sampler;
};

} // namespace

class TestBackgroundLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void big_file_shows_progress();
    void cancel_leaves_window_as_it_was();
    void small_file_shows_nothing();
    void raw_view_draws_as_set_data();
    void raw_view_draws_as_set();
    void views_follow_each_other_data();
    void views_follow_each_other();

private:
    QTemporaryDir dir;
    QByteArray big;
};

void TestBackgroundLoad::initTestCase()
{
    QVERIFY(dir.isValid());
    big = file_of(big_entry_count);
    QVERIFY(write_file(dir.filePath("big.srt"), big));
}

void TestBackgroundLoad::big_file_shows_progress()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));

    DuringLoad during;
    {
        const LoadWatch watch(window, during, false);
        QVERIFY(open_srt(window, dir.filePath("big.srt")));
    }

    QVERIFY(during.dialog_shown);
    QCOMPARE(during.title, QStringLiteral("Lyrandel"));
    QCOMPARE(during.label, QStringLiteral("Opening big.srt\u2026"));
    // The bar moved on while the text went into the raw view, and both the dialog and the window repainted.
    QVERIFY2(during.values.size() >= 2, qPrintable(QString::number(during.values.size())));
    QVERIFY(std::is_sorted(during.values.begin(), during.values.end()));
    QVERIFY2(during.dialog_paints >= 2, qPrintable(QString::number(during.dialog_paints)));
    QVERIFY2(during.window_paints >= 2, qPrintable(QString::number(during.window_paints)));
    // A key typed during the load reached nothing: the old document's entry stayed as it was.
    QCOMPARE(during.typed_into, QStringLiteral("Hello\nworld"));

    QCOMPARE(window.findChild<QProgressDialog *>(QStringLiteral("load_progress")), nullptr);
    QCOMPARE(Probe::subtitles(window).size(), big_entry_count);
    QCOMPARE(raw_editor(window)->toPlainText(), QString::fromUtf8(big));
    QCOMPARE(raw_editor(window)->font(), raw_editor(window)->document()->defaultFont());
    QCOMPARE(subtitle_editor(window)->toPlainText(), QStringLiteral("Entry 1, déjà vu\nsecond line of entry 1"));
    QCOMPARE(label(window, "subtitle_info")->text(), QStringLiteral("1 / 200000"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel - big.srt"));
    QVERIFY(!raw_editor(window)->document()->isUndoAvailable());
    QVERIFY(handlers_attached_once(window));

    // Both views go on working on the new document.
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    QTest::keyClicks(subtitle_editor(window), "!");
    QCOMPARE(Probe::subtitles(window).at(0).text, QStringLiteral("Entry 1, déjà vu\nsecond line of entry 1!"));
    QVERIFY(raw_editor(window)->toPlainText().startsWith(
        QStringLiteral("1\n00:00:02,000 --> 00:00:03,500\nEntry 1, déjà vu\nsecond line of entry 1!\n\n2\n")));
}

void TestBackgroundLoad::cancel_leaves_window_as_it_was()
{
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    click_button(window, "next_button");
    const QList<SubtitleEntry> before = Probe::subtitles(window);

    DuringLoad during;
    {
        const LoadWatch watch(window, during, true);
        QVERIFY(open_srt(window, dir.filePath("big.srt")));
    }

    QVERIFY(during.dialog_shown);
    QCOMPARE(window.findChild<QProgressDialog *>(QStringLiteral("load_progress")), nullptr);
    QCOMPARE(Probe::subtitles(window), before);
    QCOMPARE(Probe::current_subtitle_index(window), 1);
    QCOMPARE(Probe::srt_file_path(window), dir.filePath("three.srt"));
    QCOMPARE(raw_editor(window)->toPlainText(), QString::fromUtf8(three_entries));
    QCOMPARE(label(window, "subtitle_info")->text(), QStringLiteral("2 / 3"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Lyrandel - three.srt"));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(handlers_attached_once(window));
    // The backup was made before the read began, as for any load.
    QCOMPARE(file_bytes(dir.filePath("big.bak.srt")), big);

    // The same file opens when asked again.
    QVERIFY(open_srt(window, dir.filePath("big.srt")));
    QCOMPARE(Probe::subtitles(window).size(), big_entry_count);
}

void TestBackgroundLoad::small_file_shows_nothing()
{
    SubtitleEditor window;
    window.show();
    DuringLoad during;
    {
        const LoadWatch watch(window, during, false);
        QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    }
    QVERIFY(!during.dialog_shown);
    QCOMPARE(window.findChild<QProgressDialog *>(), nullptr);
    QCOMPARE(raw_editor(window)->toPlainText(), QString::fromUtf8(three_entries));
}

void TestBackgroundLoad::raw_view_draws_as_set_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("shown_before"); // the Raw SRT tab, before the load
    // Up to 256 KiB a file is read on the GUI thread, a larger one on a thread of its own.
    QTest::newRow("small file, raw view never shown") << 100 << false;
    QTest::newRow("small file, raw view shown before") << 100 << true;
    QTest::newRow("file read on a thread, raw view never shown") << 6000 << false;
    QTest::newRow("file read on a thread, raw view shown before") << 6000 << true;
}

// The raw view draws the loaded document exactly as it draws the same text set with setPlainText: same font, wrap,
// margins and layout, at the top and at the end.
void TestBackgroundLoad::raw_view_draws_as_set()
{
    QFETCH(int, entries);
    QFETCH(bool, shown_before);
    const QByteArray bytes = file_of(entries);
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tab_widget"));
    QVERIFY(open_srt_text(window, dir.path(), "three.srt", three_entries));
    if (shown_before) {
        tabs->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(raw_editor(window)));
        tabs->setCurrentIndex(0);
    }
    QVERIFY(open_srt_text(window, dir.path(), "loaded.srt", bytes));
    tabs->setCurrentIndex(1);
    QTextEdit *raw = raw_editor(window);
    const auto views = [&raw] {
        // Whichever window has the focus draws its cursor; the text is what is compared.
        raw->setCursorWidth(0);
        raw->moveCursor(QTextCursor::Start);
        const QImage top = raw->viewport()->grab().toImage();
        raw->moveCursor(QTextCursor::End);
        const QImage end = raw->viewport()->grab().toImage();
        return std::pair{top, end};
    };
    const auto loaded = views();

    // The same text set into the raw view of a window that never loaded a file, on the document it was made with.
    SubtitleEditor other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.findChild<QTabWidget *>(QStringLiteral("tab_widget"))->setCurrentIndex(1);
    raw = raw_editor(other);
    QCOMPARE(raw->size(), raw_editor(window)->size());
    raw->setPlainText(QString::fromUtf8(bytes));
    const auto set = views();
    QCOMPARE(loaded.first, set.first);
    QCOMPARE(loaded.second, set.second);
    QCOMPARE_NE(loaded.first, loaded.second);
    QCOMPARE(Probe::subtitles(window).size(), entries);
}

void TestBackgroundLoad::views_follow_each_other_data()
{
    raw_view_draws_as_set_data();
}

// The loaded document's synchronisation, made with it, follows the edits of either view. A sync that did not follow
// the document's changes would still come right after an edit that changes the text's length, since it then reads
// the whole text again; an edit that keeps the length is what only a sync following the changes sees.
void TestBackgroundLoad::views_follow_each_other()
{
    QFETCH(int, entries);
    QFETCH(bool, shown_before);
    SubtitleEditor window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tab_widget"));
    if (shown_before) {
        tabs->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(raw_editor(window)));
    }
    QVERIFY(open_srt_text(window, dir.path(), "loaded.srt", file_of(entries)));

    tabs->setCurrentIndex(1);
    QTextEdit *raw = raw_editor(window);
    QTextCursor cursor = raw->textCursor();
    cursor.setPosition(int(raw->toPlainText().indexOf(QStringLiteral("vu\n")) + 2));
    raw->setTextCursor(cursor);
    QTest::keyClicks(raw, "!");
    const QString typed = QStringLiteral("Entry 1, déjà vu!\nsecond line of entry 1");
    QCOMPARE(Probe::subtitles(window).at(0).text, typed);
    QCOMPARE(Probe::subtitles(window).size(), entries);
    QCOMPARE(subtitle_editor(window)->toPlainText(), typed);

    tabs->setCurrentIndex(0);
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    QTest::keyClicks(subtitle_editor(window), "?");
    QCOMPARE(Probe::subtitles(window).at(0).text, typed + u'?');
    QCOMPARE(raw->toPlainText(), SRTParser::to_string(Probe::subtitles(window)));
    QVERIFY(raw->toPlainText().startsWith(QStringLiteral("1\n00:00:02,000 --> 00:00:03,500\n") + typed + u'?'));

    tabs->setCurrentIndex(1);
    cursor = raw->textCursor();
    cursor.setPosition(int(raw->toPlainText().indexOf(u'?')));
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    raw->setTextCursor(cursor);
    QTest::keyClicks(raw, ".");
    QCOMPARE(Probe::subtitles(window).at(0).text, typed + u'.');
    QCOMPARE(Probe::subtitles(window).size(), entries);
    QCOMPARE(subtitle_editor(window)->toPlainText(), typed + u'.');
}

QTEST_MAIN(TestBackgroundLoad)
#include "tst_background_load.moc"
