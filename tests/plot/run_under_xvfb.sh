#!/usr/bin/env bash
# Runs a test program on a virtual X server with a window manager, as a desktop runs it:
#   run_under_xvfb.sh PROGRAM [ARGS]
# Says "skipped" and succeeds when Xvfb, openbox, xdotool, xprop or xmessage is missing, and
# fails when they are there but the desktop does not come up. The server and the window
# manager are stopped by their process ids whatever happens.
set -uo pipefail
for tool in Xvfb openbox xdotool xprop xmessage; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 0
    fi
done
work=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
# The window manager announces itself on the root window early in its start-up, before its
# event loop runs, and never frames a window mapped in that moment: it is ready once it has
# framed one. A probe window is shown, and shown anew while it is not framed, until one is; it
# is closed, and gone from the manager's list, before the test begins.
announced=0
for _ in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        announced=1
        break
    fi
    sleep 0.1
done
if [ "$announced" != 1 ]; then
    echo "the window manager did not come up:" >&2
    cat "$work/openbox.log" >&2
    exit 1
fi
probe_name=orvane-window-manager-probe
framed=0
for _ in $(seq 10); do
    xmessage -name "$probe_name" "$probe_name" >/dev/null 2>&1 &
    probe=$!
    for _ in $(seq 150); do
        if xprop -name "$probe_name" WM_STATE 2>/dev/null | grep -q Normal; then
            framed=1
            break
        fi
        sleep 0.02
    done
    kill "$probe" 2>/dev/null
    wait "$probe" 2>/dev/null
    [ "$framed" = 1 ] && break
done
if [ "$framed" != 1 ]; then
    echo "the window manager frames no window:" >&2
    cat "$work/openbox.log" >&2
    exit 1
fi
for _ in $(seq 250); do
    xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q "0x" || break
    sleep 0.02
done
mkdir -m 700 "$work/runtime"
# The private desktop has no session bus, and the user's must not be reached.
XDG_RUNTIME_DIR="$work/runtime" DBUS_SESSION_BUS_ADDRESS="disabled:" QT_QPA_PLATFORM=xcb "$@"
