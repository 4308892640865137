#!/usr/bin/env bash
# Installs what is missing, builds and starts the program (the current build, orvane8a).
# Its results file orvane.tmp is made in the directory you start this from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" "$root/build"
exec "$root/build/app/orvane8a" "$@"
