#!/usr/bin/env bash
# The leaderboard server end to end: builds the Release game and server (build/release), runs
# tests/server/e2e.py and the attack checks (tests/server/attack.py) on SQLite, then makes a
# throwaway PostgreSQL cluster (Unix socket only, in a temporary folder, removed on exit) and runs
# the storage unit tests and e2e.py against it (two servers sharing the database included). Closes
# with 'server: N passed, N failed'. With --only, the attack checks are left out.
#
#   tests/server/run.sh [--only CHECK]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"
scripts/deps.sh --server
started=$(date +%s)
if [ ! -f build/release/CMakeCache.txt ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DWADAMOKU_TESTS=OFF >/dev/null
fi
cmake --build build/release --target wadamoku assets wadamoku-server
# The storage tests come from the sanitised test build (./test.sh builds it first in CI).
if [ ! -f build/test/CMakeCache.txt ]; then
    scripts/configure-test.sh
fi
cmake --build build/test --target wadamoku_server_tests
echo "tests/server: built in $(($(date +%s) - started)) s"

LOG=$(mktemp /tmp/wadamoku-server-tests.XXXXXX)
PGROOT=""
cleanup() {
    if [ -n "$PGROOT" ]; then
        as_postgres /usr/lib/postgresql/15/bin/pg_ctl -D "$PGROOT/data" -m immediate stop >/dev/null 2>&1 || true
        rm -rf "$PGROOT"
    fi
    rm -f "$LOG"
}
trap cleanup EXIT
# The cluster belongs to user postgres when run as root (PostgreSQL refuses root).
as_postgres() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# The browser build, when there is one (tests/web/run.sh makes it before this in CI), is checked in
# Chromium under the server's Content-Security-Policy.
page=()
if [ -f build/web/index.html ] && [ -x /usr/bin/chromium ] && [ -x /usr/bin/chromedriver ] &&
    /usr/bin/python3 -c "import selenium" 2>/dev/null; then
    page=(--page build/web)
fi
status=0
/usr/bin/python3 tests/server/e2e.py --build build/release "${page[@]}" "$@" | tee -a "$LOG" || status=1
# The server tried as an attacker would (tests/server/attack/): only its total counts below.
if [ $# -eq 0 ]; then
    /usr/bin/python3 tests/server/attack.py --build build/release | tee "$LOG.attack" || status=1
    grep '^attack: ' "$LOG.attack" >>"$LOG" || true
    rm -f "$LOG.attack"
fi

PGROOT=$(mktemp -d /tmp/wadamoku-pg.XXXXXX)
if [ "$(id -u)" = 0 ]; then chown postgres "$PGROOT"; fi
as_postgres /usr/lib/postgresql/15/bin/initdb -D "$PGROOT/data" -A trust -U wadamoku >/dev/null
as_postgres /usr/lib/postgresql/15/bin/pg_ctl -D "$PGROOT/data" -l "$PGROOT/log" -w \
    -o "-k $PGROOT -c listen_addresses=''" start >/dev/null
DATABASE="postgresql:///postgres?host=$PGROOT&user=wadamoku"

LSAN_OPTIONS="suppressions=$ROOT/tests/support/lsan.supp" WADAMOKU_TEST_POSTGRES="$DATABASE" \
    build/test/tests/wadamoku_server_tests --gtest_filter='Engines/StorageTest.*' 2>&1 | tee "$LOG.gtest" || status=1
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$LOG.gtest")
failed=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?, listed below:$/\1/p' "$LOG.gtest")
echo "storage: ${passed:-0} passed, ${failed:-0} failed" | tee -a "$LOG"
rm -f "$LOG.gtest"
/usr/bin/python3 tests/server/e2e.py --build build/release --database "$DATABASE" "$@" | tee -a "$LOG" || status=1

read -r passed failed < <(awk '/^[a-z0-9]+: [0-9]+ passed, [0-9]+ failed$/ { p += $2; f += $4 } END { print p + 0, f + 0 }' "$LOG")
echo "tests/server: $(($(date +%s) - started)) s in all"
echo "server: ${passed:-0} passed, ${failed:-0} failed"
exit $status
