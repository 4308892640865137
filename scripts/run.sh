#!/usr/bin/env bash
# Installs what the programs need and is missing, builds the programs and what an install or a
# package takes with them (no tests, benchmarks or fuzz targets; see build.sh --programs) and
# starts the current build, orvane8a, with the arguments given (try --help).
# Its results file orvane.tmp is made in the directory you start this from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" --programs "$root/build"
exec "$root/build/app/orvane8a" "$@"
