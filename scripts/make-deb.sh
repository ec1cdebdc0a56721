#!/usr/bin/env bash
# Builds the Debian package with Debian's own compiler and hardening flags, and checks it with
# lintian. Prints the package's path last.
#
#   scripts/make-deb.sh            -> build/deb/vorlatic-effect_<version>_<arch>.deb
#   sudo apt-get install ./build/deb/vorlatic-effect_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build/deb

"$root/scripts/install-deps.sh" --deb
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake reads no CPPFLAGS: the preprocessor flags (_FORTIFY_SOURCE) go with the compiler's.
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
rm -f "$dir"/*.deb
"$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DVORLA_TESTS=OFF
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/*.deb)
echo "lintian:"
# Errors fail the script; warnings and notes are printed for the record.
lintian --fail-on error --display-info "$deb"
echo "$deb"
