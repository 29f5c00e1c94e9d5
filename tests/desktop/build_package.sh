#!/bin/sh
# build_package.sh BUILD FOLDER: packs the build tree into a Debian package in
# FOLDER, afresh, as scripts/package.sh does from its own build.
set -eu
build=$1 folder=$2
rm -rf "$folder"
cpack --config "$build/CPackConfig.cmake" -B "$folder"
