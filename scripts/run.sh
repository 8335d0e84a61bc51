#!/usr/bin/env bash
# Sets up and builds Quorvel if needed, then runs it. Without QUORVEL_PORT the
# built-in simulated device is started and the program is pointed at it; with
# QUORVEL_PORT=/dev/ttyUSB0 (for example) the program runs on that device alone.
# Arguments go to the simulated device (see scripts/run.sh --help).
# QUORVEL_BUILD_DIR chooses the build directory (default build/).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVEL_BUILD_DIR:-$here/build}

"$here/scripts/setup.sh" "$build" >&2

if [ -n "${QUORVEL_PORT:-}" ]; then
  exec "$build/quorvel"
fi

sim=
app=
sim_out=$(mktemp)
cleanup() {
  for pid in $app $sim; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $app $sim; do
    wait "$pid" 2>/dev/null || true
  done
  rm -f "$sim_out"
}
trap cleanup EXIT
# Background jobs ignore Ctrl-C, and a plain kill of this script must not
# leave the window or the device behind: both go through cleanup.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

"$build/tools/quorvel-sim" "$@" >"$sim_out" &
sim=$!
for _ in $(seq 200); do
  [ -s "$sim_out" ] && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.05
done
port=$(head -n 1 "$sim_out")
if [ -z "$port" ] && kill -0 "$sim" 2>/dev/null; then
  echo "run: the simulated device did not start" >&2
  exit 1
fi
if [ ! -c "$port" ]; then
  # No terminal: the simulator printed its help or refused its arguments
  # (it says why on stderr).
  status=0
  wait "$sim" || status=$?
  sim=
  cat "$sim_out"
  if [ "$status" -eq 0 ] && [ -z "$port" ]; then
    echo "run: the simulated device did not start" >&2
    status=1
  fi
  exit "$status"
fi
echo "run: simulated device on $port (press 串口连接, then 采样开始)" >&2

QUORVEL_PORT=$port "$build/quorvel" &
app=$!
status=0
wait "$app" || status=$?
app=
exit "$status"
