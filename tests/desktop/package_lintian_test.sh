#!/bin/sh
# package_lintian_test.sh FOLDER: lintian finds no error in the package in
# FOLDER; its warnings and notes are shown.
exec lintian --fail-on error --display-info --pedantic "$1"/*.deb
