#!/usr/bin/env bash
# Builds everything and the Debian package, and runs all tests; then builds the test programs of
# every layer with AddressSanitizer and UndefinedBehaviorSanitizer and runs them too; then checks
# the engine's threaded tests with ThreadSanitizer; then builds (does not run) the fuzz targets with
# clang, checking the engine's lock annotations with clang's thread-safety analysis in that build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
# Many tests spend much of their time waiting for the disk to sync: twice as many run at once.
test_jobs=$((jobs * 2))

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKW_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
# The Debian package; a test installs it into a temporary root.
cmake --build build -j "$jobs" --target kammwerk_deb
export QT_QPA_PLATFORM=offscreen
# A user's first start from the build tree, before the long test run.
bash tools/start_check.sh build
(cd build && ctest --output-on-failure -j "$test_jobs" --timeout 600)
# Every benchmark and crash campaign once in its short form (half a minute), so that one that no
# longer starts fails here.
bash tools/bench_smoke.sh build

if [ "${KW_SKIP_SANITIZE:-0}" != 1 ]; then
  # One sanitizer build of every layer's test programs (platform, engine, the Qt front end and the
  # program's folders); the programs, the installation medium and the benchmarks are not built.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKW_SANITIZE=ON -DKW_ONLY_LOWER=OFF >/dev/null
  mapfile -t test_targets < <(ninja -C build-asan -t targets all | sed -n -e '/^cmake_/d' -e 's/^\([a-z0-9_]*_tests\): phony$/\1/p')
  cmake --build build-asan -j "$jobs" --target "${test_targets[@]}"
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     LSAN_OPTIONS="suppressions=$PWD/../tools/lsan_suppressions.txt:print_suppressions=0" \
     ctest --output-on-failure -j "$test_jobs" --timeout 900)
fi

if [ "${KW_SKIP_TSAN:-0}" != 1 ]; then
  # The engine's tests of sessions on several threads with ThreadSanitizer, in one program of the
  # files that hold them (engine/CMakeLists.txt lists the files). A test runs here when its name
  # matches tsan_tests: name a new one with "Thread" or "Concurrent" in it, or add it to the
  # pattern. Tests that fork stay out.
  tsan_tests='*Thread*:*Concurrent*:*SeveralSessions*:*StructureChangeHold*'
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKW_TSAN=ON -DKW_ONLY_LOWER=ON >/dev/null
  cmake --build build-tsan -j "$jobs" --target threaded_tests
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tools/tsan_suppressions.txt" \
    build-tsan/engine/threaded_tests --gtest_filter="$tsan_tests" --gtest_brief=1
fi

# The fuzz targets are built (not run) with clang; the same build checks the lock annotations of
# the engine and the runtime library with clang's thread-safety analysis (KW_THREAD_SAFETY), as it
# compiles those libraries anyway. Either goes on alone when the other is skipped.
fuzz_targets=()
if [ "${KW_SKIP_FUZZ_BUILD:-0}" != 1 ]; then fuzz_targets+=(fuzz_all); fi
if [ "${KW_SKIP_THREAD_SAFETY:-0}" != 1 ]; then fuzz_targets+=(thread_safety); fi
if ((${#fuzz_targets[@]})); then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DKW_FUZZ=ON -DKW_THREAD_SAFETY=ON -DKW_ONLY_LOWER=ON -DKW_BUILD_TESTS=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs" --target "${fuzz_targets[@]}"
fi
