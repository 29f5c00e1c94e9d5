#!/bin/sh
# install_tree.sh BUILD PREFIX: installs the build tree under PREFIX, afresh,
# and builds the MIME and desktop-entry caches a package's triggers would.
set -eu
build=$1 prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix"
update-mime-database "$prefix/share/mime"
update-desktop-database "$prefix/share/applications"
