// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// read_srt_file of any bytes: strict UTF-8 or a failure naming the first bad byte, the wide encoding the bytes look
// like or the NULs that fill their start, line ends unified, then parse.
#include "checks.h"
#include "file_support.h"
#include "scratch_dir.h"
#include "srt_file.h"

namespace {

// Gives the exact message read_srt_file must report, or an empty string when the read must
// succeed. The first matching case wins, so the order of the checks is part of the expectation.
QString expected_error(const QString &path, const QByteArray &bytes)
{
    // The UTF-32 little-endian mark begins with the UTF-16 one, FF FE, so it has to be tested
    // first. The explicit length 4 keeps the NULs, at which a plain C string would end.
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)) ||
        bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return path + QStringLiteral(" is UTF-32 encoded; only UTF-8 is read");
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return path + QStringLiteral(" is UTF-16 encoded; only UTF-8 is read");
    const QString refused = fuzz::refused_start(path, bytes);
    if (!refused.isEmpty())
        return refused;
    qsizetype bad = -1;
    if (fuzz::decode_utf8(bytes, bad))
        return {};
    const QString before = fuzz::unified_line_ends(QString::fromLatin1(bytes.first(bad)));
    return QStringLiteral("%1: not valid UTF-8 at byte %2 (line %3)").arg(path).arg(bad).arg(before.count(u'\n') + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = fuzz::scratch_dir() + QStringLiteral("/input.srt");
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz::require(test_support::write_file(path, bytes), "cannot write the input file");

    const srt::FileResult result = srt::read_srt_file(path);
    const QString error = expected_error(path, bytes);
    if (!error.isEmpty()) {
        fuzz::require(!result.ok, "a file that is not UTF-8 was read");
        if (result.error != error)
            fuzz::fail("wrong read failure message", result.error + QStringLiteral("\n  expected: ") + error);
        return 0;
    }
    if (!result.ok)
        fuzz::fail("a UTF-8 file failed to read", result.error);
    qsizetype bad = -1;
    // Dropping the mark, itself a whole UTF-8 sequence, leaves valid bytes valid. As
    // expected_error has already decoded them all, the dereference below always finds a value.
    const QByteArray content = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    if (result.text != fuzz::unified_line_ends(*fuzz::decode_utf8(content, bad)))
        fuzz::fail("read text differs from the decoded bytes");
    fuzz::require(!result.text.contains(u'\r'), "read text holds a CR");
    fuzz::check_parse(result.text);
    return 0;
}
