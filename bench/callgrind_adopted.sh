#!/usr/bin/env bash
# Instructions of one attach and first frame (the add-on's, and restoreState's from QSettings)
# and of one column inserted and removed again, at 51 columns with 17 hidden, under callgrind: each
# side run alone (bench_adopted --once), counting only inside the measured functions.
# Usage: bench/callgrind_adopted.sh [path/to/bench_adopted]   (Release build recommended)
set -euo pipefail
BIN=${1:-build-release/bin/bench_adopted}
OUT=$(mktemp /tmp/bench_adopted.XXXXXX.cg)
trap 'rm -f "$OUT"' EXIT
count() { # side, function to count in, calls of it the run makes
    QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file="$OUT" \
        --toggle-collect="$2" "$BIN" --once "$1" >/dev/null 2>&1
    local total
    total=$(callgrind_annotate "$OUT" | awk '/PROGRAM TOTALS/ { n = $1; gsub(",", "", n); print n }')
    echo $((total / $3))
}
# Each run warms up with one batch, then measures one: 4 attaches a batch; 4 inserts and 4
# removes a batch (the warm-up inserts only).
ao=$(count attach-ours '*AttachOurs*' 8)
ap=$(count attach-peer '*AttachPeer*' 8)
io=$(count insert-ours '*Inserts::Run*' 12)
ip=$(count insert-peer '*Inserts::Run*' 12)
printf "attach and first frame: %d / %d instructions, ratio %.3f\n" "$ao" "$ap" "$(echo "$ao / $ap" | bc -l)"
printf "a column inserted and removed: %d / %d instructions, ratio %.3f\n" "$io" "$ip" "$(echo "$io / $ip" | bc -l)"
