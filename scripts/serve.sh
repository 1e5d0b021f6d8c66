#!/usr/bin/env bash
# Runs the leaderboard server (wadamoku-server) in the foreground with the page, installing and
# building what is missing or stale: the Release game it re-plays with and the server
# (build/release), and the page (build/web, through scripts/web.sh, which installs Emscripten and
# builds the libraries for WebAssembly once). With no options it listens on 127.0.0.1:8080 and
# keeps its runs in build/server-data.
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
    echo "serve.sh: installing Emscripten and building the page: a few minutes the first time"
fi
# Brought up to date when built: only what changed is built again.
if ! scripts/web.sh; then
    if [ ! -f build/web/index.html ]; then
        echo "serve.sh: the page did not build (above); build/release/wadamoku-server serves the API alone" >&2
        exit 1
    fi
    echo "serve.sh: the page did not build (above): serving the one built before" >&2
fi
exec build/release/wadamoku-server --web build/web --data build/server-data "$@"
