#!/usr/bin/env bash
# The benchmark table: each case timed natively and in the engine image, then
# the optimizer's gap against a brute-force grid on small households.
set -euo pipefail
cd "$(dirname "$0")/.."
node benchmarks/prepare.js
build/native/bin/tenrow_bench build/bench/cases.json | node benchmarks/bench.js
if [ -x build/native/bin/opt_gap ]; then
  echo
  echo "Optimality gap: the \"deep\" answer against a brute-force grid (positive = the grid found more)"
  build/native/bin/opt_gap
fi
