# Shared start-up of the window scripts (window-session.sh, window-guest.sh, window-paint-session.sh), sourced
# from the repository's root after `set -euo pipefail`:
#
#   . scripts/lib/window.sh
#   window_tools xdotool:xdotool import:imagemagick   # each TOOL:PACKAGE: installed as root, else named
#   window_display                                    # a virtual 1920 x 1080 display unless DISPLAY is set
#   window_game --scene MainGameScene                 # the game of $BUILD (build/release) in a 1920 x 1080 window
#   sleep 4
#
# What it starts (the display, the game) is stopped when the script exits, the game first.

window_name=$(basename "$0")
window_pids=()

window_stop() {
  local i
  for ((i = ${#window_pids[@]} - 1; i >= 0; i--)); do
    kill "${window_pids[i]}" 2>/dev/null || true
    wait "${window_pids[i]}" 2>/dev/null || true
  done
}
trap window_stop EXIT

# The window tools come from Debian packages; a missing one is installed (as root) or named.
window_tools() {
  local need
  for need in "$@"; do
    command -v "${need%%:*}" >/dev/null && continue
    if [ "$(id -u)" = 0 ]; then
      apt-get install -y "${need#*:}"
    else
      echo "$window_name: ${need%%:*} is missing: apt-get install -y ${need#*:}" >&2
      exit 2
    fi
  done
}

# Under xvfb-run or on a desktop DISPLAY is set and used; otherwise a virtual display of the game's size is
# started on a free display number, which Xvfb writes once it takes connections.
window_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  window_tools Xvfb:xvfb
  local number
  number=$(mktemp)
  Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9>"$number" 2>/dev/null &
  window_pids+=($!)
  for _ in $(seq 1 100); do
    [ -s "$number" ] && break
    sleep 0.1
  done
  if [ ! -s "$number" ]; then
    rm -f "$number"
    echo "$window_name: Xvfb did not start" >&2
    exit 1
  fi
  DISPLAY=:$(tr -dc 0-9 <"$number")
  export DISPLAY
  rm -f "$number"
}

# The game of the build (BUILD, default build/release) in a 1920 x 1080 window with preferences in memory,
# started in the background with the arguments given.
window_game() {
  local build=${BUILD:-build/release}
  if [ ! -x "$build/src/nailsalon" ]; then
    echo "$window_name: no game at $build/src/nailsalon: cmake --preset release && cmake --build --preset release" >&2
    exit 2
  fi
  "$build/src/nailsalon" --window 1920x1080 --prefs - "$@" &
  window_pids+=($!)
}
