#!/usr/bin/env bash
# Installs the dependencies, builds under AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole test suite. With VORLA_DEPS_READY set (as .ci/run does after its own install)
# the install step is skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${VORLA_DEPS_READY:-}" ] || "$root/scripts/install-deps.sh"
dir=$root/build/asan
"$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Debug -DVORLA_SANITIZE=ON
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$dir"
ctest --output-on-failure -j"$(nproc)" "$@"
