#!/usr/bin/env bash
# Instructions under callgrind of what bench_adopted times, at 51 columns with 17 hidden: each
# side run alone (bench_adopted --once KIND-ours / KIND-peer: a batch to warm up, whose counts
# it zeroes, then one), counting only inside the measured steps, divided by their number.
# Usage: bench/callgrind_adopted.sh [path/to/bench_adopted]   (Release build recommended)
set -euo pipefail
BIN=${1:-build-release/bin/bench_adopted}
OUT=$(mktemp /tmp/bench_adopted.XXXXXX.cg)
trap 'rm -f "$OUT"' EXIT
count() { # side, functions to count in (patterns parted by |), times they run
    local toggles=() f
    IFS='|' read -ra f <<<"$2"
    for p in "${f[@]}"; do toggles+=("--toggle-collect=$p"); done
    QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file="$OUT" \
        "${toggles[@]}" "$BIN" --once "$1" >/dev/null 2>&1
    local total
    total=$(callgrind_annotate "$OUT" | awk '/PROGRAM TOTALS/ { n = $1; gsub(",", "", n); print n }')
    echo $((total / $3))
}
line() { # what, kind, our function, the peer's, times
    local ours peer
    ours=$(count "$2-ours" "$3" "$5")
    peer=$(count "$2-peer" "$4" "$5")
    printf "%-40s %12d %12d   ratio %.3f\n" "$1" "$ours" "$peer" "$(echo "$ours / $peer" | bc -l)"
}
printf "%-40s %12s %12s\n" "instructions each" "add-on" "restoreState"
# The measured steps hold no lambda: a function matched inside one would toggle the count off.
both='*Shown::InsertColumn()|*Shown::RemoveColumn()'
line "attach and first frame" attach '*::AttachAndShow(*' '*::RestoreAndShow(*' 4
line "a column inserted and removed again" insert "$both" "$both" 8
line "divider step" resize '*Shown::DividerStep(int, int)' '*Shown::DividerStep(int, int)' 20
line "section drag" moves '*Shown::DragSection(int, int)' '*Shown::DragSection(int, int)' 4
line "sorting click" sorts '*Shown::ClickCaption(QPoint)' '*Shown::ClickCaption(QPoint)' 4
