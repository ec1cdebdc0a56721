#!/usr/bin/env bash
# Installs the dependencies, builds a release, installs the screen saver for this user and
# starts the show. Without a display it runs the show under Xvfb for a few seconds and saves a
# screenshot, whose path it prints.
#
#   scripts/run.sh [log]        ("log" makes the player write ErrorLog.txt in its data folder)
#
# Installed per user: the data folder $XDG_DATA_HOME/vorlatic-effect (else
# ~/.local/share/vorlatic-effect) holds VorlaMain, VorlaRun and the demo pack data.dat;
# "InstFolder" in the settings names it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release

"$root/scripts/install-deps.sh"
echo "Building in $build ..."
# A user's build: a warning of another compiler must not stop it.
"$root/scripts/build.sh" "$build" -DVORLA_TESTS=OFF -DVORLA_WERROR=OFF

data=${XDG_DATA_HOME:-$HOME/.local/share}/vorlatic-effect
mkdir -p "$data"
install -m 755 "$build/player/VorlaMain" "$build/saver/VorlaRun" "$data/"
# The pack is the user's once they have put their own there: only a missing pack, or the demo pack
# an earlier install put there (its checksum recorded beside it), is replaced.
pack=$data/data.dat
record=$data/data.dat.sha256
if [ ! -e "$pack" ] || { [ -f "$record" ] && [ "$(sha256sum <"$pack" | cut -d' ' -f1)" = "$(cat "$record")" ]; }; then
    install -m 644 "$build/data/data.dat" "$data/"
    sha256sum <"$pack" | cut -d' ' -f1 >"$record"
else
    echo "Kept your own pack $pack"
fi
"$build/tools/vorlaset" InstFolder "$data/"
echo "Installed in $data"
# The promotional page needs a registered browser; a machine without one simply shows none.
"$root/scripts/register-html-handler" --tool "$build/tools/vorlaassoc" >/dev/null 2>&1 || true

cd "$data"
if [ -n "${DISPLAY:-}" ]; then
    echo "Starting the show: Up/Down change the speed, any other key ends it."
    exec "$data/VorlaMain" "$@"
fi

seconds=14
shot=$root/build/run-screenshot.png
echo "No display: running the show under Xvfb for $seconds seconds."
. "$root/scripts/xvfb-lib.sh"
start_xvfb 640x480x24
"$data/VorlaMain" "$@" &
player=$!
pids+=("$player")
# The first picture grows from the centre for 8 to 10 seconds, then stays.
sleep "$seconds"
if ! kill -0 "$player" 2>/dev/null; then
    echo "The player ended at once: is another show of this user running?" >&2
fi
xwd -silent -root | convert xwd:- "$shot"
xdotool key space
wait "$player" || true
echo "Screenshot: $shot"
