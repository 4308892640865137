#!/usr/bin/env bash
# Installs what is missing, configures and builds.
#   scripts/build.sh [--sanitize] [--debug] [BUILD_DIR]
# The default build directory is build/ (build-sanitize/ with --sanitize).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

sanitize=OFF
type=Release
dir=""
for arg in "$@"; do
    case "$arg" in
        --sanitize) sanitize=ON; type=Debug ;;
        --debug) type=Debug ;;
        *) dir=$arg ;;
    esac
done
if [ -z "$dir" ]; then
    if [ "$sanitize" = ON ]; then dir="$root/build-sanitize"; else dir="$root/build"; fi
fi

bash "$root/scripts/install-deps.sh"

cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DORVANE_WERROR=ON \
    -DORVANE_SANITIZE="$sanitize" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
