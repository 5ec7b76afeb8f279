#!/usr/bin/env bash
# Fuzzes one target for real: builds fuzz_TARGET with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ and runs it for SECONDS from its seeds. An input that
# finds a fault is left in build-fuzz/fuzz/artifacts/TARGET/; once the fault is mended, copy it
# into fuzz/regressions/TARGET/ so that every test run replays it. The game's own log output is
# silenced while fuzzing (it would cost most of the time); the fuzzer's report goes to stderr.
#   scripts/fuzz.sh TARGET [SECONDS]     (targets: the game_add_fuzz_target names in fuzz/CMakeLists.txt)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
if [ $# -lt 1 ]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS]" >&2
  exit 2
fi
target="$1"
seconds="${2:-60}"
build="$here/build-fuzz"
scripts/install-deps.sh
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
GAME_BUILD_DIR="$build" scripts/configure.sh -DGAME_FUZZ=ON -DGAME_SANITIZER="fuzzer-no-link,address,undefined" \
  -DGAME_BUILD_BENCH=OFF
cmake --build "$build" --target "fuzz_$target"
corpus="$build/fuzz/corpus/$target"
artifacts="$build/fuzz/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
# libFuzzer runs a file argument once and stops: the seeds join the corpus folder instead.
while read -r seed; do
  [ -n "$seed" ] || continue
  if [ -d "$seed" ]; then
    find "$seed" -type f -exec cp --backup=numbered -t "$corpus" {} +
  else
    cp --backup=numbered "$seed" "$corpus/"
  fi
done < "$build/fuzz/$target.seeds"
exec "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 -close_fd_mask=1 "$corpus"
