#!/usr/bin/env bash
# Builds the player and its tests under ThreadSanitizer (a build of its own: it cannot be combined
# with AddressSanitizer) and runs the tests of what threads of one program share: the stop
# watchdog and its last words, the settings store, a show stopped while it stores its progress,
# a folder show whose claims find the settings lock held elsewhere, the environment set before
# the first thread.
# With VORLA_DEPS_READY set the install step is skipped. Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${VORLA_DEPS_READY:-}" ] || "$root/scripts/install-deps.sh"
dir=$root/build/tsan
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DVORLA_WERROR=ON -DVORLA_TSAN=ON >/dev/null
# Only what these tests run: the programs, the helpers they start, the preload that holds syncs.
cmake --build "$dir" -j"$(nproc)" --target test_platform test_player VorlaMain watchdog_child \
  fsync_hold hold_reads print_argv reg_writer setenv_watch
# A race fails its program at once. The libraries that are not built with ThreadSanitizer (glib,
# libvips) synchronise in ways it cannot see: what they do is not checked. No second's wait at
# exit, so that the time a stopped program takes is its own.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:ignore_noninstrumented_modules=1:atexit_sleep_ms=0}
cd "$dir"
ctest --output-on-failure -j"$(nproc)" \
  -R '^(StopWatchdog\.|RegistryStore\.(Threads|Bounded)|WatchStops\.|FolderShow\.ALockHeld|Installed\..*(Sigterm|AStop|TheEnvironment))' "$@"
