#!/usr/bin/env bash
# Installs, with apt-get, exactly the Debian 12 packages the project needs. Idempotent:
# packages already present are not fetched again. Extra groups: --bench, --fuzz, --deb (the
# Debian package: scripts/make-deb.sh).
set -euo pipefail

packages=(
  build-essential cmake pkg-config git clang-format
  googletest libgtest-dev libgmock-dev
  libsdl1.2-dev libx11-dev libgtk-3-dev libfreetype-dev libfontconfig-dev fonts-wine
  libxext-dev
  libstb-dev
  libvips-dev
  xvfb xauth xdotool x11-utils x11-apps imagemagick
  xdg-utils
  xscreensaver
  libxml2-utils desktop-file-utils man-db
)
for arg in "$@"; do
  case "$arg" in
    --bench) packages+=(libbenchmark-dev libimagequant-dev valgrind mate-backgrounds) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --deb) packages+=(dpkg-dev file lintian) ;;
    *) echo "install-deps: unknown option $arg (known: --bench, --fuzz, --deb)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$sudo apt-get install -y --no-install-recommends "${missing[@]}" ||
  { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends "${missing[@]}"; }
