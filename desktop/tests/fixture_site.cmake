# Writes a stand-in for the built site into OUT: the 32 asset paths the host
# serves, each with content that names it, plus one large script so the
# compression round trip is exercised on more than a few bytes.
if(NOT OUT)
  message(FATAL_ERROR "OUT not set")
endif()
file(REMOVE_RECURSE "${OUT}")

set(paths
  index.html app/index.html app/manifest.webmanifest
  assets/theme.js assets/brand.js assets/lanes.js assets/worker.js assets/charts.js
  assets/core.js assets/samples.js assets/screens.js assets/forms.js assets/pdf.js
  assets/docs.js assets/legatia.js assets/main.js assets/engine.js
  assets/app.css assets/brand.css
  assets/fonts/geist.woff2 assets/fonts/geist-mono.woff2
  assets/icon.svg assets/icon-16.png assets/icon-32.png assets/icon-180.png assets/icon-192.png
  assets/icon-512.png assets/icon-maskable-512.png assets/og.png
  assets/vendor/pdf.min.mjs assets/vendor/pdf.worker.min.mjs assets/vendor/LICENSE)

foreach(p IN LISTS paths)
  file(WRITE "${OUT}/${p}" "fixture asset /${p}\n")
endforeach()

file(WRITE "${OUT}/index.html"
  "<!doctype html><meta http-equiv=\"refresh\" content=\"0; url=/app/\"><title>Tenrow</title>\n")
string(REPEAT "Module.call = function (method, input) { return engine(method, input); };\n" 40000 big)
file(WRITE "${OUT}/assets/engine.js" "${big}")
