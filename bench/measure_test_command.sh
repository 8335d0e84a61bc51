#!/usr/bin/env bash
# Wall time of the README's test command (scripts/test.sh) in two source
# trees, run one after the other, alternately, ROUNDS times (default 3): the
# first tree first in odd rounds, the second first in even ones. Build both
# first (one run each); this measures what a second run costs. Prints one
# line per run with the load average before it, then the median of each tree
# and their ratio. QUORVEL_FUZZ_SECONDS and QUORVEL_TEST_JOBS pass through.
#
#   bench/measure_test_command.sh OLD_TREE NEW_TREE [ROUNDS]
#
# Each run's whole output is kept in LOG_DIR (default: a new folder in /tmp),
# named after the round and the tree.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_TREE NEW_TREE [ROUNDS]" >&2
  exit 2
fi
trees=("$(cd "$1" && pwd)" "$(cd "$2" && pwd)")
names=(old new)
rounds=${3:-3}
logs=${LOG_DIR:-$(mktemp -d)}
mkdir -p "$logs"
echo "logs in $logs; QUORVEL_FUZZ_SECONDS=${QUORVEL_FUZZ_SECONDS:-60 (default)}"

times=("" "")
for round in $(seq "$rounds"); do
  order=(0 1)
  [ $((round % 2)) -eq 0 ] && order=(1 0)
  for i in "${order[@]}"; do
    log=$logs/round$round-${names[$i]}.log
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    start=$(date +%s.%N)
    status=0
    bash "${trees[$i]}/scripts/test.sh" >"$log" 2>&1 || status=$?
    seconds=$(echo "$(date +%s.%N) - $start" | bc)
    failed=$(grep -hE '^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Not Run)\)|FAILED' "$log" \
      | sed 's/^\s*//' | tr '\n' ';' || true)
    printf 'round %d %s %.1f s status %d load before %s %s\n' "$round" "${names[$i]}" "$seconds" "$status" \
      "$load" "$failed"
    times[i]="${times[$i]} $seconds"
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
old=$(echo "${times[0]}" | median)
new=$(echo "${times[1]}" | median)
printf 'median old %.1f s, new %.1f s, new/old %.2f\n' "$old" "$new" "$(echo "$new / $old" | bc -l)"
