#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as .clang-format says, naming it.
#   scripts/check-format.sh            check every tracked .h and .cpp file
#   clang-format -i FILE ...            format files in place
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
format=$(command -v clang-format-14 || command -v clang-format)
git -C "$root" ls-files -z -- '*.h' '*.cpp' | (cd "$root" && xargs -0 "$format" --dry-run -Werror)
