#!/usr/bin/env bash
# Installs the Debian 12 packages the game, its tools and its tests need.
# Idempotent: packages already present are skipped. Fails loudly on any error.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev
  libopenal-dev libsndfile1-dev
  libbox2d-dev
  nlohmann-json3-dev
  libpng-dev zlib1g-dev
  libdeflate-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  librsvg2-bin python3 fontconfig
  # Fonts of the pictures with text (the title logos): Korean, Chinese, Japanese, Latin and Vietnamese in Noto
  # Sans CJK, Thai in Loma.
  fonts-noto-cjk fonts-tlwg-loma-otf
  xvfb xauth
  # xprop: the window identity test reads the window's class and icon on a virtual display.
  x11-utils
  desktop-file-utils appstream
  # The fuzz preset: clang with libFuzzer and the sanitizers.
  clang
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get update; then
  echo "install-deps: apt-get update failed" >&2
  exit 1
fi
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  echo "install-deps: apt-get install failed for: ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: done"
