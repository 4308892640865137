#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless.
#   scripts/test.sh [--sanitize]
# With --sanitize the build uses AddressSanitizer and UndefinedBehaviorSanitizer, and any
# report of theirs fails the run (but for the system libraries' leaks listed in
# tests/lsan_suppressions.txt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

dir="$root/build"
if [ "${1:-}" = "--sanitize" ]; then
    dir="$root/build-sanitize"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    # Only leaks inside system libraries are suppressed; the file says which and why.
    export LSAN_OPTIONS="suppressions=$root/tests/lsan_suppressions.txt:print_suppressions=0"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

bash "$root/scripts/build.sh" "$@" "$dir"

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$dir/xdg-runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 600 </dev/null
