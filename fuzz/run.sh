#!/usr/bin/env bash
# Builds the pack-reader fuzz target with clang (ASan, UBSan, libFuzzer) in build/fuzz and runs
# it for SECONDS (default 60) on the corpus in build/fuzz/corpus, seeded from fuzz/seeds.
# Crashes and slow inputs go to build/fuzz/artifacts.
# Extra arguments go to libFuzzer. Needs: scripts/install-deps.sh --fuzz
#   fuzz/run.sh 1800
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="$root/build/fuzz"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLA_SANITIZE=ON -DVORLA_FUZZ=ON -DVORLA_TESTS=OFF >/dev/null
cmake --build "$build" --target pack_reader_fuzz -j2
mkdir -p "$build/corpus" "$build/artifacts"
exec "$build/fuzz/pack_reader_fuzz" "$build/corpus" "$root/fuzz/seeds" \
  -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/" "$@"
