#!/usr/bin/env bash
# Makes the Debian package from a build, installs it as a user would (apt-get install
# ./orvane_*.deb, as root), starts the installed programs from /usr/bin, and removes it again.
#   scripts/package-test.sh [BUILD_DIR]      (default build/, as scripts/test.sh leaves it)
# Needs root; run otherwise it says so and does nothing. It never leaves the package behind:
# it is removed on every way out, and one left by a run that was killed (recorded in
# /var/lib/orvane-package-test/) is removed before anything else. An orvane package that this
# script did not install is left alone, and the run fails saying so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$root/build"}

if [ "$(id -u)" -ne 0 ]; then
    echo "package-test.sh: installing a package needs root: skipped"
    exit 0
fi
[ -f "$dir/CPackConfig.cmake" ] || { echo "package-test.sh: no build in $dir" >&2; exit 2; }

# One run at a time on this machine.
exec 9>/var/lock/orvane-package-test.lock
flock -w 900 9 || { echo "package-test.sh: another run holds the lock" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=300 -o Dpkg::Use-Pty=0 -y -qq)
state_dir=/var/lib/orvane-package-test
marker=$state_dir/installed
work=""

# The package's dpkg state ("installed", "half-configured", ...), empty when it is not there.
package_state() {
    local state
    state=$(dpkg-query -W -f='${db:Status-Status}' orvane 2>/dev/null || true)
    case "$state" in
        '' | not-installed | config-files) echo "" ;;
        *) echo "$state" ;;
    esac
}

remove_package() {
    if [ -n "$(package_state)" ]; then
        echo "package-test.sh: removing the package"
        # A half-installed package has to be forced out: dpkg alone can remove it even when
        # apt refuses to work until it is gone.
        "${apt[@]}" purge orvane </dev/null ||
            dpkg --purge --force-remove-reinstreq orvane </dev/null
    fi
    if [ -n "$(package_state)" ]; then
        echo "package-test.sh: the package could not be removed: dpkg --purge orvane" >&2
        return 1
    fi
    rm -f "$marker"
}

cleanup() {
    local status=$?
    remove_package || status=1
    [ -n "$work" ] && rm -rf "$work"
    exit "$status"
}

if [ -n "$(package_state)" ]; then
    if [ -e "$marker" ]; then
        echo "package-test.sh: a package left by an earlier run is removed first"
        remove_package
    else
        echo "package-test.sh: an orvane package is installed already, not by this test;" \
            "it is left alone (remove it with apt-get purge orvane to run this test)" >&2
        exit 1
    fi
fi

trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# apt fetches local packages as the user _apt: the folder and the file must be readable.
work=$(mktemp -d)
chmod 755 "$work"
cpack --config "$dir/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
deb=$(echo "$work"/orvane_*.deb)
[ -f "$deb" ] || { echo "package-test.sh: cpack made no package" >&2; exit 1; }
chmod 644 "$deb"
version=$(dpkg-deb -f "$deb" Version)

mkdir -p "$state_dir"
touch "$marker"
"${apt[@]}" install "$deb" </dev/null

failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "package-test.sh: $what: yes"
    else
        echo "package-test.sh: $what: NO" >&2
        failed=1
    fi
}
version_is() {
    local program=$1 out
    # No display at all: a program that started Qt for --version would fail here.
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "/usr/bin/$program" --version) &&
        [ "$out" = "$program (Orvane) $version" ]
}
for program in orvane-batch orvane8a orvane7p; do
    check "/usr/bin/$program --version says $version" version_is "$program"
done
check "the help file is in /usr/share/orvane" test -f /usr/share/orvane/orvane.hlp
check "man finds orvane8a(1)" test "$(man -w orvane8a)" = /usr/share/man/man1/orvane8a.1
mkdir -m 700 "$work/runtime"
check "the desktop programs start from /usr/bin and end when told" \
    env XDG_RUNTIME_DIR="$work/runtime" \
    bash "$root/tests/mainwindow/programs_start.sh" /usr/bin/orvane8a /usr/bin/orvane7p

remove_package
check "the programs are gone again" test ! -e /usr/bin/orvane8a
exit "$failed"
