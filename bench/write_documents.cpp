// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the benchmark documents as SRT files, so that other tools can be measured on the very same bytes.
#include "bench_document.h"
#include "srt_file.h"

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
    for (int count : bench::document_sizes) {
        const QString path = dir.filePath(QStringLiteral("entries-%1.srt").arg(count));
        const srt::FileResult result = srt::write_srt_file(path, bench::document(count), u"\n");
        if (!result.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
