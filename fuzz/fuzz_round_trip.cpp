// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// Any entry list through to_string and parse, and through write_srt_file and read_srt_file: the writer's one layout,
// clean entries back unchanged, files byte-exact, and a text that has no UTF-8 form failing without touching the file.
#include "checks.h"
#include "file_support.h"
#include "scratch_dir.h"
#include "srt_file.h"

#include <fuzzer/FuzzedDataProvider.h>

using test_support::file_bytes;

namespace {

// Characters that matter to the rules, reached by one byte each; every other byte stands for itself.
constexpr char16_t special[] = {u'\n',  u'\n',  u'\n',  u'\r',  u' ',   u'\t',  0x00A0, 0x2028, 0x3000, 0xFEFF, 0x200B,
                                0xD83D, 0xDE00, 0xD800, 0xDC00, u'-',   u'>',   u',',   u':',   u'0',   u'1',   u'+',
                                0x001C, 0x0085, 0x000B, 0x000C, 0x202F, 0x1680, 0x205F, 0x2000, 0x200A, 0x0000};
static_assert(sizeof(special) / sizeof(special[0]) == 32);

QString text_from(const std::string &bytes)
{
    QString text;
    for (unsigned char b : bytes)
        text += b < 32 ? QChar(special[b]) : QChar(char16_t(b));
    return text;
}

qint64 some_time(FuzzedDataProvider &provider)
{
    switch (provider.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return provider.ConsumeIntegralInRange<qint64>(0, 360000000);
    case 1:
        return provider.ConsumeIntegralInRange<qint64>(-1000, 1000);
    default:
        return provider.ConsumeIntegral<qint64>();
    }
}

void check_file_round_trip(const QString &written, QStringView line_end)
{
    static const QString path = fuzz::scratch_dir() + QStringLiteral("/saved.srt");
    const QByteArray before = file_bytes(path);
    const srt::FileResult saved = srt::write_srt_file(path, written, line_end);
    if (fuzz::has_lone_surrogate(written)) {
        fuzz::require(!saved.ok, "a text with an unpaired surrogate was written");
        fuzz::require(saved.error.contains(path), "the write failure does not name the file");
        fuzz::require(file_bytes(path) == before, "a failed write changed the file");
        return;
    }
    if (!saved.ok)
        fuzz::fail("write failed", saved.error);
    QByteArray expected = fuzz::encode_utf8(written);
    expected.replace("\n", line_end.toUtf8());
    fuzz::require(file_bytes(path) == expected, "written bytes differ from the text's UTF-8");

    const srt::FileResult read = srt::read_srt_file(path);
    // A text that reads as UTF-16 or UTF-32, or whose start is mostly NUL, is refused on reading.
    const QString refused = fuzz::refused_start(path, expected);
    if (!refused.isEmpty()) {
        fuzz::require(!read.ok, "a file that looks UTF-16 or UTF-32, or is mostly NUL, was read");
        if (read.error != refused)
            fuzz::fail("wrong read failure message", read.error);
        return;
    }
    if (!read.ok)
        fuzz::fail("a written file failed to read", read.error);
    // Only a CR of the text itself can change what comes back; with CR LF line ends it then makes an extra line end.
    if (read.text != fuzz::unified_line_ends(QString(written).replace(u'\n', line_end.toString())))
        fuzz::fail("file round trip changed the text",
                   fuzz::escaped(written) + QStringLiteral("\n  read back as:\n  ") + fuzz::escaped(read.text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const bool crlf = provider.ConsumeBool();
    QList<SubtitleEntry> entries;
    bool all_clean = true;
    while (provider.remaining_bytes() > 0 && entries.size() < 64) {
        const qint64 index = provider.ConsumeBool() ? provider.ConsumeIntegralInRange<qint64>(-5, 1000)
                                                    : provider.ConsumeIntegral<qint64>();
        const qint64 start = some_time(provider);
        const qint64 end = some_time(provider);
        QString text = text_from(provider.ConsumeRandomLengthString(256));
        all_clean = all_clean && fuzz::is_clean_text(text);
        entries.emplace_back(index, start, end, std::move(text));
    }

    const QString written = SRTParser::to_string(entries);
    if (written != fuzz::document(entries))
        fuzz::fail("to_string differs from the reference writer", written);
    const QList<SubtitleEntry> back = SRTParser::parse(written);
    fuzz::check_parsed_entries(back);
    fuzz::require_equal(back, fuzz::entries_of(written), "parse differs from the reference reader");
    if (all_clean)
        fuzz::require_equal(back, fuzz::negative_times_as_zero(entries), "clean entries did not come back");
    fuzz::require_equal(SRTParser::parse(SRTParser::to_string(back)), back, "a second round trip changed entries");

    check_file_round_trip(written, crlf ? QStringView(u"\r\n") : QStringView(u"\n"));
    return 0;
}
