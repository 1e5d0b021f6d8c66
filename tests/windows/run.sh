#!/usr/bin/env bash
# The Windows zip under Wine: builds it (scripts/windows.sh), unzips it into fresh folders and runs
# wadamoku.exe with Debian's wine64, comparing with the Linux Release build (build/release):
#
#   1. --version prints the version;
#   2. a scripted, seeded headless run through the menus (logo, title, config, stage select) gives
#      the same trace as the Linux build, event for event;
#   3. an autoplayed NORMAL run reaches the ending roll and saves its high score in Game.ini beside
#      wadamoku.exe (the game folder holding non-ASCII letters: .../ゲーム/ワダモク), and its trace,
#      with the hook's position on every frame of play, equals the Linux build's;
#   4. with the game folder read-only, the settings go to %APPDATA%\wadamoku\Game.ini;
#   5. a missing picture ends the game with exit code 1 and one message, on the standard error
#      when there is one and in wadamoku.log beside the program when there is none;
#   6. in a real window under Xvfb, a frame of the stage select equals pixel for pixel the Linux
#      build's --screenshot of the same frame.
#
# Wine runs as a player who cannot write everywhere: nobody (uid 65534) when we are root, so that a
# read-only folder is read-only. Its prefix (the Windows folder tree Wine makes on first use, which
# takes a while) is kept in /var/tmp/wadamoku-wine-<uid> for the next run; delete it to start cold.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
START=$SECONDS
fail() {
    echo "windows test: FAILED: $*" >&2
    exit 1
}

ZIP="$("$ROOT/scripts/windows.sh" | tail -1)"
NAME="$(basename "$ZIP" .zip)"
VERSION="$(sed -n 's/^project(Wadamoku VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
LINUX="$ROOT/build/release/wadamoku"
cmake --build "$ROOT/build/release" --target wadamoku >/dev/null
BUILT=$SECONDS

TMP="$(mktemp -d /tmp/wadamoku-windows.XXXXXX)"
cleanup() {
    chmod -R u+w "$TMP" 2>/dev/null || true
    rm -rf "$TMP"
}
trap cleanup EXIT
chmod 0755 "$TMP"

AS_PLAYER=()
PLAYER_UID="$(id -u)"
if [ "$PLAYER_UID" = 0 ]; then
    PLAYER_UID=65534
    AS_PLAYER=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
export WINEPREFIX="${WADAMOKU_WINEPREFIX:-/var/tmp/wadamoku-wine-$PLAYER_UID}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
mkdir -p "$WINEPREFIX"
[ "$PLAYER_UID" = "$(id -u)" ] || chown "$PLAYER_UID" "$WINEPREFIX" "$TMP"
# Runs a command as the player, in folder $1, with a home of the player's own.
as_player() {
    local dir="$1"
    shift
    (cd "$dir" && env HOME="$TMP" WINEPREFIX="$WINEPREFIX" WINEDEBUG="$WINEDEBUG" WINEDLLOVERRIDES="$WINEDLLOVERRIDES" \
        WINEARCH=win64 "${AS_PLAYER[@]}" "$@")
}
# A fresh copy of the zip's folder at $1 (made as the player).
unzip_to() {
    as_player "$TMP" mkdir -p "$1"
    as_player "$1" unzip -q "$ZIP"
}
WINE_START=$SECONDS
as_player "$TMP" wineboot -i >/dev/null 2>&1 || true
as_player "$TMP" wineserver -w || true
WINE_BOOT=$((SECONDS - WINE_START))

# 1. The version.
unzip_to "$TMP/plain"
GAME_DIR="$TMP/plain/$NAME"
out="$(as_player "$GAME_DIR" wine wadamoku.exe --version 2>/dev/null | tr -d '\r')"
[ "$out" = "wadamoku $VERSION" ] || fail "--version printed '$out'"
echo "windows test: --version: $out"

# 2. The menus, seeded and scripted: the same trace as on Linux.
MENUS='# skip the logo
60 0x10
61 0
# title: Right to CONFIG, choose; config: Down, Left (a setting changes), Escape back
130 0x4
131 0
150 0x10
151 0
170 0x1
171 0
180 0x2
181 0
200 0x1000
201 0
# title: START; the stage select: Down, Up, Escape to the title, START again
280 0x10
281 0
300 0x1
301 0
310 0x8
311 0
330 0x1000
331 0
400 0x10
401 0
'
printf '%s' "$MENUS" >"$TMP/menus.input"
chmod 0644 "$TMP/menus.input"
mkdir -p "$TMP/linux-menus"
(cd "$TMP/linux-menus" && "$LINUX" --headless --seed 7 --input ../menus.input --frames 600 --settings Game.ini \
    --trace menus.jsonl >/dev/null 2>&1) || fail "the Linux menus run failed"
as_player "$GAME_DIR" wine wadamoku.exe --headless --seed 7 --input ../../menus.input --frames 600 \
    --settings Game.ini --trace menus.jsonl >/dev/null 2>&1 || fail "the Windows menus run failed"
tr -d '\r' <"$GAME_DIR/menus.jsonl" >"$TMP/windows-menus.jsonl"
if ! cmp -s "$TMP/linux-menus/menus.jsonl" "$TMP/windows-menus.jsonl"; then
    diff "$TMP/linux-menus/menus.jsonl" "$TMP/windows-menus.jsonl" | head -5 >&2
    fail "the menus' traces differ"
fi
echo "windows test: menus: $(wc -l <"$TMP/windows-menus.jsonl") trace events equal to Linux's"

# 3. An autoplayed NORMAL run in a folder named in Japanese; the high score beside the program.
printf '0 0\n60 0x10\n61 0\n150 0x10\n151 0\n280 0x10\n281 0\n' >"$TMP/normal.input"
chmod 0644 "$TMP/normal.input"
JP="$TMP/ゲーム/ワダモク"
unzip_to "$JP"
JP_DIR="$JP/$NAME"
RUN_START=$SECONDS
as_player "$JP_DIR" wine wadamoku.exe --renderer null --seed 20240601 --input ../../../normal.input --autoplay \
    --trace-hook --trace run.jsonl --frames 8000 >/dev/null 2>&1 || fail "the autoplayed run ended with $?"
RUN_TIME=$((SECONDS - RUN_START))
tr -d '\r' <"$JP_DIR/run.jsonl" >"$TMP/windows-run.jsonl"
grep -q '"event":"settings".*"path":".*/ゲーム/ワダモク/'"$NAME"'/Game.ini"' "$TMP/windows-run.jsonl" ||
    fail "the settings were not read beside the program: $(grep '"settings"' "$TMP/windows-run.jsonl")"
expected=$(($(ls "$JP_DIR/Resource/image" | wc -l) + $(ls "$JP_DIR/Resource/sound" | wc -l)))
loaded=$(grep -c '"event":"load"' "$TMP/windows-run.jsonl" || true)
[ "$loaded" = "$expected" ] || fail "loaded $loaded of the $expected files"
grep -q '"event":"scene","name":"Credit"' "$TMP/windows-run.jsonl" || fail "the run did not reach the ending roll"
score=$(grep '"event":"save","section":"Game","key":"HighScore"' "$TMP/windows-run.jsonl" |
    sed 's/.*"value":"\([0-9]*\)".*/\1/')
[ -n "$score" ] && [ "$score" -gt 0 ] || fail "no high score was saved"
tr -d '\r' <"$JP_DIR/Game.ini" | grep -qx "HighScore=$score" || fail "Game.ini beside the program lacks HighScore=$score"
grep '"event":"save"' "$TMP/windows-run.jsonl" | grep -qv '"ok":true' && fail "a save failed"
echo "windows test: autoplayed run in .../ゲーム/ワダモク: high score $score in Game.ini beside the program ($RUN_TIME s)"
# The same run on Linux plays out the same, hook position for hook position (the physics and the
# fish turn by the same portable sine and cosine on both); only the folders differ.
mkdir -p "$TMP/linux-run"
cp "$TMP/normal.input" "$TMP/linux-run/"
(cd "$TMP/linux-run" && "$LINUX" --renderer null --seed 20240601 --input normal.input --autoplay --trace-hook \
    --trace run.jsonl --frames 8000 --settings Game.ini >/dev/null 2>&1) || fail "the Linux autoplayed run failed"
# The settings file's and the best run's paths name each system's own folder.
same_folders() {
    grep -v '"event":"settings"' "$1" | sed 's|"path":"[^"]*/best\.replay"|"path":"best.replay"|'
}
first_diff="$(diff <(same_folders "$TMP/linux-run/run.jsonl") <(same_folders "$TMP/windows-run.jsonl") | head -4 || true)"
[ -z "$first_diff" ] || fail "the autoplayed run's trace differs from Linux's first at: $first_diff"
echo "windows test: the autoplayed run's trace ($(wc -l <"$TMP/windows-run.jsonl") events) equals Linux's"

# 4. A read-only game folder: the settings go to %APPDATA%\wadamoku.
unzip_to "$TMP/readonly"
RO_DIR="$TMP/readonly/$NAME"
chmod -R a-w "$RO_DIR"
as_player "$RO_DIR" wine wadamoku.exe --renderer null --seed 1 --input ../../normal.input --autoplay \
    --trace "$TMP/ro.jsonl" --frames 8000 >/dev/null 2>&1 || fail "the read-only run failed"
appdata_ini="$(tr -d '\r' <"$TMP/ro.jsonl" | sed -n 's/.*"event":"settings".*"path":"\([^"]*\)".*/\1/p')"
case "$appdata_ini" in
*/AppData/Roaming/wadamoku/Game.ini) ;;
*) fail "the read-only folder's settings went to '$appdata_ini'" ;;
esac
unix_ini="$WINEPREFIX/drive_c/${appdata_ini#C:/}"
score=$(tr -d '\r' <"$TMP/ro.jsonl" | grep '"event":"save","section":"Game","key":"HighScore"' |
    sed 's/.*"value":"\([0-9]*\)".*/\1/')
tr -d '\r' <"$unix_ini" | grep -qx "HighScore=$score" || fail "$unix_ini lacks HighScore=$score"
[ ! -e "$RO_DIR/Game.ini" ] || fail "a Game.ini appeared in the read-only folder"
echo "windows test: read-only folder: high score $score in $appdata_ini"
as_player "$TMP" rm -f "$unix_ini"

# 5. A missing picture: exit code 1 and one message.
unzip_to "$TMP/broken"
BROKEN_DIR="$TMP/broken/$NAME"
missing="$(ls "$BROKEN_DIR/Resource/image" | head -1)"
rm "$BROKEN_DIR/Resource/image/$missing"
set +e
as_player "$BROKEN_DIR" wine wadamoku.exe --headless --frames 600 >"$TMP/broken.out" 2>"$TMP/broken.err"
code=$?
set -e
[ "$code" = 1 ] || fail "a missing picture ended with $code"
[ "$(grep -c . "$TMP/broken.err")" = 1 ] && grep -q "$missing" "$TMP/broken.err" ||
    fail "a missing picture gave: $(cat "$TMP/broken.err")"
[ ! -e "$BROKEN_DIR/wadamoku.log" ] || fail "wadamoku.log was written although the error could be shown"
# Without a standard error (as when started by a double-click) the message goes to wadamoku.log.
set +e
as_player "$BROKEN_DIR" wine start /wait /unix "$BROKEN_DIR/wadamoku.exe" --headless --frames 600 \
    </dev/null >/dev/null 2>&1
code=$?
set -e
[ -f "$BROKEN_DIR/wadamoku.log" ] && [ "$(grep -c . "$BROKEN_DIR/wadamoku.log")" = 1 ] &&
    grep -q "$missing" "$BROKEN_DIR/wadamoku.log" || fail "wadamoku.log: $(cat "$BROKEN_DIR/wadamoku.log" 2>&1)"
echo "windows test: missing picture: exit 1, one message ($(tr -d '\r' <"$BROKEN_DIR/wadamoku.log"))"

# 6. A frame of the stage select in a Wine window under Xvfb, against Linux's headless screenshot.
SHOT_FRAME=320
(cd "$TMP/linux-menus" && "$LINUX" --headless --seed 7 --input ../menus.input --frames $((SHOT_FRAME + 5)) \
    --settings shot.ini --screenshot "$SHOT_FRAME:linux.png" >/dev/null 2>&1) || fail "the Linux screenshot failed"
# Wine's desktop process of the headless runs lingers a few seconds with no display: a window made
# while it is still there cannot be shown. Wait until that Wine session has ended.
as_player "$TMP" wineserver -w
as_player "$GAME_DIR" xvfb-run -a -s "-screen 0 1024x768x24" wine wadamoku.exe --seed 7 --input ../../menus.input \
    --frames $((SHOT_FRAME + 5)) --settings shot.ini --screenshot "$SHOT_FRAME:windows.png" >"$TMP/window.log" 2>&1 ||
    fail "the windowed run failed: $(grep -v '^ALSA' "$TMP/window.log" | tail -3)"
mkdir -p "$ROOT/build/windows/shots"
cp "$GAME_DIR/windows.png" "$ROOT/build/windows/shots/stage-select-wine.png"
cp "$TMP/linux-menus/linux.png" "$ROOT/build/windows/shots/stage-select-linux.png"
differing="$(compare -metric AE "$TMP/linux-menus/linux.png" "$GAME_DIR/windows.png" null: 2>&1 || true)"
[ "$differing" = 0 ] || fail "the window's frame $SHOT_FRAME differs from Linux's in $differing pixels"
echo "windows test: frame $SHOT_FRAME of the stage select in a Wine window equals Linux's pixel for pixel"

echo "windows test: passed in $((SECONDS - START)) s (zip and Linux build $((BUILT - START)) s, Wine prefix $WINE_BOOT s)"
