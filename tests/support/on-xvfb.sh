#!/bin/sh
# Runs a command on a fresh 800x600 Xvfb display through xvfb-run. The search for a free
# display starts at a number of this process's own, so that runs started at the same moment
# (parallel tests, other builds) do not race for the same one. -noreset: a program that is
# the server's only client would otherwise find it resetting when the one before it ended.
exec xvfb-run -a -n $((200 + $$ % 600)) -s "-screen 0 800x600x24 -noreset" "$@"
