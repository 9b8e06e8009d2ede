#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Makes the README's picture: ffmpeg renders a short clip of a sunrise, and lyrandel_screenshot plays it with
# screenshot.srt beside it on a private X server and pauses it at the second entry.
#
# Usage: screenshot.sh <lyrandel_screenshot> <work-dir> <out.png>
set -euo pipefail
program=$1 work=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"

# Ten seconds, 640x360: a sky that brightens towards the horizon, a sun climbing out of rolling hills.
hills='gt(Y,H*0.66+22*sin(X/90))'
sun='lt(hypot(X-W*(0.25+0.04*T),Y-H*(0.75-0.045*T)),42)'
clip=$work/sunrise.mp4
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
    -i "color=c=black:s=640x360:r=25:d=10,format=gbrp,geq=\
r='if($hills,40+20*sin(X/37),if($sun,255,40+200*Y/H))':\
g='if($hills,100+25*sin(X/37),if($sun,215,60+110*Y/H))':\
b='if($hills,50,if($sun,120,140-40*Y/H))'" \
    -c:v libx264 -pix_fmt yuv420p "$clip"

# A display number of its own (-displayfd), since other X servers may run on this machine.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }

DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb "$program" "$clip" "$here/screenshot.srt" 5 "$out"
