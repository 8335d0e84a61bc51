# Shared by the measurement scripts: sourced, not run.
#   here       the source tree
#   work       a scratch folder, removed on exit with every process in pids

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# "x y": the centre in window pixels of a control placed on the window itself.
centre_of() {
  "$here/scripts/centre.sh" "$1"
}

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
