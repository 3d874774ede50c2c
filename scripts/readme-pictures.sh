#!/usr/bin/env bash
# Draws every headless picture of the README and of docs/screens.md from a build: these commands are the only
# place the pictures are made, and tests/app/readme_pictures_test.cpp runs this script and fails when a
# committed picture differs from what it draws. The window and browser pictures follow real time and have
# scripts of their own (docs/screens.md, docs/browser.md).
#   scripts/readme-pictures.sh                          # the release build, into docs/
#   BUILD=build/debug scripts/readme-pictures.sh /tmp/p # another build, into another folder
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/release}
out=${1:-docs}
game=$build/src/nailsalon
if [ ! -x "$game" ]; then
  echo "readme-pictures: no $game: build it first (cmake --preset release && cmake --build --preset release)" >&2
  exit 1
fi
mkdir -p "$out"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# One headless run; its log is shown only when it fails. The language is always given, so the pictures do not
# depend on the machine's.
draw() {
  if ! "$game" --headless --prefs - --assets "$build/assets" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "readme-pictures: failed: nailsalon $*" >&2
    exit 1
  fi
}

# The README.
draw --scene StartScene --lang en --frames 2 --screenshot 1:"$out"/screenshot-start.png
draw --scene MainMenuScene --lang en --frames 3 --screenshot 2:"$out"/screenshot-menu.png
draw --scene MainMenuScene --lang ja --frames 61 --input docs/settings-session.txt \
  --screenshot 60:"$out"/screenshot-settings.png
draw --scene MainMenu2Scene --lang en --stage 2 --frames 200 --screenshot 190:"$out"/screenshot-stage.png
draw --scene MainGameScene --lang en --frames 201 --input docs/salon-session.txt \
  --screenshot 200:"$out"/screenshot-salon.png
draw --scene MainGameScene --lang en --frames 1710 --input docs/paint-session.txt \
  --screenshot 790:"$out"/screenshot-paint.png --screenshot 960:"$out"/screenshot-beads.png \
  --screenshot 1700:"$out"/screenshot-result.png

# docs/screens.md: the splash, the title in three languages and its exit question, screens of other shapes.
draw --frames 301 --lang ko --screenshot 90:"$out"/screenshot-splash.png \
  --screenshot 150:"$out"/screenshot-splash-fade.png --screenshot 300:"$out"/screenshot-title-ko.png
draw --frames 301 --lang zh_TW --screenshot 300:"$out"/screenshot-title-tw.png
draw --frames 301 --lang th --screenshot 300:"$out"/screenshot-title-th.png
draw --scene TitleScene --lang ja --frames 40 --input docs/title-exit-session.txt \
  --screenshot 30:"$out"/screenshot-title-exit-ja.png
draw --scene StartScene --lang en --window 2400x1080 --frames 3 --screenshot 2:"$out"/screenshot-fitted-2400x1080.png
draw --scene StartScene --lang en --window 1024x768 --frames 3 --screenshot 2:"$out"/screenshot-fitted-1024x768.png
draw --scene MainGameScene --lang en --window 1080x2340 --frames 3 \
  --screenshot 2:"$out"/screenshot-fitted-phone-portrait.png

echo "readme-pictures: drew 17 pictures from $build into $out/"
