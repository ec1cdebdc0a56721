#!/usr/bin/env bash
# Shows the demo pack with the player under Xvfb and saves a screenshot every few seconds, so
# that one with a caption can be picked for docs/caption.png. A caption comes with one picture
# in three, in a corner, at the show's own size (640 x 480).
# Usage: scripts/screenshot-caption.sh [seconds] [build folder]   (default 150, build/dev)
# Build the targets VorlaMain and demo_pack first. The screenshots land in
# <build folder>/caption-shots/shot-NNN.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-150}
build=${2:-$root/build/dev}
shots=$build/caption-shots
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
export VORLA_SETTINGS_DIR=$work ASAN_OPTIONS=detect_leaks=0
# The player reads its data folder (with the demo pack's data.dat) from the settings store.
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vorlatic Effect\\1.0]\n"InstFolder"="%s/data/"\n' \
    "$build" >"$work/HKEY_LOCAL_MACHINE.reg"

. "$root/scripts/xvfb-lib.sh"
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
