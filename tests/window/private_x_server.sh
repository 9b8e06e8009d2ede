# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the test wrappers: a private X server, which stop_private_x_server stops (from the wrapper's EXIT trap).
xvfb=
display_file=

# Waits until the command CONDITION... succeeds while process PID lives, for at most 10 s; says WHAT did not start.
wait_until() {
    what=$1 pid=$2
    shift 2
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "$what did not start" >&2
            exit 1
        fi
        sleep 0.05
    done
}

# Starts Xvfb with the given arguments and exports DISPLAY.
start_private_x_server() {
    display_file=$(mktemp)
    # -displayfd picks a free display, so that tests running side by side never share one.
    Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$display_file" &
    xvfb=$!
    wait_until Xvfb "$xvfb" test -s "$display_file"
    DISPLAY=":$(cat "$display_file")"
    export DISPLAY
}

stop_private_x_server() {
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -f "$display_file"
}
