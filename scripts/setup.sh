#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need,
# when any is missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6
  fonts-ipafont-gothic
  libgtest-dev
  xvfb xauth x11-utils qt6-translations-l10n
  # The keyboard tests press their keys through the X server's XTEST extension.
  libxcb-xtest0-dev
  # Drags between two windows are tested under a window manager.
  openbox
  # Japanese typed through an input method: fcitx5 with Mozc, its Qt 6 module,
  # and the session bus they talk over.
  fcitx5 fcitx5-mozc fcitx5-frontend-qt6 dbus-daemon
  # The view's accessibility tests: the AT-SPI bus, and gdbus to start it.
  at-spi2-core libglib2.0-bin
  clang libclang-rt-14-dev
  # The package and the checks of the desktop files; outside a desktop session
  # xdg-mime looks types up through libfile-mimeinfo-perl.
  dpkg-dev lintian desktop-file-utils appstream man-db
  shared-mime-info xdg-utils libfile-mimeinfo-perl
)
if [[ "${1:-}" == "--bench" ]]; then
  # Google Benchmark; the on-screen probe's X libraries; the peer editors it
  # measures beside ours.
  packages+=(libbenchmark-dev libx11-dev libxtst-dev libxdamage-dev l3afpad featherpad)
fi
if [[ "${1:-}" == "--pictures" ]]; then
  # docs/make_pictures.sh: a window manager to frame the windows, keys sent
  # through the X server, and the screen cut to a window.
  packages+=(openbox xdotool imagemagick)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then exit 0; fi

if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
