#!/usr/bin/env bash
# Installs, with apt-get, exactly the Debian 12 packages the project needs, by group. Idempotent:
# packages already present are not fetched again.
#
#   scripts/install-deps.sh            the developer's set: build, tests, running by hand, and
#                                      sdl12-compat (SDL 1.2 on SDL 2, what newer distributions
#                                      ship as their SDL 1.2) unpacked into a private folder
#                                      beside the classic library, for the tests that run the
#                                      player on both
#   scripts/install-deps.sh --deb      only what building the Debian package needs: the build
#                                      group and the packaging tools (scripts/make-deb.sh)
#   ... --bench, --fuzz                add the benchmarks' or the fuzzer's packages
#   ... --list                         print the packages instead of installing them
set -euo pipefail

# What the programs are built from (the CMake configuration with -DVORLA_TESTS=OFF).
build=(
  build-essential cmake pkg-config git
  libsdl1.2-dev libx11-dev libxext-dev libgtk-3-dev libfreetype-dev libfontconfig-dev
  libvips-dev
)
# The suite, the formatting check and the scripts that run the show under Xvfb.
tests=(
  clang-format
  googletest libgtest-dev libgmock-dev libstb-dev
  libsdl2-2.0-0 fonts-wine
  xvfb xauth xdotool x11-utils x11-apps imagemagick
  xdg-utils
  xscreensaver
  libxml2-utils desktop-file-utils man-db
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev
  sway swaybg swayidle grim wtype weston
)
deb=(dpkg-dev file lintian)
bench=(libbenchmark-dev libimagequant-dev valgrind mate-backgrounds)
fuzz=(clang libclang-rt-14-dev)

package_build=false list=false extras=()
for arg in "$@"; do
  case "$arg" in
    --deb) package_build=true ;;
    --bench) extras+=("${bench[@]}") ;;
    --fuzz) extras+=("${fuzz[@]}") ;;
    --list) list=true ;;
    *) echo "install-deps: unknown option $arg (known: --deb, --bench, --fuzz, --list)" >&2; exit 2 ;;
  esac
done
if $package_build; then
  packages=("${build[@]}" "${deb[@]}" "${extras[@]}")
else
  packages=("${build[@]}" "${tests[@]}" "${extras[@]}")
fi
if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Other programs may be installing at the same time: wait for apt's locks rather than fail.
apt=(apt-get -o DPkg::Lock::Timeout=600)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo "${apt[@]}" install -y --no-install-recommends "${missing[@]}" ||
    { $sudo "${apt[@]}" update && $sudo "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; }
fi

# A package build runs no test: it needs no second SDL.
$package_build && exit 0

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
    { $sudo "${apt[@]}" update && (cd "$download" && apt-get download libsdl1.2-compat); }
  $sudo mkdir -p "$compat"
  $sudo dpkg -x "$download"/libsdl1.2-compat_*.deb "$compat"
  $sudo chmod -R a+rX "$compat"
fi
