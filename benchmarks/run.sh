#!/usr/bin/env bash
# The benchmark table: each case timed natively and in the engine image, then
# the optimizer's gap against the best known plans of the benchmark households.
set -euo pipefail
cd "$(dirname "$0")/.."
node benchmarks/prepare.js
build/native/bin/tenrow_bench build/bench/cases.json | node benchmarks/bench.js
# The page's path side by side with the engine image of the commit before the
# speed work (BENCH_BASE to compare with another), built once outside the repository.
# Five rounds a sample: this build's search runs on up to eight lanes at once and
# the earlier build's on one, so a neighbour's load on this shared machine moves
# this build's times more: Maria's full read 0.49 and 0.35 times the earlier
# build's time in two runs within the hour, medians of three and of five rounds.
echo
if base_image=$(benchmarks/base.sh "${BENCH_BASE:-df1099f}"); then
  node benchmarks/bench_page.js "$base_image" 5
else
  echo "The side-by-side table needs commit ${BENCH_BASE:-df1099f}; it was skipped."
fi
if [ -x build/native/bin/opt_gap ]; then
  echo
  echo "Optimality gap: each effort's score against the best known (benchmarks/opt_reference.tsv,"
  echo "recomputed by build/native/bin/opt_gap --reference); full's gap in dollars and percent"
  build/native/bin/opt_gap
  echo
  echo "The samples' answers: full from cold and warmed (within \$1), deep against full, quick within 0.5%"
  echo "of full; then the what-if's inherited 20,000 up and down on full's plan (at most \$25 gained)"
  build/native/bin/opt_gap --checks || true
  echo
  echo "Full's gaps at budgets around its own: how much of the table's figure is the search's luck"
  build/native/bin/opt_gap --budgets
fi
