#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer and UndefinedBehaviorSanitizer (and the
# fuzzers' coverage), runs the whole test suite in that build, then each fuzz target for a
# bounded time.
#   scripts/sanitize.sh [SECONDS_PER_FUZZ_TARGET]   (default 45)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-45}
scripts/deps.sh
# The libraries below us keep some memory until exit; fuzz/lsan.supp names them.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
CC=clang CXX=clang++ cmake -S . -B build-sanitize -DVOIDRUN_SANITIZE=ON -DVOIDRUN_FUZZ=ON \
  -DVOIDRUN_BENCH=OFF -DVOIDRUN_WERROR=ON >/dev/null
cmake --build build-sanitize -j"$(nproc 2>/dev/null || echo 2)"
(cd build-sanitize && ctest -j2 --output-on-failure)
scripts/fuzz.sh build-sanitize "$seconds"
