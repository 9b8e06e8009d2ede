#!/bin/sh
# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a command on a desktop of its own: a private X server with one screen of the given size and a window manager
# (openbox) that places, frames and maximises windows as a user's would.
# Usage: on_desktop.sh WIDTHxHEIGHT COMMAND [ARGUMENT...]
set -eu

size=$1
shift
display_file=$(mktemp)
# -displayfd picks a free display, so that tests running side by side never share one.
Xvfb -displayfd 3 -nolisten tcp -screen 0 "${size}x24" 3>"$display_file" &
xvfb=$!
wm=
trap 'if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; fi; kill "$xvfb" 2>/dev/null || true; rm -f "$display_file"' EXIT
tries=0
until [ -s "$display_file" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.05
done
export DISPLAY=":$(cat "$display_file")"

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$wm" 2>/dev/null; then
        echo "the window manager did not start" >&2
        exit 1
    fi
    sleep 0.05
done

export QT_QPA_PLATFORM=xcb
# As in with_accessibility_bus.sh: softpipe draws without compiling code at run time.
export GALLIUM_DRIVER=softpipe
status=0
# A desktop's session bus, which Qt looks for at start.
dbus-run-session -- "$@" || status=$?
exit "$status"
