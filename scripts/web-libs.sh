#!/usr/bin/env bash
# Builds the libraries the game links, for WebAssembly with Debian's Emscripten, from Debian's own
# sources of the versions installed here (scripts/sources.sh): SDL2, SDL2_image (PNG and BMP, with
# the stb_image reader and miniz writer inside its source), SDL2_mixer (WAV, and MP3 through the
# dr_mp3 decoder inside its source), FreeType, SDL2_ttf and Box2D. No threads.
#
#   scripts/web-libs.sh      prints the folder holding include/ and lib/ of the built libraries
#
# The result is kept in the cache ($WADAMOKU_CACHE, by default ~/.cache/wadamoku) under
# wasm/KEY, KEY naming the source versions and a hash of this script; a finished build leaves a
# stamp there and is reused as long as the stamp is present.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CACHE="${WADAMOKU_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wadamoku}"
# Debian's node packages (acorn, for emcc's JavaScript optimiser) live here.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

declare -A SRC VER
while read -r source version dir; do
    SRC[$source]="$dir"
    VER[$source]="$version"
done < <("$ROOT/scripts/sources.sh" libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfreetype-dev \
    libbox2d-dev)

OPT=(-O2)
key_text="${VER[libsdl2]} ${VER[libsdl2-image]} ${VER[libsdl2-mixer]} ${VER[libsdl2-ttf]} ${VER[freetype]} ${VER[box2d]}"
key="sdl${VER[libsdl2]%%+*}-$(printf '%s\n%s' "$key_text" "$(sha256sum <"$0")" | sha256sum | cut -c1-12)"
PREFIX="$CACHE/wasm/$key"
if [ -f "$PREFIX/stamp" ]; then
    echo "$PREFIX"
    exit 0
fi
WORK="$CACHE/wasm/work-sdl${VER[libsdl2]%%+*}"
# An interrupted build's work folder is reused: each object is written under its final name only
# once compiled.
rm -rf "$PREFIX"
mkdir -p "$WORK" "$PREFIX/include/SDL2" "$PREFIX/lib"
JOBS="${JOBS:-2}"
CFLAGS="$(emcc --cflags)"

log() { echo "web-libs: $*" >&2; }

cmake_lib() { # name source-dir cmake-options...
    local name=$1 dir=$2
    shift 2
    log "$name"
    emcmake cmake -S "$dir" -B "$WORK/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DCMAKE_C_FLAGS_RELEASE="${OPT[*]}" -DCMAKE_CXX_FLAGS_RELEASE="${OPT[*]}" -DBUILD_SHARED_LIBS=OFF "$@" >&2
    cmake --build "$WORK/$name" -j "$JOBS" >&2
    cmake --install "$WORK/$name" >&2
}

# Compiles the C files given into lib/libNAME.a, $JOBS at a time.
archive() { # name "flags" files...
    local name=$1 flags=$2
    shift 2
    log "$name ($# files)"
    mkdir -p "$WORK/$name"
    # clang with emcc's own compile flags: the same objects as emcc's, without its start-up cost
    # for each file.
    printf '%s\n' "$@" | FLAGS="$CFLAGS ${OPT[*]} $flags -I$PREFIX/include/SDL2" OUT="$WORK/$name" \
        xargs -P "$JOBS" -I{} sh -c 'f="{}"; o="$OUT/$(echo "$f $FLAGS" | md5sum | cut -c1-8)-$(basename "${f%.c}").o"; [ -f "$o" ] || { clang-14 $FLAGS -c "$f" -o "$o.part" && mv "$o.part" "$o"; }'
    emar rcs "$PREFIX/lib/lib$name.a" "$WORK/$name"/*.o
}

# SDL2 with its own configuration for Emscripten (include/SDL_config_emscripten.h): the
# Emscripten video, audio, joystick, power and file-system back ends, no threads.
d="${SRC[libsdl2]}"
cp "$d"/include/*.h "$PREFIX/include/SDL2/"
sdl_dirs=(src src/atomic src/audio src/audio/dummy src/audio/disk src/audio/emscripten src/cpuinfo src/dynapi
    src/events src/file src/filesystem/emscripten src/haptic src/haptic/dummy src/joystick src/joystick/emscripten
    src/joystick/virtual src/libm src/loadso/dlopen src/locale src/locale/emscripten src/misc src/misc/emscripten
    src/power src/power/emscripten src/render src/render/software src/render/opengles2 src/sensor src/sensor/dummy
    src/stdlib src/thread src/thread/generic src/timer src/timer/unix src/video src/video/emscripten
    src/video/yuv2rgb src/hidapi)
sdl_files=()
for sub in "${sdl_dirs[@]}"; do
    sdl_files+=("$d/$sub"/*.c)
done
archive SDL2 "-I$d/include -I$d/src" "${sdl_files[@]}"
# With SSE2 (Emscripten's, on WebAssembly SIMD) FreeType flattens curves as it does on x86-64
# (its DDA; binary splits otherwise), so that text comes out in the same grey levels as on Linux.
cmake_lib freetype "${SRC[freetype]}" "-DCMAKE_C_FLAGS=-msimd128 -msse2" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_lib box2d "${SRC[box2d]}" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF

d="${SRC[libsdl2-image]}"
cp "$d/SDL_image.h" "$PREFIX/include/SDL2/"
archive SDL2_image "-DLOAD_PNG -DLOAD_BMP -DUSE_STBIMAGE -DSDL_IMAGE_SAVE_PNG=1 -I$d" \
    $(ls "$d"/IMG*.c | grep -v IMG_WIC)

d="${SRC[libsdl2-mixer]}"
cp "$d/include/SDL_mixer.h" "$PREFIX/include/SDL2/"
archive SDL2_mixer "-DMUSIC_WAV -DMUSIC_MP3_DRMP3 -I$d/include -I$d/src -I$d/src/codecs" \
    "$d"/src/*.c $(ls "$d"/src/codecs/*.c | grep -v music_cmd)

d="${SRC[libsdl2-ttf]}"
cp "$d/SDL_ttf.h" "$PREFIX/include/SDL2/"
archive SDL2_ttf "-I$d -I$PREFIX/include/freetype2" "$d/SDL_ttf.c"

# Licences of what the page carries.
mkdir -p "$PREFIX/licenses"
for s in libsdl2 libsdl2-image libsdl2-mixer libsdl2-ttf freetype box2d; do
    cp "${SRC[$s]}/debian/copyright" "$PREFIX/licenses/$s.copyright"
done
echo "$key_text" >"$PREFIX/stamp"
rm -rf "$WORK"
echo "$PREFIX"
