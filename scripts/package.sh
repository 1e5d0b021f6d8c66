#!/usr/bin/env bash
# Builds the game (Release, with the distribution's hardening flags) and writes the Debian package
# build/package/wadamoku_<version>_<arch>.deb, then runs lintian on it (errors fail the script).
# With --server it writes the leaderboard server's package instead,
# build/package/wadamoku-server_<version>_<arch>.deb, from the same source package and build tree
# (lintian's errors and warnings fail it).
#
# A package is put together the way debhelper would: `cmake --install` into a staging root with
# the prefix /usr, the program stripped, the manual page and changelog compressed, the copyright
# file added, dependencies computed by dpkg-shlibdeps from the libraries the program links, the
# control file made by dpkg-gencontrol from dist/debian/.
#
#     scripts/package.sh                        # builds the program and generates its data
#     scripts/package.sh --assets-from TREE     # the data as another build tree of these sources
#                                               # generated it (tests/package/run.sh: build/test)
#     scripts/package.sh --server [--web DIR]   # the server, its unit and manual, and the browser
#                                               # build it serves: DIR (made by scripts/web.sh), or
#                                               # build/web, built or brought up to date first
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
usage() {
    echo "usage: scripts/package.sh [--assets-from BUILD_TREE] | --server [--web DIR]" >&2
    exit 2
}
PACKAGE=wadamoku
ASSETS_FROM=""
WEB=""
while [ $# -gt 0 ]; do
    case "$1" in
    --assets-from)
        [ -n "${2:-}" ] || usage
        ASSETS_FROM="$(cd "$2" && pwd)"
        [ -f "$ASSETS_FROM/Resource/.stamp" ] || {
            echo "package.sh: $ASSETS_FROM has no generated Resource/" >&2
            exit 2
        }
        shift 2
        ;;
    --server)
        PACKAGE=wadamoku-server
        shift
        ;;
    --web)
        [ -n "${2:-}" ] || usage
        WEB="$(cd "$2" && pwd)"
        shift 2
        ;;
    *) usage ;;
    esac
done
if [ "$PACKAGE" = wadamoku ] && [ -n "$WEB" ]; then usage; fi
if [ "$PACKAGE" = wadamoku-server ] && [ -n "$ASSETS_FROM" ]; then usage; fi
"$ROOT/scripts/deps.sh" --package

OUT="$ROOT/build/package"
BUILD="$OUT/tree" # one Release tree for both packages
# The staging root and the folder dpkg-shlibdeps and dpkg-gencontrol work in (they read debian/
# from their working directory), one pair per package.
if [ "$PACKAGE" = wadamoku ]; then
    STAGE="$OUT/root"
    WORK="$OUT/work"
else
    STAGE="$OUT/server-root"
    WORK="$OUT/server-work"
fi
mkdir -p "$OUT"

VERSION="$(dpkg-parsechangelog -l "$ROOT/dist/debian/changelog" -SVersion)"
ARCH="$(dpkg --print-architecture)"
DEB="$OUT/${PACKAGE}_${VERSION}_${ARCH}.deb"
# Every file in the package carries the changelog's time, so that a rebuild gives the same package.
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$ROOT/dist/debian/changelog" -STimestamp)"
export SOURCE_DATE_EPOCH

# Hardening (stack protector, fortified functions, read-only relocations, bind now, PIE).
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
LAUNCHER=()
if command -v ccache >/dev/null; then
    LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$ROOT"
fi

LOG="$OUT/build-$PACKAGE.log"
# Configures the tree (the game's package names where its data comes from; the server's leaves
# that as it is) and builds the targets given.
build() {
    local configure=(-DWADAMOKU_ASSETS_FROM="$ASSETS_FROM")
    if [ "$PACKAGE" = wadamoku-server ] && [ -f "$BUILD/CMakeCache.txt" ]; then configure=(); fi
    echo "package.sh: building $PACKAGE $VERSION (log: $LOG)"
    if ! { cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWADAMOKU_TESTS=OFF \
        -DCMAKE_INSTALL_PREFIX=/usr "${configure[@]}" "${LAUNCHER[@]}" &&
        cmake --build "$BUILD" --target "$@" -j2; } >"$LOG" 2>&1; then
        tail -n 40 "$LOG" >&2
        echo "package.sh: the build failed; the whole log is in $LOG" >&2
        exit 1
    fi
}

# `$1 --version` must begin with "$2 $VERSION".
check_version() {
    local said
    said="$("$1" --version)"
    if [ "${said%% (*}" != "$2 $VERSION" ]; then
        echo "package.sh: the program says '$said' but the changelog's version is $VERSION" >&2
        exit 1
    fi
}

# The staged files' modes and times as debhelper leaves them; $@: the programs (0755).
settle_stage() {
    find "$STAGE" -type d -exec chmod 0755 {} +
    find "$STAGE" -type f -exec chmod 0644 {} +
    chmod 0755 "$@"
    find "$STAGE" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
}

# The copyright file ($1), the changelog and the manual pages ($2...), compressed.
stage_docs() {
    local doc="$STAGE/usr/share/doc/$PACKAGE" page
    mkdir -p "$doc"
    cp "$1" "$doc/copyright"
    gzip -9n -c "$ROOT/dist/debian/changelog" >"$doc/changelog.gz"
    shift
    for page in "$@"; do gzip -9n "$page"; done
}

stage_game() {
    build wadamoku assets
    check_version "$BUILD/wadamoku" wadamoku
    if ! grep -q "<release version=\"$VERSION\"" "$ROOT/dist/wadamoku.metainfo.xml"; then
        echo "package.sh: dist/wadamoku.metainfo.xml has no release $VERSION" >&2
        exit 1
    fi
    rm -rf "$STAGE" "$WORK"
    DESTDIR="$STAGE" cmake --install "$BUILD" >>"$LOG"
    stage_docs "$ROOT/dist/debian/copyright" "$STAGE/usr/share/man/man6/wadamoku.6"
    PROGRAM="$STAGE/usr/games/wadamoku"
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$PROGRAM"
    settle_stage "$PROGRAM"
}

# The page the server serves: --web DIR, else build/web brought up to date by scripts/web.sh.
page_folder() {
    if [ -z "$WEB" ]; then
        "$ROOT/scripts/web.sh" >>"$LOG" 2>&1 || {
            tail -n 40 "$LOG" >&2
            echo "package.sh: scripts/web.sh failed; the whole log is in $LOG" >&2
            exit 1
        }
        WEB="$ROOT/build/web"
    fi
    [ -f "$WEB/index.html" ] && [ -f "$WEB/index.wasm" ] || {
        echo "package.sh: $WEB holds no browser build of the game (index.html, index.wasm)" >&2
        exit 1
    }
}

stage_server() {
    page_folder
    build wadamoku-server
    check_version "$BUILD/wadamoku-server" wadamoku-server
    rm -rf "$STAGE" "$WORK"
    DESTDIR="$STAGE" cmake --install "$BUILD" --component server >>"$LOG"
    # Where the server looks for its page when it runs from an installed tree (server/Options.cpp).
    mkdir -p "$STAGE/usr/share/wadamoku-server"
    cp -R "$WEB" "$STAGE/usr/share/wadamoku-server/web"
    stage_docs "$ROOT/dist/debian/wadamoku-server.copyright" "$STAGE/usr/share/man/man8/wadamoku-server.8"
    PROGRAM="$STAGE/usr/bin/wadamoku-server"
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$PROGRAM"
    settle_stage "$PROGRAM"
}

if [ "$PACKAGE" = wadamoku ]; then stage_game; else stage_server; fi

mkdir -p "$WORK/debian" "$STAGE/DEBIAN"
cp "$ROOT/dist/debian/control" "$ROOT/dist/debian/changelog" "$WORK/debian/"
(
    cd "$WORK"
    dpkg-shlibdeps -Tdebian/substvars "$PROGRAM"
    dpkg-gencontrol -p"$PACKAGE" -P"$STAGE" -Tdebian/substvars
)
(cd "$STAGE" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$STAGE/DEBIAN/md5sums"
chmod 0644 "$STAGE/DEBIAN/control" "$STAGE/DEBIAN/md5sums"

rm -f "$OUT/${PACKAGE}"_*.deb
dpkg-deb --root-owner-group -Zxz --build "$STAGE" "$DEB" >/dev/null
echo "package.sh: wrote $DEB ($(du -k "$DEB" | cut -f1) KiB)"
dpkg-deb -f "$DEB" Depends | sed 's/^/package.sh: Depends: /'

# The server's package, new, is held to no warnings either.
FAIL_ON=error
if [ "$PACKAGE" = wadamoku-server ]; then FAIL_ON=error,warning; fi
echo "package.sh: lintian says:"
if ! lintian --fail-on "$FAIL_ON" --display-info "$DEB"; then
    echo "package.sh: lintian found ${FAIL_ON/,/s or }s" >&2
    exit 1
fi
