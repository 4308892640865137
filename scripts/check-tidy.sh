#!/usr/bin/env bash
# Fails when clang-tidy (the checks of .clang-tidy) reports anything in the program's own code:
# every .cpp of the libraries, the programs and the Python module, and the headers they include.
# Tests, benchmarks and fuzz targets are not checked. Needs a configured build directory for its
# compile commands (scripts/build.sh makes one).
#   scripts/check-tidy.sh [BUILD_DIR] [JOBS]      defaults: build/, every core
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
jobs=${2:-$(nproc)}
bash "$root/scripts/install-deps.sh"
if [ ! -f "$dir/compile_commands.json" ]; then
    echo "check-tidy.sh: no compile commands in $dir (run scripts/build.sh first)" >&2
    exit 2
fi
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
# The files of the tree, outside the build folders, tests, benchmarks and fuzz targets.
root_pattern=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$tidy" -p "$dir" -j "$jobs" -quiet \
    "^$root_pattern/(?!(build[^/]*|tests|fuzz|bench)/).*\\.cpp\$" >"$log" 2>&1 || status=$?
# run-clang-tidy exits 0 on warnings (WarningsAsErrors is empty): a warning fails the check too.
# Its output is coloured; the colours are taken out.
sed -i 's/\x1b\[[0-9;]*m//g' "$log"
if [ "$status" -ne 0 ] || grep -qE '(warning|error): ' "$log"; then
    grep -E '(warning|error): ' "$log" | sort -u >&2 || cat "$log" >&2
    echo "check-tidy.sh: clang-tidy found the above" >&2
    exit 1
fi
echo "check-tidy.sh: clean"
