#!/usr/bin/env bash
# Instructions of one LoadInfo of a 51-column layout (the collection let go included) and of
# its crash-safe floor in plain C, under callgrind; user-space instructions only, so the
# floor's system calls count as their few instructions of entry.
# Usage: bench/callgrind_layout.sh [path/to/bench_layout]   (Release build recommended)
set -euo pipefail
BIN=${1:-build-release/bin/bench_layout}
OUT=$(mktemp /tmp/bench_layout.XXXXXX.cg)
trap 'rm -f "$OUT"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$OUT" "$BIN" --callgrind >/dev/null 2>&1
callgrind_annotate --inclusive=yes --threshold=100 "$OUT" | awk '
    /kx_cg_[a-z]+\(/ {
        n = $1; gsub(",", "", n)
        match($0, /kx_cg_[a-z]+/); k = substr($0, RSTART + 6, RLENGTH - 6)
        per[k] = n / 1000
    }
    END {
        printf "LoadInfo, 51 columns: %.0f instructions a call\n", per["load"]
        printf "crash-safe floor:     %.0f instructions a call (user space)\n", per["floor"]
    }'
