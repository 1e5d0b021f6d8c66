#!/usr/bin/env bash
# The web page in headless Chromium: builds build/web (scripts/web.sh) and the Linux build it is
# compared with, then runs tests/web/browser_test.py, tests/web/phone_test.py (the page on an
# emulated phone: touch, layout, installing, offline, updates) and tests/web/leaderboard_test.py
# (replays in the page, and the leaderboard against a wadamoku-server started for the checks).
#
#   tests/web/run.sh [--bench [--rounds N]] [--only CHECK] [--shots DIR]
#
# The server is the tree's own (built here) when it has one, else $WADAMOKU_SERVER when set;
# without either the leaderboard's checks are skipped, said on a line.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"
started=$(date +%s)
# The page's build packages and Chromium with its driver.
scripts/deps.sh --web
scripts/web.sh
cmake --build build/release --target wadamoku
server=()
if [ -f server/CMakeLists.txt ]; then
    cmake --build build/release --target wadamoku-server
    server=(--server build/release/wadamoku-server)
elif [ -n "${WADAMOKU_SERVER:-}" ]; then
    server=(--server "$WADAMOKU_SERVER")
fi
extra=()
if [[ " $* " == *" --bench "* ]]; then
    # The Linux figures beside the page's.
    cmake --build build/release --target wadamoku_framebench
    extra=(--framebench build/release/bench/wadamoku_framebench)
fi
echo "tests/web: built in $(($(date +%s) - started)) s"
status=0
/usr/bin/python3 tests/web/browser_test.py --web build/web --game build/release/wadamoku "${extra[@]}" "$@" || status=$?
# Their own checks only: --bench and --rounds are the page benchmark's.
board=()
while [ $# -gt 0 ]; do
    case "$1" in
    --bench) ;;
    --rounds) shift ;;
    *) board+=("$1") ;;
    esac
    shift
done
if [[ " $* " != *" --bench "* ]]; then
    /usr/bin/python3 tests/web/phone_test.py --web build/web --game build/release/wadamoku "${board[@]}" || status=$?
fi
/usr/bin/python3 tests/web/leaderboard_test.py --web build/web --game build/release/wadamoku "${server[@]}" \
    "${board[@]}" || status=$?
echo "tests/web: $(($(date +%s) - started)) s in all"
exit $status
