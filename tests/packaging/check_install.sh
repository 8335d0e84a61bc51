#!/usr/bin/env bash
# Checks of an installed Quorvel, one part per ctest case:
#   check_install.sh SOURCE-DIR BUILD-DIR VERSION files|package|version|window-icon
#   files        cmake --install into a temporary prefix: every file in place,
#                the desktop entry and the AppStream metadata valid, the
#                manual pages formatting without warnings
#   package      the Debian package CPack makes: name, fields, dependencies
#   version      both programs, unpacked from that package, print the version
#   window-icon  the built program on its own X server sets the window icon
#   setup-lock   two first set-ups of one build folder at once take turns
set -euo pipefail

source_dir=$1
build=$2
version=$3
part=$4

id=io.github.quorvel.Quorvel
package_dir=$build/tests/packaging/package
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() {
  echo "ok: $*"
}
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  done
}

# Runs a command; passes when it exits with 0 and writes nothing on stderr.
quiet() {
  local what=$1
  shift
  local status=0
  "$@" >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$work/err" ]; then
    fail "$what (exit $status)"
    cat "$work/out" "$work/err" >&2
  else
    pass "$what"
  fi
}

# Where a PNG says it is N by N pixels.
png_size() {
  file -b "$1" | sed -n 's/^PNG image data, \([0-9]*\) x \([0-9]*\),.*/\1x\2/p'
}

check_files() {
  need cmake desktop-file-validate appstreamcli man file
  local prefix=$work/prefix
  cmake --install "$build" --prefix "$prefix" >"$work/install.log"
  local share=$prefix/share
  local expected=(
    bin/quorvel bin/quorvel-sim
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
    share/man/man1/quorvel.1 share/man/man1/quorvel-sim.1
    share/doc/quorvel/copyright
  )
  for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
  done
  for f in "${expected[@]}"; do
    [ -f "$prefix/$f" ] && pass "installed $f" || fail "not installed: $f"
  done
  for f in bin/quorvel bin/quorvel-sim; do
    [ -x "$prefix/$f" ] || fail "$f is not executable"
  done
  for size in 16 32 48 64 128 256; do
    local png=$share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$png" ] || continue
    local got
    got=$(png_size "$png")
    [ "$got" = "${size}x${size}" ] && pass "icon ${size}x${size} is that size" \
      || fail "icon ${size}x${size} is '$got'"
  done
  grep -q '<svg' "$share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"

  local desktop=$share/applications/$id.desktop
  quiet "desktop-file-validate $id.desktop" desktop-file-validate "$desktop"
  # The entry starts the installed program and names the installed icon.
  local exec icon wmclass
  exec=$(sed -n 's/^Exec=//p' "$desktop")
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ "$exec" = quorvel ] && [ -x "$prefix/bin/$exec" ] && pass "Exec=$exec is installed" \
    || fail "Exec=$exec is not the installed program"
  [ "$icon" = "$id" ] && pass "Icon=$icon is the installed icon" || fail "Icon=$icon, not $id"
  for key in 'Name\[zh_CN\]' 'Comment\[zh_CN\]' Comment; do
    grep -q "^$key=." "$desktop" || fail "the desktop entry has no $key"
  done
  grep -q '^Categories=.*Electronics;' "$desktop" || fail "the desktop entry is not under Electronics"

  local metainfo=$share/metainfo/$id.metainfo.xml
  quiet "appstreamcli validate --no-net $id.metainfo.xml" appstreamcli validate --no-net "$metainfo"
  grep -q "<id>$id</id>" "$metainfo" || fail "the AppStream id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
    || fail "the AppStream component does not launch $id.desktop"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "no AppStream release $version"

  for page in quorvel quorvel-sim; do
    local man=$share/man/man1/$page.1
    [ -f "$man" ] || continue
    quiet "man --warnings $page.1" env LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man"
    grep -q "^\.TH .*\"$page $version\"" "$man" || fail "$page.1 is not of version $version"
  done
  local page_text
  page_text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$share/man/man1/quorvel.1" 2>/dev/null)
  for word in --port --list-ports --record --help --version -platform -style QUORVEL_PORT dialout \
              Quorvel.conf /dev/ttyS0 --measure --duration --sweeps --time-base --sample-interval --trigger \
              --level --band period_ms; do
    grep -qF -- "$word" <<<"$page_text" || fail "quorvel.1 does not mention $word"
  done
  page_text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$share/man/man1/quorvel-sim.1" 2>/dev/null)
  # Every option the simulator's own help lists is in its manual page.
  local sim_options
  sim_options=$("$prefix/bin/quorvel-sim" --help | grep -oE '^  --[a-z-]+' | tr -d ' ')
  [ -n "$sim_options" ] || fail "quorvel-sim --help lists no options"
  for option in $sim_options --replay --once --version; do
    grep -qF -- "$option" <<<"$page_text" || fail "quorvel-sim.1 does not mention $option"
  done
}

check_package() {
  need cpack dpkg-deb dpkg-shlibdeps
  rm -rf "$package_dir"
  mkdir -p "$package_dir"
  if ! cpack --config "$build/CPackConfig.cmake" -B "$package_dir" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack failed"
    return
  fi
  local deb
  deb=$package_dir/quorvel_${version}_$(dpkg --print-architecture).deb
  if [ ! -f "$deb" ]; then
    ls "$package_dir" >&2
    fail "no $(basename "$deb")"
    return
  fi
  pass "built $(basename "$deb")"
  dpkg-deb -I "$deb" >"$work/info"
  field() {
    sed -n "s/^ $1: //p" "$work/info"
  }
  [ "$(field Package)" = quorvel ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
  [ "$(field Section)" = electronics ] || fail "Section: $(field Section)"
  [ -n "$(field Maintainer)" ] || fail "no Maintainer"
  [ -n "$(field Description)" ] || fail "no Description"
  for recommended in fonts-noto-cjk qt6-translations-l10n; do
    grep -qw "$recommended" <<<"$(field Recommends)" || fail "Recommends lacks $recommended: $(field Recommends)"
  done
  local depends
  depends=$(field Depends)
  for lib in libqt6serialport6 libqt6widgets6 libqt6gui6 libqt6core6 libudev1 libkissfft-float131 libc6; do
    grep -qE "(^|, )$lib( |,|$)" <<<"$depends" && pass "depends on $lib" || fail "Depends lacks $lib: $depends"
  done
  dpkg-deb -c "$deb" >"$work/contents"
  for f in ./usr/bin/quorvel ./usr/bin/quorvel-sim "./usr/share/applications/$id.desktop" \
           "./usr/share/metainfo/$id.metainfo.xml" "./usr/share/icons/hicolor/48x48/apps/$id.png" \
           ./usr/share/man/man1/quorvel.1; do
    grep -qF " $f" "$work/contents" || fail "the package lacks $f"
  done
}

check_version() {
  need dpkg
  local deb
  deb=$package_dir/quorvel_${version}_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || { fail "no package (the install_package test makes it)"; return; }
  dpkg -x "$deb" "$work/root"
  for program in quorvel quorvel-sim; do
    local out status=0
    # A program that does not know --version would open its window instead.
    out=$(QT_QPA_PLATFORM=offscreen timeout 60 "$work/root/usr/bin/$program" --version 2>"$work/err") || status=$?
    if [ "$status" -eq 0 ] && [ "$out" = "$program $version" ]; then
      pass "$program --version: $out"
    else
      fail "$program --version printed '$out' (exit $status)"
      cat "$work/err" >&2
    fi
  done
}

# The colours of an icon in the _NET_WM_ICON property (width, height, then
# ARGB pixels): how many of the width-by-height pixels are the trace's red
# (blended with the screen at small sizes) and how many the screen's dark
# green.
icon_colours() {
  xprop -notype -id "$1" 32c _NET_WM_ICON | tr -d ',' | tr ' ' '\n' | awk -v want="$2" '
    !/^[0-9]+$/ { next }
    state == 0 { w = $1; state = 1; next }
    state == 1 { h = $1; left = w * h; state = 2; next }
    state == 2 {
      if (w == want) {
        a = int($1 / 16777216); r = int($1 / 65536) % 256; g = int($1 / 256) % 256; b = $1 % 256
        if (a > 200 && r > 120 && r > g + 60 && r > b + 60) red++
        if (a > 200 && g > r + 15 && g > b && g < 130) green++
      }
      if (--left == 0) state = 0
    }
    END { print red + 0, green + 0 }'
}

check_window_icon() {
  need Xvfb xdotool xprop
  # Our own X server on a display number it picks. -noreset: without it the
  # server starts over each time its last client leaves, and a program
  # connecting meanwhile is refused (seen under load between the two runs).
  exec 3< <(exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset 2>"$work/xvfb.log")
  pids+=($!)
  local display
  read -r -t 60 display <&3 || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; return; }
  export DISPLAY=:$display
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY QUORVEL_PORT
  # Installed, the theme's copy is found; run in place, where no theme holds
  # it, the program's own.
  cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
  window_icon installed "$work/prefix/bin/quorvel" "$work/prefix/share"
  window_icon "in place" "$build/quorvel" "$work/empty"
}

window_icon() {
  local how=$1 program=$2 data_dirs=$3
  XDG_DATA_DIRS=$data_dirs "$program" >"$work/app.log" 2>&1 &
  local app=$!
  pids+=($app)
  local window= deadline=$((SECONDS + 60))
  while [ -z "$window" ] && [ "$SECONDS" -lt "$deadline" ]; do
    window=$(xdotool search --onlyvisible --name '^300$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] || sleep 0.1
  done
  if [ -z "$window" ]; then
    cat "$work/app.log" >&2
    fail "$how: no window of the program within 60 s"
    return
  fi
  local sizes
  sizes=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
  # The theme offers the sizes it has; the program's own copy has them all.
  local want=(16)
  [ "$how" = installed ] || want=(16 32 48 64)
  for size in "${want[@]}"; do
    grep -qF "Icon ($size x $size)" <<<"$sizes" && pass "$how: window icon of $size x $size" \
      || fail "$how: no $size x $size window icon (has: ${sizes:-none})"
  done
  local red green
  read -r red green <<<"$(icon_colours "$window" 16)"
  # The 16 x 16 icon: about 20 red trace pixels over about 115 green ones.
  [ "$red" -ge 12 ] && [ "$green" -ge 70 ] && pass "$how: the 16 x 16 icon is the red trace on green ($red, $green)" \
    || fail "$how: the 16 x 16 icon is not Quorvel's (red $red, green $green of 256 pixels)"
  # The desktop associates the window with its entry through the class.
  local class expected_class
  class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')
  expected_class=$(sed -n 's/^StartupWMClass=//p' "$source_dir/packaging/$id.desktop")
  [ "$class" = "$expected_class" ] && pass "$how: WM_CLASS class $class matches the desktop entry" \
    || fail "$how: WM_CLASS class '$class', the desktop entry says '$expected_class'"
  kill "$app"
  wait "$app" 2>/dev/null || true
  # Gone before the next program's window is looked for.
  deadline=$((SECONDS + 60))
  while xdotool search --onlyvisible --name '^300$' >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "$how: the window still shown 60 s after the program ended"
      return
    fi
    sleep 0.1
  done
}

check_setup_lock() {
  local fresh=$work/build
  bash "$source_dir/scripts/setup.sh" --run "$fresh" >"$work/first.log" 2>&1 &
  local first=$!
  bash "$source_dir/scripts/setup.sh" --run "$fresh" >"$work/second.log" 2>&1 &
  local second=$!
  pids+=("$first" "$second")
  local status1=0 status2=0
  wait "$first" || status1=$?
  wait "$second" || status2=$?
  if [ "$status1" -ne 0 ] || [ "$status2" -ne 0 ]; then
    cat "$work/first.log" "$work/second.log" >&2
    fail "set-ups at once failed ($status1, $status2)"
    return
  fi
  pass "both set-ups succeeded"
  grep -h "waiting for another set-up" "$work/first.log" "$work/second.log" >/dev/null     && pass "one waited for the other" || fail "neither set-up waited for the other"
  [ -x "$fresh/quorvel" ] && [ -x "$fresh/tools/quorvel-sim" ] && pass "the program and the simulator are built"     || fail "the program or the simulator is missing"
  # Only those two: no test was configured into the run command's build.
  ! grep -q '^QUORVEL_TESTS:BOOL=ON' "$fresh/CMakeCache.txt" && [ ! -e "$fresh/tests" ]     && pass "no tests in the run build" || fail "the run build has the tests"
}

case $part in
  files) check_files ;;
  setup-lock) check_setup_lock ;;
  package) check_package ;;
  version) check_version ;;
  window-icon) check_window_icon ;;
  *) echo "check_install.sh: unknown part '$part'" >&2; exit 2 ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
