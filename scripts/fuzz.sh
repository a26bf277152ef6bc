#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 30) from its seed corpus. A crash fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTENROW_FUZZ=ON -DTENROW_TESTS=OFF >/dev/null
targets=()
for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
cmake --build build/fuzz -j"$(nproc)" --target "${targets[@]}" >/dev/null
for t in "${targets[@]}"; do
  corpus=fuzz/corpus/${t%_fuzz}
  work=build/fuzz/corpus-${t%_fuzz}
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -n "$corpus"/* "$work"/ 2>/dev/null || true
  echo "fuzz: $t for ${secs}s"
  build/fuzz/bin/$t -max_total_time="$secs" -max_len=4096 -rss_limit_mb=4096 -timeout=20 \
    -print_final_stats=0 -artifact_prefix=build/fuzz/ "$work" 2> build/fuzz/$t.log || { tail -40 build/fuzz/$t.log; exit 1; }
  grep -E '^Done|stat::number_of_executed_units' build/fuzz/$t.log | tail -1 || true
done
