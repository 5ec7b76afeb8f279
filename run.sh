#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it on Content/. Extra arguments go to the game.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
build="${GAME_BUILD_DIR:-$here/build}"
scripts/install-deps.sh
scripts/configure.sh
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
cmake --build "$build" --target game
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  echo "run.sh: no DISPLAY set: the game runs under xvfb-run on a virtual screen that nobody sees." >&2
  exec xvfb-run -a -s "-screen 0 1280x720x24" "$build/game" "$@"
fi
exec "$build/game" "$@"
