#!/usr/bin/env bash
# Start-up to the first painted window: Quorvel against a floor program,
# and against an older build, interleaved, under Xvfb.
#
#   bench/measure_startup.sh [BUILD_DIR [OLD_BUILD_DIR]]   (default: build)
#
# Builds bench/startup_floor.cpp (a plain Qt Widgets window of Form1's size:
# a 397x317 image plot, a line edit, a button captioned in Chinese, a
# pseudo-terminal opened as a serial port), then runs ROUNDS rounds
# (default 20), each starting the floor, the build and the old build once,
# in that order. Each start is timed from just before exec to the line
# "first-paint NS" the program writes on stderr with QUORVEL_TRACE_FIRST_PAINT
# set: its window's first paint drawn and flushed, on CLOCK_MONOTONIC.
# Quorvel runs with no port named (no --port, no QUORVEL_PORT, nothing
# remembered: the only-USB-adapter rule applies) and its own empty settings;
# its cache folder is one for the whole run, so the first round fills it
# and the others find it (COLD=1: a fresh cache folder for every start).
# Prints each start, then the medians, the ratios and the load average.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/measure_common.sh"
build=$(cd "${1:-$here/build}" && pwd)
old=""
if [ -n "${2:-}" ]; then old=$(cd "$2" && pwd); fi
rounds=${ROUNDS:-20}

g++ -std=c++17 -O2 -fPIC "$here/bench/startup_floor.cpp" -o "$work/floor" \
  $(pkg-config --cflags --libs Qt6Widgets Qt6SerialPort) -lutil

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$work/cache" "$work/config"
export QUORVEL_TRACE_FIRST_PAINT=1
unset QUORVEL_PORT

python3 - "$rounds" "$work" "$work/floor" "$build/quorvel" ${old:+"$old/quorvel"} <<'PY'
import os, statistics, subprocess, sys, tempfile, time

rounds, work, programs = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
names = ["floor", "new"] + (["old"] if len(programs) > 2 else [])
times = {n: [] for n in names}

def start(path, cache):
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_CACHE_HOME=cache)
    t0 = time.monotonic_ns()
    p = subprocess.Popen([path], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env)
    shown = None
    for line in p.stderr:
        if line.startswith(b"first-paint "):
            shown = int(line.split()[1])
            break
    p.terminate()
    p.communicate()
    if shown is None:
        sys.exit(f"{path} wrote no first-paint line")
    return (shown - t0) / 1e6

for r in range(1, rounds + 1):
    for n, path in zip(names, programs):
        cache = tempfile.mkdtemp(dir=work) if os.environ.get("COLD") else os.path.join(work, "cache")
        ms = start(path, cache)
        times[n].append(ms)
        print(f"{r} {n} {ms:.1f} ms", flush=True)

med = {n: statistics.median(t) for n, t in times.items()}
for n in names:
    print(f"median {n}: {med[n]:.1f} ms (min {min(times[n]):.1f}, max {max(times[n]):.1f})")
print(f"new / floor: {med['new'] / med['floor']:.2f}")
if "old" in med:
    print(f"old / floor: {med['old'] / med['floor']:.2f}")
    print(f"new / old: {med['new'] / med['old']:.2f}")
print("load average:", open("/proc/loadavg").read().strip())
PY
