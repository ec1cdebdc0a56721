#!/bin/sh
# Runs one test program in a home of its own: a fresh, empty folder below ROOT (in the build
# tree) as HOME, with every base directory inside it, removed when the program ends. So no
# pack, settings, cache or ~/.xscreensaver of the user who runs the suite can take part, and
# nothing one test leaves behind reaches the next.
#
#   own-home.sh ROOT PROGRAM [ARGUMENT...]
set -eu
root=$1
shift
mkdir -p "$root"
home=$(mktemp -d "$root/home.XXXXXX")
trap 'rm -rf "$home"' EXIT
HOME=$home
XDG_CONFIG_HOME=$home/.config
XDG_DATA_HOME=$home/.local/share
XDG_CACHE_HOME=$home/.cache
XDG_STATE_HOME=$home/.local/state
export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
"$@"
