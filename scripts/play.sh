#!/usr/bin/env bash
# Builds the game (release preset) and starts it in a window. Installs the Debian packages it needs first.
# Arguments are passed to the game: scripts/play.sh --window 1600x900
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target nailsalon
exec build/release/src/nailsalon "$@"
