#!/usr/bin/env bash
# Installs what is missing, builds the sanitised test configuration and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/scripts/deps.sh" --test
# Every C++ file of the tree in the project's format (.clang-format); prints the places that are not.
(cd "$ROOT" && find platform framework resource game scene tests tools bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror)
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
