#!/usr/bin/env bash
# Takes the screenshots of the show in docs/, on a 1920 x 1080 screen as a new user first sees
# it: the built-in pictures (docs/show-1920x1080.png) and a folder of photos, the MATE nature
# photos of mate-backgrounds (scripts/install-deps.sh --bench; docs/show-photos-1920x1080.png).
# Each is taken once the first picture is revealed whole, in its hold. The player runs with a
# home, settings and cache of its own; run it under `unshare -n` when other players run.
# Usage: scripts/screenshot-show.sh [build folder]   (default build/dev; VorlaMain, vorlaset and
# demo_pack built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
photos=/usr/share/backgrounds/mate/nature
. "$root/scripts/xvfb-lib.sh"
work=$(mktemp -d)
export HOME=$work/home XDG_CACHE_HOME=$work/cache VORLA_SETTINGS_DIR=$work/settings
export ASAN_OPTIONS=detect_leaks=0
mkdir -p "$HOME"
# The player reads its data folder (with the demo pack's data.dat) from the settings store.
"$build/tools/vorlaset" InstFolder "$build/data/"
[ -d "$photos" ] || { echo "no $photos: run scripts/install-deps.sh --bench" >&2; exit 1; }

shot() { # output file, player arguments...
    local out=$1
    shift
    start_xvfb 1920x1080x24
    "$build/player/VorlaMain" "$@" &
    local show=$!
    pids+=($show)
    # The first picture's reveal takes 8 to 10 s; its hold lasts 12 s.
    sleep 14
    xwd -silent -root | convert xwd:- "$out"
    kill "$show"
    wait "$show" || true
}
shot "$root/docs/show-1920x1080.png"
shot "$root/docs/show-photos-1920x1080.png" --images "$photos"
echo "Wrote docs/show-1920x1080.png, docs/show-photos-1920x1080.png"
