#!/usr/bin/env bash
# Builds the game (Release) and starts it; options are passed to the game.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/scripts/deps.sh"
BUILD="$ROOT/build/release"
if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$BUILD" --target wadamoku assets >/dev/null
# Relative paths given to the game (trace, screenshots, settings) stay relative to the caller.
exec "$BUILD/wadamoku" "$@"
