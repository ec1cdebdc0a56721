#!/usr/bin/env bash
# Installs, with apt-get, exactly the Debian 12 packages the project needs, and unpacks
# sdl12-compat (SDL 1.2 on SDL 2, what newer distributions ship as their SDL 1.2) into a private
# folder beside the classic library, for the tests that run the player on both. Idempotent:
# packages already present are not fetched again. Extra groups: --bench, --fuzz, --deb (the
# Debian package: scripts/make-deb.sh).
set -euo pipefail

packages=(
  build-essential cmake pkg-config git clang-format
  googletest libgtest-dev libgmock-dev
  libsdl1.2-dev libsdl2-2.0-0 libx11-dev libgtk-3-dev libfreetype-dev libfontconfig-dev fonts-wine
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

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get install -y --no-install-recommends "${missing[@]}" ||
    { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends "${missing[@]}"; }
fi

# sdl12-compat only unpacked, never installed: the system's libSDL-1.2 stays the classic one, and
# a program picks the other with LD_LIBRARY_PATH=$compat/usr/lib/<multiarch>/sdl12-compat. The
# folder is world-readable, since the daemon tests run the player as a system user.
compat=/opt/vorlatic-sdl12-compat
if ! compgen -G "$compat/usr/lib/*/sdl12-compat/libSDL-1.2.so.0" >/dev/null; then
  echo "Unpacking libsdl1.2-compat into $compat"
  download=$(mktemp -d)
  trap 'rm -rf "$download"' EXIT
  # apt fetches as its own user where it can.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$download"; fi
  (cd "$download" && apt-get download libsdl1.2-compat) ||
    { $sudo apt-get update && (cd "$download" && apt-get download libsdl1.2-compat); }
  $sudo mkdir -p "$compat"
  $sudo dpkg -x "$download"/libsdl1.2-compat_*.deb "$compat"
  $sudo chmod -R a+rX "$compat"
fi
