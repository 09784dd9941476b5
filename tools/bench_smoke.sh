#!/usr/bin/env bash
# Runs every program under bench/ once in its short form (bench/bench_short.h: tiny sizes, a
# millisecond of minimum time, one seed), so that a benchmark or crash campaign that no longer
# starts fails the test run. The figures mean nothing. Usage: tools/bench_smoke.sh <build folder>
set -euo pipefail
build=${1:-build}
export KW_BENCH_SHORT=1
status=0
run() {
  local name=$1
  shift
  local started=$SECONDS
  if "$build/bench/$name" "$@" >"$build/bench/$name.smoke.log" 2>&1; then
    echo "bench smoke: $name ok ($((SECONDS - started)) s)"
  else
    echo "bench smoke: $name FAILED, see $build/bench/$name.smoke.log"
    tail -n 20 "$build/bench/$name.smoke.log"
    status=1
  fi
}
shopt -s nullglob
for source in bench/*_bench.cpp; do
  name=$(basename "$source" .cpp)
  [ -x "$build/bench/$name" ] || continue  # not part of this build (show_bench needs the program)
  case $name in
    journal_crash_bench) run "$name" --seeds 1 --transactions 4 --commit-transactions 3 --recovery-transactions 2 --step 7 ;;
    journal_table_crash_bench) run "$name" --seeds 1 --steps 3 --step 40 ;;
    journal_writers_crash_bench)
      run "$name" --rounds 30 --kill-ms 20
      run "$name" --rounds 30 --kill-ms 20 --writers 1 --exclusive 2
      run "$name" --rounds 30 --kill-ms 20 --writers 2 --replacers 2 ;;
    show_upgrade_crash_bench) run "$name" --animals 20 --first 3000 --step 1000000 ;;
    *) run "$name" --benchmark_min_time=0.001 ;;
  esac
done
# The seeded differential run of SELECTs: first seed 1, one seed, a few statements.
run sql_differential_soak 1 1 0.1 5
exit $status
