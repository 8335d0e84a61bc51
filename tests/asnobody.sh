#!/bin/sh
# Runs a test as an ordinary user (nobody), as users run the program: only
# root passes a terminal's exclusive mode and removes another user's lock.
# The user gets a writable home and temporary folder of its own. Without
# root there is no other user to become: the suite already runs as one.
if [ "$(id -u)" != 0 ]; then
  echo "not root: this run is the ordinary user's already"
  exit 77
fi
if ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$1"; then
  echo "nobody cannot reach $1: a folder above it lets no one else pass (scripts/test.sh opens them)"
  exit 1
fi
home=$(mktemp -d) || exit 1
chown nobody:nogroup "$home"
as_nobody='home=$1; shift
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home" "$@"'
# A lock directory of its own, as on a user's machine: the root runs of the
# other tests beside it may leave locks there this user could not remove.
if unshare --mount --propagation private true 2>/dev/null; then
  unshare --mount --propagation private sh -c \
    'mount -t tmpfs -o mode=1777,size=1m tmpfs /run/lock || exit 1
    '"$as_nobody" sh "$home" "$@"
else
  sh -c "$as_nobody" sh "$home" "$@"
fi
status=$?
rm -rf "$home"
exit $status
