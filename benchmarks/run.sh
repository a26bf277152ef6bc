#!/usr/bin/env bash
# The benchmark table: each case timed natively and in the engine image.
set -euo pipefail
cd "$(dirname "$0")/.."
build/native/bin/tenrow_bench benchmarks | node benchmarks/bench.js
