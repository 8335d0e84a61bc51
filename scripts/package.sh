#!/usr/bin/env bash
# Builds the Debian package of Quorvel, quorvel_<version>_<arch>.deb, in
# build-package/ (a release build of the program and the simulator alone) and
# prints its path. Install it with: sudo apt install ./build-package/quorvel_*.deb
#   QUORVEL_PACKAGE_DIR  another build directory
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVEL_PACKAGE_DIR:-$here/build-package}

"$here/scripts/setup.sh" --package "$build" -DCMAKE_BUILD_TYPE=Release >&2
(cd "$build" && cpack --config CPackConfig.cmake -B "$build" >&2)
arch=$(dpkg --print-architecture)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
deb=$build/quorvel_${version}_$arch.deb
if [ ! -f "$deb" ]; then
  echo "package: CPack made no $deb" >&2
  exit 1
fi
echo "$deb"
