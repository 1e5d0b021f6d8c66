#!/usr/bin/env bash
# Runs the leaderboard server (wadamoku-server) in the foreground, building what is missing: the
# Release game it re-plays with and the server (build/release), and the page (build/web, through
# scripts/web.sh) when Emscripten is installed; without it the server runs without the page and
# says so. With no options it listens on 127.0.0.1:8080 and keeps its runs in build/server-data.
#
#   scripts/serve.sh [server options]      # e.g. --listen 0.0.0.0:8080 --workers 2
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
scripts/deps.sh
if [ ! -f build/release/CMakeCache.txt ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DWADAMOKU_TESTS=OFF >/dev/null
fi
cmake --build build/release --target wadamoku assets wadamoku-server
if [ ! -f build/web/index.html ]; then
    if command -v emcc >/dev/null 2>&1; then
        echo "serve.sh: building the page (scripts/web.sh, a few minutes the first time)"
        scripts/web.sh || echo "serve.sh: the page did not build: serving the API without it"
    else
        echo "serve.sh: no build/web and no Emscripten (scripts/deps.sh --web, then scripts/web.sh):" \
            "serving the API without the page"
    fi
fi
exec build/release/wadamoku-server --web build/web --data build/server-data "$@"
