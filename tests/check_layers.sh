#!/bin/sh
# The code's layers include one way: the window uses acquisition and display;
# acquisition and display never include each other or the window. All three
# may use common, which is neutral: it includes nothing of the project and of
# Qt at most <QtGlobal>, so that either side can share its types and
# constants without reaching the other.
#   check_layers.sh SOURCE_DIR
src=$1/src
status=0
check() { # folder, pattern of includes it must not have[, pattern of those it may]
  found=$(grep -n "^#include $2" "$src/$1"/*.h "$src/$1"/*.cpp 2>/dev/null | grep -v "${3:-^$}")
  if [ -n "$found" ]; then
    printf '%s includes what it must not:\n%s\n' "$1" "$found"
    status=1
  fi
}
check acquisition '"\(display\|window\)/'
check display '"\(acquisition\|window\)/'
check common '"'
check common '<Q' '<QtGlobal>'
# An include by a bare name would hide the folder it comes from.
bare=$(grep -n '^#include "[^/]*"' "$src"/acquisition/* "$src"/common/* "$src"/display/* "$src"/window/* | grep -v 'ui_\|\.moc"')
if [ -n "$bare" ]; then
  printf 'includes without their folder:\n%s\n' "$bare"
  status=1
fi
exit $status
