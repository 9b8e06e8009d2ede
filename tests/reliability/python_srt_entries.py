# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later

"""Reads SRT files with Debian's python3-srt and prints, as one JSON object keyed by path, what it found in each:
whether the bytes decode as UTF-8, whether python3-srt parses them, its entries, and the layout facts that decide
whether Lyrandel's stricter reader must agree with it.

Usage: /usr/bin/python3 python_srt_entries.py FILE...
"""

import datetime
import json
import re
import sys

import srt

# Lyrandel's white-space set, for the end of a text, which its reader trims with the block.
WHITE_SPACE = (
    "\t\n\v\f\r\x1c\x1d\x1e\x1f \x85\xa0\u1680"
    + "".join(chr(c) for c in range(0x2000, 0x200B))
    + "\u2028\u2029\u202f\u205f\u3000"
)
PLAIN_TIME_LINE = re.compile(r"\d{2,}:\d\d:\d\d,\d{3} --> \d{2,}:\d\d:\d\d,\d{3}[ \t]*")


def milliseconds(delta):
    return str(delta // datetime.timedelta(milliseconds=1))


def describe(path):
    with open(path, "rb") as f:
        data = f.read()
    result = {}
    try:
        text = data.decode("utf-8-sig")
    except UnicodeDecodeError as e:
        result.update(decoded=False, parsed=False, error=str(e))
        return result
    result["decoded"] = True
    try:
        subs = list(srt.parse(text))
    except Exception as e:  # any failure of the peer counts as "does not read it"
        result.update(parsed=False, error=f"{type(e).__name__}: {e}")
        return result
    lines = text.replace("\r\n", "\n").replace("\r", "\n")
    body = lines.strip(WHITE_SPACE)
    result.update(
        parsed=True,
        one_blank_line="\n\n\n" not in body and body.count("\n\n") + 1 == len(subs),
        numbered=all(s.index is not None for s in subs),
        plain_time_lines=all(PLAIN_TIME_LINE.fullmatch(line) for line in lines.split("\n") if "-->" in line),
        all_have_text=all(s.content.strip(WHITE_SPACE) for s in subs),
        entries=[[str(s.index), milliseconds(s.start), milliseconds(s.end), s.content] for s in subs],
        trimmed_entries=[
            [str(s.index), milliseconds(s.start), milliseconds(s.end), s.content.rstrip(WHITE_SPACE)] for s in subs
        ],
    )
    return result


if __name__ == "__main__":
    json.dump({path: describe(path) for path in sys.argv[1:]}, sys.stdout, ensure_ascii=True)
