#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, side by side, one per core.
# Any finding (a crash, a sanitizer report, a broken property, a timeout, a leak) fails the run.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# SECONDS_PER_TARGET defaults to $ORVANE_FUZZ_SECONDS, else 60; the targets default to all.
# Each run starts from a copy of the checked-in corpus fuzz/corpus/<target>/, so the repository
# is not changed. A finding is kept as build-fuzz/findings/<target>/crash-... (or timeout-,
# leak-...); run it again with: build-fuzz/fuzz/fuzz_<target> FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

seconds=${1:-${ORVANE_FUZZ_SECONDS:-60}}
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(number_text settings_file session_script engine dialogs mie table_reader layered
        plot_file)
fi
case "$seconds" in
    '' | *[!0-9]*) echo "fuzz.sh: seconds must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

bash "$root/scripts/install-deps.sh"

dir="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_FUZZ=ON -DORVANE_WITH_QT=OFF -DORVANE_BUILD_TESTS=OFF \
    -DORVANE_BUILD_BENCHMARKS=OFF -DORVANE_WERROR=ON >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

run="$dir/fuzz-run"
rm -rf "$run"
mkdir -p "$run" "$dir/findings"
# Files the targets make (the settings file) go to memory when there is room there, in a
# folder of this run's own that goes with everything in it when the script ends, however it
# ends (a target killed at its time limit leaves its own folders behind).
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    TMPDIR=$(mktemp -d /dev/shm/orvane-fuzz.XXXXXX)
else
    TMPDIR=$(mktemp -d "$run/tmp.XXXXXX")
fi
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

fuzz_one() {
    local target=$1
    local work="$run/$target"
    mkdir -p "$work/corpus" "$dir/findings/$target"
    cp "$root/fuzz/corpus/$target/"* "$work/corpus/"
    (cd "$work" && "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$dir/findings/$target/" "$work/corpus") >"$run/$target.log" 2>&1
}

jobs=$(nproc)
declare -A pids=()
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    fuzz_one "$target" &
    pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
    if wait "${pids[$target]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/$target.log")
        echo "fuzz $target: clean, ${runs:-?} inputs in ${seconds} s"
    else
        failed=1
        echo "fuzz $target: FINDING (log: $run/$target.log)"
        grep -v '^    #' "$run/$target.log" | tail -n 25
    fi
done
exit $failed
