#!/bin/sh
# with_input_method.sh PROGRAM...: runs each PROGRAM in turn as an ordinary
# user, on one X server, session bus and fcitx5 of their own, whose profile
# holds keyboard-us and Mozc, Mozc the one the trigger key (Ctrl+Space) turns
# on; fails when any of them fails. QT_IM_MODULE=fcitx hands Qt's key events
# to fcitx5 over the bus. Starting fcitx5 and Mozc takes longer than a
# program's test, so the tests that type through them share one start.
#
# Run by root, each PROGRAM runs as nobody with a home in a fresh folder,
# where the programs and these scripts are copied first: the build may lie in
# a folder nobody cannot enter, such as /root. Anyone else runs them as
# themselves, with the same fresh home, so no setting of theirs takes part and
# none is changed.
#
# Everything here comes from Debian packages that scripts/setup.sh installs;
# a missing one fails the test rather than skipping it.
set -u
here=$(cd "$(dirname "$0")" && pwd)

if [ "${SORV_IM_STAGE:-}" = session ]; then
  # On the private X server and bus: fcitx5 first, then each PROGRAM.
  export XDG_CONFIG_HOME="$HOME/config" XDG_DATA_HOME="$HOME/data" XDG_CACHE_HOME="$HOME/cache"
  export XDG_RUNTIME_DIR="$HOME/runtime" TMPDIR="$HOME/tmp"
  mkdir -p "$XDG_CONFIG_HOME/fcitx5" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  # The first item is the input method of the "off" state; the trigger key
  # switches to DefaultIM.
  cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'EOF'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
EOF
  # Frontends for other toolkits and other displays are of no use here; the
  # Wayland ones only complain that there is no Wayland.
  fcitx5 --disable=wayland,waylandim,ibusfrontend,fcitx4frontend,kimpanel,notificationitem,notifications \
    >"$HOME/fcitx5.log" 2>&1 &
  fcitx=$!
  cleanup() {
    kill "$fcitx" 2>/dev/null
    wait "$fcitx" 2>/dev/null
    # Mozc's server leaves its client and runs on its own, holding its lock
    # file in this home open: that tells it from any other run's.
    lock="$XDG_CONFIG_HOME/mozc/.server.lock"
    for held in /proc/[0-9]*/fd/*; do
      if [ "$(readlink "$held" 2>/dev/null)" = "$lock" ]; then
        server=${held#/proc/}
        kill "${server%%/*}" 2>/dev/null
      fi
    done
  }
  trap cleanup EXIT

  # Asked without starting it: fcitx5-remote would have the bus start a second
  # fcitx5 of the desktop file's own, which then wins the name.
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q 'boolean true'; do
    if ! kill -0 "$fcitx" 2>/dev/null; then
      cat "$HOME/fcitx5.log" >&2
      echo "fcitx5 ended before it took its name on the session bus" >&2
      exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 150 ]; then
      cat "$HOME/fcitx5.log" >&2
      echo "fcitx5 took no name on the session bus within 15 s" >&2
      exit 1
    fi
    sleep 0.1
  done

  export QT_IM_MODULE=fcitx XMODIFIERS=@im=fcitx QT_QPA_PLATFORM=xcb
  status=0
  for program in "$@"; do
    "$program" || status=1
  done
  if [ "$status" -ne 0 ]; then
    echo "fcitx5's log:" >&2
    cat "$HOME/fcitx5.log" >&2
  fi
  exit "$status"
fi

missing=
for command in Xvfb dbus-run-session dbus-send fcitx5 fcitx5-remote xwininfo setpriv; do
  command -v "$command" >/dev/null 2>&1 || missing="$missing $command"
done
[ -e /usr/share/fcitx5/addon/mozc.conf ] || missing="$missing fcitx5-mozc"
plugin_found=no
for plugin in /usr/lib/*/qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so \
    /usr/lib/qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so; do
  [ -e "$plugin" ] && plugin_found=yes
done
[ "$plugin_found" = yes ] || missing="$missing fcitx5-frontend-qt6"
if [ -n "$missing" ]; then
  echo "missing:$missing (scripts/setup.sh installs them)" >&2
  exit 1
fi

[ "$#" -gt 0 ] || { echo "usage: with_input_method.sh PROGRAM..." >&2; exit 2; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/home"
cp "$here/with_xvfb.sh" "$here/with_input_method.sh" "$work/bin/" || exit 1
chmod 755 "$work" "$work/bin"
# The programs' copies take the place of the programs in "$@".
count=$#
for program in "$@"; do
  cp "$program" "$work/bin/" || exit 1
  set -- "$@" "$work/bin/$(basename "$program")"
done
shift "$count"
# LeakSanitizer reads its suppressions as that user too.
case "${LSAN_OPTIONS:-}" in
  *suppressions=*)
    suppressions=${LSAN_OPTIONS#*suppressions=}
    suppressions=${suppressions%%:*}
    cp "$suppressions" "$work/bin/leaks.supp" || exit 1
    LSAN_OPTIONS=$(printf '%s' "$LSAN_OPTIONS" |
      sed "s|suppressions=$suppressions|suppressions=$work/bin/leaks.supp|")
    export LSAN_OPTIONS
    ;;
esac

if [ "$(id -u)" -eq 0 ]; then
  chown "$(id -u nobody):$(id -g nobody)" "$work/home"
  as_user() {
    setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups \
      env USER=nobody LOGNAME=nobody "$@"
  }
else
  as_user() { "$@"; }
fi
as_user env HOME="$work/home" SORV_IM_STAGE=session \
  sh "$work/bin/with_xvfb.sh" dbus-run-session -- sh "$work/bin/with_input_method.sh" "$@"
