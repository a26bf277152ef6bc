#!/usr/bin/env bash
# Builds build/site/: the planner page exactly as the host serves it, from
# app/, the engine image (build/wasm/engine.js, or $TENROW_ENGINE_JS) and the
# npm packages. Re-running only redoes what changed; files that do not belong
# to the site are removed so the folder holds exactly the served assets.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/site
engine=${TENROW_ENGINE_JS:-build/wasm/engine.js}

scripts=(theme brand lanes worker charts core samples screens forms pdf docs legatia main)
icons=(16 32 180 192 512)

die() { echo "build-site: $*" >&2; exit 1; }
[ -f "$engine" ] || die "the engine image $engine is missing; run scripts/build.sh first"
[ -d node_modules/geist ] && [ -d node_modules/pdfjs-dist ] || die "npm packages missing; run scripts/setup.sh"
command -v rsvg-convert >/dev/null || die "rsvg-convert is missing (Debian package librsvg2-bin)"

# Copies when the target is missing or differs.
put() {
  local src=$1 dst=$out/$2
  [ -f "$src" ] || die "missing $src"
  if ! cmp -s "$src" "$dst" 2>/dev/null; then
    mkdir -p "$(dirname "$dst")"
    cp "$src" "$dst.tmp" && mv -f "$dst.tmp" "$dst"
  fi
}

# Renders an SVG to a PNG of the given size when the PNG is older than its source.
png() {
  local src=$1 dst=$out/$2 w=$3 h=$4
  if [ ! -f "$dst" ] || [ "$src" -nt "$dst" ]; then
    mkdir -p "$(dirname "$dst")"
    rsvg-convert -w "$w" -h "$h" -o "$dst.tmp" "$src" && mv -f "$dst.tmp" "$dst"
  fi
}

declare -a want=()
add() { want+=("$1"); }

put app/index.html index.html; add index.html
put app/app/index.html app/index.html; add app/index.html
put app/app/manifest.webmanifest app/manifest.webmanifest; add app/manifest.webmanifest
for s in "${scripts[@]}"; do put "app/assets/$s.js" "assets/$s.js"; add "assets/$s.js"; done
put "$engine" assets/engine.js; add assets/engine.js
for c in app brand; do put "app/assets/$c.css" "assets/$c.css"; add "assets/$c.css"; done
put node_modules/geist/dist/fonts/geist-sans/Geist-Variable.woff2 assets/fonts/geist.woff2; add assets/fonts/geist.woff2
put node_modules/geist/dist/fonts/geist-mono/GeistMono-Variable.woff2 assets/fonts/geist-mono.woff2; add assets/fonts/geist-mono.woff2
put app/assets/icon.svg assets/icon.svg; add assets/icon.svg
for n in "${icons[@]}"; do png app/assets/icon.svg "assets/icon-$n.png" "$n" "$n"; add "assets/icon-$n.png"; done
png app/art/icon-maskable.svg assets/icon-maskable-512.png 512 512; add assets/icon-maskable-512.png
png app/art/og.svg assets/og.png 1200 630; add assets/og.png
put node_modules/pdfjs-dist/build/pdf.min.mjs assets/vendor/pdf.min.mjs; add assets/vendor/pdf.min.mjs
put node_modules/pdfjs-dist/build/pdf.worker.min.mjs assets/vendor/pdf.worker.min.mjs; add assets/vendor/pdf.worker.min.mjs
put node_modules/pdfjs-dist/LICENSE assets/vendor/LICENSE; add assets/vendor/LICENSE

# Remove anything else (an asset renamed or dropped since the last build).
while IFS= read -r f; do
  rel=${f#"$out"/}
  keep=0
  for w in "${want[@]}"; do [ "$w" = "$rel" ] && keep=1 && break; done
  [ $keep = 1 ] || rm -f "$f"
done < <(find "$out" -type f)
find "$out" -mindepth 1 -type d -empty -delete

echo "build-site: $out holds ${#want[@]} assets"
