#!/bin/sh
# The code's folders include one way. window uses everything below it,
# app (start-up, settings) among it; app uses everything but the window,
# which main.cpp alone puts together with it; acquisition (the capture session, the
# sweep, the line) uses history, analysis and devices; history may use of
# acquisition only the sweep and the failure record, devices only the locks
# and the failure record; analysis and display use nothing but common (and
# display the analysis' results). common is neutral: it includes nothing of
# the project and of Qt at most <QtGlobal>, so that every side can share its
# types and constants. Below the window only the view (display/plotview.*)
# is a widget, so only it may include Qt Widgets' headers. The simulator
# links no Qt GUI module.
#   check_layers.sh SOURCE_DIR QTWIDGETS_INCLUDE_DIR SIMULATOR
src=$1/src
widgets=$2
simulator=$3
status=0
check() { # folder, pattern of includes it must not have[, pattern of those it may]
  found=$(grep -n "^#include $2" "$src/$1"/*.h "$src/$1"/*.cpp 2>/dev/null | grep -v "${3:-^$}")
  if [ -n "$found" ]; then
    printf '%s includes what it must not:\n%s\n' "$1" "$found"
    status=1
  fi
}
check app '"window/'
check acquisition '"\(display\|window\|app\)/'
check history '"\(display\|window\|app\|devices\|analysis\|acquisition\)/' '"acquisition/\(sweep\|failure\)\.h"'
check devices '"\(display\|window\|app\|history\|analysis\|acquisition\)/' '"acquisition/\(portlock\|failure\)\.h"'
check analysis '"\(display\|window\|app\|history\|devices\|acquisition\)/'
check display '"\(acquisition\|window\|app\|history\|devices\)/'
check common '"'
check common '<Q' '<QtGlobal>'
# An include by a bare name would hide the folder it comes from.
bare=$(grep -n '^#include "[^/]*"' "$src"/*/* | grep -v 'ui_\|\.moc"')
if [ -n "$bare" ]; then
  printf 'includes without their folder:\n%s\n' "$bare"
  status=1
fi

# Widget headers: any <...> include that names a header of Qt Widgets
# (<QFrame>, <QtWidgets/QFrame>, <QtWidgets>).
if [ ! -f "$widgets/QWidget" ]; then
  printf 'no Qt Widgets headers in %s\n' "$widgets"
  status=1
fi
for file in "$src"/acquisition/* "$src"/history/* "$src"/devices/* "$src"/analysis/* "$src"/display/*; do
  case $file in
  "$src"/display/plotview.h | "$src"/display/plotview.cpp) continue ;;
  esac
  # shellcheck disable=SC2013  # header names hold no spaces
  for header in $(sed -n 's/^#include <\([^>]*\)>.*/\1/p' "$file"); do
    name=${header#QtWidgets/}
    if [ "$header" = QtWidgets ] || [ -f "$widgets/$name" ]; then
      printf '%s includes the widget header <%s>; only the view may\n' "${file#"$1"/}" "$header"
      status=1
    fi
  done
done

# The simulator: the libraries it needs at run time, and none of Qt's GUI.
needed=$(readelf -d "$simulator" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then
  printf 'cannot read the libraries %s needs\n' "$simulator"
  status=1
fi
gui=$(printf '%s\n' "$needed" | grep 'libQt6\(Widgets\|Gui\|SerialPort\)')
if [ -n "$gui" ]; then
  printf '%s links what it must not:\n%s\n' "$simulator" "$gui"
  status=1
fi
# With --as-needed the linker drops unused GUI libraries, yet what the
# program's library brings along stays: its window icon registered as a Qt
# resource, for one.
if nm -D --undefined-only "$simulator" | grep -q qRegisterResourceData; then
  printf '%s carries Qt resources: it links the program'"'"'s library\n' "$simulator"
  status=1
fi
exit $status
