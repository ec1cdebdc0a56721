#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh [BUILD_DIR] [extra cmake options...]
# Warnings are errors here, as in CI; a later -DVORLA_WERROR=OFF among the options turns that off.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/release}
shift || true
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLA_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
