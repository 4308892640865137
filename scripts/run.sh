#!/usr/bin/env bash
# Installs what the programs need and is missing, builds the programs and what an install or a
# package takes with them (no tests, benchmarks or fuzz targets; see build.sh --programs) and
# starts the current build, orvane8a, with the arguments given (try --help).
# Its results file orvane.tmp is made in the directory you start this from.
#   scripts/run.sh --plot [ARGS]   starts Orvane Plot, orvane-plot, instead
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" --programs "$root/build"
if [ "${1:-}" = "--plot" ]; then
    shift
    exec "$root/build/app/orvane-plot" "$@"
fi
exec "$root/build/app/orvane8a" "$@"
