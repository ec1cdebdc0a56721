#!/usr/bin/env bash
# Takes the screenshots of the show in docs/, on a 1920 x 1080 screen as a new user first sees
# it: the built-in pictures (docs/show-1920x1080.png) and a folder of photos, the MATE nature
# photos of mate-backgrounds (scripts/install-deps.sh --bench; docs/show-photos-1920x1080.png).
# The player runs as installed (into a prefix of its own, with the demo pack its install puts
# there), with a home, settings and cache of its own; run it under `unshare -n` when other
# players run. Each screenshot waits for what the show reports: its trace's line of a picture
# of the screen's own size ("Picture 1920 x 1080, 1:1"), then that picture's reveal reaching
# the four edges of the screen.
# Usage: scripts/screenshot-show.sh [build folder]   (default build/dev)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
photos=/usr/share/backgrounds/mate/nature
. "$root/scripts/xvfb-lib.sh"
work=$(mktemp -d)
export HOME=$work/home XDG_CACHE_HOME=$work/cache VORLA_SETTINGS_DIR=$work/settings
export ASAN_OPTIONS=detect_leaks=0
mkdir -p "$HOME" "$work/bin"
[ -d "$photos" ] || { echo "no $photos: run scripts/install-deps.sh --bench" >&2; exit 1; }
cmake --install "$build" --prefix "$work/prefix" >/dev/null
player=$work/prefix/bin/VorlaMain
trace=$work/prefix/bin/ErrorLog.txt
# The player opens its trace for the user when it ends; here the script only reads it.
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

# Whether the pixel at (x, y) of screenshot $1 is lit (not black).
lit() {
    [ "$(convert "$1" -format "%[fx:p{$2,$3}.r+p{$2,$3}.g+p{$2,$3}.b>0]" info:)" = 1 ]
}

shot() { # output file, player arguments...
    local out=$1 grab=$work/grab.png
    shift
    start_xvfb 1920x1080x24
    rm -f "$trace"
    PATH=$work/bin:$PATH "$player" log "$@" &
    local show=$!
    pids+=($show)
    local tries=0
    until grep -q "^Picture 1920 x 1080, 1:1" "$trace" 2>/dev/null; do
        ((++tries < 600)) || { echo "no picture of the screen's size in 60 s" >&2; exit 1; }
        sleep 0.1
    done
    tries=0
    until xwd -silent -root | convert xwd:- "$grab" && lit "$grab" 0 540 && lit "$grab" 1919 540 &&
        lit "$grab" 960 0 && lit "$grab" 960 1079; do
        ((++tries < 120)) || { echo "the picture did not reach the edges in 60 s" >&2; exit 1; }
        sleep 0.5
    done
    cp "$grab" "$out"
    kill "$show"
    wait "$show" || true
}
shot "$root/docs/show-1920x1080.png"
shot "$root/docs/show-photos-1920x1080.png" --images "$photos"
echo "Wrote docs/show-1920x1080.png, docs/show-photos-1920x1080.png"
