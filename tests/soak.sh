#!/usr/bin/env bash
# Soak (not run by ./test.sh or CI): one simulated hour of play per grade, the autoplayer going
# round the grade again and again (--autoplay-loop) on the renderer that draws nothing, with the
# sanitised test build. Checks for each grade that
#   - the run ends in order (exit code 0, an exit event) and no sanitiser reports anything,
#   - the resident memory does not grow after the first level: sampled twice a second from the end
#     of the first level on, the peak of the later half of the samples is at most SOAK_GROWTH_KB
#     above the peak of the earlier half (AddressSanitizer's quarantine is kept small, so that the
#     freed memory it holds back settles early),
#   - the settings file is intact: the keys it started with, and the high score the trace says
#     was written last.
# Prints the figures of each grade. Grades run two at a time.
#
#     tests/soak.sh                       # 216000 frames (an hour at 60 frames a second) per grade
#     SOAK_FRAMES=20000 tests/soak.sh     # a shorter soak
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build/test"
FRAMES="${SOAK_FRAMES:-216000}"
GROWTH_KB="${SOAK_GROWTH_KB:-1024}"

"$ROOT/scripts/deps.sh" --test
"$ROOT/scripts/configure-test.sh"
cmake --build "$BUILD" --target wadamoku assets >/dev/null

WORK="$(mktemp -d /tmp/wadamoku-soak.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
export ASAN_OPTIONS="quarantine_size_mb=4:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/support/lsan.supp"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# Plays grade $1 in $WORK/g$1 and writes its figures to $WORK/g$1/result.
soak_grade() {
    local grade="$1" dir="$WORK/g$1"
    mkdir -p "$dir"
    ln -s "$BUILD/Resource" "$dir/Resource"
    # Every grade unlocked, so that the stage select lets the loop choose it.
    printf '[Game]\r\nManiac=1\r\nSaint=1\r\n' >"$dir/G.ini"
    (cd "$dir" && exec "$BUILD/wadamoku" --renderer null --seed "$((4242 + grade))" --level "$grade:0" \
        --autoplay-loop --settings G.ini --trace t.jsonl --frames "$FRAMES" 2>err.txt) &
    local pid=$! start=$SECONDS base=0 last=0 rss
    : >"$dir/rss.txt"
    while kill -0 "$pid" 2>/dev/null; do
        rss="$(rss_kb "$pid")"
        if [ "$base" = 0 ] && grep -q '"event":"level"' "$dir/t.jsonl" 2>/dev/null; then
            base="$rss"
        fi
        if grep -q '"event":"exit"' "$dir/t.jsonl" 2>/dev/null; then
            break # the run is over; what follows is the exit's leak check walking the heap
        fi
        if [ "$base" != 0 ] && [ "${rss:-0}" -gt 0 ]; then
            echo "$rss" >>"$dir/rss.txt"
            last="$rss"
        fi
        sleep 0.5
    done
    local code=0
    wait "$pid" || code=$?
    {
        echo "grade=$grade"
        echo "exit=$code"
        echo "seconds=$((SECONDS - start))"
        echo "rss_first_level_kb=$base"
        awk '{ v[NR] = $1 } END { h = int(NR / 2); a = 0; b = 0;
              for (i = 1; i <= h; i++) if (v[i] > a) a = v[i];
              for (i = h + 1; i <= NR; i++) if (v[i] > b) b = v[i];
              printf "rss_samples=%d\nrss_peak_early_kb=%d\nrss_peak_late_kb=%d\n", NR, a, b }' "$dir/rss.txt"
        echo "rss_last_kb=$last"
    } >"$dir/result"
}

status=0
for pair in "0 1" "2 3"; do
    for grade in $pair; do
        soak_grade "$grade" &
    done
    wait
done

for grade in 0 1 2 3; do
    dir="$WORK/g$grade"
    # shellcheck disable=SC1091
    . "$dir/result"
    trace="$dir/t.jsonl"
    levels=$(grep -c '"event":"level"' "$trace" || true)
    rolls=$(grep -c '"name":"Credit"' "$trace" || true)
    catches=$(grep -c '"event":"catch"' "$trace" || true)
    frames=$(tail -n 1 "$trace" | sed -n 's/.*"frame":\([0-9]*\).*/\1/p')
    growth=$((rss_peak_late_kb - rss_peak_early_kb))
    echo "grade $grade: $frames frames in ${seconds}s, $levels levels, $rolls ending rolls, $catches catches;" \
        "resident ${rss_first_level_kb} kB when the first level ended; peak ${rss_peak_early_kb} kB in the" \
        "earlier and ${rss_peak_late_kb} kB in the later half of $rss_samples samples (${growth} kB);" \
        "${rss_last_kb} kB in the last sample"
    problems=()
    [ "$exit" = 0 ] || problems+=("exit code $exit")
    tail -n 1 "$trace" | grep -q '"event":"exit","code":0' || problems+=("no orderly exit event")
    if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: ' "$dir/err.txt"; then
        problems+=("sanitiser report (see below)")
        sed -n '1,40p' "$dir/err.txt"
    fi
    [ "$rss_first_level_kb" -gt 0 ] || problems+=("the first level never ended")
    [ "$rss_samples" -ge 4 ] || problems+=("too few memory samples ($rss_samples)")
    [ "$growth" -le "$GROWTH_KB" ] || problems+=("resident memory grew by $growth kB in the later half")
    [ "$rolls" -ge 1 ] || problems+=("no run reached the ending roll")
    # The settings file: the unlocks it started with, the last high score saved, nothing else.
    high=$(grep '"key":"HighScore"' "$trace" | tail -n 1 | sed -n 's/.*"value":"\([0-9]*\)".*/\1/p')
    expected=$'[Game]\nManiac=1\nSaint=1'
    [ -n "$high" ] && expected+=$'\n'"HighScore=$high"
    [ "$(tr -d '\r' <"$dir/G.ini")" = "$expected" ] || problems+=("settings file not as expected: $(od -c "$dir/G.ini" | head -5)")
    grep -q '"ok":false' "$trace" && problems+=("a settings write failed")
    if [ ${#problems[@]} -gt 0 ]; then
        printf 'grade %s FAILED: %s\n' "$grade" "${problems[*]}"
        status=1
    fi
done
[ "$status" = 0 ] && echo "soak passed"
exit "$status"
