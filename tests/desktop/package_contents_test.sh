#!/bin/sh
# package_contents_test.sh FOLDER: the package in FOLDER holds every file the
# desktop needs, owned by root, and depends on what the linker cannot see.
set -u
deb=$(find "$1" -maxdepth 1 -name '*.deb')
[ "$(printf '%s\n' "$deb" | grep -c .)" -eq 1 ] || { echo "not one .deb in $1: $deb"; exit 1; }
listing=$(dpkg-deb -c "$deb") || exit 1
printf '%s\n' "$listing"
status=0

# mode | path in the package
while IFS='|' read -r mode path; do
  if ! printf '%s\n' "$listing" | grep -q "^$mode root/root .* \./$path\$"; then
    echo "missing or wrong: $mode root/root ./$path"
    status=1
  fi
done <<'TABLE'
-rwxr-xr-x|usr/bin/sorvane
-rwxr-xr-x|usr/bin/sorvread
-rw-r--r--|usr/share/icons/hicolor/scalable/apps/sorvane.svg
-rw-r--r--|usr/share/icons/hicolor/scalable/apps/sorvread.svg
-rw-r--r--|usr/share/applications/sorvane.desktop
-rw-r--r--|usr/share/applications/sorvread.desktop
-rw-r--r--|usr/share/mime/packages/sorvane-cipher.xml
-rw-r--r--|usr/share/metainfo/invalid.sorvane.sorvane.metainfo.xml
-rw-r--r--|usr/share/metainfo/invalid.sorvane.sorvread.metainfo.xml
-rw-r--r--|usr/share/man/man1/sorvane.1.gz
-rw-r--r--|usr/share/man/man1/sorvread.1.gz
-rw-r--r--|usr/share/doc/sorvane/copyright
-rw-r--r--|usr/share/doc/sorvane/changelog.gz
TABLE

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Qt 6's SVG image plugin lies in libqt6svg6 on Debian 12, in a package of its
# own on Debian 13: the one dpkg says holds it here.
svg_plugin=$(dpkg-query -S '*/qt6/plugins/imageformats/libqsvg.so' | sed -n '1s/:.*//p')
[ -n "$svg_plugin" ] || { echo "no package holds Qt 6's SVG image plugin"; exit 1; }
for package in "$svg_plugin" fonts-ipafont-gothic libqt6widgets6; do
  case ", $depends," in
    *", $package"[\ ,]*) ;;
    *) echo "Depends lacks $package"; status=1 ;;
  esac
done
exit "$status"
