#!/usr/bin/env bash
# A fresh Debian system to install the release's packages in, as a tarball of its root made
# by mmdebstrap from the Debian archive (minbase, with curl and sudo, which the README's
# install lines use, and the archive's package lists):
#
#   debian_root.sh SUITE TARBALL      SUITE: trixie (Debian 13) or bookworm (Debian 12)
#
# The tarball is kept between runs, as each test unpacks a copy of its own and the tarball
# itself is never changed; one older than a week is made again, so that the systems stay
# those of the archive's current point release. Needs root, as mmdebstrap's root mode and
# chroot do.
set -euo pipefail
suite=$1 tarball=$2
[ "$(id -u)" -eq 0 ] || { echo "FAIL: making a Debian root and installing in it takes root (mmdebstrap, chroot)"; exit 1; }
command -v mmdebstrap >/dev/null || { echo "FAIL: mmdebstrap is missing (Debian package mmdebstrap)"; exit 1; }
if [ -s "$tarball" ] && [ -z "$(find "$tarball" -mtime +7)" ]; then
  echo "$tarball: kept from $(date -r "$tarball" '+%F %T')"
  exit 0
fi
mkdir -p "$(dirname "$tarball")"
rm -f "$tarball.new"
mmdebstrap --quiet --mode=root --format=tar --variant=minbase --include=curl,ca-certificates,sudo \
  --skip=cleanup/apt/lists "$suite" "$tarball.new" http://deb.debian.org/debian
mv "$tarball.new" "$tarball"
echo "$tarball: Debian $suite, $(stat -c %s "$tarball") bytes"
