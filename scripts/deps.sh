#!/usr/bin/env bash
# Installs the Debian packages Voidrun needs; installs only what is missing.
#   scripts/deps.sh [PACKAGE...]   (with names: those packages instead of the project's list)
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libcoin-dev libsoqt520-dev qtbase5-dev libsimage-dev
  freeglut3-dev libglu1-mesa-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool
  clang libclang-rt-14-dev
  libassimp-dev zlib1g-dev
)
if [ $# -gt 0 ]; then packages=("$@"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
