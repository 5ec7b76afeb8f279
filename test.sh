#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (OpenGL tests under Xvfb).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
scripts/install-deps.sh
scripts/configure.sh
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
cmake --build build
cd build
exec xvfb-run -a -s "-screen 0 1280x720x24" ctest --output-on-failure -j "$(nproc)" "$@"
