# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later

"""Prints the table of one benchmark run: Lyrandel's figures, the targets they are held to, and the peers' figures
beside Lyrandel's as ratios.

Takes the JSON files that bench/run writes: Google Benchmark's output of bench_codec and bench_window, the peak
memory line of bench_window, and the output of peers.py (which may be left out).
"""

import argparse
import json
import platform

SIZES = (1500, 10000, 100000)


def load_benchmarks(path):
    """{(name, entries): (seconds, file_bytes)}: the fastest repetition of each benchmark. Other work on the machine
    only ever slows a run down, so the fastest is the one least disturbed."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    runs = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred") or b.get("run_type") == "aggregate":
            continue
        name, entries = b["run_name"].split("/")[:2]
        key = (name, int(entries))
        figure = (b["real_time"] * scale[b["time_unit"]], b.get("file_bytes", 0.0))
        if key not in runs or figure[0] < runs[key][0]:
            runs[key] = figure
    return runs, data.get("context", {})


def mb_per_s(file_bytes, seconds):
    return file_bytes / seconds / 1e6


def fmt_rate(value):
    return f"{value:,.0f} MB/s" if value >= 100 else f"{value:,.1f} MB/s"


def fmt_time(seconds):
    if seconds < 1e-3:
        return f"{seconds * 1e6:,.1f} µs"
    if seconds < 1:
        return f"{seconds * 1e3:,.2f} ms"
    return f"{seconds:,.2f} s"


def fmt_limit(seconds):
    return f"{seconds * 1e6:,.0f} µs" if seconds < 1e-3 else f"{seconds * 1e3:,.0f} ms"


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or platform.machine()


def source_state(path):
    """What was built, from `git describe --always --dirty` as bench/run saved it before the build."""
    try:
        with open(path, encoding="utf-8") as f:
            described = f.read().strip()
    except (OSError, TypeError):
        return "source not recorded"
    if described.endswith("-dirty"):
        return f"commit {described[:-len('-dirty')]} with uncommitted changes"
    return f"commit {described}" if described else "source outside git"


def row(cells):
    return "| " + " | ".join(cells) + " |"


def table(header, rows):
    lines = [row(header), row(["---"] * len(header))]
    lines += [row(r) for r in rows]
    return "\n".join(lines)


class Targets:
    def __init__(self):
        self.results = []

    def check(self, label, met, figure):
        self.results.append((label, met, figure))
        return "met" if met else "**not met**"


class Figures:
    """Lyrandel's figures of one run, by benchmark name and document size."""

    def __init__(self, codec_path, window_path):
        self.codec, self.context = load_benchmarks(codec_path)
        self.window = load_benchmarks(window_path)[0] if window_path else {}
        self.runs = {**self.codec, **self.window}
        self.file_bytes = {n: self.runs[("parse", n)][1] for n in SIZES if ("parse", n) in self.runs}

    def seconds(self, name, n):
        return self.runs[(name, n)][0] if (name, n) in self.runs else None

    def rate(self, name, n):
        s = self.seconds(name, n)
        return mb_per_s(self.file_bytes[n], s) if s else None


HEADER = ["Lyrandel", "1,500", "10,000", "100,000", "target", ""]


def throughput_row(figures, targets, label, name, target=None):
    cells = [label] + [fmt_rate(figures.rate(name, n)) if figures.rate(name, n) else "–" for n in SIZES]
    if target:
        r = figures.rate(name, 10000)
        cells += [f"≥ {target} MB/s at 10,000", targets.check(label, r is not None and r >= target,
                                                             fmt_rate(r) if r else "–")]
    else:
        cells += ["", ""]
    return cells


def time_row(figures, targets, label, name, limits=()):
    cells = [label] + [fmt_time(figures.seconds(name, n)) if figures.seconds(name, n) else "–" for n in SIZES]
    if limits:
        verdicts = []
        for n, limit in limits:
            s = figures.seconds(name, n)
            verdicts.append(targets.check(f"{label} at {n:,}", s is not None and s <= limit,
                                          fmt_time(s) if s else "–"))
        cells += [", ".join(f"≤ {fmt_limit(limit)} at {n:,}" for n, limit in limits),
                  "met" if all(v == "met" for v in verdicts) else "**not met**"]
    else:
        cells += ["", ""]
    return cells


def codec_rows(figures, targets):
    """The codec and the file rules, in MB/s of the file."""
    return [
        throughput_row(figures, targets, "`SRTParser::parse`", "parse", 300),
        throughput_row(figures, targets, "`SRTParser::to_string`", "to_string", 300),
        throughput_row(figures, targets, "`srt::read_srt_file`", "read_srt_file"),
        throughput_row(figures, targets, "`srt::write_srt_file`", "write_srt_file"),
        throughput_row(figures, targets, "read + parse", "read_and_parse"),
        throughput_row(figures, targets, "read + parse + to_string + write", "round_trip_file"),
    ]


def window_rows(figures, targets, memory_path):
    """The window, in time per call, and the peak memory with the largest document loaded."""
    rows = []
    if figures.window:
        rows += [
            time_row(figures, targets, "`load_srt`, then one pass of the event loop", "load_srt", [(10000, 0.150)]),
            time_row(figures, targets, "keystroke in the entry editor, handler only", "entry_editor_keystroke",
                     [(1500, 0.002), (10000, 0.010)]),
            time_row(figures, targets, "whole `to_string` + `setPlainText` of the raw view", "raw_view_set_plain_text"),
        ]
        ratios = []
        for n in SIZES:
            k, w = figures.seconds("entry_editor_keystroke", n), figures.seconds("raw_view_set_plain_text", n)
            ratios.append(w / k if k and w else None)
        met = all(r is not None and r >= 8 for r in ratios)
        rows.append(["whole rewrite ÷ entry-editor keystroke"] + [f"{r:,.1f} ×" if r else "–" for r in ratios]
                    + ["≥ 8 ×", targets.check("keystroke vs whole rewrite", met,
                                               ", ".join(f"{r:.1f} ×" for r in ratios if r))])
        rows += [
            time_row(figures, targets, "keystroke in the raw view, handler only (hidden)", "raw_view_keystroke", [(10000, 0.010)]),
            time_row(figures, targets, "tick, same entry (found last in the list)", "tick_same_entry",
                     [(10000, 50e-6)]),
            time_row(figures, targets,
                     "tick that changes the entry (found last; its text as stored, so the raw view stays)",
                     "tick_change_entry"),
        ]
    if memory_path:
        with open(memory_path, encoding="utf-8") as f:
            memory = json.load(f)
        peak = memory["peak_rss_kib"] / 1024
        empty = memory["peak_rss_kib_empty_window"] / 1024
        rows.append(["peak resident memory, 100,000 entries loaded", "", "", f"{peak:,.0f} MiB",
                     f"empty window: {empty:,.0f} MiB", ""])
    return rows


def print_peers(figures, targets, peers_path):
    """The peers on the same files, each beside the Lyrandel figure it compares with, and the target set as a
    multiple of python3-srt."""
    with open(peers_path, encoding="utf-8") as f:
        peers = json.load(f)
    print(f"\nPeers on the same files (python3-srt and python3-pysrt {peers['pysrt']} on Python "
          f"{peers['python']}, ffmpeg), and how many times faster Lyrandel is in the same run:\n")
    comparisons = [
        ("python3-srt `parse`", "python3-srt parse", "parse"),
        ("python3-pysrt `from_string`", "python3-pysrt parse", "parse"),
        ("python3-srt `compose`", "python3-srt compose", "to_string"),
        ("python3-pysrt `write_into`", "python3-pysrt write", "to_string"),
        ("ffmpeg, file to packets (demuxer)", "ffmpeg read", "read_and_parse"),
        ("ffmpeg, SRT file to SRT file", "ffmpeg srt to srt", "round_trip_file"),
    ]
    peer_rows = []
    for label, key, ours in comparisons:
        cells = [label]
        for n in SIZES:
            entry = peers["files"].get(f"entries-{n}.srt", {})
            ours_rate = figures.rate(ours, n)
            if key not in entry or not ours_rate:
                cells.append("–")
                continue
            # Work much shorter than the process start-up drowns in the start-up's jitter.
            if entry[key] < entry.get(key + " start-up", 0) / 4:
                cells.append("start-up dominates")
                continue
            theirs = mb_per_s(entry["file_bytes"], entry[key])
            cells.append(f"{fmt_rate(theirs)} (Lyrandel {ours_rate / theirs:,.0f} ×)")
        cells.append({"parse": "`parse`", "to_string": "`to_string`", "read_and_parse": "read + parse",
                      "round_trip_file": "read + parse + to_string + write"}[ours])
        peer_rows.append(cells)
    print(table(["peer", "1,500", "10,000", "100,000", "against Lyrandel's"], peer_rows))
    # The throughput target is also set as a multiple of python3-srt, which a busy machine slows alike.
    peer = peers["files"].get("entries-10000.srt", {})
    ours_rate = figures.rate("parse", 10000)
    if "python3-srt parse" in peer and ours_rate:
        ratio = ours_rate / mb_per_s(peer["file_bytes"], peer["python3-srt parse"])
        verdict = targets.check("`parse` as a multiple of python3-srt at 10,000", ratio >= 20, f"{ratio:.0f} ×")
        print(f"\n`parse` at 10,000 entries is {ratio:.0f} × python3-srt in this run (target ≥ 20 ×: {verdict}).")


def load_end_to_end(paths):
    """The figures of bench_end_to_end: one JSON line per figure, {"at": [keys], "value": value}, put together in
    one nested dict. bench/run adds a line at ["stopped", stage] for a stage it stopped at its bound."""
    data = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if not line.startswith("{"):
                    continue
                figure = json.loads(line)
                place = data
                for key in figure["at"][:-1]:
                    place = place.setdefault(key, {})
                place[figure["at"][-1]] = figure["value"]
    return data


def print_end_to_end(paths, targets):
    """The window end to end on an X server: each action timed until the process is idle again, beside its floor
    from the same run, with the median and the fastest run."""
    data = load_end_to_end(paths)
    documents = data.get("documents", {})

    def stats(n, name):
        return documents.get(str(n), {}).get(name)

    def ms(value):
        return f"{value:,.1f} ms" if value < 1000 else f"{value / 1000:,.2f} s"

    def bound_note(s):
        """A run that hit its bound is no time: it is reported as such."""
        if not isinstance(s, dict) or not s.get("bound_hit"):
            return ""
        if s.get("stopped"):
            return f"stopped at its bound of {ms(s['bound_ms'])}"
        return f"{s['bound_hit']} × bound of {ms(s['bound_ms'])} hit"

    def median(s):
        if not s:
            return "–"
        if "median_ms" not in s:
            return bound_note(s)
        note = bound_note(s)
        return ms(s["median_ms"]) + (f" ({note})" if note else "")

    def mib_of(value):
        return value if isinstance(value, (int, float)) and value >= 0 else None

    def mib(value):
        if mib_of(value) is not None:
            return f"{value:,.0f} MiB"
        return bound_note(value) or "–"

    rows = []

    def add(label, name, floor=None, limits=None, floor_limit=None, sizes=SIZES):
        """One row per document size; limits maps a size to the target in ms, floor_limit to a multiple of the
        floor; where both are given, both must hold."""
        first = True
        for n in sizes:
            s = stats(n, name)
            if not s:
                continue
            f = stats(n, floor) if floor else None
            hung = bool(s.get("bound_hit")) or "median_ms" not in s
            ratio, shown_ratio = None, ""
            if f and not hung:
                if f.get("median_ms") and not f.get("bound_hit"):
                    ratio = s["median_ms"] / f["median_ms"]
                    shown_ratio = f"{ratio:,.2f} ×"
                elif f.get("bound_hit"):
                    # The floor took longer than its bound, so the ratio is at most this.
                    ratio = s["median_ms"] / f["bound_ms"]
                    shown_ratio = f"< {ratio:.2g} ×"
            parts, met = [], True
            if limits and n in limits:
                parts.append(f"≤ {limits[n]:,} ms")
                met = met and not hung and s["median_ms"] <= limits[n]
            if floor_limit and n in floor_limit:
                parts.append(f"≤ {floor_limit[n]} × floor")
                met = met and ratio is not None and ratio <= floor_limit[n]
            verdict = targets.check(f"{label} at {n:,}", met, median(s)) if parts else ""
            rows.append([label if first else "", f"{n:,}", median(s), ms(s["min_ms"]) if "min_ms" in s else "–",
                         median(f) if f else "", shown_ratio, " and ".join(parts), verdict])
            first = False

    four = {n: 4 for n in SIZES}
    add("keystroke in the entry editor (Raw SRT tab never shown)", "entry_keystroke", "entry_keystroke_floor", four)
    add("keystroke in the entry editor, the Raw SRT tab shown before", "entry_keystroke_after_raw",
        "entry_keystroke_floor", four)
    add("first keystroke after opening an ordinary file (CR LF, empty last line)", "first_keystroke_ordinary",
        "later_keystroke_ordinary", floor_limit={n: 3 for n in SIZES})
    for where, place in (("mid", "in the middle entry"), ("first", "at the first entry")):
        for key, what in (("character", "a character"), ("return", "Return"), ("backspace", "Backspace"),
                          ("undo", "Ctrl+Z")):
            add(f"{what} in the visible raw view, {place}", f"raw_{where}_{key}", f"raw_{where}_{key}_floor", four,
                {100000: 0.05})
    add("switch to the Raw SRT tab, to its first screen", "raw_switch_first_screen",
        "raw_switch_first_screen_floor", {n: 20 for n in SIZES})
    add("Ctrl+End right after that first screen, to the screen of the end", "raw_switch_ctrl_end",
        "raw_switch_ctrl_end_floor", {n: 2000 for n in SIZES})
    add("Ctrl+End right after that first screen, to idle (the layout's background pass included)",
        "raw_switch_ctrl_end_idle", "raw_switch_ctrl_end_idle_floor")
    add("switch to the Raw SRT tab, to idle (layout done)", "raw_switch_idle", "raw_switch_idle_floor")
    add("floor alone: the bare `QTextEdit` shown and laid out in one call (`documentSize`), to idle",
        "raw_floor_layout")
    add("longest wait of an event while the Raw SRT tab lays out, to idle", "raw_switch_longest_wait", "raw_switch_longest_wait_floor",
        {n: 16 for n in SIZES})
    add("mouse move without a button over the visible raw view", "raw_mouse_move", "raw_mouse_move_floor",
        {n: 1 for n in SIZES})
    add("click that places the cursor in the visible raw view", "raw_click", "raw_click_floor", four)
    add("Save SRT after an entry-editor edit, to its success box (file written, entries read back, raw view "
        "brought to that text)", "save_to_box", "save_floor")
    add("Save SRT, the longest wait of an event, to idle after the box", "save_longest_wait", None, {100000: 100})
    add("Save SRT, to idle after the box", "save_idle", "save_floor")
    add("open a file (`load_srt`), to its first screen", "open_first_screen", "open_floor", {100000: 450})
    add("open a file (`load_srt`), to idle", "open", "open_floor")

    print("\nEnd to end on an X server (Xvfb, xcb), window shown: each action is timed from the key event, click or "
          "call until the process is idle again (no event for 40 ms), repaint and a round trip to the X server "
          "included; every wait has a bound, and a run that hits it is reported as such. The floor, from the same "
          "run, is a bare `QTextEdit` with Qt's own layout, of the same size, font and text, taking the same "
          "keystroke, mouse event or being shown, in a process of its own on the same X server (the edits and the "
          "mouse in one such window, laid out in full first); for the first keystroke after opening, a later "
          "keystroke; for opening, `setPlainText` of the file into a bare hidden `QTextEdit`; for Save, the whole "
          "text of a bare `QTextEdit` holding the document written to a file:\n")
    print(table(["action", "entries", "median", "fastest", "floor (median)", "÷ floor", "target", ""], rows))

    memory_rows = []
    for n in SIZES:
        d = documents.get(str(n), {})
        if "peak_memory_mib" not in d:
            continue
        ours, floor = d["peak_memory_mib"], d.get("peak_memory_floor_mib")
        target, verdict = "", ""
        if n == 100000:
            target = "≤ 200 MiB"
            verdict = targets.check("peak memory at 100,000, raw view shown", mib_of(ours) is not None
                                    and mib_of(ours) <= 200, mib(ours))
        memory_rows.append([f"{n:,}", mib(ours), mib(floor) if floor is not None else "", target, verdict])
    large = data.get("open_large", {})
    large_rows = []
    use_rows = []
    for n, d in sorted(large.items(), key=lambda item: int(item[0])):
        s, f = d.get("open_first_screen"), d.get("open_floor")
        ratio = (s["median_ms"] / f["median_ms"] if s and f and "median_ms" in s and f.get("median_ms") else None)
        met = s is not None and "median_ms" in s and not s.get("bound_hit") and s["median_ms"] <= 2000
        verdict = targets.check(f"open to first screen at {int(n):,}", met, median(s))
        large_rows.append([f"{int(n):,} ({d.get('file_bytes', 0) / 1e6:,.1f} MB)", median(s), median(f),
                           f"{ratio:.2f} ×" if ratio is not None else "", "≤ 2 s", verdict,
                           mib(d.get("peak_memory_mib"))])

        def timed(label, name, floor=None, limit=None):
            t = d.get(name)
            if t is None:
                return
            f = d.get(floor) if floor else None
            ratio = (f"{t['median_ms'] / f['median_ms']:,.2f} ×" if f and "median_ms" in t and f.get("median_ms")
                     else "")
            verdict = ""
            if limit is not None:
                verdict = targets.check(f"{label} at {int(n):,}", "median_ms" in t and not t.get("bound_hit")
                                        and t["median_ms"] <= limit, median(t))
            use_rows.append([label, median(t), ms(t["min_ms"]) if "min_ms" in t else "–", median(f) if f else "",
                             ratio, f"≤ {limit:,} ms" if limit is not None else "", verdict])

        def right(label, name):
            if name in d:
                use_rows.append([label, "yes" if d[name] is True else "**no**", "", "", "", "yes",
                                 targets.check(f"{label} at {int(n):,}", d[name] is True, str(d[name]))])

        timed("Ctrl+End in the raw view, to the screen of the end", "raw_switch_ctrl_end")
        timed("Ctrl+End, to idle", "raw_switch_ctrl_end_idle")
        right("the view shows the last line after Ctrl+End", "end_shown_after_ctrl_end")
        timed("the scroll bar's handle dragged to the end, to idle", "scroll_bar_to_end")
        right("the view shows the last line with the bar at the end", "end_shown_after_scroll_bar")
        timed("mouse move without a button", "raw_mouse_move", None, 1)
        timed("click that places the cursor", "raw_click", None, 4)
        timed("a key typed at the end", "key_at_end")
        timed("Save SRT, to its success box", "save_to_box", "save_floor")
        timed("Save SRT, the longest wait of an event, to idle after the box", "save_longest_wait", None, 2000)
        timed("Save SRT, to idle after the box", "save_idle", "save_floor")
        right("the file saved holds the key typed at the end, the entries read back from it", "saved_with_key_at_end")
        right("the raw view in step with the entries after the save", "raw_in_step_after_save")
        timed("keys at the end, 300 ms apart for 4.2 s, the recovery copy written meanwhile: the longest wait of an "
              "event", "typing_longest_wait")
        right("the recovery copy was written while the keys came, and holds the document after one of them",
              "recovery_copy_while_typing")
    if memory_rows:
        print("\nPeak resident memory, each in a process of its own: the window that opened the file and showed its "
              "Raw SRT tab until idle, beside a bare `QTextEdit` of the raw view's size that took the text, was "
              "shown and laid all of it out:\n")
        print(table(["entries", "Lyrandel", "bare `QTextEdit`", "target", ""], memory_rows))
    if large_rows:
        print("\nOpening a far larger document (one short line an entry), once, to the window's first screen, beside "
              "`setPlainText` of the file into a bare hidden `QTextEdit`:\n")
        print(table(["entries", "open to first screen", "floor", "÷ floor", "target", "", "peak memory"],
                    large_rows))
    if use_rows:
        print("\nThen, in the window that opened it, the Raw SRT tab shown: to the end, a click, a key typed at the "
              "end, and Save (floor: a bare `QTextEdit`'s whole text written to a file); the checks read what the "
              "view shows at the bottom of its text area and what the file holds:\n")
        print(table(["action", "median", "fastest", "floor (median)", "÷ floor", "target", ""], use_rows))

    long_line = data.get("long_line")
    if long_line:
        line_rows = []
        for view, label in (("entry", "the entry editor"), ("raw", "the raw view, in the middle entry")):
            ours, floor = long_line.get(view, {}), long_line.get(view + "_floor", {})
            longest = ours.get("longest", {})
            met = "median_ms" in longest and not longest.get("bound_hit") and longest["median_ms"] <= 2000
            verdict = targets.check(f"10 MB line pasted into {label}, longest wait", met, median(longest))
            line_rows.append([label, median(ours.get("paste")), median(ours.get("keys")), median(longest),
                              median(floor.get("paste")), median(floor.get("keys")), median(floor.get("longest")),
                              "≤ 2 s", verdict])
        print(f"\nA 10 MB unbroken word pasted (Ctrl+V) into a window holding {long_line.get('entries', 0):,} entries, "
              "then three keys typed, each to idle; the longest of them is the longest any input waited. The floor "
              "is the same in a bare `QTextEdit` of that view's size holding the same text. The entry editor "
              f"{'took' if long_line.get('entry_taken') else 'refused'} the paste.\n")
        print(table(["pasted into", "paste", "key (median)", "longest", "floor: paste", "floor: key",
                     "floor: longest", "target", ""], line_rows))

    for stage, stop in data.get("stopped", {}).items():
        print(f"\nStage {stage} was stopped at its bound of {stop.get('bound_s', 0):,} s; its last step: "
              f"{stop.get('last', 'none')}. What it had not measured is left out.")

    checks = []
    idle_10k, idle_100k = stats(10000, "raw_switch_idle"), stats(100000, "raw_switch_idle")
    if idle_10k and idle_100k and "median_ms" in idle_10k and "median_ms" in idle_100k:
        ratio = idle_100k["median_ms"] / idle_10k["median_ms"]
        checks.append(f"raw view layout at 100,000 ÷ at 10,000: {ratio:.1f} × (target ≤ 15 ×: "
                      f"{targets.check('raw view layout, 100,000 ÷ 10,000', ratio <= 15, f'{ratio:.1f} ×')})")
    # Each stage checks that the timed edits left the raw view holding what the entries give: a time of an edit
    # that lost its effect would mean nothing.
    in_step = [(f"{int(n):,} entries, {name}", value) for n, d in sorted(documents.items(), key=lambda i: int(i[0]))
               for name, value in d.items() if name.startswith("raw_in_step") or name == "raw_kept_by_save"]
    if in_step:
        out_of_step = [where for where, value in in_step if value is not True]
        checks.append("raw view in step with the entries after the timed edits: " + targets.check(
            "raw view in step after the timed edits", not out_of_step,
            "not at " + ", ".join(out_of_step) if out_of_step else "yes"))
    keys = ["entry_keystroke", "entry_keystroke_after_raw", "first_keystroke_ordinary"] + [
        f"raw_{w}_{k}" for w in ("mid", "first") for k in ("character", "return", "backspace", "undo")]
    timed = [(stats(100000, k)["median_ms"], k) for k in keys if stats(100000, k) and "median_ms" in stats(100000, k)]
    if timed:
        worst = max(timed)
        checks.append(f"slowest keystroke at 100,000 entries: {ms(worst[0])} ({worst[1]}; target ≤ 300 ms: "
                      f"{targets.check('every keystroke at 100,000', worst[0] <= 300, ms(worst[0]))})")

    start = data.get("start")
    if start:
        def phase(kind, name):
            return start.get(kind, {}).get(name, {})
        start_rows = []
        for kind, label in (("lyrandel", "Lyrandel: the program's entry, `SubtitleEditor`, `show`"),
                            ("bare", "floor: a `QLabel` and a `QTextEdit` in a window"),
                            ("media", "floor: `QMediaPlayer` + `QAudioOutput` + `QVideoWidget` alone"),
                            ("bare+media", "floor: the bare window with the player and the video widget")):
            cells = [label]
            for name in ("application", "constructed", "first_frame", "idle"):
                p = phase(kind, name)
                cells.append(f"{ms(p['median_ms'])} ({ms(p['min_ms'])})" if p else "–")
            start_rows.append(cells)
        print("\nEmpty start, each in a process of its own, from the spawn; median (fastest) of "
              f"{phase('lyrandel', 'idle').get('runs', '?')} starts:\n")
        print(table(["process", "QApplication made", "window built", "first frame", "idle"], start_rows))
        ours, floor = phase("lyrandel", "idle"), phase("bare+media", "idle")
        if ours and floor:
            ratio = ours["median_ms"] / floor["median_ms"]
            checks.append(f"empty start to idle ÷ the bare window with Qt Multimedia: {ratio:.2f} × (target ≤ 1.2 ×: "
                          f"{targets.check('empty start', ratio <= 1.2, f'{ratio:.2f} ×')})")
    if checks:
        print("\n" + "; ".join(checks) + ".")
    print("The handler-only rows of the first table time the change handler alone, offscreen; these time what a "
          "person waits for.")


EDITORS = ("lyrandel", "kate", "gedit", "featherpad")
EDITOR_ROWS = (
    ("open", "open, to the first screen of the file's text"),
    ("first key", "first key after the open, at the start"),
    ("key mid-document", "a key in the middle of the document"),
    ("Return", "Return there"),
    ("Ctrl+Z", "Ctrl+Z there (undoes the Return)"),
    ("Ctrl+End", "Ctrl+End after the first key"),
    ("click", "a click that places the cursor"),
    ("wheel step", "one wheel step"),
    ("peak memory", "peak memory (VmHWM)"),
)


def print_editors(paths):
    """Lyrandel beside the plain-text editors, each timed from the outside by bench/editors.py in the same way."""
    data = load_end_to_end(paths)
    names = [n for n in EDITORS if n in data]
    if not names:
        return
    sizes = sorted({int(n) for name in names for n in data[name]})

    def figure(name, n, row):
        value = data.get(name, {}).get(str(n), {}).get(row)
        if not value:
            return None, "–"
        if row == "peak memory":
            return value.get("median_mib"), f"{value['median_mib']:,.0f} MiB" if value.get("median_mib") else "–"
        if "median_ms" not in value:
            return None, f"bound hit ({value.get('bound_hit', 0)} of {value.get('runs', 0)})"
        ms = value["median_ms"]
        shown = (f"{ms:,.1f} ms" if ms < 1000 else f"{ms / 1000:,.2f} s")
        fastest = value["min_ms"]
        shown += f" ({fastest:,.1f} ms)" if fastest < 1000 else f" ({fastest / 1000:,.2f} s)"
        if value.get("bound_hit"):
            shown += f", bound hit {value['bound_hit']} of {value['runs']}"
        return ms, shown

    rows, verdicts = [], []
    for row, label in EDITOR_ROWS:
        ahead, behind = [], []
        first = True
        for n in sizes:
            cells = [figure(name, n, row) for name in names]
            if all(v is None for v, _ in cells):
                continue
            ours = cells[0][0] if names[0] == "lyrandel" else None
            peers = [(v, name) for (v, _), name in zip(cells[1:], names[1:]) if v is not None]
            verdict = ""
            if ours is not None and peers:
                best, best_name = min(peers)
                verdict = (f"ahead ({best / ours:,.1f} × {best_name})" if ours < best
                           else f"**behind** ({ours / best:,.1f} × {best_name})")
                (ahead if ours < best else behind).append(f"{n:,}")
            rows.append([label if first else "", f"{n:,}"] + [shown for _, shown in cells] + [verdict])
            first = False
        if ahead or behind:
            verdicts.append(f"{row}: " + ("ahead of the best peer at every size" if not behind else
                                          "behind the best peer at " + ", ".join(behind)
                                          + (f" (ahead at {', '.join(ahead)})" if ahead else "")))
    settings = "; ".join(
        f"{name}: " + ", ".join(f"{k} {v}" for k, v in data[name][str(sizes[0])].get("settings", {}).items())
        for name in names[1:] if str(sizes[0]) in data[name])
    print("\nBeside the plain-text editors people open an SRT file in (Debian's kate, gedit, featherpad), each in a "
          "process of its own on an Xvfb of its own, in a private home, started with the file as argument (Lyrandel, "
          "which takes none: started, then the file opened from its File menu; its open is the start plus the open "
          "from the dialog's Return, the rows after it on its Raw SRT tab). Timed from the X input event (XTest; the "
          "process start for the open) to the screen settled: the last drawing (DAMAGE) before 40 ms without any; "
          "median (fastest) of the runs, Lyrandel ahead when its median is below every peer's:\n")
    print(table(["action", "entries"] + [n if n != "lyrandel" else "Lyrandel" for n in names]
                + ["Lyrandel beside the best peer"], rows))
    if settings:
        print(f"\nTurned off in each editor's own configuration: {settings}.")
    if verdicts:
        print("\n" + "; ".join(verdicts) + ".")
    stop = data.get("stopped")
    if stop:
        print(f"\nThe stage was stopped at its bound of {stop.get('bound_s', 0):,} s; its last step: "
              f"{stop.get('last', 'none')}. What it had not measured is left out.")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--codec", required=True)
    parser.add_argument("--window")
    parser.add_argument("--memory")
    parser.add_argument("--peers")
    parser.add_argument("--source")
    parser.add_argument("--editors", action="append", default=[],
                        help="figures of bench/editors.py (JSON lines); may be given more than once")
    parser.add_argument("--end-to-end", action="append", default=[],
                        help="figures of bench_end_to_end (JSON lines); may be given once per stage")
    args = parser.parse_args()

    figures = Figures(args.codec, args.window)
    targets = Targets()
    context = figures.context
    print(f"Lyrandel benchmarks, one run: Release, Qt offscreen, {cpu_model()} ({context.get('num_cpus', '?')} CPUs), "
          f"{context.get('date', '')[:10]}, {source_state(args.source)}.")
    print("Documents: " + "; ".join(f"{n:,} entries = {int(figures.file_bytes[n]):,} bytes" for n in SIZES
                                    if n in figures.file_bytes)
          + " (UTF-8, LF). MB = 10^6 bytes of the file.\n")
    print(table(HEADER, codec_rows(figures, targets) + window_rows(figures, targets, args.memory)))
    if args.peers:
        print_peers(figures, targets, args.peers)
    if args.end_to_end:
        print_end_to_end(args.end_to_end, targets)
    if args.editors:
        print_editors(args.editors)

    missed = [(label, figure) for label, met, figure in targets.results if not met]
    print("\nEvery figure is the fastest of several runs (Lyrandel: Google Benchmark repetitions); times are "
          "wall-clock, per call.")
    print("Targets: " + ("all met." if not missed else
                           "not met: " + "; ".join(f"{label} ({figure})" for label, figure in missed) + "."))


if __name__ == "__main__":
    main()
