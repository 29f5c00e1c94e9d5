#!/bin/sh
# with_accessibility_bus.sh PROGRAM ARGS...: runs PROGRAM on an X server and a
# session bus of its own, with at-spi2-core's accessibility bus on it and
# Qt's bridge to that bus switched on, as under a screen reader: QAccessible
# is active and each event goes out over AT-SPI. Qt's bridge turns on only
# once the bus's service is there, so it is started first.
#
# Everything here comes from Debian packages that scripts/setup.sh installs;
# a missing one fails the test rather than skipping it.
set -u
here=$(cd "$(dirname "$0")" && pwd)

if [ "${SORV_A11Y_STAGE:-}" = session ]; then
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress >/dev/null || exit 1
  exec sh "$here/../support/with_xvfb.sh" "$@"
fi
SORV_A11Y_STAGE=session QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export SORV_A11Y_STAGE QT_QPA_PLATFORM QT_LINUX_ACCESSIBILITY_ALWAYS_ON
exec dbus-run-session -- sh "$here/with_accessibility_bus.sh" "$@"
