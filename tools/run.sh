#!/usr/bin/env bash
# Builds Kammwerk, Kammlader and the installation medium (nothing else: no test programs, no
# benchmarks) in a build folder of its own, build-run, and starts Kammwerk. tools/test.sh keeps
# the folder build with its own settings; the two never reconfigure each other.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# Optimised as the test build is, but without debug information, which a user's start does not need
# and which makes compiling and linking much dearer.
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DKW_BUILD_TESTS=OFF -DKW_BUILD_BENCH=OFF >/dev/null
cmake --build build-run -j "$(nproc)" --target kammwerk kammlader installationsmedium
# The data folder that drive C: stands for; the program's marker and files live under ZRW. A first
# start sets it up itself from the installation medium beside the program (build-run/medium).
root="${KAMMWERK_ROOT:-$HOME}"
mkdir -p "$root"
export KAMMWERK_ROOT="$(cd "$root" && pwd)"
exec build-run/app/kammwerk "$@"
