#!/usr/bin/env bash
# Opens the guest's room in a real window on a virtual display and grabs the screen while she cheers.
# Needs a build (release by default; BUILD=build/debug for another) and, beyond install-deps.sh, ImageMagick
# (run as root, it installs it when missing). Without a DISPLAY it starts a virtual one:
#   scripts/window-guest.sh docs/screenshot-window-guest.png
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/window.sh
window_tools import:imagemagick
out=${1:-window-guest.png}

window_display
window_game --scene GuestsatisfactionScene
# Inside the three seconds of her reaction, before the tiles lead on.
sleep 2
import -window root "$out"
echo "window-guest: wrote $out"
