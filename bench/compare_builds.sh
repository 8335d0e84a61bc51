#!/usr/bin/env bash
# bench_intake and bench_cursor of two builds, alternately, in one run:
#
#   bench/compare_builds.sh OLD_BUILD_DIR NEW_BUILD_DIR [ROUNDS]
#
# Each round runs both benchmarks of the old build and then of the new, with
# three repetitions each, and prints one line per median:
#   ROUND BUILD_DIR BENCHMARK NAME_median TIME UNIT ...
# On a shared machine QUORVEL_BENCH_CPU=N runs every benchmark on core N, so
# that both builds meet the same core and caches instead of wherever the
# scheduler puts them.
set -euo pipefail
old=$1
new=$2
rounds=${3:-2}
pin=()
if [ -n "${QUORVEL_BENCH_CPU:-}" ]; then
  pin=(taskset -c "$QUORVEL_BENCH_CPU")
fi
for round in $(seq "$rounds"); do
  for b in "$old" "$new"; do
    for t in bench_intake bench_cursor; do
      QT_QPA_PLATFORM=offscreen "${pin[@]}" "$b/bench/$t" --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true 2>/dev/null | grep median | sed "s|^|$round $b $t |"
    done
  done
done
