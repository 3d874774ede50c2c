#!/usr/bin/env bash
# Builds the browser version of the game into build/web/ (index.html, nailsalon.js, nailsalon.wasm,
# nailsalon.data, the language packs texts/, the page's own script and style, the service worker sw.js), ready
# for scripts/serve-web.sh or any static web server.
#
#   1. scripts/web-deps.sh: the packages and the web builds of zlib, libpng, Box2D, the Xiph codecs and libsndfile
#      (once, cached);
#   2. the content, built natively: a light configure in build/web-assets (no tests, no benchmarks) building the
#      pictures, data files and sounds into build/web-assets/assets;
#   3. the content made smaller (the art quantized where the eye cannot tell) and split by scripts/web_package.py
#      into build/web-package: the first package (base/, packed into nailsalon.data) and each other language's texts (texts/<code>.pack, fetched by the page when needed);
#   4. the game for the web with Emscripten in build/web-build, its page folder copied to build/web/ with the
#      texts and the build's manifest (nailsalon-build.js, read by the page and its service worker sw.js).
#
# Usage: scripts/build-web.sh
#        NAILSALON_WEB_JOBS=8 scripts/build-web.sh     # parallel jobs (default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${NAILSALON_WEB_JOBS:-4}

say() { echo "build-web: $*"; }
die() {
  echo "build-web: error: $*" >&2
  exit 1
}

scripts/web-deps.sh || die "scripts/web-deps.sh failed"
# The native content build needs the desktop build's packages too (rsvg-convert, fonts, the sound synthesizer's
# libraries).
scripts/install-deps.sh || die "scripts/install-deps.sh failed"

unset EM_CACHE                    # Debian's emscripten works only with its own frozen cache
export NODE_PATH=/usr/share/nodejs # where the JS optimizer finds its modules

say "building the content natively in build/web-assets"
cmake -S . -B build/web-assets -G Ninja -DCMAKE_BUILD_TYPE=Release -DNAILSALON_TESTS=OFF -DNAILSALON_BENCH=OFF \
  >/dev/null || die "the native configure in build/web-assets failed"
cmake --build build/web-assets -j "$jobs" --target nailsalon_art nailsalon_data nailsalon_sounds picture_difference ||
  die "building the content (nailsalon_art nailsalon_data nailsalon_sounds picture_difference) failed"
[ -d build/web-assets/assets/scenes ] || die "build/web-assets/assets has no scenes after the content build"
say "the browser's content in build/web-package: smaller art, the first package and each language's texts"
python3 scripts/web_package.py --difference build/web-assets/tools/artshrink/picture_difference \
  build/web-assets/assets build/web-package/base build/web-package/texts ||
  die "scripts/web_package.py could not split the content"

say "configuring the web build in build/web-build"
emcmake cmake -S . -B build/web-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$root/build/web-deps/prefix" \
  -DNAILSALON_WEB_INCLUDE="$root/build/web-deps/include-only" \
  -DNAILSALON_WEB_ASSETS="$root/build/web-package/base" || die "the web configure failed"
say "building the web build"
cmake --build build/web-build -j "$jobs" || die "the web build failed"

out=build/web-build/web
for f in index.html nailsalon.js nailsalon.wasm nailsalon.data; do
  [ -s "$out/$f" ] || die "the web build did not produce $out/$f"
done
rm -rf build/web.new
cp -a "$out" build/web.new
cp -a build/web-package/texts build/web.new/texts
python3 scripts/web_package.py --manifest build/web.new || die "scripts/web_package.py could not write the manifest"
rm -rf build/web
mv build/web.new build/web

say "done: build/web/"
(cd build/web && for f in nailsalon.wasm nailsalon.js nailsalon.data; do
  printf '  %-16s %9d bytes, %9d gzip\n' "$f" "$(stat -c %s "$f")" "$(gzip -9c "$f" | wc -c)"
done)
say "serve it with scripts/serve-web.sh"
