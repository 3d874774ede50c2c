# shellcheck shell=bash
# Debian source packages at pinned versions, for the scripts that build libraries from them (web-deps.sh for
# the browser, fuzz-deps.sh for the fuzz preset). Sourced after `set -euo pipefail` and after the caller has
# defined say MESSAGE and die MESSAGE:
#
#   . scripts/lib/debian-sources.sh
#   debian_downloads=build/fuzz-deps/downloads   # where the fetched files are kept between runs
#   debian_sources_enable                        # a deb-src entry for the mirror in use, when apt has none
#   read -r package version sha <<<"$(debian_pin zlib)"
#   fetch "$package" "$version" "$sha" build/fuzz-deps/src/zlib   # fetched, checked and unpacked there
#
# Works as root on a fresh Debian 12 or as a user with sudo.

# The source packages, pinned: the versions in Debian 12's main archive (bookworm, as of its latest point release),
# and the SHA-256 of each .dsc as the mirror lists it. The main archive keeps these until the next point release;
# when the mirror drops one, bump both fields after reading `apt-cache showsrc <package>`.
sources=(
  # package     version                      sha256 of the .dsc
  "zlib        1:1.2.13.dfsg-1              3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8"
  "libpng1.6   1.6.39-2+deb12u5             7b86211030a34deb6b0a2cd7e1d9db0fe92443fd30cab537fb89b1e7f7c9f188"
  "box2d       2.4.1-3                      d9937a4737cc75489094d5dece12f44de3f880191ab56381899a47a1de9fad6d"
  # The browser's libsndfile reads Ogg Vorbis only when built with all of the Xiph codecs, so these four come
  # before it (web-deps.sh builds them in this order).
  "libogg      1.3.5-3                      dd0bac7c6961f95290250f82940aba93582edc3924372afc8fd310af5db995a0"
  "libvorbis   1.3.7-1                      b25d27beb9162607c95cf58aa2b764d110bd1a1568d3926a96c523320b49171f"
  "flac        1.4.2+ds-2                   2f855e77c68e3e9818b47553bb4f33918fb558fe9cf58b30a089a99f811d3beb"
  "opus        1.3.1-3                      c373ac82a1afb824819618c12e279ee47b6ac2fa18083b9ef2bb9e8e9e588419"
  "libsndfile  1.2.0-1+deb12u1              74686b038b925f4b238d0a37e36671e5b924fe1678083037494923140403fa8e"
)

# The pin line of PACKAGE: "package version sha".
debian_pin() {
  local line name
  for line in "${sources[@]}"; do
    read -r name _ <<<"$line"
    if [ "$name" = "$1" ]; then
      echo "$line"
      return 0
    fi
  done
  die "no pinned source package $1"
}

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

src_list=/etc/apt/sources.list.d/nailsalon-deb-src.sources
have_sources() {
  # True when apt knows a source index for Debian's main archive (ours or one the admin set up).
  local targets
  targets=$(apt-get indextargets --format '$(CREATED_BY) $(CODENAME)' 2>/dev/null) || return 1
  grep -q '^Sources bookworm' <<<"$targets"
}

# Adds deb-src entries for the Debian mirror this machine already uses, when apt has no source index.
debian_sources_enable() {
  have_sources && return 0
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
  printf '# Added by scripts/lib/debian-sources.sh: Debian source packages from the mirror in use.\n%s\n' \
    "$entry" | $SUDO tee "$src_list" >/dev/null
  apt_update
  have_sources || die "apt still has no source index after adding $src_list"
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
  local dsc=$debian_downloads/${package}_${upstream}.dsc
  if [ ! -f "$dsc" ] || ! echo "$sha  $dsc" | sha256sum -c --quiet - 2>/dev/null; then
    say "fetching the source of $package $version"
    if ! has_source_version "$package" "$version" && [ $apt_updated = 0 ]; then
      apt_update # the source index may be older than the pin
    fi
    has_source_version "$package" "$version" ||
      die "the mirror has no $package $version (it has: $(source_versions "$package" | tr '\n' ' '));" \
        "update the pin in scripts/lib/debian-sources.sh"
    (cd "$debian_downloads" && apt-get source --download-only "$package=$version") ||
      die "apt-get source $package=$version failed"
  fi
  echo "$sha  $dsc" | sha256sum -c --quiet - ||
    die "$dsc does not match the pinned SHA-256 $sha"
  rm -rf "$dest"
  # dpkg-source checks every file the .dsc lists against its checksums, then applies Debian's patches.
  dpkg-source --no-copy -x "$dsc" "$dest" >/dev/null || die "dpkg-source could not unpack $dsc"
}
