#!/usr/bin/env bash
# Checks the lock annotations of the engine and the runtime library with clang's thread-safety
# analysis: every library of platform/rtl and engine/ (tests left out) is compiled with
# -Wthread-safety -Werror=thread-safety in a clang configuration with KW_THREAD_SAFETY on (see
# cmake/Kammwerk.cmake). tools/test.sh checks them in its clang build of the fuzz targets, which
# compiles these libraries anyway; this script is the check on its own.
# Usage: tools/thread_safety_check.sh [build folder, default build-tsa]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-tsa}
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DKW_ONLY_LOWER=ON -DKW_BUILD_TESTS=OFF -DKW_THREAD_SAFETY=ON >/dev/null
cmake --build "$dir" -j "${KW_JOBS:-$(nproc)}" --target thread_safety
echo "thread-safety analysis: clean"
