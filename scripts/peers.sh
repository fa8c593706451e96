#!/usr/bin/env bash
# Installs the two libraries that bench_peers compares the engine with (Debian packages). Only
# that benchmark uses them; the programs and the tests never do, and the build works without.
set -euo pipefail
exec "$(dirname "$0")/deps.sh" libbullet-dev libfcl-dev
