# Sourced by the scripts that start a private X server or other children. Sets up their shared
# cleanup: every pid in `pids` is stopped and the folder in `work` (when set) removed when the
# script ends, however it ends.
# start_xvfb SCREEN (e.g. 640x480x24) starts Xvfb on a free display number, exports DISPLAY and
# appends the server's pid to `pids`.
pids=()
work=""
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

start_xvfb() {
    exec 5<> <(:)
    Xvfb -displayfd 5 -screen 0 "$1" -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    read -r -t 20 -u 5 number
    export DISPLAY=:$number
}
