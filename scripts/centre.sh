#!/usr/bin/env bash
# Prints "x y", the centre in window pixels of each control named (placed on
# the window itself, not in a frame), one line per name, from its twips in
# the window's control table: the one place the layout is written.
#   scripts/centre.sh NAME...       e.g. scripts/centre.sh Command1 Command2
set -euo pipefail

table=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src/window/controls.h
if [ $# -eq 0 ]; then
  echo "usage: $0 NAME..." >&2
  exit 2
fi
for name in "$@"; do
  if ! awk -v name="\"$name\"" '
    /TwipsPerPixel = / { tpp = $NF; sub(/;/, "", tpp) }
    index($0, "{" name ",") {
      n = split($0, f, /, */)
      if (f[3] != "\"Form1\"" || !tpp) exit 1
      x = int(f[4] / tpp); y = int(f[5] / tpp); w = int(f[6] / tpp); h = int(f[7] / tpp)
      printf "%d %d\n", x + int((w - 1) / 2), y + int((h - 1) / 2)
      found = 1
      exit
    }
    END { if (!found) exit 1 }' "$table"; then
    echo "$0: no control $name placed on Form1 in $table" >&2
    exit 1
  fi
done
