#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, as many at once as there are
# cores; each OpenGL test starts an Xvfb display of its own (support/display).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
scripts/install-deps.sh
scripts/configure.sh
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
cmake --build build
cd build
exec ctest --output-on-failure -j "$(nproc)" "$@"
