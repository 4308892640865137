#!/usr/bin/env bash
# Makes the Debian packages from a build (the programs', the library's and its development
# files'), installs them as a user would (apt-get install ./*.deb, as root), starts the
# installed programs from /usr/bin, builds the library's example consumer against /usr by
# CMake and by pkg-config and runs it, and purges the packages again.
#   scripts/package-test.sh [BUILD_DIR]      (default build/, as scripts/test.sh leaves it)
# Needs root; run otherwise it says so and does nothing. It never leaves a package behind:
# they are removed on every way out, and those left by a run that was killed (recorded in
# /var/lib/orvane-package-test/) are removed before anything else. A package of these names
# that this script did not install is left alone, and the run fails saying so.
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
# The packages the build makes, by name: the library's run-time package is named after its
# SONAME, which carries the major and minor version.
soversion=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\([0-9]*\.[0-9]*\).*/\1/p' "$dir/CPackConfig.cmake")
[ -n "$soversion" ] || { echo "package-test.sh: no version in $dir/CPackConfig.cmake" >&2; exit 2; }
packages=(orvane "liborvane-mie$soversion" liborvane-mie-dev)

# The packages among ours that dpkg knows in some state ("installed", "half-configured", ...)
# other than gone.
present_packages() {
    local name state
    for name in "${packages[@]}"; do
        state=$(dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null || true)
        case "$state" in
            '' | not-installed | config-files) ;;
            *) echo "$name" ;;
        esac
    done
}

remove_package() {
    local present
    present=$(present_packages)
    if [ -n "$present" ]; then
        echo "package-test.sh: removing" $present
        # A half-installed package has to be forced out: dpkg alone can remove it even when
        # apt refuses to work until it is gone.
        # shellcheck disable=SC2086
        "${apt[@]}" purge $present </dev/null ||
            dpkg --purge --force-remove-reinstreq $present </dev/null
    fi
    present=$(present_packages)
    if [ -n "$present" ]; then
        echo "package-test.sh: could not be removed:" $present "(dpkg --purge them)" >&2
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

if [ -n "$(present_packages)" ]; then
    if [ -e "$marker" ]; then
        echo "package-test.sh: packages left by an earlier run are removed first"
        remove_package
    else
        echo "package-test.sh: installed already, not by this test:" $(present_packages) \
            "; left alone (remove them with apt-get purge to run this test)" >&2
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
debs=()
for name in "${packages[@]}"; do
    deb=$(echo "$work/${name}"_*.deb)
    [ -f "$deb" ] || { echo "package-test.sh: cpack made no package $name" >&2; exit 1; }
    chmod 644 "$deb"
    debs+=("$deb")
done
version=$(dpkg-deb -f "${debs[0]}" Version)

mkdir -p "$state_dir"
touch "$marker"
"${apt[@]}" install "${debs[@]}" </dev/null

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
for program in orvane-batch orvane8a orvane7p orvane-plot; do
    check "/usr/bin/$program --version says $version" version_is "$program"
done
check "the help file is in /usr/share/orvane" test -f /usr/share/orvane/orvane.hlp
check "man finds orvane8a(1)" test "$(man -w orvane8a)" = /usr/share/man/man1/orvane8a.1
mkdir -m 700 "$work/runtime"
check "the desktop programs start from /usr/bin and end when told" \
    env XDG_RUNTIME_DIR="$work/runtime" \
    bash "$root/tests/mainwindow/programs_start.sh" /usr/bin/orvane8a /usr/bin/orvane7p
check "/usr/bin/orvane-plot draws the example plot file without a display" \
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/runtime" \
    /usr/bin/orvane-plot --export "$work/example.png" "$root/examples/water_and_glass.orvplot"

# The library as a consumer finds it in /usr: its CMake package and its pkg-config file.
example="$root/examples/mie_library"
consumer_cmake() {
    cmake -S "$example" -B "$work/example" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null &&
        cmake --build "$work/example" >/dev/null && "$work/example/water_sphere" >/dev/null
}
consumer_pkg_config() {
    # shellcheck disable=SC2046
    c++ -std=c++20 -O2 "$example/water_sphere.cpp" $(pkg-config --cflags --libs orvane-mie) \
        -o "$work/water_sphere_pc" && "$work/water_sphere_pc" >/dev/null
}
check "the example builds with find_package(orvane) from /usr and runs" consumer_cmake
check "the example builds with pkg-config orvane-mie from /usr and runs" consumer_pkg_config

remove_package
check "the programs are gone again" test ! -e /usr/bin/orvane8a
check "the library is gone again" test -z "$(find /usr/lib -name 'liborvane-mie.so*' -print -quit)"
check "its headers are gone again" test ! -e /usr/include/orvane
exit "$failed"
