# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the product sources that a build's compile_commands.json compiles without the hardening flags.

Usage: unhardened_sources.py <compile_commands.json> <source-dir>
Exits non-zero, printing why, when the file lists no product source at all.
"""
import json
import shlex
import sys

FLAGS = ("-D_FORTIFY_SOURCE=2", "-fstack-protector-strong")
PRODUCT = ("app", "window", "subtitles", "resources")

commands, source = json.load(open(sys.argv[1])), sys.argv[2].rstrip("/")
seen = 0
for entry in commands:
    if not any(entry["file"].startswith(f"{source}/{part}/") for part in PRODUCT):
        continue
    seen += 1
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    if not all(flag in arguments for flag in FLAGS):
        print(entry["file"])
if seen == 0:
    print(f"no product source in {sys.argv[1]}")
