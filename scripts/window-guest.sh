#!/usr/bin/env bash
# Opens the guest's room in a real window on a virtual display and grabs the screen while she cheers.
# Needs a build (release by default; BUILD=build/debug for another) and, beyond install-deps.sh, ImageMagick:
#   apt-get install -y imagemagick
#   xvfb-run -a -s "-screen 0 1920x1080x24" scripts/window-guest.sh docs/screenshot-window-guest.png
set -euo pipefail
cd "$(dirname "$0")/.."
# The window tools come from Debian packages; a missing one is installed (as root) or named.
for need in import:imagemagick; do
  command -v "${need%%:*}" >/dev/null && continue
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y "${need#*:}"
  else
    echo "$(basename "$0"): ${need%%:*} is missing: apt-get install -y ${need#*:}" >&2
    exit 2
  fi
done
out=${1:-window-guest.png}
build=${BUILD:-build/release}

if [ ! -x "$build/src/nailsalon" ]; then
  echo "$(basename "$0"): no game at $build/src/nailsalon: cmake --preset release && cmake --build --preset release" >&2
  exit 2
fi

"$build/src/nailsalon" --window 1920x1080 --scene GuestsatisfactionScene --prefs - &
game=$!
trap 'kill "$game" 2>/dev/null || true' EXIT
# Inside the three seconds of her reaction, before the tiles lead on.
sleep 2
import -window root "$out"
echo "window-guest: wrote $out"
