#!/usr/bin/env bash
# Starts each program given, as a user would, headless in an empty directory: it must come up
# (its results file appears there), keep running with nothing said on standard error but the
# offscreen platform's own notes, and end when told to by SIGTERM, SIGINT or SIGHUP, with the
# usual status for the signal and its results file left for the next start. That start moves
# a leftover with results aside (and says so in a box, which a signal ends as well).
#   programs_start.sh PROGRAM...
set -euo pipefail

# start DIR PROGRAM: starts it in DIR, waits for its results file; sets pid.
start() {
    local dir=$1 program=$2
    # Its own private run-time folder, whatever the caller's environment holds (Qt warns on
    # standard error without one).
    mkdir -p -m 700 "$dir/runtime"
    (cd "$dir" && exec env XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/runtime" \
        QT_QPA_PLATFORM=offscreen \
        "$program" >"$dir/out" 2>&1) &
    pid=$!
    for _ in $(seq 100); do
        [ -e "$dir/orvane.tmp" ] && break
        sleep 0.05
    done
    sleep 0.3
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "$program ended by itself:"; cat "$dir/out"; exit 1
    fi
    [ -e "$dir/orvane.tmp" ] || { echo "$program made no results file"; exit 1; }
}

# stop DIR PROGRAM SIGNAL STATUS: sends the signal and checks how the program ended.
stop() {
    local dir=$1 program=$2 signal=$3 expected=$4 status=0
    kill "-$signal" "$pid"
    wait "$pid" || status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "$program ended by $signal with status $status:"; cat "$dir/out"; exit 1
    fi
    if grep -v -e 'propagateSizeHints' -e '^$' "$dir/out"; then
        echo "$program said the above"; exit 1
    fi
    [ -e "$dir/orvane.tmp" ] || { echo "$program lost its results file on $signal"; exit 1; }
}

for program in "$@"; do
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    for pair in TERM:143 INT:130 HUP:129; do
        start "$dir" "$program"
        stop "$dir" "$program" "${pair%%:*}" "${pair##*:}"
    done
    printf 'results of a killed session\r\n' > "$dir/orvane.tmp"
    start "$dir" "$program"
    # The leftover stood there before the program: wait until it has been moved aside.
    for _ in $(seq 200); do
        recovered=("$dir"/orvane-recovered-*.txt)
        [ -e "${recovered[0]}" ] && break
        sleep 0.05
    done
    sleep 0.3
    [ -e "${recovered[0]}" ] || { echo "$program did not keep the leftover results"; exit 1; }
    [ "$(cat "${recovered[0]}")" = $'results of a killed session\r' ] ||
        { echo "$program changed the leftover results"; exit 1; }
    [ ! -s "$dir/orvane.tmp" ] || { echo "$program did not start an empty results file"; exit 1; }
    stop "$dir" "$program" TERM 143
    rm -rf "$dir"
    trap - EXIT
    echo "$program started, recovered and ended on every signal"
done
