#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the programs and the tests need and is missing.
# Quick when everything is present: it only asks dpkg. Uses sudo when not run as root.
set -euo pipefail

packages=(
    g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev fonts-dejavu-core
    clang libclang-rt-14-dev clang-format
    poppler-utils cups printer-driver-cups-pdf libcups2-dev
    xvfb xauth openbox x11-utils xdotool
    python3-dev python3-pybind11 pybind11-dev python3-numpy python3-pytest python3-dask
    python3-distributed python3-matplotlib
    python3-mpmath python3-gmpy2
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
