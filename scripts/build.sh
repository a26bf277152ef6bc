#!/usr/bin/env bash
# Builds everything: the native engine, CLI and tests (build/native), the
# engine image (build/wasm/engine.js) and, when the page sources exist, the
# site (build/site). BUILD_TYPE=Release|Debug selects the native build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

cmake -S . -B build/native -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
cmake --build build/native -j"$jobs"
mkdir -p build/bin
for b in tenrow; do
  cp -f build/native/bin/$b build/bin/$b
done

# Debian's emscripten needs its node modules on NODE_PATH (acorn for the optimizer).
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build/wasm-build -DCMAKE_BUILD_TYPE=Release \
  -DTENROW_WASM_OUT="$root/build/wasm" >/dev/null
cmake --build build/wasm-build -j"$jobs"

if [ -x scripts/build-site.sh ]; then
  scripts/build-site.sh
fi

# ---- desktop host -----------------------------------------------------------
# Built after the site, which it embeds (Brotli-compressed) into the program:
# build/desktop, copied to build/bin/tenrow-desktop. Only when the site exists.
if [ -f build/site/app/index.html ]; then
  cmake -S desktop -B build/desktop -DCMAKE_BUILD_TYPE=Release -DTENROW_SITE_DIR="$root/build/site" >/dev/null
  cmake --build build/desktop -j2 --target tenrow-desktop
  cp -f build/desktop/tenrow-desktop build/bin/tenrow-desktop
fi
