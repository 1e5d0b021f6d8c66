#!/usr/bin/env bash
# Configures the sanitised test build in build/test (used by ./test.sh and tests/soak.sh).
#
# The build uses clang, which compiles it in about half the time g++ takes; the Release builds
# (play.sh, the package) use g++, so the code is held to both compilers' warnings. Debug
# information is line tables only: enough for sanitiser reports (function, file and line) and
# 15 % quicker to build than full -g (configure another tree with -g for a debugger session).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build/test"
# A tree configured with another compiler starts afresh: CMake would otherwise wipe its cache
# itself and lose the options given here on that run.
if [ -f "$BUILD/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++$' "$BUILD/CMakeCache.txt"; then
    rm -rf "$BUILD/CMakeCache.txt" "$BUILD/CMakeFiles"
fi
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DWADAMOKU_SANITIZE=ON -DWADAMOKU_WERROR=ON >/dev/null
