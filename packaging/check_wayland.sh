#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Starts the program under a headless Weston and checks, from the client's own protocol log, that it maps an
# xdg toplevel whose app id is the desktop entry's name: that is how a Wayland desktop matches the window to its
# entry and icon.
#
# Usage: check_wayland.sh <lyrandel> <app-id>
set -euo pipefail
program=$1 id=$2

work=$(mktemp -d) # 0700, as Wayland wants its runtime folder
weston_pid='' program_pid=''
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work
# A socket name of its own, since other compositors may run on this machine.
socket=lyrandel-check-$$
weston --backend=headless-backend.so --shell=kiosk-shell.so --socket="$socket" --idle-time=0 \
    >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$work/$socket" ] && break
    sleep 0.1
done
if [ ! -S "$work/$socket" ]; then
    cat "$work/weston.log"
    echo "FAIL: weston's headless backend did not start"
    exit 1
fi

log=$work/client.log
# Made here, since the program's shell may open it only after the first look below.
: >"$log"
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$program" >"$log" 2>&1 &
program_pid=$!

# The toplevel the program created, its last app id, and a buffer attached after the compositor's configure.
# libwayland names objects interface@id up to 1.22 (Debian 12) and interface#id from 1.23 on (Debian 13).
toplevel='' app_id='' mapped=''
for _ in $(seq 300); do
    toplevel=$(sed -n 's/.* -> xdg_surface[@#][0-9]*\.get_toplevel(new id \(xdg_toplevel[@#][0-9]*\)).*/\1/p' "$log" | head -1)
    if [ -n "$toplevel" ]; then
        app_id=$(sed -n "s/.* -> $toplevel\.set_app_id(\"\(.*\)\").*/\1/p" "$log" | tail -1)
        mapped=$(sed -n "/ $toplevel\.configure(/,\$p" "$log" | grep -m1 -- '-> wl_surface[@#][0-9]*\.attach(wl_buffer[@#]' || true)
        [ -n "$app_id" ] && [ -n "$mapped" ] && break
    fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
[ -n "$toplevel" ] || fail "the program created no xdg toplevel"
[ "$app_id" = "$id" ] || fail "the toplevel's app id is '$app_id', not $id"
[ -n "$mapped" ] || fail "the toplevel was never mapped (no buffer after the compositor's configure)"
if [ "$failures" -ne 0 ]; then
    echo "--- client protocol log (last lines)"
    tail -40 "$log"
    echo "--- weston"
    cat "$work/weston.log"
    exit 1
fi
echo "$toplevel mapped with app id $app_id under headless Weston"
