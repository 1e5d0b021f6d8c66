#!/usr/bin/env bash
# The leaderboard server's figures (prints them, asserts nothing): builds the Release game and
# server (build/release), then bench/server.py measures on 127.0.0.x, in a temporary folder removed
# on exit, a round at a time of each server (with --old-build, the old one and this one
# alternately), each round on a fresh database:
#   1. verified runs per CPU second of the server and its re-plays (--workers 1);
#   2. GET /api/scores under wrk -c64, then nginx serving the same JSON bytes as a static file;
#   3. 10,000 idle kept-alive connections from 127.0.0.2 and up held for 10 s: the server's RSS,
#      and GET /healthz from 127.0.0.1 every 100 ms meanwhile;
#   4. the median time from POST to verified on an idle server.
# Medians of the rounds, and the load average beside each round (the machine may be busy).
#
#   bench/server.sh [--old-build DIR] [--rounds N] [--runs N] [--latency-runs N] [--idle N] [--hold S]
#
# The server before the asynchronous HTTP, from a checkout of that commit in OLD:
#   cmake -S OLD -B OLD/build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DWADAMOKU_TESTS=OFF
#   cmake --build OLD/build/release --target wadamoku-server wadamoku assets
#   bench/server.sh --old-build OLD/build/release
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
scripts/deps.sh --bench
if [ ! -f build/release/CMakeCache.txt ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DWADAMOKU_TESTS=OFF >/dev/null
fi
cmake --build build/release --target wadamoku assets wadamoku-server >/dev/null

# nginx's workers run as nobody: the folder it serves from must be world-readable.
WORK=$(mktemp -d /tmp/wadamoku-server-bench.XXXXXX)
chmod 755 "$WORK"
cleanup() {
    # The helper stops what it started; if it is stopped itself, its server and nginx go here.
    for pidfile in "$WORK"/*.pid; do
        if [ -f "$pidfile" ]; then kill "$(cat "$pidfile" 2>/dev/null)" 2>/dev/null || true; fi
    done
    sleep 0.2
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# In the background so that a signal runs the clean-up at once, not after the helper's end.
/usr/bin/python3 bench/server.py --build build/release --work "$WORK" "$@" &
echo $! >"$WORK/helper.pid"
wait $!
