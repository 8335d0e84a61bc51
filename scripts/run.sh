#!/usr/bin/env bash
# Sets up and builds the program and the simulator if needed, then runs them;
# bash scripts/run.sh --help says how.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVEL_BUILD_DIR:-$here/build}

usage() {
  cat <<'TEXT'
Usage: bash scripts/run.sh [--port DEVICE] [--record FILE | --open FILE]
                           [--language zh|en] [simulator options]

Installs what the program and the simulator need (when missing), builds the
two, then runs the program. Without a device named by --port or QUORVEL_PORT
it starts the simulated device quorvel-sim and points the program at it;
closing the window stops the simulator too.

Program options:
  --port DEVICE       the serial device to use (for example /dev/ttyUSB0); no
                      simulated device is started
  --record FILE       also write every byte received from the device to FILE
  --open FILE         show the recording FILE (as --record writes it) to browse
  --language zh|en    the window's language (default: the desktop's)

Every other argument goes to the simulated device.

Variables:
  QUORVEL_PORT        the serial device, as --port, when not empty
  QUORVEL_BUILD_DIR   the build directory (default build/ in the source tree)

Simulator options (quorvel-sim --help):

TEXT
}

port=
help=false
app_args=()
sim_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --port | --record | --open | --language)
      if [ $# -lt 2 ]; then
        echo "run: $1 needs a value" >&2
        exit 2
      fi
      [ "$1" = --port ] && port=$2
      app_args+=("$1" "$2")
      shift 2
      ;;
    --port=* | --record=* | --open=* | --language=*)
      [ "${1%%=*}" = --port ] && port=${1#*=}
      app_args+=("${1%%=*}" "${1#*=}")
      shift
      ;;
    --help)
      help=true
      shift
      ;;
    *)
      sim_args+=("$1")
      shift
      ;;
  esac
done

"$here/scripts/setup.sh" --run "$build" >&2

if $help; then
  usage
  exec "$build/tools/quorvel-sim" --help
fi

port=${port:-${QUORVEL_PORT:-}}
if [ -n "$port" ]; then
  if [ ${#sim_args[@]} -gt 0 ]; then
    echo "run: a device is named, no simulator starts; ignored: ${sim_args[*]}" >&2
  fi
  # QUORVEL_PORT carries the choice as well, for a program that takes its
  # port from the environment alone.
  QUORVEL_PORT=$port exec "$build/quorvel" "${app_args[@]}"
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

"$build/tools/quorvel-sim" "${sim_args[@]}" >"$sim_out" &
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
  # No terminal: the simulator refused its arguments (it says why on stderr).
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

QUORVEL_PORT=$port "$build/quorvel" "${app_args[@]}" &
app=$!
status=0
wait "$app" || status=$?
app=
exit "$status"
