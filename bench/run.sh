#!/usr/bin/env bash
# Builds the release configuration with its benchmarks and runs them all: every Google
# Benchmark under bench/, then the end-to-end figures at real-world scale with their
# baselines. Results go to build/release/bench-results/. Not part of the test suite.
#   bench/run.sh [--quick]   (--quick: the end-to-end figures at 10 000 entries only)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
results=$build/bench-results
sizes=10000,100000,200000
[ "${1:-}" = --quick ] && sizes=10000

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTREL_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target benchmarks
mkdir -p "$results"

# Every executable of the bench folders but the end-to-end driver.
for binary in $(find "$build/bench" -mindepth 2 -maxdepth 2 -type f -executable ! -name e2e_driver | sort); do
  name=$(basename "$binary")
  echo "== $name"
  "$binary" --benchmark_out="$results/$name.json" --benchmark_out_format=json
done

echo "== end to end"
python3 bench/endtoend.py "$build" "$results/end-to-end" --sizes "$sizes" | tee "$results/end-to-end.txt"
