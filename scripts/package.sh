#!/usr/bin/env bash
# Builds the game (Release, with the distribution's hardening flags) and writes the Debian package
# build/package/wadamoku_<version>_<arch>.deb, then runs lintian on it (errors fail the script).
#
# The package is put together the way debhelper would: `cmake --install` into a staging root with
# the prefix /usr, the program stripped, the manual page and changelog compressed, the copyright
# file added, dependencies computed by dpkg-shlibdeps from the libraries the program links, the
# control file made by dpkg-gencontrol from dist/debian/.
#
#     scripts/package.sh                        # builds the program and generates its data
#     scripts/package.sh --assets-from TREE     # the data as another build tree of these sources
#                                               # generated it (tests/package/run.sh: build/test)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
ASSETS_FROM=""
if [ "${1:-}" = "--assets-from" ] && [ -n "${2:-}" ]; then
    ASSETS_FROM="$(cd "$2" && pwd)"
    [ -f "$ASSETS_FROM/Resource/.stamp" ] || {
        echo "package.sh: $ASSETS_FROM has no generated Resource/" >&2
        exit 2
    }
elif [ $# -gt 0 ]; then
    echo "usage: scripts/package.sh [--assets-from BUILD_TREE]" >&2
    exit 2
fi
"$ROOT/scripts/deps.sh" --package

OUT="$ROOT/build/package"
BUILD="$OUT/tree"
STAGE="$OUT/root"
WORK="$OUT/work" # dpkg-shlibdeps and dpkg-gencontrol read debian/ from their working directory
mkdir -p "$OUT"

VERSION="$(dpkg-parsechangelog -l "$ROOT/dist/debian/changelog" -SVersion)"
ARCH="$(dpkg --print-architecture)"
DEB="$OUT/wadamoku_${VERSION}_${ARCH}.deb"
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

LOG="$OUT/build.log"
echo "package.sh: building wadamoku $VERSION (log: $LOG)"
if ! { cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWADAMOKU_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DWADAMOKU_ASSETS_FROM="$ASSETS_FROM" "${LAUNCHER[@]}" &&
    cmake --build "$BUILD" --target wadamoku assets -j2; } >"$LOG" 2>&1; then
    tail -n 40 "$LOG" >&2
    echo "package.sh: the build failed; the whole log is in $LOG" >&2
    exit 1
fi
PROGRAM_VERSION="$("$BUILD/wadamoku" --version)"
if [ "$PROGRAM_VERSION" != "wadamoku $VERSION" ]; then
    echo "package.sh: the program says '$PROGRAM_VERSION' but the changelog's version is $VERSION" >&2
    exit 1
fi
if ! grep -q "<release version=\"$VERSION\"" "$ROOT/dist/wadamoku.metainfo.xml"; then
    echo "package.sh: dist/wadamoku.metainfo.xml has no release $VERSION" >&2
    exit 1
fi

rm -rf "$STAGE" "$WORK"
DESTDIR="$STAGE" cmake --install "$BUILD" >>"$LOG"
DOC="$STAGE/usr/share/doc/wadamoku"
mkdir -p "$DOC"
cp "$ROOT/dist/debian/copyright" "$DOC/copyright"
gzip -9n -c "$ROOT/dist/debian/changelog" >"$DOC/changelog.gz"
gzip -9n "$STAGE/usr/share/man/man6/wadamoku.6"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$STAGE/usr/games/wadamoku"
find "$STAGE" -type d -exec chmod 0755 {} +
find "$STAGE" -type f -exec chmod 0644 {} +
chmod 0755 "$STAGE/usr/games/wadamoku"
find "$STAGE" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$WORK/debian" "$STAGE/DEBIAN"
cp "$ROOT/dist/debian/control" "$ROOT/dist/debian/changelog" "$WORK/debian/"
(
    cd "$WORK"
    dpkg-shlibdeps -Tdebian/substvars "$STAGE/usr/games/wadamoku"
    dpkg-gencontrol -pwadamoku -P"$STAGE" -Tdebian/substvars
)
(cd "$STAGE" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$STAGE/DEBIAN/md5sums"
chmod 0644 "$STAGE/DEBIAN/control" "$STAGE/DEBIAN/md5sums"

rm -f "$OUT"/wadamoku_*.deb
dpkg-deb --root-owner-group -Zxz --build "$STAGE" "$DEB" >/dev/null
echo "package.sh: wrote $DEB ($(du -k "$DEB" | cut -f1) KiB)"
dpkg-deb -f "$DEB" Depends | sed 's/^/package.sh: Depends: /'

echo "package.sh: lintian says:"
if ! lintian --fail-on error --display-info "$DEB"; then
    echo "package.sh: lintian found errors" >&2
    exit 1
fi
