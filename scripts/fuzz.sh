#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds each; a finding fails the run.
# Usage: scripts/fuzz.sh BUILD-DIR SECONDS
# Standard output (assertion reports of refused inputs) is dropped; libFuzzer reports on
# standard error, kept in BUILD-DIR/fuzz_NAME.log.
set -euo pipefail
cd "$(dirname "$0")/.."
# Absolute paths: a target may change its current folder (to keep its reports apart).
build=$(cd "$1" && pwd)
seconds=$2
found=0
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$build/fuzz-corpus/$name
  mkdir -p "$corpus"
  seeds=$PWD/tests/fuzz/seeds/${name#fuzz_}
  echo "-- $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="$build/" "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) >/dev/null 2>"$build/$name.log"; then
    tail -n 40 "$build/$name.log"
    found=1
  fi
done
exit $found
