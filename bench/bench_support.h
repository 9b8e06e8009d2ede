// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every benchmark on the generated documents shares: one run per document size, the document in a file of its
// own, and the file's size in each run's results, which the report turns into MB/s and the documents' line.

#include "bench_document.h"
#include "srt_file.h"
#include "srt_parser.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace bench {

// A generated document in an SRT file of its own, with LF line ends.
struct DocumentFile
{
    // The backup is there from the start, as for any file loaded before, so no load in the window copies the file.
    explicit DocumentFile(const QString &text)
        : path(dir.filePath(QStringLiteral("document.srt"))),
          ok(dir.isValid() && srt::write_srt_file(path, text, u"\n").ok &&
             srt::write_srt_file(srt::backup_path_for(path), u"").ok)
    {
    }
    explicit DocumentFile(const QList<SubtitleEntry> &entries) : DocumentFile(SRTParser::to_string(entries)) {}

    // False, with the benchmark marked failed, when the file could not be written.
    bool written(benchmark::State &state) const
    {
        if (!ok)
            state.SkipWithError("cannot write the document");
        return ok;
    }

    QTemporaryDir dir;
    QString path;
    bool ok;
};

// One run per document size, timed in microseconds: BENCHMARK(name)->Apply(bench::per_document_size).
inline void per_document_size(benchmark::internal::Benchmark *b)
{
    for (int count : document_sizes)
        b->Arg(count);
    b->Unit(benchmark::kMicrosecond);
}

// How the report reads a run: the codec's as a rate in bytes of the file per second, which Google Benchmark then
// shows too; the window's as a time per call.
enum class Report { rate_and_time, time_only };

// Records the size of the document of count entries in the run's results.
inline void set_file_bytes(benchmark::State &state, int count, Report report)
{
    const qsizetype bytes = document_utf8(count).size();
    if (report == Report::rate_and_time)
        state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_bytes"] = double(bytes);
}

} // namespace bench
