#!/usr/bin/env bash
# Installs, with apt-get, whatever one set of packages needs and is missing.
#   scripts/install-deps.sh [run|python|dev]
#     run     building and running the three programs (what scripts/run.sh needs)
#     python  building and installing the Python package alone (pip install . in a venv)
#     dev   the run set and everything the tests, benchmarks, fuzz targets, man pages and the
#           Debian package need (the default; what scripts/test.sh and CI need)
# Quick when everything is present: it only asks dpkg. Uses sudo when not run as root.
# The package lists live here and nowhere else; add a package to the set that needs it.
set -euo pipefail

set_name=${1:-dev}

run_packages=(
    g++ cmake make ninja-build
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev libqt6opengl6-dev libgl-dev fonts-dejavu-core
    libcups2-dev
)

python_packages=(
    g++ cmake python3-dev python3-pybind11 pybind11-dev python3-numpy python3-venv
)

dev_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format clang-tidy-14
    poppler-utils cups printer-driver-cups-pdf
    xvfb xauth openbox x11-utils xdotool
    groff man-db desktop-file-utils appstream dpkg-dev pkgconf
    python3-dev python3-pybind11 pybind11-dev python3-numpy python3-pytest python3-dask
    python3-distributed python3-matplotlib python3-venv python3-pip python3-build python3-mypy
    python3-mpmath python3-gmpy2
    # The tests of number texts under a comma locale (de_DE.UTF-8, made below), and a
    # monospaced font that fontconfig records without a spacing, which the display font's
    # choice must see through.
    locales fonts-noto-mono
)

case "$set_name" in
    run) packages=("${run_packages[@]}") ;;
    python) packages=("${python_packages[@]}") ;;
    dev) packages=("${run_packages[@]}" "${dev_packages[@]}") ;;
    *) echo "install-deps.sh: unknown set '$set_name' (run, python or dev)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

# The comma locale the dev set's tests run under; localedef makes it from the locales package.
need_locale=no
if [ "$set_name" = dev ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    need_locale=yes
fi

if [ ${#missing[@]} -eq 0 ] && [ "$need_locale" = no ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt-get may hold the lock for a while: wait for it rather than fail.
apt_options=(-o DPkg::Lock::Timeout=300)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get "${apt_options[@]}" update -qq
    "${sudo_cmd[@]}" apt-get "${apt_options[@]}" install -y -qq --no-install-recommends \
        "${missing[@]}" </dev/null
fi
if [ "$need_locale" = yes ]; then
    echo "Making the locale de_DE.UTF-8"
    "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
