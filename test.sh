#!/usr/bin/env bash
# Installs what is missing, builds the sanitised test configuration and runs every test: the unit
# and whole-program suites with CTest (one test per GoogleTest suite; `./test.sh -R Title` runs the
# suites whose names match) and, meanwhile, the fuzz targets of the file readers. CTest's summary
# closes the output.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/scripts/deps.sh" --test
# Every C++ file of the tree in the project's format (.clang-format); prints the places that are not.
(cd "$ROOT" && find app platform replay framework resource game scene server tests tools bench web \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror)
BUILD="$ROOT/build/test"
"$ROOT/scripts/configure-test.sh"
cmake --build "$BUILD"

# Fuzz targets for the file parsers, built with clang and run for their 20 s in the background,
# beside the suites.
fuzz_pid=""
if [ -x "$ROOT/tests/fuzz/run.sh" ] && [ $# -eq 0 ]; then
    "$ROOT/tests/fuzz/run.sh" >"$BUILD/fuzz.log" 2>&1 &
    fuzz_pid=$!
fi
# The Debian package (a Release build of its own, about two minutes) is checked by its own step
# of .ci/run, tests/package/run.sh, after this script: it takes its pictures from build/test.
cd "$BUILD"
status=0
ctest --output-on-failure -j3 "$@" | tee "$BUILD/ctest.log" || status=1

if [ -n "$fuzz_pid" ]; then
    fuzz_status=0
    wait "$fuzz_pid" || fuzz_status=$?
    cat "$BUILD/fuzz.log"
    if [ "$fuzz_status" != 0 ]; then
        echo "fuzz: FAILED (log: $BUILD/fuzz.log)"
        status=1
    fi
    # CTest's summary again, so that it closes the output.
    sed -n '/tests passed, /,$p' "$BUILD/ctest.log"
fi
exit "$status"
