#!/usr/bin/env bash
# Builds the program and starts it on its shipped definitions.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)"
exec build/release/tarvel/tarvel "$@"
