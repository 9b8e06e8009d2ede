// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// Documents loaded into the window, edited there and saved with File > Save read back the same in python3-srt and
// ffmpeg: the same entries, times and texts as the window's model.
#include "generated_documents.h"
#include "peer_readers.h"
#include "srt_file.h"
#include "subtitle_editor.h"
#include "window_test_support.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

using namespace window_test;
using Probe = SubtitleEditorProbe;

namespace {

// Types text key by key; characters outside ASCII come as the key event of an input method, carrying the text.
void type_any_text(QWidget *widget, const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            type_text(widget, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestWindowInterop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saved_through_the_window_data();
    void saved_through_the_window();
};

void TestWindowInterop::initTestCase()
{
    QVERIFY2(QFile::exists(peer::python), "python3 is missing: the test command installs it");
    QVERIFY2(QFile::exists(peer::python_script), qPrintable(peer::python_script));
}

void TestWindowInterop::saved_through_the_window_data()
{
    QTest::addColumn<QList<SubtitleEntry>>("entries");
    QTest::addColumn<QByteArray>("line_end"); // of the file as loaded
    QTest::newRow("one entry") << generated::document(11, 1, 0) << QByteArray("\n");
    QTest::newRow("dialogue, markup and many scripts") << generated::document(12, 300, 1000) << QByteArray("\n");
    QTest::newRow("times past 100 hours") << generated::document(13, 40, 359990000) << QByteArray("\n");
    QTest::newRow("loaded with Windows line ends") << generated::document(14, 100, 0) << QByteArray("\r\n");
    QTest::newRow("long film") << generated::document(15, 2000, 0) << QByteArray("\n");
}

void TestWindowInterop::saved_through_the_window()
{
    QFETCH(QList<SubtitleEntry>, entries);
    QFETCH(QByteArray, line_end);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SubtitleEditor window;
    window.show();
    const QByteArray loaded = SRTParser::to_string(entries).toUtf8().replace("\n", line_end);
    QVERIFY(open_srt_text(window, dir.path(), "film.srt", loaded));
    QCOMPARE(Probe::subtitles(window), entries);

    // A user's edits: a word added to the first entry, and a new line of dialogue under each of the next two.
    QList<SubtitleEntry> expected = entries;
    QTextEdit *editor = subtitle_editor(window);
    editor->moveCursor(QTextCursor::End);
    type_any_text(editor, QStringLiteral(" – édité"));
    expected[0].text += QStringLiteral(" – édité");
    for (qsizetype i = 1; i < qMin<qsizetype>(3, entries.size()); ++i) {
        click_button(window, "next_button");
        const QString line = QStringLiteral("\n- <i>Nein</i> & \"ja\" 字幕 %1").arg(i);
        editor->moveCursor(QTextCursor::End);
        type_any_text(editor, line);
        expected[i].text += line;
    }
    QCOMPARE(Probe::subtitles(window), expected);

    auto box = std::make_shared<BoxSeen>();
    close_next_box(box);
    action(window, "save_action")->trigger();
    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("Success"));
    QCOMPARE(box->text, QStringLiteral("SRT file saved successfully!"));

    const QString path = dir.filePath("film.srt");
    const QList<SubtitleEntry> model = Probe::subtitles(window);
    QCOMPARE(model, expected);
    QCOMPARE(file_bytes(path), SRTParser::to_string(model).toUtf8().replace("\n", srt::native_line_end().toUtf8()));

    const QJsonObject python = peer::python_srt_reads({path})[path].toObject();
    QVERIFY2(python["parsed"].toBool(), qPrintable(python["error"].toString()));
    QCOMPARE(peer::entries_from_json(python["entries"].toArray()), model);

    const QString converted = dir.filePath("ffmpeg.srt");
    const peer::Run ffmpeg =
        peer::run(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-y", "-i", path, converted});
    QVERIFY2(ffmpeg.ok, qPrintable(ffmpeg.problem));
    // ffmpeg writes its own layout; read back by the file rules it must hold the same entries.
    const srt::FileResult read = srt::read_srt_file(converted);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(SRTParser::parse(read.text), model);
}

QTEST_MAIN(TestWindowInterop)
#include "tst_window_interop.moc"
