#!/usr/bin/env bash
# What the signatures of the release protect, one case at a time:
#
#   apt_signature.sh CASE WORK TARBALL SIGNED OTHER README
#
# SIGNED is the release signed with a throwaway key, OTHER the same signed with another key
# (apt_fixture.sh signed). The apt cases run in a fresh Debian system (a copy of TARBALL, the
# root of debian_root.sh, in WORK), whose only source is the release's repository in its
# /srv/monobitmap, added by the README's install lines as debian_install.sh runs them; the
# SHA256SUMS cases run the README's gpgv line in a folder of downloads.
#
#   apt-untouched        the repository as signed: the package installs
#   apt-packages-changed a Packages file changed after signing: apt-get update fails
#   apt-deb-changed      a .deb whose bytes changed (its size kept): apt-get update takes
#                        the repository, apt-get install refuses the package
#   apt-other-key        the repository signed with another key: apt-get update fails, and
#                        nothing is installed
#   sums-untouched       SHA256SUMS and its signature as signed: the gpgv line passes
#   sums-changed         SHA256SUMS changed after signing: the gpgv line fails
#   sums-other-key       SHA256SUMS signed with another key: the gpgv line fails
set -uo pipefail
case=$1 work=$2 tarball=$3 signed=$4 other=$5 readme=$6
here=$(cd "$(dirname "$0")" && pwd)
root=$work/root

# shellcheck source=debian_system.sh
source "$here/debian_system.sh"
expect() {  # expect succeeds|fails WHAT COMMAND...: the command's status, as expected
  local want=$1 what=$2 status
  shift 2
  "$@" >"$work/out" 2>&1
  status=$?
  if { [ "$want" = succeeds ] && [ "$status" -eq 0 ]; } || { [ "$want" = fails ] && [ "$status" -ne 0 ]; }; then
    echo "as expected, $what $want (status $status): $(grep -E '^(E|W): |Good|BAD|Can.t check' "$work/out" | head -2 | tr '\n' ' ')"
    return 0
  fi
  echo "FAIL: $what should have ${want%s}ed, and ended with status $status:"
  tail -15 "$work/out"
  return 1
}

# A system with the repository REPO as its only source, added by the README's lines, the
# package not yet installed.
system_with() {
  rm -rf "$work"
  unpack_system "$tarball"
  rm -f "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/*
  rm -rf "$root"/var/lib/apt/lists/*
  cp -a "$1" "$root/srv/monobitmap"
  # The key a user adds is the release's own, whatever signed the repository.
  cp "$signed/monobitmap-archive-keyring.gpg" "$root/srv/monobitmap/"
  local lines
  lines=$(readme_block "$readme" 'apt-get install monobitmap' | sed 's|^base=.*|base=file:///srv/monobitmap|; /apt-get update/d')
  in_root bash -e -o pipefail -c "$lines" >"$work/lines.out" 2>&1 || { cat "$work/lines.out"; echo "FAIL: the README's lines that add the repository failed"; exit 1; }
}
not_installed() {
  ! in_root dpkg-query -W -f='${db:Status-Status}' monobitmap 2>/dev/null | grep -qx installed
}

downloads_with() {  # downloads_with SUMS SIGNATURE: a folder of downloads
  rm -rf "$work"
  mkdir -p "$work/downloads" "$work/home"
  cp "$signed"/*.deb "$signed/monobitmap-archive-keyring.gpg" "$work/downloads/"
  cp "$1" "$work/downloads/SHA256SUMS"
  cp "$2" "$work/downloads/SHA256SUMS.asc"
}
gpgv_line() {
  local lines
  lines=$(readme_block "$readme" 'gpgv ')
  [ -n "$lines" ] || { echo "no sh block with gpgv in the README"; return 1; }
  (cd "$work/downloads" && HOME=$work/home bash -e -o pipefail -c "$lines")
}

deb=$(cd "$signed" && ls monobitmap_*_amd64.deb)
case "$case" in
  apt-untouched)
    system_with "$signed"
    expect succeeds "apt-get update" in_root apt-get update &&
      expect succeeds "apt-get install monobitmap" in_root apt-get install monobitmap
    ;;
  apt-packages-changed)
    system_with "$signed"
    packages=$root/srv/monobitmap/dists/stable/main/binary-amd64/Packages
    sed -i 's/^Description: .*/Description: not the description the release signed/' "$packages"
    gzip -9n <"$packages" >"$packages.gz"
    expect fails "apt-get update" in_root apt-get update
    ;;
  apt-deb-changed)
    system_with "$signed"
    printf 'not the signed bytes' | dd of="$root/srv/monobitmap/pool/main/m/monobitmap/$deb" bs=1 seek=2000 conv=notrunc status=none
    expect succeeds "apt-get update" in_root apt-get update &&
      expect fails "apt-get install monobitmap" in_root apt-get install monobitmap &&
      not_installed
    ;;
  apt-other-key)
    system_with "$other"
    expect fails "apt-get update" in_root apt-get update &&
      expect fails "apt-get install monobitmap" in_root apt-get install monobitmap &&
      not_installed
    ;;
  sums-untouched)
    downloads_with "$signed/SHA256SUMS" "$signed/SHA256SUMS.asc"
    expect succeeds "the README's gpgv line" gpgv_line
    ;;
  sums-changed)
    downloads_with "$signed/SHA256SUMS" "$signed/SHA256SUMS.asc"
    sed -i '1s/^[0-9a-f]\{64\}/ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff/' "$work/downloads/SHA256SUMS"
    expect fails "the README's gpgv line" gpgv_line
    ;;
  sums-other-key)
    downloads_with "$other/SHA256SUMS" "$other/SHA256SUMS.asc"
    expect fails "the README's gpgv line" gpgv_line
    ;;
  *) echo "apt_signature.sh: no case $case"; exit 2 ;;
esac
