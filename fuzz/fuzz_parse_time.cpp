// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// parse_time of any string against the reference reader, and format_time of any qint64 read back.
#include "checks.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString code = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint64 got = SubtitleEntry::parse_time(code);
    const qint64 expected = fuzz::time_code(code);
    if (got != expected)
        fuzz::fail("parse_time differs from the reference reader",
                   QStringLiteral("%1 gave %2, expected %3").arg(code).arg(got).arg(expected));

    // The number comes from the last bytes, so the same input also drives the string above.
    FuzzedDataProvider provider(data, size);
    const qint64 ms = provider.ConsumeIntegral<qint64>();
    const QString formatted = SubtitleEntry::format_time(ms);
    if (formatted != fuzz::time_text(ms))
        fuzz::fail("format_time differs from the reference writer", formatted);
    if (SubtitleEntry::parse_time(formatted) != std::max<qint64>(ms, 0))
        fuzz::fail("format_time does not read back", QStringLiteral("%1 -> %2").arg(ms).arg(formatted));
    return 0;
}
