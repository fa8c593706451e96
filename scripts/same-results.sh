#!/usr/bin/env bash
# Whether two builds give the same results: every scripted run that the suite makes of the
# simulation programs (headless, with a virtual clock or an events script) is run on both
# builds, and their standard output and standard error (the poses, the energy of --stats) are
# compared byte for byte, less the figures that depend on the machine (peak memory, frame rate).
#
#   scripts/same-results.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [CTEST_OPTIONS...]
# e.g. scripts/same-results.sh /tmp/old/build build -R 'EndToEnd|Replay'
#
# The programs of AFTER_BUILD_DIR/bin are put aside while the suite runs, and in their place a
# wrapper runs the same command line, in the same folder and with the same input, on the
# before build's program and on the after build's, then hands the caller the after build's
# answer. Each run compared is one line of the log that the script prints at the end, with
# "same" or "DIFFERENT" and where the two answers were kept. The suite's own verdicts are
# beside the point here (each run takes twice as long), though a failing test is worth a look.
set -euo pipefail
before=$(cd "$1" && pwd)/bin
after=$(cd "$2" && pwd)/bin
shift 2
programs=(gauntlet cage-shapes cage-blocks cage-craft)
work=$(mktemp -d /tmp/voidrun-same-XXXXXX)
log=$work/log
: > "$log"

restore() {
  for p in "${programs[@]}"; do
    [ -f "$after/$p.after" ] && mv -f "$after/$p.after" "$after/$p"
  done
}
trap restore EXIT

for p in "${programs[@]}"; do
  mv "$after/$p" "$after/$p.after"
  cat > "$after/$p" <<EOF
#!/usr/bin/env bash
# Put here by scripts/same-results.sh; the program itself is $p.after.
program=$p before="$before" after="$after" work="$work" log="$log"
EOF
  cat >> "$after/$p" <<'EOF'
# Compared: headless runs on a virtual clock or a script, with a seed of their own (given, or
# the one a replayed recording carries); any other run goes straight to the program.
scripted=0 headless=0 seeded=0 previous=
for arg in "$@"; do
  case "$arg" in
    --headless) headless=1 ;;
    --dt|--events) scripted=1 ;;
    --seed) seeded=1 ;;
  esac
  if [ "$previous" = --events ] && grep -q '^# seed' "$arg" 2>/dev/null; then seeded=1; fi
  previous=$arg
done
if [ $headless = 0 ] || [ $scripted = 0 ] || [ $seeded = 0 ]; then
  exec -a "$0" "$after/$program.after" "$@"
fi
run=$(mktemp -d "$work/run-XXXXXX")
cat > "$run/stdin"
(exec -a "$0" "$before/$program" "$@") < "$run/stdin" > "$run/before.out" 2> "$run/before.err"
echo $? > "$run/before.status"
(exec -a "$0" "$after/$program.after" "$@") < "$run/stdin" > "$run/after.out" 2> "$run/after.err"
status=$?
echo $status > "$run/after.status"
# Peak memory and frame rate are the machine's, not the simulation's.
for side in before after; do
  sed -E 's/peak memory -?[0-9]+ kB, [0-9.naif]+ frames per second/peak memory, frame rate/' \
    "$run/$side.err" > "$run/$side.err.cmp"
done
verdict=same
cmp -s "$run/before.out" "$run/after.out" || verdict=DIFFERENT
cmp -s "$run/before.err.cmp" "$run/after.err.cmp" || verdict=DIFFERENT
cmp -s "$run/before.status" "$run/after.status" || verdict=DIFFERENT
echo "$verdict $run $(pwd) $program $*" >> "$log"
cat "$run/after.out"
cat "$run/after.err" >&2
exit $status
EOF
  chmod +x "$after/$p"
done

(cd "$(dirname "$after")" && ctest -j2 "$@") || true
restore
trap - EXIT
echo
echo "runs compared: $(wc -l < "$log"), different: $(grep -c '^DIFFERENT' "$log" || true)"
grep '^DIFFERENT' "$log" || true
echo "log: $log"
