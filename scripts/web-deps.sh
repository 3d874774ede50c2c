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

# The source packages, pinned: the versions in Debian 12's main archive (bookworm, as of its latest point release),
# and the SHA-256 of each .dsc as the mirror lists it. The main archive keeps these until the next point release;
# when the mirror drops one, bump both fields after reading `apt-cache showsrc <package>`.
sources=(
  # package     version                      sha256 of the .dsc
  "zlib        1:1.2.13.dfsg-1              3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8"
  "libpng1.6   1.6.39-2+deb12u5             7b86211030a34deb6b0a2cd7e1d9db0fe92443fd30cab537fb89b1e7f7c9f188"
  "box2d       2.4.1-3                      d9937a4737cc75489094d5dece12f44de3f880191ab56381899a47a1de9fad6d"
  # libsndfile reads Ogg Vorbis only when built with all of the Xiph codecs, so these four come before it.
  "libogg      1.3.5-3                      dd0bac7c6961f95290250f82940aba93582edc3924372afc8fd310af5db995a0"
  "libvorbis   1.3.7-1                      b25d27beb9162607c95cf58aa2b764d110bd1a1568d3926a96c523320b49171f"
  "flac        1.4.2+ds-2                   2f855e77c68e3e9818b47553bb4f33918fb558fe9cf58b30a089a99f811d3beb"
  "opus        1.3.1-3                      c373ac82a1afb824819618c12e279ee47b6ac2fa18083b9ef2bb9e8e9e588419"
  "libsndfile  1.2.0-1+deb12u1              74686b038b925f4b238d0a37e36671e5b924fe1678083037494923140403fa8e"
)

if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || die "not root and no sudo: run as root or install sudo"
  SUDO=sudo
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
apt_updated=0
apt_update() {
  $SUDO apt-get update || die "apt-get update failed"
  apt_updated=1
}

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
src_list=/etc/apt/sources.list.d/nailsalon-deb-src.sources
have_sources() {
  # True when apt knows a source index for Debian's main archive (ours or one the admin set up).
  local targets
  targets=$(apt-get indextargets --format '$(CREATED_BY) $(CODENAME)' 2>/dev/null) || return 1
  grep -q '^Sources bookworm' <<<"$targets"
}
if ! have_sources; then
  [ -e "$src_list" ] && die "$src_list exists but apt has no source index: run apt-get update and check it"
  say "adding deb-src entries for the configured Debian mirror to $src_list"
  entry=$(python3 - <<'EOF'
# Read every deb entry of the Debian release (one-line .list files and deb822 .sources files) and print the
# matching deb-src entries in deb822 form. Third-party repositories (suites not named after bookworm) are left out.
import glob, re, sys

def one_line(path):
    out = []
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.split("#", 1)[0].strip()
        m = re.match(r"^deb\s+(?:\[([^\]]*)\]\s+)?(\S+)\s+(\S+)\s+(.*)$", line)
        if not m:
            continue
        opts = dict(o.split("=", 1) for o in (m.group(1) or "").split() if "=" in o)
        out.append({"URIs": m.group(2), "Suites": m.group(3), "Components": m.group(4).strip(),
                    "Signed-By": opts.get("signed-by", "")})
    return out

def deb822(path):
    out = []
    for stanza in re.split(r"\n\s*\n", open(path, encoding="utf-8", errors="replace").read()):
        fields, key = {}, None
        for line in stanza.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t" and key:
                fields[key] += "\n" + line
                continue
            key, _, value = line.partition(":")
            key = key.strip()
            fields[key] = value.strip()
        if "deb" in fields.get("Types", "").split() and fields.get("Enabled", "yes").lower() != "no":
            out.append(fields)
    return out

entries = []
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        entries += one_line(path)
    except FileNotFoundError:
        pass
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    entries += deb822(path)

printed = 0
for e in entries:
    suites = [s for s in e.get("Suites", "").split() if s.startswith("bookworm")]
    if not suites or not e.get("URIs"):
        continue
    print("Types: deb-src")
    print("URIs: " + e["URIs"])
    print("Suites: " + " ".join(suites))
    print("Components: " + e.get("Components", "main"))
    if e.get("Signed-By"):
        print("Signed-By: " + e["Signed-By"])
    print()
    printed += 1
if not printed:
    sys.exit("no Debian bookworm deb entry found in /etc/apt/sources.list or /etc/apt/sources.list.d/")
EOF
  ) || die "could not derive a deb-src entry from the apt sources"
  printf '# Added by the browser build (scripts/web-deps.sh): Debian source packages from the mirror in use.\n%s\n' \
    "$entry" | $SUDO tee "$src_list" >/dev/null
  apt_update
  have_sources || die "apt still has no source index after adding $src_list"
fi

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

source_versions() {
  local listing
  listing=$(apt-cache showsrc "$1" 2>/dev/null) || true
  sed -n 's/^Version: //p' <<<"$listing" | sort -u
}
has_source_version() {
  local versions
  versions=$(source_versions "$1")
  grep -qxF "$2" <<<"$versions"
}

fetch() {
  local package=$1 version=$2 sha=$3 dest=$4
  local upstream=${version#*:} # file names drop the epoch
  local dsc=$deps/downloads/${package}_${upstream}.dsc
  if [ ! -f "$dsc" ] || ! echo "$sha  $dsc" | sha256sum -c --quiet - 2>/dev/null; then
    say "fetching the source of $package $version"
    if ! has_source_version "$package" "$version" && [ $apt_updated = 0 ]; then
      apt_update # the source index may be older than the pin
    fi
    has_source_version "$package" "$version" ||
      die "the mirror has no $package $version (it has: $(source_versions "$package" | tr '\n' ' '));" \
        "update the pin in scripts/web-deps.sh"
    (cd "$deps/downloads" && apt-get source --download-only "$package=$version") ||
      die "apt-get source $package=$version failed"
  fi
  echo "$sha  $dsc" | sha256sum -c --quiet - ||
    die "$dsc does not match the pinned SHA-256 $sha"
  rm -rf "$dest"
  # dpkg-source checks every file the .dsc lists against its checksums, then applies Debian's patches.
  dpkg-source --no-copy -x "$dsc" "$dest" >/dev/null || die "dpkg-source could not unpack $dsc"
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
