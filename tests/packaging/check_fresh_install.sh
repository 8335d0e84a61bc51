#!/usr/bin/env bash
# shellcheck disable=SC2016  # dpkg-query formats and sh -c scripts expand later
# Installs the Debian package on a freshly made, minimal Debian 12 and starts
# it there as a user would:
#   check_fresh_install.sh DEB SCRATCH-DIR
# As root, with debootstrap, Xvfb, xdotool, xwininfo, ImageMagick's import and
# convert, and python3-xlib on this machine. SCRATCH-DIR must be empty or not
# exist yet; the new system goes in SCRATCH-DIR/root (about 1 GB) and is left
# there with the logs, the screenshots and summary.txt. Remove it afterwards
# with: rm -rf --one-file-system SCRATCH-DIR
#
# It downloads a whole system from the mirror apt uses here (QUORVEL_MIRROR
# names another), so it is not part of ctest or scripts/test.sh.
#
# In the new system: apt-get install ./quorvel_*.deb, every packaged file in
# place, the recommended packages installed, both programs' --version, the
# manual pages found by man, then, as a new ordinary user on an X server of
# its own, the desktop entry's Exec line opens the window titled 300 and the
# window's close box ends it with status 0; then the same against quorvel-sim
# on a pseudo-terminal: 串口连接 and 采样开始 make the simulator start, a red
# trace shows, and closing the window tells the simulator to stop.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 DEB SCRATCH-DIR" >&2
  exit 2
fi
deb=$(realpath "$1")
scratch=$(realpath -m "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
xclient=$here/tests/e2e/xclient.py

if [ "$(id -u)" -ne 0 ]; then
  echo "$0: run as root (debootstrap, chroot and mounts need it)" >&2
  exit 2
fi
for tool in debootstrap chroot Xvfb xdotool xwininfo import convert dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "$0: python3-xlib is missing" >&2; exit 2; }
[ -f "$deb" ] || { echo "$0: no package $deb" >&2; exit 2; }
if [ -e "$scratch" ] && [ -n "$(ls -A "$scratch")" ]; then
  echo "$0: $scratch is not empty" >&2
  exit 2
fi
mkdir -p "$scratch"
root=$scratch/root
summary=$scratch/summary.txt
: >"$summary"

mounts=()
pids=()
xvfb_pid=
cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  # Whatever else still runs inside the new system was started from here.
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    if [ "$(readlink "$link" 2>/dev/null)" = "$root" ]; then
      echo "stopping process $pid left in the new system" >&2
      kill "$pid" 2>/dev/null || true
    fi
  done
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount --lazy "${mounts[i]}" || true
  done
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if findmnt --list --noheadings --output TARGET | grep -q "^$root/"; then
    echo "still mounted under $root:" >&2
    findmnt --list --noheadings --output TARGET | grep "^$root/" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

failures=0
note() {
  echo "$*" | tee -a "$summary"
}
fail() {
  note "FAIL: $*"
  failures=$((failures + 1))
}
pass() {
  note "ok: $*"
}
seconds_since() {
  echo $(($(date +%s) - $1))
}

# The Debian mirror apt uses here for bookworm.
mirror() {
  if [ -n "${QUORVEL_MIRROR:-}" ]; then
    echo "$QUORVEL_MIRROR"
    return
  fi
  local found
  found=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '
    /^$/ { if (suite && uri) { print uri; exit } uri = ""; suite = 0; next }
    /^URIs:/ { uri = $2 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") suite = 1 }
    END { if (suite && uri) print uri }' | head -n 1)
  if [ -z "$found" ]; then
    found=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -E 's/\[[^]]*\]//' | awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }')
  fi
  echo "${found:-http://deb.debian.org/debian}"
}

# Runs a command inside the new system as root with a clean environment.
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

# Waits up to SECONDS for a command to succeed.
wait_for() {
  local seconds=$1
  shift
  local deadline=$(($(date +%s) + seconds))
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

started=$(date +%s)
note "fresh install of $(basename "$deb") on $(date -u +%Y-%m-%dT%H:%MZ)"

# The new system.
url=$(mirror)
step=$(date +%s)
status=0
debootstrap --variant=minbase bookworm "$root" "$url" >"$scratch/debootstrap.log" 2>&1 || status=$?
note "debootstrap --variant=minbase bookworm $url: exit $status, $(seconds_since "$step") s"
if [ "$status" -ne 0 ]; then
  tail -n 20 "$scratch/debootstrap.log" >&2
  exit 1
fi
base_count=$(in_root dpkg-query -W -f '${db:Status-Status}\n' | grep -c '^installed$')
note "packages in the minimal system: $base_count"

mount -t proc proc "$root/proc" && mounts+=("$root/proc")
mount -t sysfs sysfs "$root/sys" && mounts+=("$root/sys")
# A pseudo-terminal instance of its own; debootstrap made the other device nodes.
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts" &&
  mounts+=("$root/dev/pts")
mount -t tmpfs -o mode=1777 shm "$root/dev/shm" && mounts+=("$root/dev/shm")
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The package, installed as its README says.
cp "$deb" "$root/tmp/"
deb_name=$(basename "$deb")
step=$(date +%s)
status=0
in_root sh -c "cd /tmp && apt-get update && apt-get install -y ./$deb_name" \
  >"$scratch/apt.log" 2>&1 || status=$?
note "apt-get update && apt-get install -y ./$deb_name: exit $status, $(seconds_since "$step") s"
if [ "$status" -ne 0 ]; then
  tail -n 30 "$scratch/apt.log" >&2
  exit 1
fi
note "apt: $(grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$scratch/apt.log" || echo 'no summary line')"
installed_count=$(in_root dpkg-query -W -f '${db:Status-Status}\n' | grep -c '^installed$')
note "packages installed now: $installed_count ($((installed_count - base_count)) more)"
if grep -E '^(W|E):' "$scratch/apt.log" >"$scratch/apt-warnings.txt"; then
  fail "apt warned: $(head -n 3 "$scratch/apt-warnings.txt" | tr '\n' ' ')"
fi

package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
in_root dpkg -L "$package" >"$scratch/dpkg-L.txt"
missing=0
while read -r path; do
  [ -f "$root/$path" ] || { fail "$path from the package is not installed"; missing=1; }
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|')
if [ "$missing" -eq 0 ]; then
  pass "every packaged file in place ($(wc -l <"$scratch/dpkg-L.txt") lines of dpkg -L $package)"
fi

recommends=$(dpkg-deb -f "$deb" Recommends)
if [ -n "$recommends" ]; then
  for name in $(echo "$recommends" | tr ',' '\n' | sed -E 's/\|.*//; s/\(.*\)//; s/[[:space:]]//g'); do
    state=$(in_root dpkg-query -W -f '${db:Status-Status}' "$name" 2>/dev/null || true)
    if [ "$state" = installed ]; then
      pass "recommended $name installed ($(in_root dpkg-query -W -f '${Version}' "$name"))"
    else
      fail "recommended $name not installed"
    fi
  done
fi

# The programs and their manual pages.
for program in quorvel quorvel-sim; do
  out=$(in_root "$program" --version 2>&1) && status=0 || status=$?
  if [ "$status" -eq 0 ] && [ "$out" = "$program $version" ]; then
    pass "$program --version: $out"
  else
    fail "$program --version: exit $status, '$out'"
  fi
done
if in_root sh -c 'command -v man' >/dev/null; then
  note "man-db came with the package"
else
  status=0
  in_root apt-get install -y man-db >"$scratch/apt-man-db.log" 2>&1 || status=$?
  note "man-db not in the minimal system; apt-get install -y man-db afterwards: exit $status"
fi
for page in quorvel quorvel-sim; do
  out=$(in_root man -w "$page" 2>&1) && status=0 || status=$?
  if [ "$status" -eq 0 ] && { [ "$out" = "/usr/share/man/man1/$page.1" ] ||
    [ "$out" = "/usr/share/man/man1/$page.1.gz" ]; }; then
    pass "man -w $page: $out"
  else
    fail "man -w $page: exit $status, '$out'"
  fi
done

# A desktop user on an X server of their own. The server runs here, its
# socket directory bound into the new system.
user=quorvel-user
in_root useradd --create-home --user-group --groups dialout "$user"
uid=$(in_root id -u "$user")
gid=$(in_root id -g "$user")
mkdir -p "$root/run/user/$uid"
chmod 0700 "$root/run/user/$uid"
chown "$uid:$gid" "$root/run/user/$uid"
dialout=$(in_root getent group dialout | cut -d: -f3)

exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_for 20 test -s "$scratch/display" || { echo "Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
DISPLAY=:$(cat "$scratch/display")
export DISPLAY
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" && mounts+=("$root/tmp/.X11-unix")
# The prefix that runs a command as that user in their session's environment;
# a plain array, so a command started with & is the program itself.
as_user=(chroot --userspec="$uid:$gid" --groups="$gid,$dialout" "$root"
  /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="/home/$user"
  USER="$user" LOGNAME="$user" LANG=C.UTF-8 DISPLAY="$DISPLAY"
  XDG_RUNTIME_DIR="/run/user/$uid")

# The command the desktop menu runs: the entry's Exec line without its field
# codes (ours has no quoting to undo).
entry=$root/usr/share/applications/io.github.quorvel.Quorvel.desktop
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/{s/^Exec=//p}' "$entry" | head -n 1)
case $exec_line in
  *\"* | *\\* | *\'*)
    fail "Exec line '$exec_line' has quoting this check does not undo"
    exit 1 ;;
esac
read -r -a command <<<"$(echo "$exec_line" | sed -E 's/%[fFuUdDnNickvm]//g; s/%%/%/g')"
if [ ${#command[@]} -eq 0 ] || ! "${as_user[@]}" sh -c 'command -v "$1"' sh "${command[0]}" >/dev/null; then
  fail "Exec line '$exec_line' names no program on the user's PATH"
  exit 1
fi
note "desktop entry Exec=$exec_line"

window_of() {
  xdotool search --name '^300$' 2>/dev/null | head -n 1
}
have_window() {
  [ -n "$(window_of)" ]
}
no_window() {
  [ -z "$(window_of)" ]
}
# A child that has ended stays a zombie until waited for.
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}
not_running() {
  ! running "$1"
}
# The window is there, or the program has ended without one.
window_or_gone() {
  have_window || not_running "$1"
}
# Red pixels in a picture: the trace is pure red, nothing else in the window is.
red_pixels() {
  convert "$1" -fuzz 25% -fill black +opaque red -fill white -opaque red \
    -format '%[fx:round(mean*w*h)]' info:
}
# Closes the window as a window manager's close box does and waits for the
# program to end; its exit status goes in closed_status.
closed_status=
close_window() {
  local window=$1 pid=$2
  closed_status=timeout
  /usr/bin/python3 "$xclient" close "$window"
  if wait_for 10 not_running "$pid"; then
    closed_status=0
    wait "$pid" || closed_status=$?
  fi
}
has_trace() {
  import -window "$1" "$2"
  [ "$(red_pixels "$2")" -ge 500 ]
}

step=$(date +%s)
"${as_user[@]}" "${command[@]}" >"$scratch/window.log" 2>&1 &
app=$!
pids+=("$app")
if wait_for 30 window_or_gone "$app" && have_window; then
  window=$(window_of)
  pass "window titled 300 appeared after $(seconds_since "$step") s: $(xwininfo -id "$window" | sed -n 's/^  Width: //p')x$(xwininfo -id "$window" | sed -n 's/^  Height: //p')"
  xwininfo -root -tree >"$scratch/windows.txt"
  import -window "$window" "$scratch/window.png"
  note "screenshot: $scratch/window.png (the Chinese captions must show as characters, not boxes)"
  close_window "$window" "$app"
  if [ "$closed_status" = 0 ]; then
    pass "close box: the program ended with status 0"
  else
    fail "close box: the program ended with status $closed_status"
  fi
else
  fail "no window titled 300: $(running "$app" && echo "none within 30 s" || echo "the program ended")"
  cat "$scratch/window.log" >&2
fi
if [ -s "$scratch/window.log" ]; then
  fail "the program wrote on its output: $(head -n 3 "$scratch/window.log" | tr '\n' ' ')"
fi

# The same against the simulator on a pseudo-terminal of the new system.
"${as_user[@]}" quorvel-sim >"$scratch/sim.out" 2>"$scratch/sim.err" &
sim=$!
pids+=("$sim")
if wait_for 10 test -s "$scratch/sim.out"; then
  pty=$(head -n 1 "$scratch/sim.out")
  "${as_user[@]}" QUORVEL_PORT="$pty" "${command[@]}" >"$scratch/sim-window.log" 2>&1 &
  app=$!
  pids+=("$app")
  if wait_for 30 window_or_gone "$app" && have_window; then
    window=$(window_of)
    # The button centres, from the window's control table: 串口连接, then 采样开始.
    read -r connect_x connect_y < <("$here/scripts/centre.sh" Command2)
    read -r start_x start_y < <("$here/scripts/centre.sh" Command1)
    xdotool mousemove --window "$window" "$connect_x" "$connect_y" click 1
    if ! wait_for 10 grep -q "received 'd'" "$scratch/sim.err"; then
      fail "串口连接 did not reach the simulator on $pty"
    fi
    xdotool mousemove --window "$window" "$start_x" "$start_y" click 1
    if wait_for 10 grep -q "received 'o'" "$scratch/sim.err"; then
      pass "QUORVEL_PORT=$pty: 串口连接, 采样开始 started the simulator"
      if wait_for 10 has_trace "$window" "$scratch/sim-window.png"; then
        pass "red trace drawn: $(red_pixels "$scratch/sim-window.png") red pixels in $scratch/sim-window.png"
      else
        fail "no trace: $(red_pixels "$scratch/sim-window.png") red pixels in $scratch/sim-window.png"
      fi
    else
      fail "采样开始 did not reach the simulator"
    fi
    stops_before=$(grep -c "received 'd'" "$scratch/sim.err" || true)
    close_window "$window" "$app"
    if [ "$closed_status" = 0 ] && [ "$(grep -c "received 'd'" "$scratch/sim.err")" -gt "$stops_before" ]; then
      pass "close box while sampling: the simulator was told to stop, the program ended with status 0"
    else
      fail "close box while sampling: status $closed_status, simulator log: $(tr '\n' ' ' <"$scratch/sim.err")"
    fi
  else
    fail "no window titled 300 with QUORVEL_PORT=$pty: $(running "$app" && echo "none within 30 s" || echo "the program ended")"
    cat "$scratch/sim-window.log" >&2
  fi
  kill -TERM "$sim"
  status=0
  wait "$sim" || status=$?
  [ "$status" -eq 0 ] || fail "quorvel-sim ended with status $status on SIGTERM"
else
  fail "quorvel-sim printed no terminal within 10 s"
  cat "$scratch/sim.err" >&2
fi

note "took $(seconds_since "$started") s in all; system in $root"
if [ "$failures" -ne 0 ]; then
  note "$failures check(s) failed"
  exit 1
fi
note "all checks passed"
