#!/usr/bin/env bash
# Installs what the programs need and is missing, builds the three programs (nothing else) and
# starts the current build, orvane8a, with the arguments given (try --help).
# Its results file orvane.tmp is made in the directory you start this from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" --programs "$root/build"
exec "$root/build/app/orvane8a" "$@"
