#!/bin/sh
# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a command on a desktop of its own: a private X server with one screen of the given size and a window manager
# (openbox) that places, frames and maximises windows as a user's would.
# Usage: on_desktop.sh WIDTHxHEIGHT COMMAND [ARGUMENT...]
set -eu

size=$1
shift
. "$(dirname "$0")/private_x_server.sh"
wm=
trap 'if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; fi; stop_private_x_server' EXIT
start_private_x_server -screen 0 "${size}x24"

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
has_window_manager() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_until "the window manager" "$wm" has_window_manager

export QT_QPA_PLATFORM=xcb
# As in with_accessibility_bus.sh: softpipe draws without compiling code at run time.
export GALLIUM_DRIVER=softpipe
status=0
# A desktop's session bus, which Qt looks for at start.
dbus-run-session -- "$@" || status=$?
exit "$status"
