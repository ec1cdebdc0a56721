#!/usr/bin/env bash
# Takes the screenshots of the front-end shown in docs/: the configuration dialog, and the
# preview in a 152 x 112 area on a true-colour and on an 8-bit PseudoColor screen.
# Usage: scripts/screenshot-saver.sh [build folder]   (default build/dev)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
. "$root/scripts/xvfb-lib.sh"
work=$(mktemp -d)
export VORLA_SETTINGS_DIR=$work ASAN_OPTIONS=detect_leaks=0

start_xvfb 1024x768x24
"$build/saver/VorlaRun" /c &
config=$!
pids+=($config)
dialog=$(xdotool search --sync --onlyvisible --name "Vorlatic Effect 1.0" | head -1)
sleep 1
xwd -silent -id "$dialog" | convert xwd:- "$root/docs/dialog.png"
# One VorlaRun at a time: the next start of the same file would end at once.
kill "$config"
wait "$config" || true

preview() { # screen, output file
    start_xvfb "$1"
    "$build/tests/titled_window" "Preview area" &
    pids+=($!)
    area=$(xdotool search --sync --name "Preview area" | head -1)
    xdotool windowsize --sync "$area" 152 112
    "$build/saver/VorlaRun" /p "$area" &
    local run=$!
    pids+=($run)
    sleep 3
    xwd -silent -id "$(xwininfo -id "$area" -children | awk '/SSaver_Preview_Window/ {print $1}')" |
        convert xwd:- "$2"
    kill "$run"
    wait "$run" || true
}
preview 640x480x24 "$root/docs/preview.png"
preview 640x480x8 "$root/docs/preview-8bit.png"
echo "Wrote docs/dialog.png, docs/preview.png, docs/preview-8bit.png"
