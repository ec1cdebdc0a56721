#!/usr/bin/env bash
# Shows the demo pack with the player under Xvfb and saves a screenshot every few seconds, so
# that one with a caption can be picked for docs/caption.png. A caption comes with one picture
# in three, in a corner, at the show's own size (640 x 480).
# Usage: scripts/screenshot-caption.sh [seconds] [build folder]   (default 150, build/dev)
# Build the targets VorlaMain, vorlaset and demo_pack first. The screenshots land in
# <build folder>/caption-shots/shot-NNN.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-150}
build=${2:-$root/build/dev}
shots=$build/caption-shots
. "$root/scripts/xvfb-lib.sh"
work=$(mktemp -d)
export VORLA_SETTINGS_DIR=$work ASAN_OPTIONS=detect_leaks=0
# The player reads its data folder (with the demo pack's data.dat) from the settings store.
"$build/tools/vorlaset" InstFolder "$build/data/"

start_xvfb 640x480x24

rm -rf "$shots"
mkdir -p "$shots"
(cd "$build/data" && exec "$build/player/VorlaMain") &
pids+=($!)
for ((i = 0; i * 3 < seconds; i++)); do
    sleep 3
    xwd -silent -root | convert xwd:- "$(printf '%s/shot-%03d.png' "$shots" "$i")"
done
echo "Wrote $i screenshots to $shots"
