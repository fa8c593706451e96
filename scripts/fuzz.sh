#!/usr/bin/env bash
# Runs every fuzz target of a build made with -DVOIDRUN_FUZZ=ON for a bounded time.
#   scripts/fuzz.sh BUILD_DIR [SECONDS_PER_TARGET]
# Each target starts from its seed corpus in fuzz/corpus/NAME/ (which also holds every input that
# once crashed or hung it, so those are replayed first) and works in a scratch copy. A crash, a
# hang or a leak fails the run and leaves the input in fuzz-artifacts/ for a regression case.
# The random seed and the number of runs are fixed (RUNS=0 lifts the count), so that a run that
# passed once passes again on the same build; the seconds only cap a slow machine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-45}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p fuzz-artifacts
status=0
# fuzz_import forks the importer for every input that passes the header checks (Assimp's OBJ
# reader alone takes some 45 ms a file): about 45 runs a second under the sanitizers.
declare -A runs=([events]=400000 [annotation]=60000 [tunnel]=8000 [meshreader]=200000 [import]=1500)
for name in events annotation tunnel meshreader import; do
  target=$build/bin/fuzz_$name
  count=${RUNS:-${runs[$name]}}
  [ "$count" = 0 ] && count=-1
  work=$(mktemp -d)
  log=$(mktemp)
  if "$target" -seed=1 -runs="$count" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="fuzz-artifacts/$name-" "$work" "fuzz/corpus/$name" >"$log" 2>&1; then
    done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$name: $done_runs executions, no failure"
  else
    echo "fuzz_$name: FAILED; its input is in fuzz-artifacts/" >&2
    tail -40 "$log" >&2
    status=1
  fi
  rm -rf "$work" "$log"
done
exit $status
