#!/usr/bin/env bash
# Prepares everything the browser build needs, once, into build/web-deps/:
#   - installs the Debian packages (emscripten, nodejs with npm, chromium, build tools) when they are missing;
#   - adds a deb-src entry for the Debian mirror this machine already uses, when it has none;
#   - fetches the Debian source packages of zlib, libpng, Box2D, libogg, libvorbis, FLAC, Opus and libsndfile at
#     pinned versions (apt checks the
#     files against the signed index; we also check the .dsc against the checksum pinned here), and builds each for
#     the web with Emscripten into build/web-deps/prefix (static libraries plus the CMake configs or the files the
#     find modules look for: box2d config, PNG, ZLIB, SndFile config);
#   - makes build/web-deps/include-only/ with just the header-only libraries (nlohmann -> /usr/include/nlohmann).
# Re-runs skip every library whose stamp (named after its pinned version) exists, so this is cheap to call from
# every build. Works as root on a fresh Debian 12 or as a user with sudo. Fails loudly on any error.
#
# Usage: scripts/web-deps.sh            # install and build what is missing
#        NAILSALON_WEB_JOBS=8 scripts/web-deps.sh
#
# A CMake project finds these with -DCMAKE_PREFIX_PATH=build/web-deps/prefix. Emscripten's toolchain file searches
# only inside CMAKE_FIND_ROOT_PATH (its sysroot), so that project must also list the prefix there (for example
# list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH}) before its find_package calls, or
# -DCMAKE_FIND_ROOT_PATH=<prefix>), as the library builds below do.
#
# Emscripten's port cache on Debian is read-only and complete for what we use: do not set EM_CACHE (this script
# clears it), and never add /usr/include to a web compile (the host's glibc headers would leak in).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/web-deps
prefix=$deps/prefix
jobs=${NAILSALON_WEB_JOBS:-4}

say() { echo "web-deps: $*"; }
die() {
  echo "web-deps: error: $*" >&2
  exit 1
}

# The pinned source packages, sudo and apt (scripts/lib/debian-sources.sh).
. scripts/lib/debian-sources.sh
debian_downloads=$deps/downloads

# --- 1. Debian packages -------------------------------------------------------------------------------------
packages=(emscripten nodejs chromium build-essential cmake ninja-build pkg-config dpkg-dev python3 ca-certificates
  nlohmann-json3-dev gzip pngquant)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Debian's nodejs comes without npm (its own package); a nodejs from elsewhere may bring npm and conflict with it.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  apt_update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}" || die "apt-get install failed for: ${missing[*]}"
else
  say "all packages present"
fi
command -v emcmake >/dev/null || die "emcmake not on PATH after installing emscripten"
command -v node >/dev/null || die "node not on PATH after installing nodejs"

# --- 2. A deb-src entry for the mirror in use ---------------------------------------------------------------
debian_sources_enable

# --- 3. Fetch, verify and build each library ----------------------------------------------------------------
# Clear a stray EM_CACHE: Debian's emscripten only works with its own frozen cache.
unset EM_CACHE
# The JS optimizer resolves its modules (acorn, terser) from Debian's shared nodejs folder.
export NODE_PATH=/usr/share/nodejs

mkdir -p "$deps"/{downloads,src,build,stamps} "$prefix"

# emcmake with the find paths kept inside the Emscripten sysroot and our prefix (never the host's /usr).
em_cmake() {
  local src=$1 build=$2
  shift 2
  emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

build_zlib() {
  local src=$1 build=$2
  # zlib's own configure makes just the static library (its CMake file also makes a shared one).
  rm -rf "$build"
  cp -a "$src" "$build"
  (cd "$build" && emconfigure ./configure --static --prefix="$prefix" && emmake make -j "$jobs" libz.a &&
    emmake make install) || die "zlib build failed"
  [ -f "$prefix/lib/libz.a" ] && [ -f "$prefix/include/zlib.h" ] || die "zlib did not install libz.a and zlib.h"
}

build_libpng1.6() {
  local src=$1 build=$2
  em_cmake "$src" "$build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DPNG_BUILD_ZLIB=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DZLIB_ROOT="$prefix" || die "libpng build failed"
  [ -f "$prefix/lib/libpng.a" ] || [ -f "$prefix/lib/libpng16.a" ] || die "libpng did not install libpng.a"
}

build_box2d() {
  local src=$1 build=$2
  em_cmake "$src" "$build" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF ||
    die "box2d build failed"
  ls "$prefix"/lib/cmake/box2d/box2dConfig.cmake >/dev/null 2>&1 || die "box2d did not install its CMake config"
}

# The Xiph libraries by their own configure scripts (their CMake files cannot size types under Emscripten):
# static libraries and pkg-config files only.
em_configure() {
  local src=$1 build=$2
  shift 2
  rm -rf "$build"
  cp -a "$src" "$build"
  # Debian's patches leave some Makefile.am newer than its Makefile.in; one time stamp for every file keeps make
  # from calling for automake.
  find "$build" -exec touch -h -d '2000-01-01 00:00:00' {} +
  # A host other than the build machine's, so configure runs none of the programs it compiles.
  (cd "$build" && PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" emconfigure ./configure --host=wasm32-unknown-linux \
    --prefix="$prefix" --disable-shared --enable-static "$@" && emmake make -j "$jobs" && emmake make install)
}

build_libogg() {
  em_configure "$1" "$2" || die "libogg build failed"
  [ -f "$prefix/lib/libogg.a" ] || die "libogg did not install libogg.a"
}

build_libvorbis() {
  em_configure "$1" "$2" --with-ogg="$prefix" --disable-docs --disable-examples --disable-oggtest ||
    die "libvorbis build failed"
  [ -f "$prefix/lib/libvorbis.a" ] && [ -f "$prefix/lib/libvorbisenc.a" ] || die "libvorbis did not install"
}

build_flac() {
  em_configure "$1" "$2" --with-ogg="$prefix" --disable-programs --disable-examples --disable-cpplibs \
    --disable-doxygen-docs --disable-xmms-plugin --disable-oggtest --disable-stack-smash-protection \
    --disable-thorough-tests --disable-asm-optimizations || die "flac build failed"
  [ -f "$prefix/lib/libFLAC.a" ] || die "flac did not install libFLAC.a"
}

build_opus() {
  em_configure "$1" "$2" --disable-extra-programs --disable-doc --disable-stack-protector ||
    die "opus build failed"
  [ -f "$prefix/lib/libopus.a" ] || die "opus did not install libopus.a"
}

build_libsndfile() {
  local src=$1 build=$2
  # The game's sounds are Ogg Vorbis (libsndfile takes the Xiph codecs all together); no MPEG, programs, tests
  # or docs.
  em_cmake "$src" "$build" -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DBUILD_REGTEST=OFF -DENABLE_CPACK=OFF -DENABLE_BOW_DOCS=OFF -DINSTALL_MANPAGES=OFF \
    -DENABLE_PACKAGE_CONFIG=ON -DINSTALL_PKGCONFIG_MODULE=ON || die "libsndfile build failed"
  grep -q '^#define HAVE_EXTERNAL_XIPH_LIBS 1' "$build/src/config.h" ||
    die "libsndfile was configured without Ogg Vorbis (it needs libogg, libvorbis, flac and opus in $prefix)"
  # Its CMake config finds the codecs again through these modules of its own, which it does not install.
  for m in Ogg Vorbis FLAC Opus; do
    cp "$src/cmake/Find$m.cmake" "$prefix/lib/cmake/SndFile/" || die "libsndfile has no cmake/Find$m.cmake"
  done
  ls "$prefix"/lib/cmake/SndFile/SndFileConfig.cmake >/dev/null 2>&1 ||
    die "libsndfile did not install its CMake config"
}

for line in "${sources[@]}"; do
  read -r package version sha <<<"$line"
  # The stamp names the version and a digest of the recipe, so a changed pin or changed flags rebuild it.
  helper=em_cmake
  case $package in libogg | libvorbis | flac | opus) helper=em_configure ;; esac
  recipe=$( (declare -f "$helper" "build_$package") | sha256sum | cut -c1-12)
  stamp=$deps/stamps/${package}_${version#*:}_$recipe.stamp
  if [ -f "$stamp" ]; then
    say "$package $version already built"
    continue
  fi
  rm -f "$deps"/stamps/"${package}"_*.stamp
  src=$deps/src/${package}_${version#*:}
  fetch "$package" "$version" "$sha" "$src"
  say "building $package $version for the web"
  rm -rf "$deps/build/$package" # no cache left over from other flags
  "build_$package" "$src" "$deps/build/$package"
  echo "$package $version" >"$stamp"
done

# --- 4. The header-only libraries, alone in their own include folder ----------------------------------------
mkdir -p "$deps/include-only"
[ -d /usr/include/nlohmann ] || die "/usr/include/nlohmann missing (package nlohmann-json3-dev)"
ln -sfn /usr/include/nlohmann "$deps/include-only/nlohmann"

say "ready: prefix $prefix, header-only includes $deps/include-only"
