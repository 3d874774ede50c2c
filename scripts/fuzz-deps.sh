#!/usr/bin/env bash
# Builds the libraries the fuzz preset instruments along with the game, once, into build/fuzz-deps/prefix:
# zlib and libpng from Debian's source packages at the versions scripts/lib/debian-sources.sh pins (the same
# ones the browser build uses), compiled with clang for libFuzzer's coverage and with AddressSanitizer and
# UndefinedBehaviorSanitizer, as static libraries with the files CMake's find modules look for (zlib.h and
# libz.a, libpng.pc). Linked against these, fuzz_png sees inside the decoder instead of a system library that
# reports no coverage. Re-runs skip a library whose stamp (its version and a digest of its recipe) exists.
# Works as root on a fresh Debian 12 or as a user with sudo; scripts/fuzz.sh calls it.
#
# Usage: scripts/fuzz-deps.sh            # NAILSALON_JOBS=8 scripts/fuzz-deps.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/fuzz-deps
prefix=$deps/prefix
jobs=${NAILSALON_JOBS:-6}

say() { echo "fuzz-deps: $*"; }
die() {
  echo "fuzz-deps: error: $*" >&2
  exit 1
}

. scripts/lib/debian-sources.sh
debian_downloads=$deps/downloads

for tool in clang dpkg-source cmake ninja; do
  command -v "$tool" >/dev/null || die "$tool is missing: run scripts/install-deps.sh"
done

# What the game's own fuzz build compiles with (CMakeLists.txt, NAILSALON_FUZZ), less what only C++ has.
flags="-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

build_zlib() {
  local src=$1 build=$2
  rm -rf "$build"
  cp -a "$src" "$build"
  (cd "$build" && CC=clang CFLAGS="$flags" ./configure --static --prefix="$prefix" && make -j "$jobs" libz.a &&
    make install) || die "zlib build failed"
  [ -f "$prefix/lib/libz.a" ] && [ -f "$prefix/include/zlib.h" ] || die "zlib did not install libz.a and zlib.h"
}

build_libpng1.6() {
  local src=$1 build=$2
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DZLIB_ROOT="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    >/dev/null || die "libpng configure failed"
  cmake --build "$build" -j "$jobs" >/dev/null || die "libpng build failed"
  cmake --install "$build" >/dev/null || die "libpng install failed"
  [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/pkgconfig/libpng.pc" ] ||
    die "libpng did not install libpng16.a and libpng.pc"
}

mkdir -p "$deps"/{downloads,src,build,stamps} "$prefix"
sources_enabled=0
for package in zlib libpng1.6; do
  read -r package version sha <<<"$(debian_pin "$package")"
  recipe=$( (echo "$flags" && declare -f "build_$package") | sha256sum | cut -c1-12)
  stamp=$deps/stamps/${package}_${version#*:}_$recipe.stamp
  if [ -f "$stamp" ]; then
    say "$package $version already built"
    continue
  fi
  rm -f "$deps"/stamps/"${package}"_*.stamp
  # The browser build's downloads serve as well, when they are there.
  upstream=${version#*:}
  for file in "$root"/build/web-deps/downloads/"${package}"_"${upstream%-*}"*; do
    if [ -f "$file" ] && [ ! -f "$debian_downloads/$(basename "$file")" ]; then cp "$file" "$debian_downloads/"; fi
  done
  if [ ! -f "$debian_downloads/${package}_${upstream}.dsc" ] && [ $sources_enabled = 0 ]; then
    debian_sources_enable
    sources_enabled=1
  fi
  src=$deps/src/${package}_$upstream
  fetch "$package" "$version" "$sha" "$src"
  say "building $package $version instrumented for the fuzz preset"
  rm -rf "$deps/build/$package"
  "build_$package" "$src" "$deps/build/$package"
  echo "$package $version" >"$stamp"
done
say "ready: $prefix"
