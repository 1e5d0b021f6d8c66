#!/usr/bin/env bash
# The web page in headless Chromium: builds build/web (scripts/web.sh) and the Linux build it is
# compared with, then runs tests/web/browser_test.py (see there for the checks).
#
#   tests/web/run.sh [--bench [--rounds N]] [--only CHECK] [--shots DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"
started=$(date +%s)
scripts/web.sh
cmake --build build/release --target wadamoku
extra=()
if [[ " $* " == *" --bench "* ]]; then
    # The Linux figures beside the page's.
    cmake --build build/release --target wadamoku_framebench
    extra=(--framebench build/release/bench/wadamoku_framebench)
fi
echo "tests/web: built in $(($(date +%s) - started)) s"
status=0
/usr/bin/python3 tests/web/browser_test.py --web build/web --game build/release/wadamoku "${extra[@]}" "$@" || status=$?
echo "tests/web: $(($(date +%s) - started)) s in all"
exit $status
