#!/bin/sh
# Runs a test program as the unprivileged user nobody, with a temporary
# home and runtime folder of its own that it can write. Run as anyone else
# than root, it runs the program as it is.
#   run_as_user.sh PROGRAM [ARGUMENTS...]
set -eu
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chown nobody:nogroup "$home"
chmod 0700 "$home"
setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
  env HOME="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/.config" TMPDIR="$home" "$@"
