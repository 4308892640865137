#!/usr/bin/env bash
# Installs what is missing, configures and builds.
#   scripts/build.sh [--programs] [--sanitize] [--debug] [BUILD_DIR]
# The default build directory is build/ (build-sanitize/ with --sanitize).
# --programs installs only what the programs need and builds only the programs (orvane8a,
# orvane7p, orvane-batch, orvane-plot) and what cmake --install and cpack take with them (manual pages, libraries, the Python module where
# it is built: the target orvane_installable); a new build directory is then configured
# without tests and benchmarks (an existing one keeps its settings). Without it everything is
# built, tests and benchmarks too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

programs=0
sanitize=OFF
type=Release
dir=""
for arg in "$@"; do
    case "$arg" in
        --programs) programs=1 ;;
        --sanitize) sanitize=ON; type=Debug ;;
        --debug) type=Debug ;;
        -*) echo "build.sh: unknown option '$arg'" >&2; exit 2 ;;
        *) dir=$arg ;;
    esac
done
if [ -z "$dir" ]; then
    if [ "$sanitize" = ON ]; then dir="$root/build-sanitize"; else dir="$root/build"; fi
fi

configure=(-DCMAKE_BUILD_TYPE="$type" -DORVANE_WERROR=ON -DORVANE_SANITIZE="$sanitize")
# A new build directory uses Ninja when it is there: it compiles a library's files while the
# libraries below it are still being built, which Make does not. An existing directory keeps
# the generator it was made with.
new_directory=0
[ -f "$dir/CMakeCache.txt" ] || new_directory=1
targets=()
if [ "$programs" = 1 ]; then
    bash "$root/scripts/install-deps.sh" run
    if [ "$new_directory" = 1 ]; then
        configure+=(-DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCHMARKS=OFF)
    fi
    targets=(--target orvane_installable)
else
    bash "$root/scripts/install-deps.sh" dev
    configure+=(-DORVANE_BUILD_TESTS=ON -DORVANE_BUILD_BENCHMARKS=ON)
fi

if [ "$new_directory" = 1 ] && command -v ninja >/dev/null; then
    configure+=(-G Ninja)
fi
cmake -S "$root" -B "$dir" "${configure[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
