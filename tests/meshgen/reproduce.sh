#!/usr/bin/env bash
# Runs scripts/make-data with the built generator and tool into a scratch directory and compares
# its output with the committed data files.
#   reproduce.sh SOURCE_DIR BIN_DIR
set -euo pipefail
root=$1
bin=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$root/scripts/make-data" --bin "$bin" --out "$out" >/dev/null
status=0
for made in "$out"/meshes/*.wrl "$out"/textures/test.tga; do
  committed=$root/data/${made#"$out"/}
  if ! cmp -s "$made" "$committed"; then
    echo "differs from scripts/make-data output: data/${made#"$out"/}" >&2
    status=1
  fi
done
exit $status
