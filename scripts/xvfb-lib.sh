# Sourced by the scripts that need a private X server.
# start_xvfb SCREEN (e.g. 640x480x24) starts Xvfb on a free display number, exports DISPLAY and
# appends the server's pid to the caller's `pids` array, which the caller's cleanup stops.
start_xvfb() {
    exec 5<> <(:)
    Xvfb -displayfd 5 -screen 0 "$1" -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    read -r -t 20 -u 5 number
    export DISPLAY=:$number
}
