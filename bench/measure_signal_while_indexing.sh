#!/bin/bash
# How long the program takes to end on SIGTERM while a 10 GB recording's
# screens are being counted (its first 20,000 bytes signal, then a hole).
#   bash bench/measure_signal_while_indexing.sh [BUILD_DIR] [ROUNDS]
# Each round opens it, lets the index run for two seconds, sends SIGTERM and
# times the exit; the median is printed last.
set -euo pipefail
source "$(dirname "$0")/measure_common.sh"
build=${1:-$here/build}
rounds=${2:-7}

recording=$work/long.raw
head -c 20000 /dev/urandom >"$recording"
truncate -s 10G "$recording"
times=()
for round in $(seq "$rounds"); do
  QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config "$build/quorvel" --open "$recording" 2>/dev/null &
  pid=$!
  pids+=("$pid")
  sleep 2
  start=$(date +%s%N)
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "round $round: exit status $status, $ms ms after SIGTERM"
  times+=("$ms")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print "median: " v[int((NR + 1) / 2)] " ms" }'
