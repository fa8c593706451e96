#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
scripts/build.sh -DVOIDRUN_WERROR=$werror
cd build
ctest --output-on-failure -j2 "$@"
