#!/usr/bin/env bash
# CPU share and peak resident memory of the game in a real window under Xvfb at 60 frames a
# second: the title (the logo skipped) and the first NORMAL level played by the autoplayer, each
# for 20 seconds of frames. Uses the Release build; prints figures, asserts nothing.
#
#     bench/window.sh [build dir]          (default build/release)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build/release}"
GAME="$BUILD/wadamoku"
WORK="$(mktemp -d /tmp/wadamoku-window.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
ln -s "$BUILD/Resource" "$WORK/Resource"
printf '0 0\n60 0x10\n61 0\n' >"$WORK/skip-logo.txt"

measure() {
    local name="$1"
    shift
    : >"$WORK/G.ini"
    (cd "$WORK" && xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/time -f "%U %S %e %M" -o "$WORK/time.txt" \
        "$GAME" --settings G.ini --seed 1 --frames 1237 "$@" >/dev/null 2>&1)
    read -r user sys wall rss <"$WORK/time.txt"
    awk -v n="$name" -v u="$user" -v s="$sys" -v w="$wall" -v m="$rss" \
        'BEGIN { printf "%-14s %5.1f %% of a core (%.1f s CPU in %.1f s), peak resident %.1f MB\n", n, 100 * (u + s) / w, u + s, w, m / 1024 }'
}

measure "title" --input skip-logo.txt
measure "NORMAL 1" --level 0:0 --autoplay
