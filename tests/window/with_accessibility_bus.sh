#!/bin/sh
# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a command in the session a screen reader would see: a private X server, a private session bus with the
# accessibility bus started on it, and Qt's AT-SPI bridge on without a reader asking for it.
# Usage: with_accessibility_bus.sh COMMAND [ARGUMENT...]
set -eu

. "$(dirname "$0")/private_x_server.sh"
trap stop_private_x_server EXIT
start_private_x_server

export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Mesa's llvmpipe compiles code at run time, and the sanitizer build's slow unwinding deadlocks on the frames it
# registers; softpipe draws the same without compiling anything.
export GALLIUM_DRIVER=softpipe
status=0
# Qt's bridge waits for org.a11y.Bus to appear on the session bus; asking it for its address starts it.
dbus-run-session -- sh -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null &&
    exec "$@"' sh "$@" || status=$?
exit "$status"
