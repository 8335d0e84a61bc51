#!/bin/sh
# Runs a test with a lock directory of its own where one can be made (root,
# in a mount namespace of its own), shared with the programs it starts. A
# pseudo-terminal's number is handed out again as soon as its device end has
# closed, while the program that had it may not have noticed yet and still
# keeps its lock file, named after the number (LCK..pts_N): tests side by
# side, and other runs on the machine, would meet each other's locks and be
# told the port is in use. Elsewhere the test runs on the system's lock
# directory, as before.
if [ "$(id -u)" = 0 ] && [ -d /run/lock ] && unshare --mount --propagation private true 2>/dev/null; then
  exec unshare --mount --propagation private sh -c '
    mount -t tmpfs -o mode=1777,size=1m quorvel-locks /run/lock 2>/dev/null
    exec "$@"' sh "$@"
fi
exec "$@"
