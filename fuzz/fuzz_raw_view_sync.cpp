// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// Random edit sequences on the raw view's document, and changes of one entry as the entry editor makes them, each
// brought to the other side block by block by RawViewSync and compared after every step with the whole-text
// operations on a second document that takes the same edits: the list with a parse of the whole text (or left as it
// was when that gives no entry), the text with to_string of the list put in by replace_plain_text.
#include "checks.h"
#include "document_text.h"
#include "raw_view_sync.h"
#include "text_replace.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

namespace {

// Pieces that make and break blocks, reached by one byte each; other bytes stand for themselves.
const char16_t *const pieces[] = {u"\n",
                                  u"\n",
                                  u"\n\n",
                                  u"\n\n\n",
                                  u" ",
                                  u" \n",
                                  u"\t",
                                  u" --> ",
                                  u"-->",
                                  u"00:00:01,000",
                                  u"00:00:02,500",
                                  u"1",
                                  u"2",
                                  u"+7",
                                  u"-3",
                                  u"1\n00:00:01,000 --> 00:00:02,000\nHello\n",
                                  u"2\n00:00:03,000 --> 00:00:04,000\ntwo\nlines\n\n",
                                  u"\n3\n00:00:05,000 --> 00:00:06,000\n",
                                  u"\u00A0",
                                  u"\u2028",
                                  u"\u3000",
                                  u"\r",
                                  u"\u2029",
                                  u"\U0001F600",
                                  u"\xD83D",
                                  u"x",
                                  u"\u00E9",
                                  u",",
                                  u":",
                                  u"a b",
                                  u"\n \n",
                                  u"0"};
static_assert(sizeof(pieces) / sizeof(pieces[0]) == 32);

QString text_from(const std::string &bytes)
{
    QString text;
    for (unsigned char b : bytes) {
        if (b < 32)
            text += QString::fromUtf16(pieces[b]);
        else
            text += QChar(char16_t(b));
    }
    return text;
}

QString whole_text(const QTextDocument &document)
{
    return editor_text(&document, 0, document.characterCount() - 1);
}

struct Window
{
    Window() : sync(new RawViewSync(&document))
    {
        // Qt reports changes only to a document that has a layout, as every editor's has.
        document.documentLayout();
    }

    QTextDocument document;
    RawViewSync *sync; // belongs to the document
    QList<SubtitleEntry> entries;
    qsizetype current = 0;

    QTextDocument whole; // the raw view as the whole-text operations leave it
};

void require_same_text(const Window &w)
{
    const QString text = whole_text(w.document);
    const QString expected = whole_text(w.whole);
    if (text != expected)
        fuzz::fail("the raw view differs from the whole rewrite",
                   fuzz::escaped(text) + QStringLiteral("\n  expected:\n  ") + fuzz::escaped(expected));
}

// on_raw_edited, against a parse of the whole text.
void read_raw_view(Window &w)
{
    require_same_text(w);
    const QList<SubtitleEntry> before = w.entries;
    const QList<SubtitleEntry> parsed = SRTParser::parse(whole_text(w.whole));
    const bool read = w.sync->read_into(w.entries);
    fuzz::require(read == !parsed.isEmpty(), "read_into does not say whether the text gave entries");
    fuzz::require_equal(w.entries, parsed.isEmpty() ? before : parsed, "the list is not what a parse gives");
}

// on_subtitle_edited after the entry editor changed the current entry's text.
void edit_entry(Window &w, const QString &text)
{
    if (w.current < 0 || w.current >= w.entries.size() || w.entries[w.current].text == text)
        return;
    w.entries[w.current].text = text;
    const QString written = SRTParser::to_string(w.entries);
    replace_plain_text(&w.whole, whole_text(w.whole), written);
    if (!w.sync->rewrite_entry(w.entries, w.current)) {
        replace_plain_text(&w.document, whole_text(w.document), written);
        w.sync->take_written(written, w.entries);
    }
    require_same_text(w);
    fuzz::require(!w.document.isUndoAvailable(), "an entry edit left an undo step in the raw view");
}

void load(Window &w, const QString &text)
{
    w.entries = SRTParser::parse(text);
    w.current = 0;
    w.whole.setPlainText(text);
    w.document.setPlainText(text);
    w.sync->take_read(text);
}

// Runs an edit on both documents.
template <typename Edit> void on_both(Window &w, Edit edit)
{
    edit(w.document);
    edit(w.whole);
}

int some_position(FuzzedDataProvider &provider, const QTextDocument &document)
{
    return provider.ConsumeIntegralInRange(0, document.characterCount() - 1);
}

// One change of the raw view's text as a user makes it: typing, deleting, pasting over a selection.
void change_raw_view(FuzzedDataProvider &provider, Window &w)
{
    const int at = some_position(provider, w.document);
    const int length = provider.ConsumeIntegralInRange(0, std::min(64, w.document.characterCount() - 1 - at));
    const QString text = text_from(provider.ConsumeRandomLengthString(48));
    on_both(w, [&](QTextDocument &document) {
        QTextCursor cursor(&document);
        cursor.setPosition(at);
        cursor.setPosition(at + length, QTextCursor::KeepAnchor);
        cursor.insertText(text);
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    auto w = std::make_unique<Window>();
    load(*w, text_from(provider.ConsumeRandomLengthString(512)));
    for (int step = 0; step < 48 && provider.remaining_bytes() > 0; ++step) {
        switch (provider.ConsumeIntegralInRange(0, 11)) {
        case 0:
        case 1:
        case 2:
            change_raw_view(provider, *w);
            read_raw_view(*w);
            break;
        case 3:
            on_both(*w, [](QTextDocument &document) { document.undo(); });
            read_raw_view(*w);
            break;
        case 4:
            on_both(*w, [](QTextDocument &document) { document.redo(); });
            read_raw_view(*w);
            break;
        case 5: {
            // Several changes in one edit block, reported as one.
            QTextCursor block(&w->document), whole_block(&w->whole);
            block.beginEditBlock();
            whole_block.beginEditBlock();
            for (int i = provider.ConsumeIntegralInRange(1, 3); i > 0; --i)
                change_raw_view(provider, *w);
            block.endEditBlock();
            whole_block.endEditBlock();
            read_raw_view(*w);
            break;
        }
        case 6:
            // Two changes before the list is read.
            change_raw_view(provider, *w);
            change_raw_view(provider, *w);
            read_raw_view(*w);
            break;
        case 7:
        case 8: {
            if (w->current < 0 || w->current >= w->entries.size())
                break;
            QString text = w->entries[w->current].text;
            const int at = provider.ConsumeIntegralInRange(0, int(text.size()));
            const int cut = provider.ConsumeIntegralInRange(0, int(text.size()) - at);
            text.replace(at, cut, text_from(provider.ConsumeRandomLengthString(8)));
            edit_entry(*w, text);
            break;
        }
        case 9:
            w->current = provider.ConsumeIntegralInRange<qsizetype>(-1, w->entries.size());
            break;
        case 10: {
            // A save puts the written text into the raw view, which reads it back.
            const QString written = SRTParser::to_string(w->entries);
            on_both(*w, [&](QTextDocument &document) { document.setPlainText(written); });
            read_raw_view(*w);
            break;
        }
        default:
            load(*w, text_from(provider.ConsumeRandomLengthString(512)));
            break;
        }
    }
    return 0;
}
