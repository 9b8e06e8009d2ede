// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's hot paths: a load, a keystroke in either editor, a tracking tick, and the memory a large document
// takes. Runs headless on the offscreen platform unless another one is asked for.
#include "bench_document.h"
#include "bench_support.h"
#include "editor_probe.h"
#include "peak_memory.h"
#include "srt_file.h"
#include "srt_parser.h"
#include "subtitle_editor.h"

#include <QApplication>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A shown window with a generated document loaded.
class LoadedWindow
{
public:
    explicit LoadedWindow(const QList<SubtitleEntry> &entries) : file(entries)
    {
        // Ticks run where a benchmark calls them, never from inside the event processing of another one.
        SubtitleEditorProbe::subtitle_timer(window)->stop();
        window.show();
        load();
        subtitle_editor = window.findChild<QTextEdit *>(QStringLiteral("subtitle_editor"));
        raw_editor = window.findChild<QTextEdit *>(QStringLiteral("raw_editor"));
        loaded = file.ok && subtitle_editor && raw_editor && !subtitles().isEmpty();
    }

    void load()
    {
        SubtitleEditorProbe::load_srt(window, file.path);
        QCoreApplication::processEvents();
    }

    void tick() { SubtitleEditorProbe::update_current_subtitle(window); }

    // Runs the events left behind and lays the raw view out whole, so that the next measurement starts from a
    // settled window.
    void settle()
    {
        QCoreApplication::processEvents();
        raw_editor->document()->size();
        QCoreApplication::processEvents();
    }

    const QList<SubtitleEntry> &subtitles() const { return SubtitleEditorProbe::subtitles(window); }
    qsizetype current() const { return SubtitleEditorProbe::current_subtitle_index(window); }
    bool raw_view_in_step() const { return raw_editor->toPlainText() == SRTParser::to_string(subtitles()); }

    bench::DocumentFile file;
    SubtitleEditor window;
    QTextEdit *subtitle_editor = nullptr;
    QTextEdit *raw_editor = nullptr;
    bool loaded = false;
};

// A window whose current entry is the one at target, made current by tracking as playback would.
std::unique_ptr<LoadedWindow> window_at(benchmark::State &state, int count, int target)
{
    auto loaded = std::make_unique<LoadedWindow>(bench::entries_found_at_zero(count, target));
    if (!loaded->loaded) {
        state.SkipWithError("the document did not load");
        return nullptr;
    }
    loaded->tick();
    if (loaded->current() != target) {
        state.SkipWithError("tracking did not find the entry at the player's position");
        return nullptr;
    }
    loaded->settle();
    return loaded;
}

void load_srt(benchmark::State &state)
{
    const int count = int(state.range(0));
    LoadedWindow loaded(bench::generate_entries(count));
    if (!loaded.loaded) {
        state.SkipWithError("the document did not load");
        return;
    }
    for (auto _ : state)
        loaded.load();
    if (loaded.subtitles().size() != count)
        state.SkipWithError("the load gave another number of entries");
    bench::set_file_bytes(state, count, bench::Report::time_only);
}

// Typing and deleting one character at the end of the current entry's text, in turn: every iteration is one
// keystroke that changes the text.
void entry_editor_keystroke(benchmark::State &state)
{
    const int count = int(state.range(0));
    const auto loaded = window_at(state, count, count / 2);
    if (!loaded)
        return;
    loaded->subtitle_editor->moveCursor(QTextCursor::End);
    bool typed = false;
    for (auto _ : state) {
        QTest::keyClick(loaded->subtitle_editor, typed ? Qt::Key_Backspace : Qt::Key_X);
        typed = !typed;
    }
    const QString text = loaded->subtitles().at(count / 2).text;
    if (typed != text.endsWith(u'x') || !loaded->raw_view_in_step())
        state.SkipWithError("the raw view did not follow the entry editor");
    bench::set_file_bytes(state, count, bench::Report::time_only);
}

// The same change of one entry written into the raw view whole, for comparison with the keystroke above.
void raw_view_set_plain_text(benchmark::State &state)
{
    const int count = int(state.range(0));
    const auto loaded = window_at(state, count, count / 2);
    if (!loaded)
        return;
    const QSignalBlocker blocker(loaded->raw_editor);
    for (auto _ : state)
        loaded->raw_editor->setPlainText(SRTParser::to_string(loaded->subtitles()));
    bench::set_file_bytes(state, count, bench::Report::time_only);
}

// Typing and deleting one character at the end of the current entry's text in the raw view, in turn.
void raw_view_keystroke(benchmark::State &state)
{
    const int count = int(state.range(0));
    const int target = count / 2;
    const auto loaded = window_at(state, count, target);
    if (!loaded)
        return;
    // The block of the target ends with the LF before the empty line that follows it.
    const QList<SubtitleEntry> &entries = loaded->subtitles();
    qsizetype end_of_text = -1;
    for (qsizetype i = 0; i <= target; ++i)
        end_of_text += entries.at(i).to_block().size() + (i > 0 ? 1 : 0);
    QTextCursor cursor = loaded->raw_editor->textCursor();
    cursor.setPosition(int(end_of_text));
    loaded->raw_editor->setTextCursor(cursor);
    bool typed = false;
    for (auto _ : state) {
        QTest::keyClick(loaded->raw_editor, typed ? Qt::Key_Backspace : Qt::Key_X);
        typed = !typed;
    }
    const QString text = loaded->subtitles().at(target).text;
    if (typed != text.endsWith(u'x') || loaded->subtitle_editor->toPlainText() != text)
        state.SkipWithError("the model did not follow the raw view");
    bench::set_file_bytes(state, count, bench::Report::time_only);
}

// A tick during playback within one entry: a whole pass, since the entry found is the last.
void tick_same_entry(benchmark::State &state)
{
    const int count = int(state.range(0));
    const auto loaded = window_at(state, count, count - 1);
    if (!loaded)
        return;
    for (auto _ : state)
        loaded->tick();
    if (loaded->current() != count - 1)
        state.SkipWithError("the tick changed the current entry");
    bench::set_file_bytes(state, count, bench::Report::time_only);
}

// A tick that makes another entry current: after a load the first entry is current, and the tick finds the last.
void tick_change_entry(benchmark::State &state)
{
    const int count = int(state.range(0));
    const auto loaded = window_at(state, count, count - 1);
    if (!loaded)
        return;
    bool changed = true;
    for (auto _ : state) {
        state.PauseTiming();
        loaded->load();
        loaded->settle();
        changed = changed && loaded->current() == 0;
        state.ResumeTiming();
        loaded->tick();
        changed = changed && loaded->current() == count - 1;
    }
    if (!changed || !loaded->raw_view_in_step())
        state.SkipWithError("the tick did not change the current entry");
    bench::set_file_bytes(state, count, bench::Report::time_only);
}

// Peak resident memory of a shown window, before and after it loads the largest document; run in a process of its
// own so that no other benchmark adds to the peak.
int report_peak_memory()
{
    const int count = bench::document_sizes.back();
    const auto file = std::make_unique<bench::DocumentFile>(bench::generate_entries(count));
    const qint64 file_bytes = QFileInfo(file->path).size();
    SubtitleEditor window;
    window.show();
    QCoreApplication::processEvents();
    const long before = test_support::peak_memory_kib();
    SubtitleEditorProbe::load_srt(window, file->path);
    QCoreApplication::processEvents();
    if (SubtitleEditorProbe::subtitles(window).size() != count) {
        std::fprintf(stderr, "the document did not load\n");
        return 1;
    }
    window.findChild<QTextEdit *>(QStringLiteral("raw_editor"))->document()->size();
    QCoreApplication::processEvents();
    std::printf("{\"entries\": %d, \"file_bytes\": %lld, \"peak_rss_kib_empty_window\": %ld, \"peak_rss_kib\": %ld}\n",
                count, static_cast<long long>(file_bytes), before, test_support::peak_memory_kib());
    return 0;
}

} // namespace

BENCHMARK(load_srt)->Apply(bench::per_document_size);
BENCHMARK(entry_editor_keystroke)->Apply(bench::per_document_size);
BENCHMARK(raw_view_set_plain_text)->Apply(bench::per_document_size);
BENCHMARK(raw_view_keystroke)->Apply(bench::per_document_size);
BENCHMARK(tick_same_entry)->Apply(bench::per_document_size);
// Each tick that changes the entry needs an untimed load before it, which bounds how many runs there can be.
BENCHMARK(tick_change_entry)->Arg(1'500)->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(tick_change_entry)->Arg(10'000)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(tick_change_entry)->Arg(100'000)->Iterations(5)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--peak-memory") == 0)
        return report_peak_memory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
