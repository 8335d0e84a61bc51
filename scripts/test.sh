#!/usr/bin/env bash
# Sets up, builds and runs every test of Quorvel.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$here/build

"$here/scripts/setup.sh" "$build"
echo "== tests (normal build)"
ctest --test-dir "$build" --output-on-failure --timeout 900
