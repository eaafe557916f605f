#!/bin/sh
# Runs a command on the X display of xvfb-run with a window manager (twm) managing its
# windows, and answers the command's status. Usage: under-twm.sh TWMRC COMMAND...
rc_file=$1
shift
LC_ALL=C twm -f "$rc_file" 2>/dev/null &
wm=$!
KX_WINDOW_MANAGER=twm "$@"
status=$?
kill "$wm" 2>/dev/null
exit $status
