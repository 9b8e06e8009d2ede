# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later

"""Times the peer SRT tools on the benchmark documents; prints one JSON object.

Run with Debian's /usr/bin/python3, which has python3-srt and python3-pysrt. Every figure is the fastest of several
runs, as for Lyrandel's own: other work on the machine only ever slows a run down. ffmpeg runs as a process of its
own, so its figure has the fastest run of the same command on a one-entry file, its start-up, taken off.
"""

import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pysrt
import srt


def fastest_seconds(run, min_runs=3, max_runs=15, budget=2.0):
    times = []
    started = time.perf_counter()
    while len(times) < min_runs or (len(times) < max_runs and time.perf_counter() - started < budget):
        t0 = time.perf_counter()
        run()
        times.append(time.perf_counter() - t0)
    return min(times)


def python_peers(text):
    srt_entries = list(srt.parse(text))
    pysrt_file = pysrt.from_string(text)
    # reindex=False: Lyrandel writes the numbers as they stand, so the peer does no sorting or renumbering either.
    return {
        "python3-srt parse": fastest_seconds(lambda: list(srt.parse(text))),
        "python3-srt compose": fastest_seconds(lambda: srt.compose(srt_entries, reindex=False)),
        "python3-pysrt parse": fastest_seconds(lambda: pysrt.from_string(text)),
        "python3-pysrt write": fastest_seconds(lambda: pysrt_file.write_into(io.StringIO())),
        "entries": {"python3-srt": len(srt_entries), "python3-pysrt": len(pysrt_file)},
    }


FFMPEG_COMMANDS = {
    # Demuxing reads the file and cuts it into timed packets: ffmpeg's reader.
    "ffmpeg read": ["-map", "0", "-c", "copy", "-f", "null", "-"],
    # Demux, decode, encode and mux: an SRT file back into an SRT file.
    "ffmpeg srt to srt": ["-map", "0", "-c:s", "srt", "-f", "srt", "-y", "{out}"],
}


def ffmpeg_seconds(path, args, out):
    command = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", path]
    command += [a.replace("{out}", out) for a in args]
    return fastest_seconds(lambda: subprocess.run(command, check=True, timeout=120), min_runs=9, max_runs=9)


def ffmpeg_peers(path, one_entry, scratch):
    out = os.path.join(scratch, "out.srt")
    figures = {}
    for name, args in FFMPEG_COMMANDS.items():
        start_up = ffmpeg_seconds(one_entry, args, out)
        figures[name] = max(ffmpeg_seconds(path, args, out) - start_up, 1e-9)
        figures[name + " start-up"] = start_up
    return figures


def main():
    paths = sys.argv[1:]
    have_ffmpeg = shutil.which("ffmpeg") is not None
    result = {"python": sys.version.split()[0], "srt": getattr(srt, "VERSION", "?"),
              "pysrt": getattr(pysrt, "VERSION_STRING", "?"), "files": {}}
    with tempfile.TemporaryDirectory() as scratch:
        one_entry = os.path.join(scratch, "one.srt")
        with open(one_entry, "w", encoding="utf-8", newline="\n") as f:
            f.write("1\n00:00:01,000 --> 00:00:02,000\nx\n")
        for path in paths:
            with open(path, encoding="utf-8", newline="") as f:
                text = f.read()
            figures = python_peers(text)
            if have_ffmpeg:
                figures.update(ffmpeg_peers(path, one_entry, scratch))
            figures["file_bytes"] = os.path.getsize(path)
            result["files"][os.path.basename(path)] = figures
    json.dump(result, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
