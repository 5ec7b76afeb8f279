#!/usr/bin/env bash
# Starts the game RUNS times (5 unless given) on a fresh settings folder each, under its own
# Xvfb display, and prints each run's start-up phases and the median time to the first drawn
# frame of the title. A fresh folder makes each a first start, which opens a second device to
# read the graphics vendor; with "later" each folder is first started once untimed, so the runs
# timed are later starts. Run from the repository's root after building build/game; put
# `taskset -c ...` before it to keep it to some processors.
#   scripts/startup-times.sh [RUNS] [SECONDS PER RUN] [first|later]
set -euo pipefail
runs="${1:-5}"
seconds="${2:-12}"
kind="${3:-first}"
build="${GAME_BUILD_DIR:-build}"
work="$(mktemp -d /tmp/startup-times.XXXXXX)"
trap 'rm -rf "$work"' EXIT
firsts=()
for ((i = 1; i <= runs; ++i)); do
  mkdir -p "$work/$i"
  if [ "$kind" = later ]; then
    XDG_DATA_HOME="$work/$i" XDG_CONFIG_HOME="$work/$i" timeout -s TERM "$seconds" \
      "$build/own_display" "$build/game" >/dev/null 2>&1 || true
  fi
  XDG_DATA_HOME="$work/$i" XDG_CONFIG_HOME="$work/$i" timeout -s TERM "$seconds" \
    "$build/own_display" "$build/game" >"$work/$i/out.txt" 2>&1 || true
  echo "run $i:"
  grep -E "^Start-up phase:|^Title frames:" "$work/$i/out.txt" | sed 's/^/  /' || true
  line="$(grep -m1 "^Start-up: the first frame" "$work/$i/out.txt" || true)"
  echo "  ${line:-no first frame}"
  first="$(sed -n 's/.* drawn \([0-9.]*\) s after the start\./\1/p' <<<"$line")"
  [ -n "$first" ] && firsts+=("$first")
done
if [ "${#firsts[@]}" -gt 0 ]; then
  median="$(printf '%s\n' "${firsts[@]}" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}')"
  echo "first frame (s): ${firsts[*]}; median $median"
fi
