#!/usr/bin/env bash
# test_in_chroot.sh RELEASE [--first-stage] [--keep]: runs the test command
# (scripts/test.sh) in a fresh Debian system of RELEASE (bookworm, trixie, ...)
# made by debootstrap from deb.debian.org, as someone new to the project
# would on that release: as root, from a copy of this working tree, with
# nothing installed but the base system. Without --first-stage the package
# is then built too (scripts/package.sh). --first-stage stops the tests after
# their first stage (no sanitizer build); --keep leaves the chroot's folder in
# place, with its build folder and screenshots, and says where. Runs as root.
set -euo pipefail

usage() { echo "usage: $0 RELEASE [--first-stage] [--keep]" >&2; exit 2; }
(($# >= 1)) || usage
release=$1
shift
first_stage=0
keep=0
for argument in "$@"; do
  case "$argument" in
    --first-stage) first_stage=1 ;;
    --keep) keep=1 ;;
    *) usage ;;
  esac
done
if [[ $(id -u) -ne 0 ]]; then
  echo "$0: debootstrap and chroot need root" >&2
  exit 1
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
for command in debootstrap git; do
  if ! command -v "$command" >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap git
    break
  fi
done

target=$(mktemp -d "${TMPDIR:-/var/tmp}/sorvane-$release.XXXXXX")
# The chroot's root folder: mktemp makes it 0700, which would shut out every
# user but root (the input method test runs as nobody, man-db as man).
chmod 755 "$target"
mounted=()
finish() {
  local status=$?
  # Inner mounts first; lazily, so a process the tests left behind keeps
  # nothing of the host busy.
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R -l "${mounted[i]}" || status=1
  done
  # The host's /tmp lies on the same file system as the chroot, so nothing is
  # removed while anything is still mounted below it.
  if ((keep)) || grep -q " $target/" /proc/self/mountinfo; then
    echo "The chroot stays in $target"
    local picture
    for picture in "$target"/root/sorvane/build*/tests/window/*.png; do
      if [[ -e "$picture" ]]; then echo "  screenshot: $picture"; fi
    done
  else
    rm -rf --one-file-system "$target"
  fi
  exit "$status"
}
trap finish EXIT

echo "== debootstrap $release into $target"
started=$SECONDS
debootstrap --variant=minbase "$release" "$target" http://deb.debian.org/debian >"$target.debootstrap.log" 2>&1 || {
  tail -n 20 "$target.debootstrap.log" >&2
  exit 1
}
rm -f "$target.debootstrap.log"
echo "debootstrap took $((SECONDS - started)) s"

# Name lookups as on the host; no service that a package installs starts
# inside the chroot.
cp /etc/resolv.conf "$target/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$target/usr/sbin/policy-rc.d"
chmod 755 "$target/usr/sbin/policy-rc.d"

# /tmp is the host's: Xvfb picks a free display by the lock files there, and
# its sockets share the host's network namespace, so a chroot of its own /tmp
# could pick a display the host already uses.
for mount in proc sys dev tmp; do
  mkdir -p "$target/$mount"
  mount --rbind "/$mount" "$target/$mount"
  mount --make-rslave "$target/$mount"
  mounted+=("$target/$mount")
done

# The working tree as it stands, committed or not, without build folders.
mkdir "$target/root/sorvane"
git -C "$root" ls-files -z --cached --others --exclude-standard |
  (cd "$root" && tar --null -T - -cf -) | tar -xf - -C "$target/root/sorvane"

if ((first_stage)); then
  commands="bash scripts/test.sh --first-stage"
else
  commands="bash scripts/test.sh && bash scripts/package.sh"
fi
echo "== In $release: $commands"
started=$SECONDS
chroot "$target" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c "cd /root/sorvane && $commands"
echo "== Passed in $release in $((SECONDS - started)) s"
