#!/usr/bin/env bash
# The Debian package of the release:
#
#   debian_package.sh install DEB     installs it with dpkg (purging an earlier one first)
#   debian_package.sh purge DEB       purges it; none of its files may stay
#   debian_package.sh lintian DEB     lintian finds no error and no warning (info tags shown)
#   debian_package.sh hardening DEB   hardening-check passes every check but control-flow
#                                     protection on both programs as packaged
#
# install and purge need root, as dpkg does.
set -uo pipefail
action=$1 deb=$2
[ -f "$deb" ] || { echo "FAIL: there is no $deb: make the release first (cmake --workflow --preset release)"; exit 1; }
need_root() {
  [ "$(id -u)" -eq 0 ] || { echo "FAIL: installing the Debian package takes root, as dpkg does"; exit 1; }
}

case "$action" in
  install)
    need_root
    if dpkg -s monobitmap >/dev/null 2>&1; then
      echo "monobitmap was installed before: purging it first"
      dpkg --purge monobitmap || exit 1
    fi
    dpkg -i "$deb"
    ;;
  purge)
    need_root
    files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./|/|; /[^/]$/p')
    dpkg --purge monobitmap || exit 1
    left=0
    for file in $files /usr/share/doc/monobitmap; do
      if [ -e "$file" ]; then echo "FAIL: $file is left after dpkg --purge"; left=$((left + 1)); fi
    done
    ((left == 0)) && echo "purged: $(echo "$files" | wc -l) files, none left"
    ;;
  lintian)
    command -v lintian >/dev/null || { echo "FAIL: lintian is missing (Debian package lintian)"; exit 1; }
    lintian --fail-on error,warning --display-info "$deb"
    ;;
  hardening)
    command -v hardening-check >/dev/null || { echo "FAIL: hardening-check is missing (Debian package devscripts)"; exit 1; }
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    dpkg-deb -x "$deb" "$unpacked"
    # Debian 12's start files carry no IBT/SHSTK property, so no program of it has the
    # control-flow mark: that check is left out, every other one must pass.
    hardening-check --nocfprotection "$unpacked/usr/bin/monolook" "$unpacked/usr/bin/monosketch"
    ;;
  *) echo "debian_package.sh: no action $action"; exit 2 ;;
esac
