#!/usr/bin/env bash
# Plays the salon's first care step with the mouse in a real window on a virtual display and grabs the screen:
# the click on the foam pump starts the step, and the pointing finger shows the next spot to touch.
# Needs a release build (scripts/play.sh builds one) and, beyond install-deps.sh, xdotool and ImageMagick:
#   apt-get install -y xdotool imagemagick
#   xvfb-run -a -s "-screen 0 1920x1080x24" scripts/window-session.sh docs/screenshot-window-salon.png
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-window-session.png}

build/release/src/nailsalon --window 1920x1080 --scene MainGameScene --prefs - &
game=$!
trap 'kill "$game" 2>/dev/null || true' EXIT
sleep 4
# The foam pump, in screen pixels from the top-left of the 1920 x 1080 window.
xdotool mousemove 1635 573 click 1
sleep 4.2
import -window root "$out"
echo "window-session: wrote $out"
