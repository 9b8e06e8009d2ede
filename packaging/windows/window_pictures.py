# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later

"""Reads pictures of Lyrandel's window under Wine, taken from the X server, for packaging/windows/check-installer.

  locate PICTURE             prints the centre of the Play button as "X Y"
  changed BEFORE AFTER NAME...
                             succeeds when each named region (picture, clock, current entry, duration) differs
                             between the two pictures, as found in BEFORE
  playing BEFORE AFTER       checks that between the two pictures of a playing window the picture, the clock and
                             the current entry have changed; prints what it compared

The window is found by its own colours: the Stop button's red (#f44336), the Play button's green (#4CAF50) left of
it, the picture above their row, the clock right of the Stop button, the duration at the row's right end (the window
is 1200 pixels wide) and the boxed display line under the row.
"""

import sys

from PIL import Image, ImageChops

STOP_RED = (0xF4, 0x43, 0x36)
PLAY_GREEN = (0x4C, 0xAF, 0x50)


def box_of(picture, colour, x_limit=None):
    """The bounding box (left, top, right, bottom) of the pixels of exactly this colour, or None."""
    width, height = picture.size
    pixels = picture.load()
    xs, ys = [], []
    for y in range(height):
        for x in range(width if x_limit is None else min(width, x_limit)):
            if pixels[x, y][:3] == colour:
                xs.append(x)
                ys.append(y)
    if len(xs) < 50:
        return None
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def buttons(picture):
    stop = box_of(picture, STOP_RED)
    if stop is None:
        sys.exit("no Stop button in the picture: the window is not shown")
    play = box_of(picture, PLAY_GREEN, x_limit=stop[0])
    if play is None:
        sys.exit("no Play button left of the Stop button")
    return play, stop


def regions(picture):
    """The picture, the clock, the duration and the display line, as boxes in the picture."""
    play, stop = buttons(picture)
    row_height = stop[3] - stop[1]
    left = play[0]
    # The picture area ends a few pixels above the button row.
    video = (left, max(0, stop[1] - 200), left + 600, stop[1] - 12)
    # The clock text, which starts 30 pixels right of the Stop button, and not the slider's handle after it.
    clock = (stop[2] + 20, stop[1], stop[2] + 92, stop[3])
    duration = (left + 1085, stop[1], left + 1158, stop[3])
    display = (left, stop[3] + 14, left + 600, stop[3] + 14 + row_height)
    return {"picture": video, "clock": clock, "duration": duration, "current entry": display}


def changed(before, after, box):
    difference = ImageChops.difference(before.crop(box).convert("RGB"), after.crop(box).convert("RGB"))
    return sum(1 for pixel in difference.getdata() if max(pixel) > 40)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "locate":
        play, _ = buttons(Image.open(sys.argv[2]).convert("RGB"))
        print((play[0] + play[2]) // 2, (play[1] + play[3]) // 2)
        return 0
    if len(sys.argv) >= 5 and sys.argv[1] == "changed":
        before = Image.open(sys.argv[2]).convert("RGB")
        after = Image.open(sys.argv[3]).convert("RGB")
        boxes = regions(before)
        return 0 if all(changed(before, after, boxes[name]) >= 10 for name in sys.argv[4:]) else 1
    if len(sys.argv) == 4 and sys.argv[1] == "playing":
        before = Image.open(sys.argv[2]).convert("RGB")
        after = Image.open(sys.argv[3]).convert("RGB")
        failed = False
        boxes = regions(before)
        for name in ("picture", "clock", "current entry"):
            box = boxes[name]
            count = changed(before, after, box)
            print(f"{name} {box}: {count} pixels changed")
            # One digit of the clock is some 30 pixels.
            failed = failed or count < 10
        if buttons(before) != buttons(after):
            print("the window moved between the pictures")
            failed = True
        return 1 if failed else 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
