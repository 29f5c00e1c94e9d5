#!/usr/bin/env bash
# Builds the Debian package of both programs: installs what is missing, builds
# them for use in build-package/ with Debian's hardening flags, and packs them
# with cpack. Prints the path of the .deb it made.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-package"
"$root/scripts/setup.sh"

# The flags Debian builds its own packages with, every hardening feature on:
# fortified functions, a strong stack protector, relocations read-only and
# bound at start-up. CMake reads no CPPFLAGS, so those join the compiler's.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORV_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/*.deb
cpack --config "$build/CPackConfig.cmake" -B "$build"
ls "$build"/*.deb
