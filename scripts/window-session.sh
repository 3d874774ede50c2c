#!/usr/bin/env bash
# Plays the salon's first care step with the mouse in a real window on a virtual display and grabs the screen:
# the click on the foam pump starts the step, and the pointing finger shows the next spot to touch.
# Needs a build (release by default; BUILD=build/debug for another) and, beyond install-deps.sh, xdotool and
# ImageMagick (run as root, it installs them when missing). Without a DISPLAY it starts a virtual one:
#   scripts/window-session.sh docs/screenshot-window-salon.png
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/window.sh
window_tools xdotool:xdotool import:imagemagick
out=${1:-window-session.png}

window_display
window_game --scene MainGameScene
sleep 4
# The foam pump, in screen pixels from the top-left of the 1920 x 1080 window.
xdotool mousemove 1635 573 click 1
sleep 4.2
import -window root "$out"
echo "window-session: wrote $out"
