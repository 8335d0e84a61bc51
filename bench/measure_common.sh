# Shared by the measurement scripts: sourced, not run.
#   here       the source tree
#   work       a scratch folder, removed on exit with every process in pids

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# "x y": the centre in window pixels of a control placed on the window itself,
# from its twips in the control table.
centre_of() {
  awk -v name="\"$1\"" '
    /TwipsPerPixel = / { tpp = $NF; sub(/;/, "", tpp) }
    index($0, "{" name ",") {
      n = split($0, f, /, */)
      if (f[3] != "\"Form1\"") exit 1
      x = int(f[4] / tpp); y = int(f[5] / tpp); w = int(f[6] / tpp); h = int(f[7] / tpp)
      printf "%d %d\n", x + int((w - 1) / 2), y + int((h - 1) / 2)
      found = 1
      exit
    }
    END { if (!found) exit 1 }' "$here/src/window/controls.h"
}

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
