#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need,
# when any is missing. Runs apt-get as root, or through sudo. Where releases
# name a package differently, the name is the one apt knows here, so the same
# script serves Debian 12 and 13.
set -euo pipefail

if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
apt_get() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }

# Whether apt has a version of the package it could install.
apt_offers() {
  local policy
  policy=$(apt-cache policy "$1" 2>/dev/null)
  [[ "$policy" =~ Candidate:\ [^\(] ]]
}

bench=0
pictures=0
clang=1
for argument in "$@"; do
  case "$argument" in
    --bench) bench=1 ;;
    --pictures) pictures=1 ;;
    # The first stage of the tests alone builds with the default compiler only.
    --without-clang) clang=0 ;;
    *) echo "usage: $0 [--bench] [--pictures] [--without-clang]" >&2; exit 2 ;;
  esac
done

# A fresh machine may not have read its package lists yet; without them no
# name below can be looked up.
updated=0
if ! apt_offers cmake; then
  apt_get update -q
  updated=1
fi

# The sanitizers' and fuzzers' runtime belongs to the clang that the package
# clang brings in (clang-14 on Debian 12, clang-19 on Debian 13), and so does
# the symbolizer in its llvm package: LeakSanitizer matches the suppressions
# of Qt's own leaks by function name, which it reads through the symbolizer.
clang_packages=()
if ((clang)); then
  clang_version=$(apt-cache show --no-all-versions clang | sed -n 's/^Depends:.*\bclang-\([0-9][0-9]*\)\b.*/\1/p')
  if [[ -z "$clang_version" ]] || ! apt_offers "libclang-rt-$clang_version-dev"; then
    echo "setup.sh: apt offers no sanitizer runtime for its clang (clang-${clang_version:-?})" >&2
    exit 1
  fi
  if ! apt_offers "llvm-$clang_version"; then
    echo "setup.sh: apt offers no symbolizer for its clang (llvm-$clang_version)" >&2
    exit 1
  fi
  clang_packages=(clang "libclang-rt-$clang_version-dev" "llvm-$clang_version")
fi

# Qt's SVG image plugin draws the icons. Debian 12 ships it inside libqt6svg6,
# Debian 13 in a package of its own.
svg_plugin=()
if apt_offers qt6-svg-plugins; then svg_plugin=(qt6-svg-plugins); fi

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6 "${svg_plugin[@]}"
  fonts-ipafont-gothic
  libgtest-dev
  xvfb xauth x11-utils qt6-translations-l10n
  # The keyboard tests press their keys through the X server's XTEST extension.
  libxcb-xtest0-dev
  # The end of the desktop session is tested with a session manager of the
  # test's own, which speaks XSMP through libSM.
  libsm-dev
  # Drags between two windows are tested under a window manager; the
  # recovery tests type into the real programs and find their windows.
  openbox xdotool
  # Japanese typed through an input method: fcitx5 with Mozc, its Qt 6 module,
  # and the session bus they talk over.
  fcitx5 fcitx5-mozc fcitx5-frontend-qt6 dbus-daemon
  # The view's accessibility tests: the AT-SPI bus, and gdbus to start it.
  at-spi2-core libglib2.0-bin
  "${clang_packages[@]}"
  # The package and the checks of the desktop files; outside a desktop session
  # xdg-mime looks types up through libfile-mimeinfo-perl.
  dpkg-dev lintian desktop-file-utils appstream man-db
  shared-mime-info xdg-utils libfile-mimeinfo-perl
)
if ((bench)); then
  # Google Benchmark; the on-screen probe's X libraries; the peer editors it
  # measures beside ours; the keys and the clipboard reader of the copy bench.
  packages+=(libbenchmark-dev libx11-dev libxtst-dev libxdamage-dev l3afpad featherpad vim-gtk3 xdotool xclip)
fi
if ((pictures)); then
  # docs/make_pictures.sh cuts the screen to a window.
  packages+=(imagemagick)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then exit 0; fi

echo "Installing: ${missing[*]}"
if ((updated == 0)); then apt_get update -q; fi
apt_get install -y -q --no-install-recommends "${missing[@]}"
