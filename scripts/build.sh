#!/usr/bin/env bash
# Configures and builds into build/ (extra CMake options may be passed).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build "$@" >/dev/null
cmake --build build -j"$jobs"
