#!/usr/bin/env bash
# Configures and builds into build/.
#   scripts/build.sh [-DOPTION=VALUE ...] [--target NAME ...]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
options=()
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --target) targets+=(--target "$2"); shift 2 ;;
    *) options+=("$1"); shift ;;
  esac
done
cmake -S . -B build "${options[@]}" >/dev/null
cmake --build build -j"$jobs" "${targets[@]}"
