#!/bin/sh
# Runs a command on the X display of xvfb-run with openbox managing its windows, and answers
# the command's status. Usage: under-openbox.sh COMMAND...
# The command starts once openbox has said it runs (a program connected before it may never
# see its windows framed); 10 seconds at most.
openbox --sm-disable 2>/dev/null &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then
        echo "under-openbox.sh: openbox did not start in 10 seconds" >&2
        kill "$wm" 2>/dev/null
        exit 1
    fi
    sleep 0.1
done
KX_WINDOW_MANAGER=openbox "$@"
status=$?
kill "$wm" 2>/dev/null
exit $status
