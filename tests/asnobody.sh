#!/bin/sh
# Runs a program as an ordinary user (nobody), as users run Quorvel: only
# root passes a terminal's exclusive mode and removes another user's lock.
#   asnobody.sh TEST [ARGUMENTS]         a test binary, with a home, a
#                                        temporary folder and a lock
#                                        directory of its own
#   asnobody.sh --exec PROGRAM [ARGS]    one program a test starts, in the
#                                        caller's environment and lock
#                                        directory; the same process all
#                                        along, so its pid is the caller's child's
# Without root there is no other user to become: the suite already runs as
# one (a test: status 77, skipped; a program: run as it is).
#
# The checkout may lie below a folder nobody cannot pass (a clone in a
# private home). No folder's mode is changed for it: in a mount namespace
# of its own, the program sees over the first such folder a small tmpfs
# that holds the checkout (and the build and temporary folders) alone, at
# the same paths, so the paths compiled into the tests still lead there.
# Where no mount namespace can be made (or QUORVEL_NOBODY_ROUTE=copy), it
# runs copies of what it needs from a folder nobody can read.
set -f

exec_mode=
if [ "${1:-}" = --exec ]; then
  exec_mode=1
  shift
fi
program=$1
shift
if [ "$(id -u)" != 0 ]; then
  if [ -n "$exec_mode" ]; then
    exec "$program" "$@"
  fi
  echo "not root: this run is the ordinary user's already"
  exit 77
fi

# Shared with the script run inside the mount namespace below.
helpers='
as_nobody() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
}
# The first folder on the way to $1, itself included, that nobody cannot
# pass; nothing when there is none.
closed_folder() {
  reach=
  IFS=/
  for part in ${1#/}; do
    reach=$reach/$part
    if ! as_nobody test -x "$reach"; then
      echo "$reach"
      return
    fi
  done
}
'
eval "$helpers"

# What the program must reach: the sources (helpers next to the tests), the
# build folder, the program's own folder and the temporary folder.
source_dir=$(cd "$(dirname "$0")/.." && pwd -P)
program_path=$(realpath -e "$program" 2>/dev/null || command -v "$program")
candidates="$source_dir
$(dirname "$program_path")"
[ -n "${QUORVEL_BUILD_DIR:-}" ] && candidates="$candidates
$(realpath -m "$QUORVEL_BUILD_DIR")"
candidates="$candidates
$(realpath -m "${TMPDIR:-/tmp}")"
targets=$(printf '%s\n' "$candidates" | sort -u)

# The route: none needed, a view in a mount namespace, or copies.
route=
closed=
old_ifs=$IFS
IFS='
'
for t in $targets; do
  c=$(closed_folder "$t")
  [ -n "$c" ] || continue
  closed="$closed $c"
  # The folder itself closed: only a copy helps.
  [ "$c" = "$t" ] && route=copy
done
IFS=$old_ifs
if [ -n "$closed" ] && [ -z "$route" ]; then
  if [ "${QUORVEL_NOBODY_ROUTE:-}" != copy ] && unshare --mount --propagation private true 2>/dev/null; then
    route=view
  else
    route=copy
  fi
fi

# Run inside the new namespace, as root: over each closed folder, a tmpfs
# holding the targets below it (bind mounts), made in a scratch folder first
# so that the targets are still reachable while it is put together.
view_script='set -f
'"$helpers"'
umask 022
targets=$1
old_ifs=$IFS
IFS="
"
for t in $targets; do
  c=$(closed_folder "$t")
  [ -n "$c" ] || continue
  stage=$(mktemp -d) || exit 1
  mount -t tmpfs -o mode=0755,size=1m quorvel-view "$stage" || exit 1
  # Each target below it, but one inside another that is there already
  # (its own closed folders, if any, get a view of their own in turn).
  bound=
  for u in $targets; do
    case $u in "$c"/*) ;; *) continue ;; esac
    inside=
    for b in $bound; do
      case $u in "$b"/*) inside=1 ;; esac
    done
    [ -n "$inside" ] && continue
    mkdir -p "$stage/${u#"$c"/}" && mount --bind "$u" "$stage/${u#"$c"/}" || exit 1
    bound="$bound
$u"
  done
  mount --move "$stage" "$c" || exit 1
  rmdir "$stage"
done
for t in $targets; do
  if [ -n "$(closed_folder "$t")" ]; then
    echo "asnobody.sh: nobody still cannot reach $t" >&2
    exit 1
  fi
done
IFS=$old_ifs
'

# Copies of a file, kept under a folder at the same path below it; made
# anew when the original is newer, and renamed into place whole, since tests
# side by side may want the same one.
copy_into() {
  root=$1
  shift
  for f; do
    [ -e "$f" ] || continue
    to=$root$f
    if [ ! -e "$to" ] || [ "$f" -nt "$to" ]; then
      mkdir -p "$(dirname "$to")" || return 1
      cp -p "$f" "$to.$$" && mv -f "$to.$$" "$to" || return 1
    fi
  done
}

# The sanitizers' suppressions, named by path in LSAN_OPTIONS, are copied
# too, and the path made the copy's.
copy_suppressions() {
  case ${LSAN_OPTIONS:-} in
    *"$source_dir"/*)
      copy_into "$1" "$source_dir/tests/sanitizers/lsan.supp" || return 1
      LSAN_OPTIONS=$(printf '%s\n' "$LSAN_OPTIONS" | sed "s|$source_dir/|$1$source_dir/|g")
      export LSAN_OPTIONS
      ;;
  esac
}

if [ -n "$exec_mode" ]; then
  # The caller's environment and lock directory; the process goes on as
  # the program.
  case $route in
    view)
      exec unshare --mount --propagation private sh -c "$view_script"'
        shift
        exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"' sh "$targets" "$program_path" "$@"
      ;;
    copy)
      # Removed by scripts/test.sh with the rest of its run.
      copies=${QUORVEL_NOBODY_COPY:-$(realpath -m "${TMPDIR:-/tmp}")/quorvel-nobody-copies}
      old_umask=$(umask)
      umask 022
      copy_into "$copies" "$program_path" && copy_suppressions "$copies" || exit 1
      umask "$old_umask"
      exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$copies$program_path" "$@"
      ;;
  esac
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$program_path" "$@"
fi

home=$(mktemp -d) || exit 1
chown nobody:nogroup "$home"
if [ "$route" = copy ]; then
  # The test, the programs it starts from the build and the helpers beside
  # the tests, in the user's home; the tests find them there by
  # QUORVEL_BUILD_DIR and QUORVEL_SOURCE_DIR.
  copies=$home/copies
  build=$(realpath -m "${QUORVEL_BUILD_DIR:-$(dirname "$program_path")}")
  old_umask=$(umask)
  umask 022
  copy_into "$copies" "$program_path" "$build/quorvel" "$build/tools/quorvel-sim" "$build/CMakeCache.txt" \
    "$source_dir/tests/e2e/xclient.py" "$source_dir/tests/e2e/alerttext.py" && copy_suppressions "$copies" \
    || { rm -rf "$home"; exit 1; }
  umask "$old_umask"
  program_path=$copies$program_path
  export QUORVEL_SOURCE_DIR="$copies$source_dir"
  [ -n "${QUORVEL_BUILD_DIR:-}" ] && export QUORVEL_BUILD_DIR="$copies$build"
  cd "$home" || exit 1
fi
as_user='home=$1; shift
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home" "$@"'
# A lock directory of its own, as on a user's machine: the root runs of the
# other tests beside it may leave locks there this user could not remove.
if unshare --mount --propagation private true 2>/dev/null; then
  view=
  [ "$route" = view ] && view=$view_script
  unshare --mount --propagation private sh -c "$view"'
    mount -t tmpfs -o mode=1777,size=1m tmpfs /run/lock || exit 1
    shift
    '"$as_user" sh "$targets" "$home" "$program_path" "$@"
else
  sh -c "$as_user" sh "$home" "$program_path" "$@"
fi
status=$?
rm -rf "$home"
exit $status
