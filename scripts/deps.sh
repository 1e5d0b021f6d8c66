#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need, only those missing.
set -euo pipefail
PACKAGES=(
    build-essential cmake ninja-build pkg-config
    libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev
    libbox2d-dev libmp3lame-dev zlib1g-dev fonts-vlgothic
    libgtest-dev googletest
    # The leaderboard server (server/): HTTP (Boost.Beast), JSON, SQLite, PostgreSQL's client, seccomp.
    libboost1.74-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libseccomp-dev
    libicu-dev libssl-dev # names (UTF-8, normalisation, look-alikes), SHA-256
)
# Building the Debian package (scripts/package.sh) and checking it as installed.
PACKAGE_TOOLS=(dpkg-dev lintian desktop-file-utils appstream)
WEB_BUILD=(emscripten node-acorn python3-fonttools)
case "${1:-}" in
--test) PACKAGES+=(clang clang-format python3 libclang-rt-14-dev xvfb xauth "${PACKAGE_TOOLS[@]}") ;;
--package) PACKAGES+=("${PACKAGE_TOOLS[@]}") ;;
# The Windows zip (scripts/windows.sh): the MinGW-w64 cross compiler (POSIX threads), the tools
# the libraries' own builds use, and Wine with Xvfb to run its checks (tests/windows/run.sh).
--windows) PACKAGES+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-tools dpkg-dev zip unzip wine wine64 xvfb xauth imagemagick) ;;
# The web page (scripts/web.sh, and scripts/serve.sh through it): Emscripten, the parser its
# JavaScript optimiser needs, the font subsetter.
--web-build) PACKAGES+=("${WEB_BUILD[@]}") ;;
# The web page and its browser tests (tests/web/run.sh): Chromium (about 400 MB more), driven
# by Selenium.
--web) PACKAGES+=("${WEB_BUILD[@]}" chromium chromium-driver python3-selenium) ;;
# The server's tests against PostgreSQL (tests/server/run.sh): a throwaway cluster and psql.
--server) PACKAGES+=(postgresql-15 postgresql-client-15) ;;
# The server's benchmark (bench/server.sh): an HTTP load generator and nginx to compare with.
--bench) PACKAGES+=(python3 wrk nginx) ;;
esac
missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq || true
    $SUDO apt-get install -y -qq "${missing[@]}"
fi
