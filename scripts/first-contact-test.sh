#!/usr/bin/env bash
# What a new user does first, on a build of the programs alone as scripts/run.sh makes it
# (scripts/build.sh --programs, here into a fresh BUILD_DIR): cmake --install into a fresh
# prefix, the installed programs started (--version, and orvane-batch verify, which checks the
# installed library), and the Debian packages made from that build, installed and purged again
# (scripts/package-test.sh, as root). The results file run.sh leaves in the clone is ignored by
# git.
#   scripts/first-contact-test.sh [BUILD_DIR]      default build-programs/ (made anew)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$root/build-programs"}

# Made anew: only a build directory (or nothing) is removed.
if [ -e "$dir" ] && [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "first-contact-test.sh: $dir exists and is no build directory: not replaced" >&2
    exit 2
fi
rm -rf "$dir"
bash "$root/scripts/build.sh" --programs "$dir"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$dir" --prefix "$prefix/usr" >/dev/null
for page in orvane8a orvane7p orvane-batch; do
    [ -f "$prefix/usr/share/man/man1/$page.1" ] || { echo "no manual page $page.1"; exit 1; }
    "$prefix/usr/bin/$page" --version >/dev/null
done
if ! "$prefix/usr/bin/orvane-batch" verify >"$prefix/verify.txt"; then
    cat "$prefix/verify.txt"
    echo "first-contact-test.sh: the installed orvane-batch verify did not hold"
    exit 1
fi
tail -n 1 "$prefix/verify.txt"
git -C "$root" check-ignore -q orvane.tmp ||
    { echo "first-contact-test.sh: git does not ignore orvane.tmp"; exit 1; }
bash "$root/scripts/package-test.sh" "$dir"
echo "first-contact-test.sh: the programs' build installs, verifies and packages"
