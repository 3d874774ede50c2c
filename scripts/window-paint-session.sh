#!/usr/bin/env bash
# Paints and decorates a nail with the mouse in a real window on a virtual display and grabs the screen: the
# skip button runs through the care steps, finger 3 opens, the sixth polish at the largest brush covers the
# nail, the eraser takes a stripe out of it, and two beads go on the nail, one dragged up and recoloured.
# Needs a build (release by default; BUILD=build/debug for another) and, beyond install-deps.sh, xdotool and
# ImageMagick (run as root, it installs them when missing). Without a DISPLAY it starts a virtual one:
#   scripts/window-paint-session.sh docs/screenshot-window-paint.png
# Positions are window pixels from the top-left of the 1920 x 1080 window (the frame's y turned over).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/window.sh
window_tools xdotool:xdotool import:imagemagick
out=${1:-window-paint-session.png}

window_display
window_game --scene MainGameScene
sleep 4

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.4}"; }
# A drag with the first button through the points given as "x,y" pairs.
drag() {
  local first=$1
  shift
  xdotool mousemove "${first%,*}" "${first#*,}" mousedown 1
  sleep 0.1
  for p in "$@"; do
    xdotool mousemove "${p%,*}" "${p#*,}"
    sleep 0.06
  done
  xdotool mouseup 1
  sleep 0.3
}

# The skip button (top right) takes effect whenever it is shown; clicks while it is hidden touch nothing.
for _ in $(seq 1 16); do click 1810 110 0.6; done
sleep 1
click 968 318 2.6    # finger 3 in the finger choice; its opening brings in the polish tray
click 344 600 0.5    # the sixth polish
for _ in 1 2 3 4 5; do click 1810 460 0.25; done    # the largest brush
# Four passes up and down the nail: the paint lands 60 px left of and 55 px above the pointer.
drag 965,635 965,595 965,555 965,515 965,475 1005,475 1005,515 1005,555 1005,595 1005,635 \
  1045,635 1045,595 1045,555 1045,515 1045,475 1080,475 1080,515 1080,555 1080,595 1080,635
click 1660 210       # the eraser
for _ in 1 2 3; do click 1510 460 0.25; done        # a smaller eraser
drag 940,555 970,555 1000,555 1030,555 1060,555 1100,555
click 1660 870 1.0   # to the bead tray
click 176 310        # the first bead shape
click 1705 170       # a red bead
drag 960,540 970,520 980,500 985,480
click 176 556        # the fifth shape
click 1525 350 1.0   # sky blue
import -window root "$out"
echo "window-paint-session: wrote $out"
