// Throughput of the SRT codec and of the file rules, in bytes of the UTF-8 file.
#include "bench_document.h"
#include "srt_file.h"
#include "srt_parser.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void set_file_bytes(benchmark::State &state, int count)
{
    state.SetBytesProcessed(state.iterations() * bench::document_utf8(count).size());
    state.counters["file_bytes"] = double(bench::document_utf8(count).size());
}

// The generated document written to a file in dir; false, with the benchmark marked failed, when it cannot be.
bool write_document(benchmark::State &state, const QTemporaryDir &dir, const QString &path, int count)
{
    if (dir.isValid() && srt::write_srt_file(path, bench::document(count), u"\n").ok)
        return true;
    state.SkipWithError("cannot write the document");
    return false;
}

void parse(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString &text = bench::document(count);
    for (auto _ : state) {
        QList<SubtitleEntry> entries = SRTParser::parse(text);
        benchmark::DoNotOptimize(entries.data());
    }
    set_file_bytes(state, count);
}

void to_string(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QList<SubtitleEntry> entries = SRTParser::parse(bench::document(count));
    for (auto _ : state) {
        QString text = SRTParser::to_string(entries);
        benchmark::DoNotOptimize(text.data());
    }
    set_file_bytes(state, count);
}

void read_srt_file(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.srt"));
    if (!write_document(state, dir, path, count))
        return;
    for (auto _ : state) {
        srt::FileResult result = srt::read_srt_file(path);
        benchmark::DoNotOptimize(result.text.data());
    }
    set_file_bytes(state, count);
}

void write_srt_file(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.srt"));
    const QString &text = bench::document(count);
    for (auto _ : state) {
        if (!srt::write_srt_file(path, text).ok) {
            state.SkipWithError("cannot write the document");
            return;
        }
    }
    set_file_bytes(state, count);
}

// The whole load short of the window: read the file, then parse what it gave.
void read_and_parse(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.srt"));
    if (!write_document(state, dir, path, count))
        return;
    for (auto _ : state) {
        const srt::FileResult result = srt::read_srt_file(path);
        QList<SubtitleEntry> entries = SRTParser::parse(result.text);
        benchmark::DoNotOptimize(entries.data());
    }
    set_file_bytes(state, count);
}

// A load and a save without the window: the file back to the file, as a converting tool does it.
void round_trip_file(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("document.srt"));
    const QString target = dir.filePath(QStringLiteral("written.srt"));
    if (!write_document(state, dir, source, count))
        return;
    for (auto _ : state) {
        const srt::FileResult read = srt::read_srt_file(source);
        if (!srt::write_srt_file(target, SRTParser::to_string(SRTParser::parse(read.text))).ok) {
            state.SkipWithError("cannot write the document");
            return;
        }
    }
    set_file_bytes(state, count);
}

void document_sizes(benchmark::internal::Benchmark *b)
{
    for (int count : bench::document_sizes)
        b->Arg(count);
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(parse)->Apply(document_sizes);
BENCHMARK(to_string)->Apply(document_sizes);
BENCHMARK(read_srt_file)->Apply(document_sizes);
BENCHMARK(write_srt_file)->Apply(document_sizes);
BENCHMARK(read_and_parse)->Apply(document_sizes);
BENCHMARK(round_trip_file)->Apply(document_sizes);

BENCHMARK_MAIN();
