#!/usr/bin/env bash
# The game as a player installs it: builds the Debian package (scripts/package.sh, which also runs
# lintian), unpacks it into a temporary root, validates its desktop entry and AppStream metadata,
# then plays an autoplayed NORMAL run of the unpacked program headless, as a user who cannot write
# the install root, with HOME an empty folder and no --settings: every picture and sound must come
# from share/games/wadamoku/Resource and the high score must land in ~/.config/wadamoku/Game.ini.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
START=$SECONDS
fail() {
    echo "package test: FAILED: $*" >&2
    exit 1
}

# The program is always the package's own Release build. Its pictures and sounds are those the
# test tree generated from the same sources, when there is a test tree (brought up to date
# first): the generator is not built and run a second time for the package.
PACKAGE_ARGS=()
if [ -f "$ROOT/build/test/CMakeCache.txt" ]; then
    cmake --build "$ROOT/build/test" --target assets >/dev/null
    PACKAGE_ARGS=(--assets-from "$ROOT/build/test")
fi
"$ROOT/scripts/package.sh" "${PACKAGE_ARGS[@]}"
DEB="$(ls "$ROOT"/build/package/wadamoku_*.deb)"
VERSION="$(dpkg-deb -f "$DEB" Version)"

TMP="$(mktemp -d)"
cleanup() {
    chmod -R u+w "$TMP" 2>/dev/null || true
    rm -rf "$TMP"
}
trap cleanup EXIT
chmod 0755 "$TMP"
INSTALL="$TMP/root"
dpkg -x "$DEB" "$INSTALL"
GAME="$INSTALL/usr/games/wadamoku"
DATA="$INSTALL/usr/share/games/wadamoku/Resource"

desktop-file-validate "$INSTALL/usr/share/applications/wadamoku.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$INSTALL/usr/share/metainfo/wadamoku.metainfo.xml" || fail "AppStream metadata"
for size in 32x32 64x64 256x256; do
    [ -s "$INSTALL/usr/share/icons/hicolor/$size/apps/wadamoku.png" ] || fail "no $size icon"
done
[ -s "$INSTALL/usr/share/man/man6/wadamoku.6.gz" ] || fail "no manual page"
[ "$("$GAME" --version)" = "wadamoku $VERSION" ] || fail "--version does not say $VERSION"

# The player: nobody (uid and gid 65534) when we are root, else ourselves with the install root
# made read-only. The run's own folder (input, trace) is the player's; it has no Resource folder.
HOME_DIR="$TMP/home"
RUN_DIR="$TMP/run"
mkdir -p "$HOME_DIR" "$RUN_DIR"
AS_PLAYER=()
if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$HOME_DIR" "$RUN_DIR"
    AS_PLAYER=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
    chmod -R a-w "$INSTALL"
fi
# Logo skipped, title START, the stage select's first grade (NORMAL); the autoplayer plays on.
printf '0 0\n60 0x10\n61 0\n150 0x10\n151 0\n280 0x10\n281 0\n' >"$RUN_DIR/input.txt"
RUN_START=$SECONDS
set +e
(cd "$RUN_DIR" && env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin "${AS_PLAYER[@]}" "$GAME" --renderer null --seed 20240601 \
    --input input.txt --autoplay --trace t.jsonl --frames 8000 >"$RUN_DIR/out.txt" 2>&1)
CODE=$?
set -e
RUN_TIME=$((SECONDS - RUN_START))
TRACE="$RUN_DIR/t.jsonl"
[ "$CODE" = 0 ] || { cat "$RUN_DIR/out.txt" >&2; fail "the game ended with $CODE"; }

SETTINGS="$HOME_DIR/.config/wadamoku/Game.ini"
grep -q "\"event\":\"settings\".*\"path\":\"$SETTINGS\"" "$TRACE" || fail "the settings were not read from $SETTINGS"
# Every picture and sound of the installed Resource folder was loaded.
expected=$(($(ls "$DATA/image" | wc -l) + $(ls "$DATA/sound" | wc -l)))
loaded=$(grep -c '"event":"load"' "$TRACE" || true)
[ "$loaded" = "$expected" ] || fail "loaded $loaded of the $expected files of $DATA"
grep -q '"event":"scene","name":"Credit"' "$TRACE" || fail "the run did not reach the ending roll"
score=$(grep '"event":"save","section":"Game","key":"HighScore"' "$TRACE" | sed 's/.*"value":"\([0-9]*\)".*/\1/')
[ -n "$score" ] && [ "$score" -gt 0 ] || fail "no high score was saved"
grep -qx "HighScore=$score" "$SETTINGS" || fail "$SETTINGS does not hold HighScore=$score"
[ "$(stat -c %a "$HOME_DIR/.config/wadamoku")" = 700 ] || fail "the settings folder is not private"
[ ! -e "$INSTALL/usr/games/Game.ini" ] || fail "a settings file appeared in the install root"

echo "package test: passed in $((SECONDS - START)) s (the run: $RUN_TIME s; high score $score in $SETTINGS)"
