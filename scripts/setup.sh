#!/usr/bin/env bash
# Installs what Quorvel needs on Debian 12 (when missing) and builds it.
#   scripts/setup.sh [--run | --package] [build-dir] [extra cmake arguments...]
# Without an option: everything the tests need, and the whole build.
#   --run      only what the program and the simulator need, and only those two
#   --package  that, and what CPack's Debian package needs (scripts/package.sh)
# Two set-ups of one build directory at once take turns.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=full
case ${1:-} in
  --run) mode=run; shift ;;
  --package) mode=package; shift ;;
esac
build=${1:-$here/build}
shift || true

run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev libudev-dev libkissfft-dev libfontconfig-dev qt6-tools-dev qt6-l10n-tools
  fonts-noto-cjk qt6-translations-l10n
)
# CPack's Debian generator works out the dependencies with dpkg-shlibdeps and
# finds the binaries with file.
package_packages=(dpkg-dev file)
test_packages=(
  libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb xdotool imagemagick x11-utils x11-apps socat
  desktop-file-utils appstream man-db python3-xlib
  python3-pyatspi gir1.2-atspi-2.0 at-spi2-core dbus
)
case $mode in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  full) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
esac

# The lock lives in the build directory itself (made for it if need be), so
# that set-ups of one directory take turns and nothing is left elsewhere.
mkdir -p "$build"
exec 9>>"$build/.setup.lock"
if ! flock -n 9; then
  echo "setup: waiting for another set-up of $build"
  flock 9
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  # Another apt-get at work (another set-up, an update) is waited for.
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

cached() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" 2>/dev/null
}
case $mode in
  run | package)
    # An existing build keeps its settings: a full one builds these two too.
    if [ ! -f "$build/build.ninja" ]; then
      cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUORVEL_TESTS=OFF -DQUORVEL_BENCHMARKS=OFF "$@"
    fi
    cmake --build "$build" --target quorvel quorvel-sim
    ;;
  full)
    # A build the run command made has no tests yet: they are switched on.
    if [ ! -f "$build/build.ninja" ] || [ "$(cached QUORVEL_TESTS)" = OFF ] \
        || [ "$(cached QUORVEL_BENCHMARKS)" = OFF ]; then
      cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUORVEL_TESTS=ON -DQUORVEL_BENCHMARKS=ON "$@"
    fi
    cmake --build "$build"
    ;;
esac
