#!/bin/sh
# Starts Harnix and the bare Qt program (bench_startup_peer) in turn, N times each, all under
# one Xvfb, and counts the starts that did not end cleanly. The Xvfb resets whenever its last
# client leaves (xvfb-run starts it without -noreset), as a desktop's server does not: a
# program that connects, lets go and connects again races that reset.
#
#   bench/xvfb_starts.sh [BIN_DIR] [N]      (defaults: build/bin, 500)
set -u
bin=$(cd "${1:-build/bin}" && pwd) || exit 2
n=${2:-500}
if [ -z "${KX_XVFB_INSIDE:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "xvfb_starts.sh: xvfb-run is not installed" >&2; exit 2; }
    KX_XVFB_INSIDE=1 exec xvfb-run -a "$0" "$bin" "$n"
fi
dir=$(mktemp -d) || exit 2
trap 'rm -rf "$dir"' EXIT
echo dump >"$dir/script.txt"
export KOLVEX_REGISTRY="$dir/registry.db" QT_QPA_PLATFORM=xcb
harnix_failed=0
peer_failed=0
i=0
while [ "$i" -lt "$n" ]; do
    if ! (cd "$dir" && "$bin/harnix" --script "$dir/script.txt" >/dev/null 2>"$dir/harnix.err"); then
        harnix_failed=$((harnix_failed + 1))
        echo "harnix start $i: $(head -c 300 "$dir/harnix.err")" >&2
    fi
    if ! "$bin/bench_startup_peer" >/dev/null 2>"$dir/peer.err"; then
        peer_failed=$((peer_failed + 1))
        echo "peer start $i: $(head -c 300 "$dir/peer.err")" >&2
    fi
    i=$((i + 1))
done
echo "under one Xvfb ($DISPLAY), $n starts each: Harnix failed $harnix_failed, bare Qt failed $peer_failed"
[ "$harnix_failed" -eq 0 ] && [ "$peer_failed" -eq 0 ]
