#!/usr/bin/env bash
# Takes the before-and-after screenshots of the flow steps in docs/: the show on a private
# 640 x 480 screen, playing a pack of one MATE photo built without and with vorlapack's
# --contrast --smooth, 25 s after its start (the picture is revealed by then).
# Usage: scripts/screenshot-flow.sh [build folder] [photo name...]
#        (default build/release; Storm and RainDrops from /usr/share/backgrounds/mate/nature)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
shift || true
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(Storm RainDrops)
. "$root/scripts/xvfb-lib.sh"
work=$(mktemp -d)
export ASAN_OPTIONS=detect_leaks=0

shoot() { # photo name, output name, vorlapack options...
    local photo=/usr/share/backgrounds/mate/nature/$1.jpg out=$2
    shift 2
    local data=$work/$out/data/
    mkdir -p "$data" "$work/$out/settings"
    cp "$build/player/VorlaMain" "$data"
    "$build/tools/vorlapack" build --quiet "$@" "$data/data.dat" "$photo"
    export VORLA_SETTINGS_DIR=$work/$out/settings
    "$build/tools/vorlaset" InstFolder "$data"
    start_xvfb 640x480x24
    # Without a network: another player's marker (another developer's show) is not seen.
    unshare -n "$data/VorlaMain" &
    local show=$!
    pids+=($show)
    sleep 25
    xwd -root -silent | convert xwd:- -resize 320x240 -strip -colors 256 "PNG8:$root/docs/$out.png"
    kill "$show"
    wait "$show" || true
}
for name in "${names[@]}"; do
    lower=$(echo "$name" | tr '[:upper:]' '[:lower:]')
    shoot "$name" "flow-$lower-plain"
    shoot "$name" "flow-$lower-steps" --contrast --smooth
    echo "Wrote docs/flow-$lower-plain.png, docs/flow-$lower-steps.png"
done
