#!/usr/bin/env bash
# Rewrites the golden files under tests/golden/ from what the code produces now. Run it by hand
# after a deliberate change of output, review the differences (git diff tests/golden), and
# commit them with the change. CI never runs it: there the golden files are only compared.
#   scripts/regen-golden.sh [BUILD_DIR]
# Golden tests are the test suites whose names contain "Golden"; they write their files when
# ORVANE_REGEN_GOLDEN=1 is set and compare them otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$root/build"}

bash "$root/scripts/build.sh" "$dir"

ORVANE_REGEN_GOLDEN=1 ctest --test-dir "$dir" -R 'Golden' --output-on-failure </dev/null
# A second pass compares what was written, so a test that is not reproducible shows at once.
ctest --test-dir "$dir" -R 'Golden' --output-on-failure </dev/null

git -C "$root" status --short -- tests/golden
