// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// A document of 100,000 entries goes through the window whole: loaded, edited in both views and saved, nothing lost.
#include "generated_documents.h"
#include "peak_memory.h"
#include "srt_file.h"
#include "subtitle_editor.h"
#include "window_test_support.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

using namespace window_test;
using Probe = SubtitleEditorProbe;

namespace {

void report(const char *what, const QElapsedTimer &timer)
{
    qInfo("%s: %lld ms, peak memory so far %ld MB", what, timer.elapsed(), test_support::peak_memory_kib() / 1024);
}

} // namespace

class TestWindowScale : public QObject
{
    Q_OBJECT

private slots:
    void hundred_thousand_entries();
};

void TestWindowScale::hundred_thousand_entries()
{
    const QList<SubtitleEntry> entries = generated::document(100, 100000, 0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("series.srt");
    SubtitleEditor window;
    window.show();

    QElapsedTimer timer;
    timer.start();
    QVERIFY(open_srt_text(window, dir.path(), "series.srt", SRTParser::to_string(entries).toUtf8()));
    report("load", timer);
    QCOMPARE(Probe::subtitles(window), entries);
    QCOMPARE(label(window, "subtitle_info")->text(), QStringLiteral("1 / 100000"));

    // A keystroke in the entry editor rewrites the raw view from the whole list.
    QList<SubtitleEntry> expected = entries;
    timer.restart();
    subtitle_editor(window)->moveCursor(QTextCursor::End);
    QTest::keyClicks(subtitle_editor(window), "!");
    report("keystroke in the entry editor", timer);
    expected[0].text += u'!';
    QCOMPARE(Probe::subtitles(window), expected);
    QCOMPARE(raw_editor(window)->toPlainText(), SRTParser::to_string(expected));

    // A keystroke at the end of the raw view's last line changes the last entry and parses the whole text again.
    auto *tabs = window.findChild<QTabWidget *>();
    tabs->setCurrentIndex(1);
    QTextEdit *raw = raw_editor(window);
    raw->setFocus();
    QTest::keyClick(raw, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(raw, Qt::Key_Left); // before the document's final line end
    timer.restart();
    QTest::keyClicks(raw, "?");
    report("keystroke in the raw view", timer);
    expected.last().text += u'?';
    QCOMPARE(Probe::subtitles(window), expected);
    tabs->setCurrentIndex(0);

    auto box = std::make_shared<BoxSeen>();
    close_next_box(box);
    timer.restart();
    action(window, "save_action")->trigger();
    report("save", timer);
    QCOMPARE(box->title, QStringLiteral("Success"));
    QCOMPARE(box->text, QStringLiteral("SRT file saved successfully!"));

    const QList<SubtitleEntry> &model = Probe::subtitles(window);
    QCOMPARE(model.size(), 100000);
    QCOMPARE(model, expected);
    const QByteArray saved = file_bytes(path);
    QCOMPARE(saved, SRTParser::to_string(model).toUtf8().replace("\n", srt::native_line_end().toUtf8()));
    QCOMPARE(SRTParser::parse(QString::fromUtf8(saved)).size(), 100000);
    QVERIFY(handlers_attached_once(window));
}

QTEST_MAIN(TestWindowScale)
#include "tst_window_scale.moc"
