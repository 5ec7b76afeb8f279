#!/usr/bin/env bash
# Configures build/ with Ninja (and ccache when present). Shared by run.sh and test.sh.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GAME_BUILD_DIR:-$here/build}"
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${GAME_BUILD_TYPE:-RelWithDebInfo}" "$@"
fi
