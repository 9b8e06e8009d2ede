// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the benchmark documents as SRT files, so that other tools can be measured on the very same bytes: the
// documents of every size, and the compact document of a million entries as entries-1000000.srt.
#include "bench_document.h"
#include "srt_file.h"
#include "srt_parser.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    constexpr int large = 1'000'000;
    QList<int> counts(bench::document_sizes.begin(), bench::document_sizes.end());
    counts.append(large);
    for (int count : counts) {
        const QString path = dir.filePath(QStringLiteral("entries-%1.srt").arg(count));
        const QString text =
            count == large ? SRTParser::to_string(bench::compact_entries(count)) : bench::document(count);
        const srt::FileResult result = srt::write_srt_file(path, text, u"\n");
        if (!result.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
