#!/usr/bin/env bash
# The leaderboard server as an administrator installs it: builds the game's and the server's
# Debian packages (scripts/package.sh; the server's carries the browser build, build/web, brought
# up to date by scripts/web.sh), has lintian check both, unpacks both into one temporary root and
# runs tests/server/package_check.py on it: the files, the manual page, the systemd unit
# (systemd-analyze verify), the installed defaults, and the unpacked server serving the page and
# verifying a genuine run with the unpacked game. Closes with 'package: N passed, N failed'.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"
started=$(date +%s)
# The game's pictures and sounds from the test tree, as tests/package/run.sh takes them.
game_args=()
if [ -f build/test/CMakeCache.txt ]; then
    cmake --build build/test --target assets >/dev/null
    game_args=(--assets-from build/test)
fi
scripts/package.sh "${game_args[@]}"
scripts/package.sh --server
VERSION="$(dpkg-parsechangelog -l dist/debian/changelog -SVersion)"
ARCH="$(dpkg --print-architecture)"
GAME_DEB="build/package/wadamoku_${VERSION}_${ARCH}.deb"
SERVER_DEB="build/package/wadamoku-server_${VERSION}_${ARCH}.deb"
echo "tests/server/package.sh: built in $(($(date +%s) - started)) s"

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
chmod 0755 "$TMP"
dpkg -x "$GAME_DEB" "$TMP/root"
dpkg -x "$SERVER_DEB" "$TMP/root"
/usr/bin/python3 tests/server/package_check.py --root "$TMP/root" --game-deb "$GAME_DEB" --server-deb "$SERVER_DEB"
