#!/usr/bin/env bash
# Instructions per message of bench_hook's loops under callgrind, and their ratios to the Qt
# peers. Usage: bench/callgrind_hook.sh [path/to/bench_hook]   (Release build recommended)
set -euo pipefail
BIN=${1:-build-release/bin/bench_hook}
OUT=$(mktemp /tmp/bench_hook.XXXXXX.cg)
trap 'rm -f "$OUT"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$OUT" "$BIN" --callgrind >/dev/null 2>&1
callgrind_annotate --inclusive=yes --threshold=100 "$OUT" | awk '
    /kx_cg_[a-z0-9]+ \[/ {
        n = $1; gsub(",", "", n)
        match($0, /kx_cg_[a-z0-9]+/); k = substr($0, RSTART + 6, RLENGTH - 6)
        per[k] = n / 100000
    }
    END {
        printf "%-10s %10s\n", "loop", "instr/msg"
        split("unhooked hooked1 hooked8 hooked64 qtcore1 qtcore8 qtcore64 qtapp1 qtapp8 qtapp64", order, " ")
        for (i = 1; i <= 10; ++i) if (order[i] in per) printf "%-10s %10.0f\n", order[i], per[order[i]]
        print ""
        split("1 8 64", ns, " ")
        for (i = 1; i <= 3; ++i) {
            h = "hooked" ns[i]
            if ((h in per) && (("qtcore" ns[i]) in per))
                printf "hooked %-3s / Qt filtered, QCoreApplication  %5.2f\n", ns[i], per[h] / per["qtcore" ns[i]]
            if ((h in per) && (("qtapp" ns[i]) in per))
                printf "hooked %-3s / Qt filtered, QApplication      %5.2f\n", ns[i], per[h] / per["qtapp" ns[i]]
        }
    }'
