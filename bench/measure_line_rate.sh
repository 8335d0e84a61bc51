#!/usr/bin/env bash
# CPU share of the real quorvel program at line rate, under Xvfb, against
# cat on the same kind of line as the floor, all in one run.
#
#   bench/measure_line_rate.sh BUILD_DIR [OTHER_BUILD_DIR]
#
# Each program gets its own Xvfb and its own simulated device sending 1920
# bytes a second in 32-byte packets every 16.7 ms (as a USB serial adapter
# delivers them), is connected (Command2) and started (Command1), and then
# all of them, cat included, are measured over the same WINDOWS (default 5)
# windows of WINDOW_S seconds (default 30). Prints each window and the
# median, as a share of one core. With OTHER_BUILD_DIR, an older build is
# measured side by side (its port is given through QUORVEL_PORT). With
# SPECTRUM=1, each build runs a second time beside the first with its
# spectrum window open (Ctrl+F before connecting). With MEASURE=1, each
# build also runs quorvel --measure (no display, its rows to a file) on a
# device of its own beside its window, and the ratio of their medians is
# printed.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/measure_common.sh"
windows=${WINDOWS:-5}
window_s=${WINDOW_S:-30}
hz=$(getconf CLK_TCK)
sim=$(cd "$1" && pwd)/tools/quorvel-sim
builds=()
for b in "$@"; do builds+=("$(cd "$b" && pwd)"); done

read -r c1x c1y < <(centre_of Command1)
read -r c2x c2y < <(centre_of Command2)

start_device() { # name -> sets port to the terminal's path
  # Not in a command substitution: its process must stay in pids.
  "$sim" --rate 1920 --interval 16.7 >"$work/$1.sim" 2>"$work/$1.simlog" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/$1.sim" ] && break; sleep 0.05; done
  port=$(head -n 1 "$work/$1.sim")
}

programs=()
labels=()
n=0
modes=(plain)
[ "${SPECTRUM:-0}" = 1 ] && modes+=(spectrum)
for b in "${builds[@]}"; do
  for mode in "${modes[@]}"; do
  n=$((n + 1))
  display=:$((200 + RANDOM % 300))
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  start_device "p$n"
  DISPLAY=$display QUORVEL_PORT=$port "$b/quorvel" >/dev/null 2>&1 &
  q=$!
  pids+=($q)
  window=$(DISPLAY=$display xdotool search --sync --onlyvisible --pid "$q" | head -n 1)
  sleep 1
  label="quorvel ($b)"
  if [ "$mode" = spectrum ]; then
    DISPLAY=$display xdotool windowfocus --sync "$window" key ctrl+f
    DISPLAY=$display xdotool search --sync --onlyvisible --name '^频谱$' >/dev/null
    label="quorvel ($b) with the spectrum open"
  fi
  DISPLAY=$display xdotool mousemove "$c2x" "$c2y" click 1
  sleep 0.5
  DISPLAY=$display xdotool mousemove "$c1x" "$c1y" click 1
  programs+=($q)
  labels+=("$label")
  done
done

# quorvel --measure on its own device, as from a shell: no display, the
# rows into a file.
window_of=() # for each --measure entry, the index of its build's window
if [ "${MEASURE:-0}" = 1 ]; then
  w=0
  for b in "${builds[@]}"; do
    n=$((n + 1))
    start_device "m$n"
    env -u DISPLAY -u WAYLAND_DISPLAY "$b/quorvel" --measure --port "$port" >"$work/m$n.csv" 2>"$work/m$n.err" &
    programs+=($!)
    pids+=($!)
    labels+=("quorvel --measure ($b)")
    window_of[$((${#programs[@]} - 1))]=$w
    w=$((w + ${#modes[@]}))
  done
fi

# cat on its own simulated device, started with "o" as the program does.
start_device cat
exec 3<>"$port"
printf o >&3
cat <&3 >/dev/null &
programs+=($!)
pids+=($!)
labels+=("cat")
sleep 3
for p in "${programs[@]}"; do kill -0 "$p"; done

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
declare -A results
for w in $(seq "$windows"); do
  before=()
  for p in "${programs[@]}"; do before+=("$(ticks "$p")"); done
  sleep "$window_s"
  for i in "${!programs[@]}"; do
    share=$(awk -v d=$(($(ticks "${programs[$i]}") - before[i])) -v hz="$hz" -v s="$window_s" 'BEGIN {printf "%.2f", 100 * d / hz / s}')
    results[$i]+="$share "
    echo "window $w: ${labels[$i]}: $share % of one core"
  done
done
declare -A medians
for i in "${!programs[@]}"; do
  median=$(printf '%s\n' ${results[$i]} | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
  medians[$i]=$median
  echo "median of $windows windows of ${window_s} s: ${labels[$i]}: $median % (${results[$i]% })"
done
for i in "${!window_of[@]}"; do
  awk -v m="${medians[$i]}" -v w="${medians[${window_of[$i]}]}" -v l="${labels[$i]}" \
    'BEGIN {r = w > 0 ? m / w : 0; printf "%s: %.2f of the window CPU (%s %% against %s %%)\n", l, r, m, w}'
  echo "  rows written: $(($(wc -l <"$work/m$((i + 1)).csv" 2>/dev/null || echo 1) - 1))"
done
