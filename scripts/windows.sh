#!/usr/bin/env bash
# Builds the game for 64-bit Windows and writes build/windows/wadamoku-<version>-win64.zip:
#
#     wadamoku-<version>-win64/wadamoku.exe       the game (libraries linked in, icon, version)
#     wadamoku-<version>-win64/Resource/          its pictures and sounds
#     wadamoku-<version>-win64/fonts/             the text font (VL Gothic, Debian's fonts-vlgothic)
#     wadamoku-<version>-win64/licenses/          the licences of what is bundled
#     wadamoku-<version>-win64/README.txt         keys, settings, licences
#
# The libraries come from scripts/winlibs.sh (built once, kept in the cache); the pictures and
# sounds from the native Release tree's assetgen (build/release, configured when missing).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/deps.sh" --windows
PREFIX="$("$ROOT/scripts/winlibs.sh")"
VERSION="$(sed -n 's/^project(Wadamoku VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
OUT="$ROOT/build/windows"
NAME="wadamoku-$VERSION-win64"
mkdir -p "$OUT"

# Pictures, sounds and icons, painted by the native assetgen.
NATIVE="$ROOT/build/release"
if [ ! -f "$NATIVE/build.ninja" ]; then
    cmake -S "$ROOT" -B "$NATIVE" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWADAMOKU_WERROR=ON >/dev/null
fi
cmake --build "$NATIVE" --target assets >/dev/null

# The program's icon: the desktop icons' PNGs in one .ico (Windows reads PNG entries since Vista).
perl -e '
    my @images;
    for my $file (@ARGV) {
        open(my $in, "<:raw", $file) or die "$file: $!";
        local $/;
        my $png = <$in>;
        my ($w, $h) = unpack("NN", substr($png, 16, 8));
        push @images, [$w, $h, $png];
    }
    my $out = pack("vvv", 0, 1, scalar @images);
    my $offset = 6 + 16 * @images;
    for my $i (@images) {
        $out .= pack("CCCCvvVV", $i->[0] % 256, $i->[1] % 256, 0, 0, 1, 32, length $i->[2], $offset);
        $offset += length $i->[2];
    }
    $out .= $_->[2] for @images;
    binmode STDOUT;
    print $out;
' "$NATIVE"/icons/hicolor/{32x32,64x64,256x256}/apps/wadamoku.png >"$OUT/wadamoku.ico"

# The program. A tree configured for other libraries (another key) starts afresh.
if ! grep -qxF "WADAMOKU_WIN_PREFIX:PATH=$PREFIX" "$OUT/build/CMakeCache.txt" 2>/dev/null; then
    rm -rf "$OUT/build"
fi
cmake -S "$ROOT" -B "$OUT/build" -G Ninja --toolchain "$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DWADAMOKU_WIN_PREFIX="$PREFIX" -DWADAMOKU_WIN_ICON="$OUT/wadamoku.ico" \
    -DWADAMOKU_TESTS=OFF -DWADAMOKU_WERROR=ON >/dev/null
nice cmake --build "$OUT/build" --target wadamoku

# The folder the zip holds.
STAGE="$OUT/stage/$NAME"
rm -rf "$OUT/stage"
mkdir -p "$STAGE/fonts" "$STAGE/licenses"
x86_64-w64-mingw32-strip -o "$STAGE/wadamoku.exe" "$OUT/build/wadamoku.exe"
cp -r "$NATIVE/Resource" "$STAGE/Resource"
rm -f "$STAGE/Resource/.stamp"
cp /usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf "$STAGE/fonts/"
cp /usr/share/doc/fonts-vlgothic/copyright "$STAGE/licenses/VL-Gothic.txt"
cp "$PREFIX"/licenses/*.txt "$STAGE/licenses/"
cp /usr/share/doc/mingw-w64-common/copyright "$STAGE/licenses/MinGW-w64.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$STAGE/licenses/GCC-runtime.txt"
version_of() { dpkg-query -W -f='${source:Upstream-Version}' "$1" | sed 's/+dfsg.*//'; }
sed -e "s/@VERSION@/$VERSION/" -e "s/@SDL2@/$(version_of libsdl2-dev)/" \
    -e "s/@SDL2_IMAGE@/$(version_of libsdl2-image-dev)/" -e "s/@SDL2_MIXER@/$(version_of libsdl2-mixer-dev)/" \
    -e "s/@SDL2_TTF@/$(version_of libsdl2-ttf-dev)/" -e "s/@FREETYPE@/$(version_of libfreetype-dev)/" \
    -e "s/@BOX2D@/$(version_of libbox2d-dev)/" "$ROOT/dist/windows/README.txt" | sed 's/$/\r/' >"$STAGE/README.txt"
for f in "$STAGE"/licenses/*.txt; do
    sed -i 's/\r*$/\r/' "$f"
done

# Fixed times and order, so the same tree gives the same zip.
find "$OUT/stage" -exec touch -d "@$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || echo 0)" {} +
rm -f "$OUT/$NAME.zip"
(cd "$OUT/stage" && find "$NAME" -print | LC_ALL=C sort | zip -q -X -D "$OUT/$NAME.zip" -@)
echo "$OUT/$NAME.zip"
