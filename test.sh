#!/usr/bin/env bash
# Installs what is missing, builds the sanitised test configuration and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/scripts/deps.sh" --test
BUILD="$ROOT/build/test"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWADAMOKU_SANITIZE=ON -DWADAMOKU_WERROR=ON >/dev/null
cmake --build "$BUILD"
# Fuzz targets for the file parsers, built with clang and run briefly over their corpus.
if [ -x "$ROOT/tests/fuzz/run.sh" ]; then
    "$ROOT/tests/fuzz/run.sh"
fi
"$ROOT/tests/package/run.sh" # the Debian package, unpacked and played as an installed game
cd "$BUILD"
ctest --output-on-failure -j2 "$@"
