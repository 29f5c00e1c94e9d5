#!/bin/sh
# run.sh BUILD SAMPLES [--large]: the spike's figures on screen (Xvfb, xcb),
# QScintilla and the QPlainTextEdit reference one after the other for each
# sample file, each in a process of its own so that each peak RSS is its own.
# SAMPLES is a folder spike_samples filled (with --large for ja256.txt, which
# is only loaded).
set -u
build=$1
samples=$2
here=$(dirname "$0")
view="$build/bench/spike/qscintilla_view"
export QT_QPA_PLATFORM=xcb
run() {
  file=$1
  shift
  for kind in "" --plain; do
    echo "== $file ${kind:-QScintilla}"
    # Cut off after 15 minutes: QScintilla never finished loading the 20 MiB
    # line in the 14 minutes it was given.
    sh "$here/../../tests/window/with_xvfb.sh" timeout 900 "$view" "$@" $kind "$samples/$file" 2>&1 |
      grep -v XDG_RUNTIME_DIR
  done
}
for file in ja64.txt empty20m.txt line20m.txt; do run "$file" --measure; done
# The largest text is only loaded: its keys would take minutes.
if [ "${3:-}" = "--large" ]; then run ja256.txt --quit; fi
