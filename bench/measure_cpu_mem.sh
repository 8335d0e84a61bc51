#!/usr/bin/env bash
# CPU, wake-ups and memory of the real quorvel program under Xvfb.
#
#   bench/measure_cpu_mem.sh [BUILD_DIR]     (default: build)
#
# Needs Xvfb, xdotool and socat, and BUILD_DIR/quorvel and
# BUILD_DIR/tools/quorvel-sim built. Runs, one after the other:
#  1. start-up: VmRSS of the window with the port closed;
#  2. idle, port open, no data: the window connected (Command2) to a silent
#     simulated device; CPU ticks and context switches of all its threads over
#     IDLE_S seconds (default 10), without and with the keyboard focus;
#  3. line rate: sampling started (Command1), the simulator sending 1920
#     bytes a second; CPU share of one core over LINE_S seconds (default 20);
#  4. flood: FLOOD_MB megabytes (default 100) of random bytes written into a
#     fresh program's terminal as fast as it takes them; VmRSS sampled every
#     half second until the writer is done.
# The window sits at (0, 0) under Xvfb without a window manager; the clicks go
# to the buttons' centres, read from the window's control table.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/measure_common.sh"
read -r command1_x command1_y < <(centre_of Command1)
read -r command2_x command2_y < <(centre_of Command2)
build=$(cd "${1:-$here/build}" && pwd)
idle_s=${IDLE_S:-10}
line_s=${LINE_S:-20}
flood_mb=${FLOOD_MB:-100}
hz=$(getconf CLK_TCK)


display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# utime + stime of the whole process, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Context switches of each thread of the process: "tid voluntary involuntary".
switches() {
  for t in /proc/"$1"/task/*; do
    awk -v t="${t##*/}" '/^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2} END {print t, v, n}' "$t/status"
  done
}
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.5; }
start_quorvel() {
  QUORVEL_PORT=$1 "$build/quorvel" >"$work/quorvel.log" 2>&1 &
  quorvel=$!
  pids+=($quorvel)
  xdotool search --sync --onlyvisible --pid "$quorvel" >/dev/null
  sleep 2
}
measure() { # label seconds
  local t0 t1 v n
  t0=$(cpu_ticks "$quorvel"); switches "$quorvel" >"$work/switches0"
  sleep "$2"
  t1=$(cpu_ticks "$quorvel"); switches "$quorvel" >"$work/switches1"
  # Threads that ended in between are left out; new ones count from zero.
  read -r v n < <(awk 'NR == FNR {v[$1] = $2; n[$1] = $3; next} {dv += $2 - v[$1]; dn += $3 - n[$1]} END {print dv, dn}' \
    "$work/switches0" "$work/switches1")
  awk -v l="$1" -v s="$2" -v dt=$((t1 - t0)) -v hz="$hz" -v v="$v" -v n="$n" -v rss="$(rss_kb "$quorvel")" \
    'BEGIN {printf "%s: cpu %.2f%% of one core (%d ticks in %d s), %d voluntary + %d involuntary context switches (%.1f/s), VmRSS %.1f MB\n", l, 100 * dt / hz / s, dt, s, v, n, (v + n) / s, rss / 1024}'
}

"$build/tools/quorvel-sim" --rate 1920 >"$work/sim.out" 2>"$work/sim.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
port=$(head -n 1 "$work/sim.out")

start_quorvel "$port"
echo "start-up: VmRSS $(awk -v k="$(rss_kb "$quorvel")" 'BEGIN {printf "%.1f", k / 1024}') MB"
measure "idle, port closed" "$idle_s"
click "$command2_x" "$command2_y" # Command2: connect
measure "idle, port open, no data" "$idle_s"
# With the keyboard focus the window is active and Text2, which has the
# focus from start-up, blinks its text cursor (Qt's own timer).
xdotool windowfocus --sync "$(xdotool search --onlyvisible --pid "$quorvel" | head -n 1)"
measure "idle, port open, no data, window focused" "$idle_s"
click "$command1_x" "$command1_y" # Command1: start, the simulator streams
sleep 2
measure "line rate 1920 bytes/s" "$line_s"
click "$command1_x" "$command1_y" # Command1: stop
click "$command2_x" "$command2_y" # Command2: disconnect
kill "$quorvel"; wait "$quorvel" 2>/dev/null || true

# The flood: socat makes the terminal and writes the bytes into it; the
# program connects and takes them as they come.
flood_bytes=$((flood_mb * 1024 * 1024))
socat -u SYSTEM:"head -c $flood_bytes /dev/urandom" PTY,link="$work/flood",raw,echo=0 &
writer=$!
pids+=($writer)
for _ in $(seq 100); do [ -e "$work/flood" ] && break; sleep 0.05; done
start_quorvel "$work/flood"
before=$(rss_kb "$quorvel")
click "$command2_x" "$command2_y" # Command2: connect
max=$before; samples=()
t0=$(date +%s.%N)
while kill -0 "$writer" 2>/dev/null; do
  kb=$(rss_kb "$quorvel"); samples+=("$kb")
  [ "$kb" -gt "$max" ] && max=$kb
  sleep 0.5
done
t1=$(date +%s.%N)
after=$(rss_kb "$quorvel")
echo "flood ${flood_mb} MB: $(awk -v a="$t0" -v b="$t1" -v mb="$flood_mb" 'BEGIN {printf "%.1f s, %.1f MB/s", b - a, mb / (b - a)}');" \
  "VmRSS before $((before / 1024)) MB, max $((max / 1024)) MB, after $((after / 1024)) MB;" \
  "samples (MB): $(printf '%s\n' "${samples[@]}" | awk '{printf "%d ", $1 / 1024}')"
