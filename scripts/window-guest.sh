#!/usr/bin/env bash
# Opens the guest's room in a real window on a virtual display and grabs the screen while she cheers.
# Needs a build (release by default; BUILD=build/debug for another) and, beyond install-deps.sh, ImageMagick:
#   apt-get install -y imagemagick
#   xvfb-run -a -s "-screen 0 1920x1080x24" scripts/window-guest.sh docs/screenshot-window-guest.png
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-window-guest.png}
build=${BUILD:-build/release}

"$build/src/nailsalon" --window 1920x1080 --scene GuestsatisfactionScene --prefs - &
game=$!
trap 'kill "$game" 2>/dev/null || true' EXIT
# Inside the three seconds of her reaction, before the tiles lead on.
sleep 2
import -window root "$out"
echo "window-guest: wrote $out"
