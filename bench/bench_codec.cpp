// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// Throughput of the SRT codec and of the file rules, in bytes of the UTF-8 file.
#include "bench_document.h"
#include "bench_support.h"
#include "srt_file.h"
#include "srt_parser.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times parsing, serialising, reading, writing and chains of these steps over generated documents.
// The functions share one shape: the entry count comes from state.range(0), the input is prepared
// before the loop so that its cost stays out of the figures, and bench::set_file_bytes gets the
// count once the loop has ended. Their text comes from bench::document, which keeps it per count,
// so the functions work on the same characters. The registrations at the end hand each function
// its sizes.
void parse(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString &text = bench::document(count);
    for (auto _ : state) {
        // The list dies at the end of each iteration, so freeing the entries is part of the
        // measured time.
        QList<SubtitleEntry> entries = SRTParser::parse(text);
        benchmark::DoNotOptimize(entries.data());
    }
    bench::set_file_bytes(state, count, bench::Report::rate_and_time);
}

void to_string(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QList<SubtitleEntry> entries = SRTParser::parse(bench::document(count));
    for (auto _ : state) {
        QString text = SRTParser::to_string(entries);
        benchmark::DoNotOptimize(text.data());
    }
    bench::set_file_bytes(state, count, bench::Report::rate_and_time);
}

void read_srt_file(benchmark::State &state)
{
    const int count = int(state.range(0));
    const bench::DocumentFile file(bench::document(count));
    // Leaves before the loop starts, since without the file the loop would time failed reads.
    if (!file.written(state))
        return;
    const QString &path = file.path;
    for (auto _ : state) {
        srt::FileResult result = srt::read_srt_file(path);
        benchmark::DoNotOptimize(result.text.data());
    }
    bench::set_file_bytes(state, count, bench::Report::rate_and_time);
}

void write_srt_file(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.srt"));
    const QString &text = bench::document(count);
    for (auto _ : state) {
        // The path is the same in each iteration, so from the second one on the write meets an
        // existing file.
        if (!srt::write_srt_file(path, text).ok) {
            // Marks the run as failed; the return then leaves the loop and skips the byte count,
            // so no throughput is given for writes that did not happen.
            state.SkipWithError("cannot write the document");
            return;
        }
    }
    bench::set_file_bytes(state, count, bench::Report::rate_and_time);
}

// The whole load short of the window: read the file, then parse what it gave.
void read_and_parse(benchmark::State &state)
{
    const int count = int(state.range(0));
    const bench::DocumentFile file(bench::document(count));
    if (!file.written(state))
        return;
    const QString &path = file.path;
    for (auto _ : state) {
        const srt::FileResult result = srt::read_srt_file(path);
        QList<SubtitleEntry> entries = SRTParser::parse(result.text);
        benchmark::DoNotOptimize(entries.data());
    }
    bench::set_file_bytes(state, count, bench::Report::rate_and_time);
}

// A load and a save without the window: the file back to the file, as a converting tool does it.
void round_trip_file(benchmark::State &state)
{
    const int count = int(state.range(0));
    const bench::DocumentFile file(bench::document(count));
    if (!file.written(state))
        return;
    const QString &source = file.path;
    // A second path, so that each iteration reads the same untouched source.
    const QString target = file.dir.filePath(QStringLiteral("written.srt"));
    for (auto _ : state) {
        const srt::FileResult read = srt::read_srt_file(source);
        // The entries and the text are temporaries that live until the whole condition is
        // evaluated, so releasing them is timed too.
        if (!srt::write_srt_file(target, SRTParser::to_string(SRTParser::parse(read.text))).ok) {
            state.SkipWithError("cannot write the document");
            return;
        }
    }
    bench::set_file_bytes(state, count, bench::Report::rate_and_time);
}

} // namespace

BENCHMARK(parse)->Apply(bench::per_document_size);
BENCHMARK(to_string)->Apply(bench::per_document_size);
BENCHMARK(read_srt_file)->Apply(bench::per_document_size);
BENCHMARK(write_srt_file)->Apply(bench::per_document_size);
BENCHMARK(read_and_parse)->Apply(bench::per_document_size);
BENCHMARK(round_trip_file)->Apply(bench::per_document_size);

BENCHMARK_MAIN();
