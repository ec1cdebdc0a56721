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
# The same tree gives the same package: every time stamp in it is the last commit's.
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake reads no CPPFLAGS: the preprocessor flags (_FORTIFY_SOURCE) go with the compiler's.
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
rm -f "$dir"/*.deb
# Warnings do not stop the package: it is built on the user's own system, whose compiler may
# know warnings ours does not; CI builds the same code with warnings as errors.
"$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DVORLA_TESTS=OFF -DVORLA_WERROR=OFF
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/*.deb)
echo "lintian:"
# Errors fail the script; warnings and notes are printed for the record.
lintian --fail-on error --display-info "$deb"
echo "$deb"
