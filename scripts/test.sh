#!/usr/bin/env bash
# Sets up, builds and runs every test of Quorvel: the whole suite in the
# normal build, side by side with a smoke run of the benchmarks and with the
# whole suite again built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and meanwhile a bounded run of each fuzzer, and
# of the intake fuzzer built without the sanitizers (its speed). Each pass
# writes to a log of its own, printed when all are done.
#   QUORVEL_FUZZ_SECONDS=n   seconds per fuzzer (default 60, 0 leaves fuzzing out)
#   QUORVEL_TEST_JOBS=n      tests each pass runs at once (default: the number
#                            of cores, at most 8)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
fuzz_seconds=${QUORVEL_FUZZ_SECONDS:-60}
jobs=${QUORVEL_TEST_JOBS:-$(nproc)}
if [ "$jobs" -gt 8 ]; then
  jobs=8
fi

# The reliability tests' own figures, from the log of the last ctest run.
figures() {
  grep -hE 'QINFO.*(sequences, [0-9]+ steps|faults: |bytes streamed)' "$1/Testing/Temporary/LastTest.log" \
    | sed 's/^QINFO *: *[A-Za-z0-9_:()]* /  /' || true
}

"$here/scripts/setup.sh" "$here/build"
# Run as root, some tests run again as the ordinary user nobody, starting the
# programs of this checkout: every folder above it must let others pass
# through. A clone in a private folder (mktemp -d makes one) does not; such a
# folder gets the search bit for others, and says so.
if [ "$(id -u)" -eq 0 ]; then
  IFS=/ read -r -a parts <<<"${here#/}"
  reach=
  for part in "${parts[@]}"; do
    reach=$reach/$part
    if ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$reach"; then
      chmod o+x "$reach"
      echo "test.sh: $reach lets others pass now, for the runs as nobody"
    fi
  done
fi
# The sanitizer build has its own directory (build-asan) and settings, in
# CMakePresets.json; the test preset sets ASAN_OPTIONS and UBSAN_OPTIONS.
cmake --preset asan >/dev/null
cmake --build --preset asan
if [ "$fuzz_seconds" -gt 0 ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
  cmake --preset fuzz-plain >/dev/null
  cmake --build --preset fuzz-plain
fi

# The fuzzers run in the background while the suites run: they take one core
# each, and their time is bounded.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each run: name, build directory, fuzzer; the plain build's intake fuzzer
# runs as well, from the same seed corpus.
runs=(intake numbertext serialline plain-intake)
run_builds=(build-fuzz build-fuzz build-fuzz build-fuzz-plain)
run_fuzzers=(intake numbertext serialline intake)
pids=()
if [ "$fuzz_seconds" -gt 0 ]; then
  echo "== fuzzing (clang 14, libFuzzer, ${fuzz_seconds} s per fuzzer, in the background)"
  for i in "${!runs[@]}"; do
    r=${runs[$i]}
    f=${run_fuzzers[$i]}
    # New inputs go to a scratch corpus; the committed one is only read.
    mkdir -p "$work/$r"
    "$here/${run_builds[$i]}/fuzz/fuzz_$f" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
      -artifact_prefix="$work/$r-" "$work/$r" "$here/fuzz/corpus/$f" >"$work/$r.log" 2>&1 &
    pids+=($!)
  done
fi

# The normal pass, the benchmarks and the sanitizer pass: the tests mostly
# wait (on terminals, timers, Xvfb) and the smoke run measures nothing, so
# the three fit side by side. Each ends by writing its status.
normal_pass() {
  local status=0
  echo "== tests (normal build)"
  ctest --test-dir "$here/build" --output-on-failure --timeout 900 -j "$jobs" || status=1
  figures "$here/build"
  echo "$status" >"$work/normal.status"
}
bench_pass() {
  local status=0
  # The benchmarks once, briefly: they must still build and run, and the
  # stream run fails if a byte is left unprocessed or the plot differs from
  # the byte-by-byte result. Figures: docs/performance.md.
  # Each has 5 minutes (a few seconds is usual), so a hang fails the run
  # instead of holding it for ever.
  echo "== benchmarks (smoke run)"
  timeout 300 "$here/build/bench/bench_intake" --benchmark_min_time=0.01 || status=1
  timeout 300 "$here/build/bench/bench_cursor" --benchmark_min_time=0.01 || status=1
  timeout 300 "$here/build/bench/bench_spectrum" --benchmark_min_time=0.01 || status=1
  timeout 300 "$here/build/bench/bench_stream" --benchmark_filter='rate:1000000/MB:8/noise:0' || status=1
  timeout 300 "$here/build/bench/bench_history" --benchmark_filter='BM_BrowseScreen|BM_Recording100MB/xSpan:400' || status=1
  echo "$status" >"$work/bench.status"
}
sanitizer_pass() {
  local status=0
  echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
  ctest --preset asan -j "$jobs" || status=1
  figures "$here/build-asan"
  echo "$status" >"$work/asan.status"
}

echo "== tests: the normal build, the benchmarks and the sanitizer build, side by side"
# Each pass in a process group of its own, so that an interrupt ends it with
# every test it started (started in the background, they would ignore ^C).
set -m
normal_pass >"$work/normal.log" 2>&1 &
normal=$!
bench_pass >"$work/bench.log" 2>&1 &
bench=$!
sanitizer_pass >"$work/asan.log" 2>&1 &
sanitizer=$!
set +m
trap 'kill -TERM -- "-$normal" "-$bench" "-$sanitizer" "${pids[@]}" 2>/dev/null; exit 130' INT TERM
wait "$normal" || true
wait "$bench" || true
wait "$sanitizer" || true
trap - INT TERM
failed=0
for pass in normal bench asan; do
  cat "$work/$pass.log"
  # A pass that wrote no status did not get to its end.
  if [ "$(cat "$work/$pass.status" 2>/dev/null)" != 0 ]; then
    failed=1
  fi
done

for i in "${!pids[@]}"; do
  r=${runs[$i]}
  b=${run_builds[$i]}
  name=fuzz_${run_fuzzers[$i]}
  [ "$b" = build-fuzz ] || name="$name ($b)"
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "$name FAILED:"
    grep -v '^#' "$work/$r.log" | tail -n 40
    for a in "$work/$r-"*; do
      [ -e "$a" ] && cp "$a" "$here/$b/" && echo "input kept as $b/$(basename "$a")"
    done
    continue
  fi
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$r.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$r.log")
  cov=$(grep -o 'cov: [0-9]*' "$work/$r.log" | tail -n 1)
  if [ -z "$executed" ] || [ -z "$rate" ]; then
    failed=1
    echo "$name ended without its final figures:"
    grep -v '^#' "$work/$r.log" | tail -n 40
    continue
  fi
  echo "$name: $executed executions ($rate per second, $cov), no failure"
done
for pass in normal bench asan; do
  [ "$(cat "$work/$pass.status" 2>/dev/null)" = 0 ] || echo "FAILED: the ${pass/asan/sanitizer} pass (its log above)"
done
exit "$failed"
