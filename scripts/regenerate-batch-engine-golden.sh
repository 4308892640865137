#!/usr/bin/env bash
# Rewrites the golden outputs of the batch engine test from the current build. Run it only
# after a deliberate change of the engine's results, then review the diff before committing.
#   scripts/regenerate-batch-engine-golden.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$root/build"}

cmake --build "$dir" --target orvane-batch
for angles in 0 5; do
    cmake -DPROGRAM="$dir/app/orvane-batch" \
        -DINPUT="$root/tests/data/batch_engine_cases.txt" \
        -DGOLDEN="$root/tests/golden/batch_engine_angles_$angles.csv" \
        -DANGLES="$angles" -DREGENERATE=ON \
        -P "$root/tests/batch/run_engine_command.cmake"
done
git -C "$root" diff --stat -- tests/golden
