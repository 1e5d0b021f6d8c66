#!/usr/bin/env bash
# Fetches Debian's own sources of the libraries the game links, at the versions installed on this
# machine, for the builds of the game for other targets (scripts/windows.sh, scripts/web.sh).
#
#   scripts/sources.sh PACKAGE...   (binary packages, for example libsdl2-dev libbox2d-dev)
#
# prints, for each, one line "SOURCE VERSION DIR": the source package, its version and the folder
# its unpacked sources are in. The sources come from the archive and suites this machine already
# uses for binary packages, through an apt configuration of the project's own in build/apt (a
# deb-src entry beside it), so the system's apt setup is never changed. apt checks what it
# downloads against the archive's signed index, and dpkg-source checks every file against the
# checksums of its .dsc when unpacking. The unpacked sources are kept in the cache
# ($WADAMOKU_CACHE, by default ~/.cache/wadamoku) under src/SOURCE_VERSION and reused as long as
# the .dsc they came from is still beside them.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CACHE="${WADAMOKU_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wadamoku}"
APT_DIR="$ROOT/build/apt"

# The project's apt configuration: the system's own deb entries, turned into deb-src entries.
apt_config() {
    mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial" "$APT_DIR/sources.list.d"
    local out="$APT_DIR/sources.list.d/debian-src.sources"
    : >"$out.new"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # deb822 stanzas: keep those of Types deb, and say deb-src instead.
        perl -00 -ne 'if (/^Types:.*\bdeb\b(?!-)/m) { s/^Types:.*$/Types: deb-src/m; print }' "$f" >>"$out.new"
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$APT_DIR/sources.list.d/debian-src.list"
    fi
    mv "$out.new" "$out"
    cat >"$APT_DIR/apt.conf" <<EOF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$APT_DIR/sources.list.d";
Dir::State::Lists "$APT_DIR/lists";
Dir::Cache "$APT_DIR/cache";
Dir::State::status "/var/lib/dpkg/status";
APT::Sandbox::User "$(id -un)";
EOF
}

apt_own() {
    APT_CONFIG="$APT_DIR/apt.conf" apt-get -q "$@"
}

declare -A wanted=()
order=()
for pkg in "$@"; do
    line="$(dpkg-query -W -f='${source:Package} ${source:Version}\n' "$pkg" 2>/dev/null)" || {
        echo "sources.sh: $pkg is not installed (scripts/deps.sh installs it)" >&2
        exit 1
    }
    # A binary built from a source of another version (binNMU) names it in parentheses.
    src="${line%% *}"
    ver="${line#* }"
    if [ -z "${wanted[$src]:-}" ]; then
        wanted[$src]="$ver"
        order+=("$src")
    fi
done

updated=""
for src in "${order[@]}"; do
    ver="${wanted[$src]}"
    dir="$CACHE/src/${src}_${ver}"
    if [ ! -f "$dir/.complete" ]; then
        if [ -z "$updated" ]; then
            apt_config
            apt_own update -qq >&2
            updated=yes
        fi
        work="$(mktemp -d "$CACHE/src/.fetch.XXXXXX" 2>/dev/null || { mkdir -p "$CACHE/src" && mktemp -d "$CACHE/src/.fetch.XXXXXX"; })"
        (cd "$work" && apt_own source --download-only "$src=$ver" >&2)
        dsc="$(ls "$work"/*.dsc)"
        # dpkg-source checks every file against the checksums and sizes the .dsc lists, and
        # refuses to unpack on a mismatch. (The .dsc's own signature needs Debian's keyring; the
        # archive's signed index that apt checked already vouches for the .dsc.)
        (cd "$work" && dpkg-source -x "$(basename "$dsc")" unpacked >&2) || {
            echo "sources.sh: $src $ver does not match its .dsc" >&2
            exit 1
        }
        rm -rf "$dir"
        mkdir -p "$dir"
        mv "$work/unpacked" "$dir/source"
        cp "$dsc" "$dir/"
        rm -rf "$work"
        touch "$dir/.complete"
    fi
    echo "$src $ver $dir/source"
done
