#!/usr/bin/env bash
# Starts each program given, as a user would, headless in an empty directory: it must come up
# (its results file appears there), keep running with nothing said on standard error but the
# offscreen platform's own notes, and end when told to.
#   programs_start.sh PROGRAM...
set -euo pipefail
for program in "$@"; do
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    (cd "$dir" && exec env XDG_CONFIG_HOME="$dir/config" QT_QPA_PLATFORM=offscreen \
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
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    if [ "$status" -ne 143 ]; then
        echo "$program ended with status $status:"; cat "$dir/out"; exit 1
    fi
    if grep -v -e 'propagateSizeHints' -e '^$' "$dir/out"; then
        echo "$program said the above on starting"; exit 1
    fi
    rm -rf "$dir"
    trap - EXIT
    echo "$program started and ended"
done
