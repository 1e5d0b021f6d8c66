#!/usr/bin/env bash
# Builds the libraries the game links (SDL2, SDL2_image, SDL2_mixer, SDL2_ttf, FreeType, Box2D)
# for 64-bit Windows with Debian's MinGW-w64 cross compiler, from Debian's own sources of the
# versions installed on this machine (scripts/sources.sh), as static libraries with only what the
# game uses: BMP and PNG pictures (SDL2_image's own stb_image, PNG saving through its miniz), WAV
# and MP3 sounds (SDL2_mixer's own dr_mp3), TrueType text.
#
#   scripts/winlibs.sh        prints the install prefix (building it first when missing)
#
# The prefix is $WADAMOKU_CACHE/win64/<key> (by default ~/.cache/wadamoku/win64/<key>), the key
# being the libraries' source versions, the compiler's version and a hash of this script and the
# toolchain file, so any change of these builds anew and a second run or a fresh clone on the same
# machine finds the libraries again. A prefix counts only with its stamp (.complete, written last
# and naming the key).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CACHE="${WADAMOKU_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wadamoku}"
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
JOBS="${WADAMOKU_JOBS:-2}"

declare -A SRC=()
declare -A VER=()
while read -r name version dir; do
    SRC[$name]="$dir"
    VER[$name]="$version"
done < <("$ROOT/scripts/sources.sh" libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfreetype-dev libbox2d-dev)

compiler="$(x86_64-w64-mingw32-g++-posix -dumpfullversion)"
# The recipe: the build steps below (between the "recipe" lines) and the toolchain file.
recipe="$(sed -n '/^# ---- recipe/,/^# ---- end of recipe/p' "$0" | cat - "$TOOLCHAIN" | sha256sum | cut -c1-12)"
key="sdl2-${VER[libsdl2]}_img-${VER[libsdl2-image]}_mix-${VER[libsdl2-mixer]}_ttf-${VER[libsdl2-ttf]}"
key="${key}_ft-${VER[freetype]}_box2d-${VER[box2d]}_gcc-${compiler}_${recipe}"
key="${key//[^A-Za-z0-9._-]/_}"
PREFIX="$CACHE/win64/$key"

# pkg-config files for the SDL2 add-ons, whose CMake builds install none for Windows.
write_pc() {
    local name="$1" version="$2" lib="$3" requires="$4"
    cat >"$PREFIX/lib/pkgconfig/$name.pc" <<PC
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: $name
Description: $name, built for Windows by scripts/winlibs.sh
Version: $version
Requires: $requires
Libs: -L\${libdir} -l$lib
Cflags: -I\${includedir}/SDL2
PC
}
write_pcs() {
    write_pc SDL2_ttf "${VER[libsdl2-ttf]%%+*}" SDL2_ttf "sdl2 freetype2"
    write_pc SDL2_image "${VER[libsdl2-image]%%+*}" SDL2_image sdl2
    write_pc SDL2_mixer "${VER[libsdl2-mixer]%%+*}" SDL2_mixer sdl2
}

if [ -f "$PREFIX/.complete" ] && [ "$(cat "$PREFIX/.complete")" = "$key" ]; then
    write_pcs
    echo "$PREFIX"
    exit 0
fi

echo "winlibs.sh: building the Windows libraries into $PREFIX" >&2
rm -rf "$PREFIX"
mkdir -p "$PREFIX"
WORK="$(mktemp -d "$CACHE/win64/.build.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

# ---- recipe
# One library: configure, build and install with CMake and Ninja.
build() {
    local name="$1"
    shift
    echo "winlibs.sh: $name" >&2
    cmake -S "${SRC[$name]}" -B "$WORK/$name" -G Ninja --toolchain "$TOOLCHAIN" \
        -DWADAMOKU_WIN_PREFIX="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" >"$WORK/$name.log" 2>&1 ||
        { tail -40 "$WORK/$name.log" >&2; exit 1; }
    cmake --build "$WORK/$name" -j "$JOBS" >>"$WORK/$name.log" 2>&1 || { tail -40 "$WORK/$name.log" >&2; exit 1; }
    cmake --install "$WORK/$name" >>"$WORK/$name.log" 2>&1 || { tail -40 "$WORK/$name.log" >&2; exit 1; }
}

build libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
build freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
build libsdl2-ttf -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
build libsdl2-image -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_BACKEND_WIC=OFF \
    -DSDL2IMAGE_BMP=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_GIF=OFF \
    -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
    -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
build libsdl2-mixer -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
    -DSDL2MIXER_MP3_MPG123=OFF
build box2d -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
# ---- end of recipe
write_pcs

# The libraries' licences, for the zip.
mkdir -p "$PREFIX/licenses"
cp "${SRC[libsdl2]}/LICENSE.txt" "$PREFIX/licenses/SDL2.txt"
cp "${SRC[libsdl2-image]}/LICENSE.txt" "$PREFIX/licenses/SDL2_image.txt"
cp "${SRC[libsdl2-mixer]}/LICENSE.txt" "$PREFIX/licenses/SDL2_mixer.txt"
cp "${SRC[libsdl2-ttf]}/LICENSE.txt" "$PREFIX/licenses/SDL2_ttf.txt"
cp "${SRC[freetype]}/docs/FTL.TXT" "$PREFIX/licenses/FreeType.txt"
cp "${SRC[box2d]}/LICENSE" "$PREFIX/licenses/Box2D.txt"
echo "$key" >"$PREFIX/.complete"
echo "$PREFIX"
