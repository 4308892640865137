#!/usr/bin/env bash
# orvane-plot, started headless with a plot file, ends when told by SIGTERM, SIGINT or SIGHUP,
# with the usual status for the signal, saying nothing on standard error but the offscreen
# platform's notes, and with its session kept for the next start.
#   check_signal.sh ORVANE-PLOT PLOT-FILE
set -euo pipefail
program=$1
file=$2
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
for signal in TERM INT HUP; do
    mkdir -p -m 700 "$work/runtime"
    rm -rf "$work/config"
    env XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
        "$program" "$file" >"$work/out" 2>&1 &
    pid=$!
    sleep 2.5
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "orvane-plot ended by itself:"; cat "$work/out"; exit 1
    fi
    status=0
    kill "-$signal" "$pid"
    wait "$pid" || status=$?
    pid=""
    number=$(kill -l "$signal")
    if [ "$status" -ne $((128 + number)) ]; then
        echo "orvane-plot ended by $signal with status $status:"; cat "$work/out"; exit 1
    fi
    if grep -v -e 'propagateSizeHints' -e '^$' "$work/out"; then
        echo "orvane-plot said the above"; exit 1
    fi
    session="$work/config/Orvane/orvane-plot.conf"
    if ! grep -q '^plot=' "$session" 2>/dev/null; then
        echo "orvane-plot kept no session after $signal"; exit 1
    fi
done
echo "orvane-plot ends as each signal tells it, its session kept"
