#!/bin/sh
# The code's layers include one way: the window uses capture and display;
# capture and display never include each other or the window.
#   check_layers.sh SOURCE_DIR
src=$1/src
status=0
check() { # folder, pattern of includes it must not have
  found=$(grep -n "^#include \"\\($2\\)/" "$src/$1"/*.h "$src/$1"/*.cpp)
  if [ -n "$found" ]; then
    printf '%s includes what it must not:\n%s\n' "$1" "$found"
    status=1
  fi
}
check acquisition 'display\|window'
check display 'acquisition\|window'
# An include by a bare name would hide the folder it comes from.
bare=$(grep -n '^#include "[^/]*"' "$src"/acquisition/* "$src"/display/* "$src"/window/* | grep -v 'ui_\|\.moc"')
if [ -n "$bare" ]; then
  printf 'includes without their folder:\n%s\n' "$bare"
  status=1
fi
exit $status
