#!/usr/bin/env bash
# Sets up and builds Quorvel if needed, then runs it. Without QUORVEL_PORT the
# built-in simulated device is started and the program is pointed at it; with
# QUORVEL_PORT=/dev/ttyUSB0 (for example) the program runs on that device alone.
# Arguments go to the simulated device (see tools/quorvel-sim --help).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$here/build

"$here/scripts/setup.sh" "$build" >&2

if [ -n "${QUORVEL_PORT:-}" ]; then
  exec "$build/quorvel"
fi

sim_out=$(mktemp)
"$build/tools/quorvel-sim" "$@" >"$sim_out" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -f "$sim_out"' EXIT
for _ in $(seq 100); do
  [ -s "$sim_out" ] && break
  sleep 0.05
done
port=$(head -n 1 "$sim_out")
if [ -z "$port" ]; then
  echo "run: the simulated device did not start" >&2
  exit 1
fi
echo "run: simulated device on $port (press 串口连接, then 采样开始)" >&2
QUORVEL_PORT=$port "$build/quorvel"
