#!/usr/bin/env bash
# Plays the browser build (build/web/, from scripts/build-web.sh) in headless Chromium in a phone's viewport with
# touch, and checks it against the desktop build running headless on the same content (tests/web/web_test.mjs):
# the first frames of two scenes, the trace of the salon's first care step tapped on the touch screen, and the
# figures (download size, time to the first frame, work per frame in the salon, a phone's first visit and revisit
# over a 20 Mbit/s, 40 ms link), and a phone player's game by taps (the menus, painting upright and sideways, the
# phone turned in the salon and the result, the photo's downloads, a reload that keeps the settings), each tap
# where the scene files put the control. Before that, every picture of the browser's smaller art is checked against its
# source (scripts/web_package.py --check), and the WebGL device check (tests/web/device/) runs its known draws in
# the same browser.
#
# Writes build/web-test/ (results.json, the frames and traces compared, salon.png). With --update-screenshot it
# also copies the salon's picture to docs/screenshot-web-salon.png (docs/browser.md's).
# The browser is NAILSALON_CHROMIUM if set, else chromium (or chromium-browser) on PATH.
#
# Usage: scripts/build-web.sh && scripts/test-web.sh
#        NAILSALON_WEB_SCALE=1 scripts/test-web.sh   # 1 device pixel per CSS pixel instead of a phone's 3
#        scripts/test-web.sh --update-screenshot     # refresh docs/browser.md's picture of the salon
#        NAILSALON_WEB_TESTS="a phone player's game" scripts/test-web.sh   # only the named parts
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

die() {
  echo "test-web: error: $*" >&2
  exit 1
}

case "${1:-}" in
  "" | --update-screenshot) ;;
  *) echo "test-web: unknown argument '$1' (the only one is --update-screenshot)" >&2; exit 2 ;;
esac

[ -f build/web/index.html ] || die "build/web/index.html is missing: run scripts/build-web.sh first"
[ -f build/web-assets/build.ninja ] || die "build/web-assets is not configured: run scripts/build-web.sh first"
[ -f build/web-build/build.ninja ] || die "build/web-build is not configured: run scripts/build-web.sh first"

# The packages (chromium, nodejs, npm); cheap when all are there.
scripts/web-deps.sh >/dev/null || die "scripts/web-deps.sh failed"

# The desktop build of the same content, for the frames and traces the page is compared with.
cmake --build build/web-assets -j "${NAILSALON_WEB_JOBS:-4}" --target nailsalon >/dev/null ||
  die "building the desktop executable in build/web-assets failed"

browser=${NAILSALON_CHROMIUM:-}
if [ -z "$browser" ]; then
  browser=$(command -v chromium || command -v chromium-browser || true)
fi
[ -n "$browser" ] && [ -x "$browser" ] || die "no chromium found (install Debian's chromium or set NAILSALON_CHROMIUM)"

(cd tests/web && npm ci --no-audit --no-fund --loglevel=error) || die "npm ci in tests/web failed"

export NODE_PATH=/usr/share/nodejs # the Emscripten link's JS optimizer
cmake --build build/web-build --target nailsalon_device_check >/dev/null ||
  die "building the WebGL device check (nailsalon_device_check) in build/web-build failed"
NAILSALON_CHROMIUM=$browser node tests/web/device/run.mjs build/web-build/device-check ||
  die "the WebGL device check failed (tests/web/device/run.mjs)"

# The browser's smaller art: every shipped picture within bounds of its source.
cmake --build build/web-assets --target picture_difference >/dev/null ||
  die "building picture_difference in build/web-assets failed"
python3 scripts/web_package.py --check build/web-assets/tools/artshrink/picture_difference build/web-assets/assets \
  build/web-package/base build/web-package/texts || die "the browser's art is too far from its sources"

rm -rf build/web-test
mkdir -p build/web-test
export NAILSALON_WEB_DIR=$root/build/web
export NAILSALON_DESKTOP=$root/build/web-assets/src/nailsalon
export NAILSALON_CHROMIUM=$browser
export NAILSALON_WEB_OUT=$root/build/web-test
export NAILSALON_WEB_SHOT=$root/build/web-test/salon.png
export NAILSALON_SERVER=$root/scripts/web_server.py
export NAILSALON_CARE_INPUT=$root/content/demo/salon_care_steps.input
export NAILSALON_SCENES=$root/content/scenes
export NAILSALON_TEXTS=$root/build/web-assets/assets/art/Text
cd tests/web
node web_test.mjs
if [ "${1:-}" = "--update-screenshot" ]; then
  cp "$NAILSALON_WEB_SHOT" "$root/docs/screenshot-web-salon.png"
  echo "test-web: docs/screenshot-web-salon.png updated"
fi
