#!/usr/bin/env bash
# Fuzzes one target for real: builds fuzz_TARGET with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ and runs it for SECONDS from its seeds. An input that
# finds a fault is left in build-fuzz/fuzz/artifacts/TARGET/; once the fault is mended, copy it
# into fuzz/regressions/TARGET/ so that every test run replays it. The game's own log output is
# silenced while fuzzing (it would cost most of the time); the fuzzer's report goes to stderr.
#   scripts/fuzz.sh TARGET [SECONDS] [LIBFUZZER OPTIONS...]
# (targets: the game_add_fuzz_target names in fuzz/CMakeLists.txt). Options go to libFuzzer as
# given and win over the defaults of the same name, e.g.
#   scripts/fuzz.sh dds 300 -rss_limit_mb=1024 -fork=2
#   scripts/fuzz.sh quests -max_total_time=90
# The files the targets write while they run go to a scratch folder inside build-fuzz/, which is
# removed when the run ends, however it ends.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
usage="usage: scripts/fuzz.sh TARGET [SECONDS] [-libfuzzer_option=value...]"
if [ $# -lt 1 ] || [[ "$1" == -* ]]; then
  echo "$usage" >&2
  exit 2
fi
target="$1"
shift
seconds=60
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
  if ! [[ "$1" =~ ^[0-9]+$ ]]; then
    echo "$usage" >&2
    exit 2
  fi
  seconds="$1"
  shift
fi
extra=()
for option in "$@"; do
  if ! [[ "$option" =~ ^-[a-z_]+=.*$ ]]; then
    echo "fuzz.sh: \"$option\" is not a libFuzzer option of the form -name=value" >&2
    echo "$usage" >&2
    exit 2
  fi
  extra+=("$option")
done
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

# Every process of the run (forked workers too) makes its scratch folder under this one.
scratch="$(mktemp -d "$build/fuzz/scratch-$target.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export GAME_FUZZ_SCRATCH="$scratch"

# The defaults, each left out when an option of the same name was given.
options=()
for default in "-max_total_time=$seconds" -timeout=10 -rss_limit_mb=2560 "-artifact_prefix=$artifacts/" \
  -print_final_stats=1 -close_fd_mask=1; do
  name="${default%%=*}"
  keep=1
  for option in "${extra[@]+"${extra[@]}"}"; do
    [ "${option%%=*}" = "$name" ] && keep=0
  done
  [ "$keep" = 1 ] && options+=("$default")
done
status=0
"$build/fuzz/fuzz_$target" "${options[@]}" "${extra[@]+"${extra[@]}"}" "$corpus" || status=$?
exit "$status"
