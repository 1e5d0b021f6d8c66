#!/usr/bin/env bash
# Builds the game (Release) and starts it; options are passed to the game.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/scripts/deps.sh"
BUILD="$ROOT/build/release"
LOG="$BUILD/build.log"
mkdir -p "$BUILD"
if ! { cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWADAMOKU_TESTS=OFF &&
    cmake --build "$BUILD" --target wadamoku assets; } >"$LOG" 2>&1; then
    tail -n 40 "$LOG" >&2
    echo "play.sh: the build failed; the whole log is in $LOG" >&2
    exit 1
fi
# Relative paths given to the game (trace, screenshots, settings) stay relative to the caller.
exec "$BUILD/wadamoku" "$@"
