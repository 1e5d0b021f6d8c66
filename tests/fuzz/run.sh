#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) into build/fuzz and runs each
# one briefly over its seeds, side by side. Fails when a target crashes, leaks or trips a sanitizer.
#
#     tests/fuzz/run.sh            # 20 s per target, all at once
#     FUZZ_SECONDS=300 tests/fuzz/run.sh
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$ROOT/build/fuzz"
SECONDS_PER_TARGET="${FUZZ_SECONDS:-20}"

CC=clang CXX=clang++ cmake -S "$ROOT/tests/fuzz" -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" -j2

# Seeds: the image seeds are written by ImgSeeds (no binary file is kept in the repository);
# text seeds come from tests/fuzz/corpus/<target>/.
rm -rf "$BUILD/seeds" "$BUILD/found"
mkdir -p "$BUILD/seeds/img" "$BUILD/seeds/ini" "$BUILD/seeds/replay" "$BUILD/found/img" "$BUILD/found/ini" \
    "$BUILD/found/replay" "$BUILD/artifacts"
"$BUILD/ImgSeeds" "$BUILD/seeds/img"
for kind in img ini replay; do
    if [ -d "$ROOT/tests/fuzz/corpus/$kind" ]; then
        find "$ROOT/tests/fuzz/corpus/$kind" -maxdepth 1 -type f ! -name '.*' ! -name 'README*' \
            -exec cp {} "$BUILD/seeds/$kind/" \;
    fi
done

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export LSAN_OPTIONS="suppressions=$ROOT/tests/support/lsan.supp"

run_target() {
    local target="$1" kind="$2"
    if [ ! -x "$BUILD/$target" ]; then
        echo "fuzz: $target not built, skipped"
        return 0
    fi
    echo "fuzz: $target for ${SECONDS_PER_TARGET}s"
    # New inputs go to found/ (first directory); the seeds are only read.
    "$BUILD/$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$target-" \
        "$BUILD/found/$kind" "$BUILD/seeds/$kind" 2>"$BUILD/$target.log" || {
        tail -n 40 "$BUILD/$target.log"
        echo "fuzz: $target FAILED (log: $BUILD/$target.log, inputs: $BUILD/artifacts/)"
        return 1
    }
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$BUILD/$target.log" | sed "s/^/fuzz: $target /"
}

# The targets run side by side (each for its full time): the whole run takes about one target's time.
run_target ImageFuzz img >"$BUILD/ImageFuzz.out" 2>&1 &
image=$!
run_target IniFileFuzz ini >"$BUILD/IniFileFuzz.out" 2>&1 &
ini=$!
run_target ReplayFuzz replay >"$BUILD/ReplayFuzz.out" 2>&1 &
replay=$!
status=0
wait "$image" || status=1
wait "$ini" || status=1
wait "$replay" || status=1
cat "$BUILD/ImageFuzz.out" "$BUILD/IniFileFuzz.out" "$BUILD/ReplayFuzz.out"
exit $status
