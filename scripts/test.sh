#!/usr/bin/env bash
# Sets up, builds and runs every test of Quorvel: the whole suite in the
# normal build, side by side with a smoke run of the benchmarks and with the
# whole suite again built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and meanwhile a bounded run of each fuzzer, and
# of the intake fuzzer built without the sanitizers (its speed). Each pass
# writes to a log of its own, printed when all are done.
#   scripts/test.sh              the whole run, once
#   scripts/test.sh --stress N   the normal and the sanitizer pass N times,
#                                side by side as in the whole run, with two
#                                busy loops per core beside them; every
#                                failure is reported with its test's output
#   QUORVEL_FUZZ_SECONDS=n   seconds per fuzzer (default 60, 0 leaves fuzzing out)
#   QUORVEL_TEST_JOBS=n      tests each pass runs at once (default: the number
#                            of cores, at most 8)
# The run changes nothing outside the checkout and the temporary folder, and
# checks so at its end: the folders above the checkout keep their modes, and
# no process, mount, lock file or temporary file of the run is left.
set -euo pipefail

usage() {
  sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"
}
stress=0
while [ $# -gt 0 ]; do
  case $1 in
    --stress)
      stress=${2:-}
      shift $(($# > 1 ? 2 : 1))
      ;;
    --stress=*)
      stress=${1#--stress=}
      shift
      ;;
    -h | --help)
      usage
      exit 0
      ;;
    *)
      echo "test.sh: unknown argument '$1'" >&2
      usage >&2
      exit 2
      ;;
  esac
done
if ! [[ $stress =~ ^[0-9]+$ ]]; then
  echo "test.sh: --stress takes a number of rounds, not '$stress'" >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
fuzz_seconds=${QUORVEL_FUZZ_SECONDS:-60}
[ "$stress" -eq 0 ] || fuzz_seconds=0
jobs=${QUORVEL_TEST_JOBS:-$(nproc)}
if [ "$jobs" -gt 8 ]; then
  jobs=8
fi

# What the run must leave as it found it: the modes of the folders on the
# way to the checkout, and what is in the lock directories.
folder_modes() {
  local reach= part
  local -a parts
  IFS=/ read -r -a parts <<<"${here#/}"
  for part in "${parts[@]}"; do
    reach=$reach/$part
    stat -c '%a %U:%G %n' "$reach"
  done
}
lock_dirs=$(realpath -e /run/lock /var/lock 2>/dev/null | sort -u)
lock_files() {
  local d
  for d in $lock_dirs; do
    find "$d" -mindepth 1 -maxdepth 1 2>/dev/null
  done | sort
}
x_locks() {
  find /tmp -maxdepth 1 -name '.X*-lock' 2>/dev/null | sort
}
modes_before=$(folder_modes)
locks_before=$(lock_files)
x_locks_before=$(x_locks)

# Everything of the run in one folder: the logs, the fuzzers' scratch
# corpora, and the tests' own temporary and runtime folders. Others (nobody)
# pass through it to their homes in tmp.
run=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-test.XXXXXX")
chmod 755 "$run"
mkdir -m 1777 "$run/tmp"
mkdir -m 700 "$run/runtime"
pids=()
busy=()
groups=()
end_run() {
  local p
  for p in "${busy[@]}" "${groups[@]/#/-}" "${pids[@]}"; do
    kill -TERM -- "$p" 2>/dev/null || true
  done
  rm -rf "$run"
}
trap end_run EXIT
trap 'exit 130' INT TERM

"$here/scripts/setup.sh" "$here/build"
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

# From here on, whatever the tests and the programs they start make in the
# temporary folder is the run's; the processes carry the run's name.
export TMPDIR=$run/tmp XDG_RUNTIME_DIR=$run/runtime QUORVEL_TEST_RUN=$run
export QUORVEL_NOBODY_COPY=$run/copies

# Run as root, the tests that touch devices, locks and files run again as
# nobody (tests/asnobody.sh), who must reach this checkout's programs;
# without root they are left out, the suite being an ordinary user's already.
exclude=
if [ "$(id -u)" -eq 0 ]; then
  closed=
  while read -r mode owner path; do
    setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$path" || { closed=$path; break; }
  done <<<"$modes_before"
  if [ -n "$closed" ]; then
    if unshare --mount --propagation private true 2>/dev/null; then
      echo "test.sh: nobody cannot pass $closed; the runs as nobody see this checkout in a mount namespace of their own"
    else
      echo "test.sh: nobody cannot pass $closed and no mount namespace can be made; the runs as nobody use copies"
    fi
  fi
else
  exclude=_nobody$
  echo "test.sh: not run as root: the tests run as nobody ($(ctest --test-dir "$here/build" -N -R "$exclude" | grep -c 'Test *#')) are left out"
fi

# The reliability tests' own figures, from the log of a ctest run.
figures() {
  grep -hE 'QINFO.*(sequences, [0-9]+ steps|faults: |bytes streamed)' "$1" \
    | sed 's/^QINFO *: *[A-Za-z0-9_:()]* /  /' || true
}

# The normal pass, the benchmarks and the sanitizer pass: the tests mostly
# wait (on terminals, timers, Xvfb) and the smoke run measures nothing, so
# the three fit side by side. Each ends by writing its status to $1.status.
normal_pass() {
  local status=0
  echo "== tests (normal build)"
  ctest --test-dir "$here/build" --output-on-failure --timeout 900 -j "$jobs" ${exclude:+-E "$exclude"} || status=1
  cp "$here/build/Testing/Temporary/LastTest.log" "$1.ctest" 2>/dev/null || true
  figures "$1.ctest"
  echo "$status" >"$1.status"
}
bench_pass() {
  local status=0 b
  # The benchmarks once, briefly: they must still build, run and find their
  # results right (the stream run fails if a byte is left unprocessed or the
  # plot differs from the byte-by-byte result); --smoke reports their
  # figures against the budgets without failing on them, which is the
  # benchmarks' own business (docs/performance.md). Each has the tests'
  # 15 minutes (a few seconds is usual), so a hang fails the run instead of
  # holding it for ever.
  echo "== benchmarks (smoke run)"
  for b in "bench_intake --benchmark_min_time=0.01" "bench_cursor --benchmark_min_time=0.01" \
      "bench_frequencies --benchmark_min_time=0.01" "bench_measurementpanel --benchmark_min_time=0.01" \
      "bench_stream --benchmark_filter=rate:1000000/MB:8/noise:0" \
      "bench_history --benchmark_filter=BM_BrowseScreen|BM_Recording100MB/xSpan:400" "bench_overview" \
      "bench_find --benchmark_filter=BM_Scan100MB/kind:0|BM_GoToMatch"; do
    # shellcheck disable=SC2086
    timeout 900 "$here/build/bench/"$b --smoke || { status=1; echo "FAILED: ${b%% *}"; }
  done
  echo "$status" >"$1.status"
}
sanitizer_pass() {
  local status=0
  echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
  ctest --preset asan -j "$jobs" ${exclude:+-E "^install_|$exclude"} || status=1
  cp "$here/build-asan/Testing/Temporary/LastTest.log" "$1.ctest" 2>/dev/null || true
  figures "$1.ctest"
  echo "$status" >"$1.status"
}

# Starts a pass in a process group of its own, so that an interrupt ends it
# with every test it started (started in the background, they would ignore
# ^C); its log is $run/NAME.log.
start_pass() {
  local fn=$1 name=$2
  set -m
  "$fn" "$run/$name" >"$run/$name.log" 2>&1 &
  set +m
  groups+=($!)
}
wait_passes() {
  local g
  for g in "${groups[@]}"; do
    wait "$g" || true
  done
  groups=()
}

# The failing tests of a pass, from its summary, and what each printed,
# from ctest's own log (each test's output between its header and its end).
failed_tests() {
  awk '/^The following tests FAILED:/ { on = 1; next } on && /^[ \t]*[0-9]+ - / { print $3 } on && !/^[ \t]*[0-9]+ - / { on = 0 }' "$1"
}
test_output() {
  awk -v name="$2" '
    /^[0-9]+\/[0-9]+ Testing: / { on = ($3 == name) }
    on { print }
    on && /^"[^"]*" end time:/ { on = 0 }' "$1"
}

failed=0
loads=()
if [ "$stress" -gt 0 ]; then
  # Two busy loops per core beside the passes, as a machine shared with
  # other builds is loaded; ended by the script, by their pids.
  loops=$((2 * $(nproc)))
  echo "== stress: $stress rounds of the normal and sanitizer passes beside $loops busy loops"
  for _ in $(seq "$loops"); do
    sh -c 'while :; do :; done' &
    busy+=($!)
  done
  report=$run/stress-report
  : >"$report"
  for round in $(seq "$stress"); do
    start=$SECONDS
    start_pass normal_pass "normal-$round"
    start_pass sanitizer_pass "asan-$round"
    # The load beside the round, sampled while it runs.
    sampled=()
    while kill -0 "${groups[0]}" 2>/dev/null || kill -0 "${groups[1]}" 2>/dev/null; do
      sampled+=("$(cut -d' ' -f1 /proc/loadavg)")
      sleep 5
    done
    wait_passes
    load="${sampled[*]:-?}"
    load=$(tr ' ' '\n' <<<"$load" | sort -n | sed -n '1p;$p' | paste -sd- -)
    line="round $round/$stress: $((SECONDS - start)) s, load $load"
    for pass in normal asan; do
      log=$run/$pass-$round
      if [ "$(cat "$log.status" 2>/dev/null)" = 0 ]; then
        line="$line, $pass passed"
      else
        failed=1
        tests=$(failed_tests "$log.log" | paste -sd' ' -)
        line="$line, $pass FAILED (${tests:-no test named: see its log})"
        {
          echo "==== round $round, the ${pass/asan/sanitizer} pass: ${tests:-its log}"
          if [ -n "$tests" ]; then
            for t in $tests; do
              test_output "$log.ctest" "$t"
            done
          else
            cat "$log.log"
          fi
        } >>"$report"
      fi
    done
    echo "$line"
    echo "$line" >>"$run/stress-summary"
  done
  for p in "${busy[@]}"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  busy=()
  cat "$report"
  echo "== stress summary"
  cat "$run/stress-summary"
else
  # The fuzzers run in the background while the suites run: they take one
  # core each, and their time is bounded.
  # Each run: name, build directory, fuzzer; the plain build's intake
  # fuzzer runs as well, from the same seed corpus.
  runs=(intake numbertext serialline plain-intake)
  run_builds=(build-fuzz build-fuzz build-fuzz build-fuzz-plain)
  run_fuzzers=(intake numbertext serialline intake)
  if [ "$fuzz_seconds" -gt 0 ]; then
    echo "== fuzzing (clang 14, libFuzzer, ${fuzz_seconds} s per fuzzer, in the background)"
    for i in "${!runs[@]}"; do
      r=${runs[$i]}
      f=${run_fuzzers[$i]}
      # New inputs go to a scratch corpus; the committed one is only read.
      mkdir -p "$run/$r"
      "$here/${run_builds[$i]}/fuzz/fuzz_$f" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
        -artifact_prefix="$run/$r-" "$run/$r" "$here/fuzz/corpus/$f" >"$run/$r.log" 2>&1 &
      pids+=($!)
    done
  fi

  echo "== tests: the normal build, the benchmarks and the sanitizer build, side by side"
  start_pass normal_pass normal
  start_pass bench_pass bench
  start_pass sanitizer_pass asan
  wait_passes
  for pass in normal bench asan; do
    cat "$run/$pass.log"
    # A pass that wrote no status did not get to its end.
    if [ "$(cat "$run/$pass.status" 2>/dev/null)" != 0 ]; then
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
      grep -v '^#' "$run/$r.log" | tail -n 40
      for a in "$run/$r-"*; do
        [ -e "$a" ] && cp "$a" "$here/$b/" && echo "input kept as $b/$(basename "$a")"
      done
      continue
    fi
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/$r.log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$run/$r.log")
    cov=$(grep -o 'cov: [0-9]*' "$run/$r.log" | tail -n 1)
    if [ -z "$executed" ] || [ -z "$rate" ]; then
      failed=1
      echo "$name ended without its final figures:"
      grep -v '^#' "$run/$r.log" | tail -n 40
      continue
    fi
    echo "$name: $executed executions ($rate per second, $cov), no failure"
  done
  pids=()
  for pass in normal bench asan; do
    [ "$(cat "$run/$pass.status" 2>/dev/null)" = 0 ] || echo "FAILED: the ${pass/asan/sanitizer} pass (its log above)"
  done
fi

# Nothing of the run may be left. Processes carry its name in their
# environment; a program that is still on its way out gets a while. Other
# programs' files come and go meanwhile (other builds and runs on the
# machine): a file that is gone when read is no failure of this script's.
set +e
echo "== what the run left"
left=0
run_processes() {
  local p
  for p in /proc/[0-9]*; do
    case ${p#/proc/} in $$ | "$BASHPID") continue ;; esac
    if grep -qsz -Fx "QUORVEL_TEST_RUN=$run" "$p/environ"; then
      echo "${p#/proc/}"
    fi
  done
}
deadline=$((SECONDS + 20))
while [ -n "$(run_processes)" ] && [ "$SECONDS" -lt "$deadline" ]; do
  sleep 0.5
done
stray=$(run_processes)
if [ -n "$stray" ]; then
  left=1
  echo "LEFT: processes of the run:"
  for p in $stray; do
    echo "  $p: $(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)"
    kill -KILL "$p" 2>/dev/null || true
  done
fi
mounts=$(awk -v run="$run" 'index($5, run) == 1 { print $5 }' /proc/self/mountinfo)
if [ -n "$mounts" ]; then
  left=1
  echo "LEFT: mounts: $mounts"
  for m in $mounts; do
    umount -l "$m" 2>/dev/null || true
  done
fi
# A lock file is the run's when its process is gone or is one of the run's;
# another program's at work on this machine is not.
new_locks=$(comm -13 <(echo "$locks_before") <(lock_files))
for l in $new_locks; do
  [ -e "$l" ] || continue
  pid=$(head -c 64 "$l" 2>/dev/null | tr -d '\0' | awk 'NR == 1 { print $1 + 0 }')
  if [ -z "$pid" ] || [ "$pid" -le 0 ] || ! kill -0 "$pid" 2>/dev/null \
      || grep -qsz -Fx "QUORVEL_TEST_RUN=$run" "/proc/$pid/environ"; then
    left=1
    echo "LEFT: lock file $l (process ${pid:-unknown})"
  fi
done
for l in $(comm -13 <(echo "$x_locks_before") <(x_locks)); do
  [ -e "$l" ] || continue
  pid=$(tr -d ' \n' 2>/dev/null <"$l")
  if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
    left=1
    echo "LEFT: X server lock $l (process ${pid:-unknown} gone)"
  fi
done
temporary=$(find "$run/tmp" -mindepth 1 -maxdepth 1 2>/dev/null | sort)
if [ -n "$temporary" ]; then
  left=1
  echo "LEFT: in the temporary folder:"
  sed 's/^/  /' <<<"$temporary"
fi
modes_after=$(folder_modes)
if [ "$modes_after" != "$modes_before" ]; then
  left=1
  echo "LEFT: folders above the checkout changed:"
  diff <(echo "$modes_before") <(echo "$modes_after") | sed -n 's/^[<>] /  /p'
fi
if [ "$left" -eq 0 ]; then
  echo "nothing: every folder above the checkout as it was; no process, mount, lock file or temporary file of the run"
else
  failed=1
  echo "FAILED: the run left the above behind"
fi
exit "$failed"
