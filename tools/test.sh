#!/usr/bin/env bash
# Builds everything and the Debian package, and runs all tests; then builds the test programs of
# every layer with AddressSanitizer and UndefinedBehaviorSanitizer and runs them too; then checks
# the engine's threaded tests with ThreadSanitizer; and builds (does not run) the fuzz targets with
# clang, checking the engine's lock annotations with clang's thread-safety analysis in that build.
# Each build after the first runs beside the test run before it (see behind).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
# Many tests spend much of their time waiting for the disk to sync: twice as many run at once.
test_jobs=$((jobs * 2))
export QT_QPA_PLATFORM=offscreen

# The work after each test run (the benchmarks' smoke run and the next builds) runs beside it, at a
# lower priority, its output in a log of its own that is shown when it is waited for: it takes the
# cores that the tests leave idle (waiting for the disk and for timers, and beside the last long
# shards), and the test run keeps the cores it uses. What fails there fails the run when it is
# waited for. It runs in a process group of its own, which is ended when the run stops early.
behind_pid=
behind() {
  local log=$1
  shift
  set -m
  ( renice -n 10 -p "$BASHPID" >/dev/null; "$@" ) </dev/null >"$log" 2>&1 &
  behind_pid=$!
  set +m
}
trap 'if [ -n "$behind_pid" ]; then kill -TERM -- "-$behind_pid" 2>/dev/null || true; fi' EXIT
wait_behind() {
  local log=$1 status=0
  wait "$behind_pid" || status=$?
  behind_pid=
  cat "$log"
  return "$status"
}

# Every benchmark and crash campaign once in its short form (half a minute), so that one that no
# longer starts fails here.
bench_and_asan_build() {
  bash tools/bench_smoke.sh build
  if [ "${KW_SKIP_SANITIZE:-0}" != 1 ]; then
    # One sanitizer build of every layer's test programs (platform, engine, the Qt front end and the
    # program's folders); the programs, the installation medium and the benchmarks are not built.
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKW_SANITIZE=ON -DKW_ONLY_LOWER=OFF >/dev/null
    local test_targets
    mapfile -t test_targets < <(ninja -C build-asan -t targets all | sed -n -e '/^cmake_/d' -e 's/^\([a-z0-9_]*_tests\): phony$/\1/p')
    cmake --build build-asan -j "$jobs" --target "${test_targets[@]}"
  fi
}

# The engine's tests of sessions on several threads with ThreadSanitizer, in one program of the
# files that hold them (engine/CMakeLists.txt lists the files). A test runs here when its name
# matches tsan_tests: name a new one with "Thread" or "Concurrent" in it, or add it to the
# pattern. Tests that fork stay out.
tsan_tests='*Thread*:*Concurrent*:*SeveralSessions*:*StructureChangeHold*'

# The ThreadSanitizer build, then the fuzz targets built (not run) with clang; the same clang build
# checks the lock annotations of the engine and the runtime library with clang's thread-safety
# analysis (KW_THREAD_SAFETY), as it compiles those libraries anyway. Either of the two goes on
# alone when the other is skipped.
tsan_and_fuzz_build() {
  if [ "${KW_SKIP_TSAN:-0}" != 1 ]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKW_TSAN=ON -DKW_ONLY_LOWER=ON >/dev/null
    cmake --build build-tsan -j "$jobs" --target threaded_tests
  fi
  local fuzz_targets=()
  if [ "${KW_SKIP_FUZZ_BUILD:-0}" != 1 ]; then fuzz_targets+=(fuzz_all); fi
  if [ "${KW_SKIP_THREAD_SAFETY:-0}" != 1 ]; then fuzz_targets+=(thread_safety); fi
  if ((${#fuzz_targets[@]})); then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
      -DKW_FUZZ=ON -DKW_THREAD_SAFETY=ON -DKW_ONLY_LOWER=ON -DKW_BUILD_TESTS=OFF >/dev/null
    cmake --build build-fuzz -j "$jobs" --target "${fuzz_targets[@]}"
  fi
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKW_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
# The Debian package; a test installs it into a temporary root.
cmake --build build -j "$jobs" --target kammwerk_deb
# A user's first start from the build tree, before the long test run.
bash tools/start_check.sh build

behind build/asan-build.log bench_and_asan_build
(cd build && ctest --output-on-failure -j "$test_jobs" --timeout 600)
wait_behind build/asan-build.log

behind build/tsan-fuzz-build.log tsan_and_fuzz_build
if [ "${KW_SKIP_SANITIZE:-0}" != 1 ]; then
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     LSAN_OPTIONS="suppressions=$PWD/../tools/lsan_suppressions.txt:print_suppressions=0" \
     ctest --output-on-failure -j "$test_jobs" --timeout 900)
fi
wait_behind build/tsan-fuzz-build.log

if [ "${KW_SKIP_TSAN:-0}" != 1 ]; then
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tools/tsan_suppressions.txt" \
    build-tsan/engine/threaded_tests --gtest_filter="$tsan_tests" --gtest_brief=1
fi
