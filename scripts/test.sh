#!/usr/bin/env bash
# Builds and runs every test: the release build, then the same tests under
# AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer, then short
# fuzz runs. `scripts/test.sh quick` runs the release build's tests only.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
mode=${1:-all}

build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_tests() {
  ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout 600
}

# The browser tests drive Debian's chromium through playwright-core.
(cd tests/browser && npm ci --no-audit --no-fund --loglevel=error) ||
  echo "npm ci failed: the browser tests will be skipped"

echo "== release build"
build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tests build/release
[ "$mode" = quick ] && exit 0

echo "== address and undefined behaviour sanitizers"
build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTREL_SANITIZE="address;undefined" -DVESTREL_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build/asan

echo "== thread sanitizer"
build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTREL_SANITIZE=thread -DVESTREL_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_tests build/tsan

if [ -f tests/fuzz/CMakeLists.txt ]; then
  echo "== fuzz targets"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVESTREL_FUZZ=ON -DVESTREL_BENCH=OFF >/dev/null
  cmake --build build/fuzz -j "$jobs" --target fuzzers
  scripts/fuzz.sh build/fuzz "${VESTREL_FUZZ_SECONDS:-30}"
fi

# Printed last so that the summary line reads for the whole run.
echo "== all test builds passed"
run_tests build/release | grep -E 'tests passed|tests failed' 
