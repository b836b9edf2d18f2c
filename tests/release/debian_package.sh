#!/usr/bin/env bash
# A Debian package of the release, as a file:
#
#   debian_package.sh lintian DEB
#       lintian finds no error and no warning (info tags shown)
#   debian_package.sh hardening DEB LINK CLASH ARCH SOURCE
#       The programs as packaged, and their build in SOURCE (the copy of the sources
#       dpkg-buildpackage built, packaging/build_deb.sh): every compile command gives the
#       stack protector (-fstack-protector-strong) and _FORTIFY_SOURCE=2, and
#       -fstack-clash-protection where CLASH (the table's column) is probes, never where it is
#       none; LINK dynamic: hardening-check passes every check but control-flow protection
#       (Debian 12's start files carry no IBT/SHSTK property, so no program built with them has
#       the mark); LINK static: no interpreter, no shared library needed, a RELRO segment.
#   debian_package.sh autopkgtest DEB SOURCE TARBALL WORK
#       The package's own tests (debian/tests of SOURCE), as Debian's CI runs them, with
#       autopkgtest in a copy of the Debian root TARBALL unpacked in WORK (autopkgtest's chroot
#       runner, which needs root): never on this machine's packages.
set -uo pipefail
action=$1 deb=$2
[ -f "$deb" ] || { echo "FAIL: there is no $deb: make the release first (cmake --workflow --preset release)"; exit 1; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

case "$action" in
  lintian)
    command -v lintian >/dev/null || { echo "FAIL: lintian is missing (Debian package lintian)"; exit 1; }
    lintian --fail-on error,warning --display-info "$deb"
    ;;
  hardening)
    link=$3 clash=$4 arch=$5 source=$6
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    dpkg-deb -x "$deb" "$unpacked"
    commands=$(grep -h '"command":' "$source"/obj-*/compile_commands.json 2>/dev/null)
    [ -n "$commands" ] || { echo "FAIL: no compile commands in $source/obj-*: the package's build is not there"; exit 1; }
    for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2; do
      without=$(grep -vc -- "$flag" <<<"$commands")
      [ "$without" -eq 0 ] || fail "$without of the build's compile commands lack $flag"
    done
    with=$(grep -c -- -fstack-clash-protection <<<"$commands")
    case "$clash" in
      probes) [ "$with" -eq "$(wc -l <<<"$commands")" ] || fail "not every compile command gives -fstack-clash-protection" ;;
      none) [ "$with" -eq 0 ] || fail "$with compile commands give -fstack-clash-protection, which makes nothing for $arch" ;;
      *) fail "the table's stack clash $clash is neither probes nor none" ;;
    esac
    echo "$(wc -l <<<"$commands") compile commands, with the stack protector, _FORTIFY_SOURCE=2 and, $with of them, stack clash protection"
    for program in monolook monosketch; do
      exe=$unpacked/usr/bin/$program
      if [ "$link" = static ]; then
        if readelf -lW "$exe" | grep -Eq '^ *INTERP '; then fail "$program names an interpreter: it is not static"; fi
        if readelf -dW "$exe" | grep -q '(NEEDED)'; then fail "$program needs a shared library: it is not static"; fi
        readelf -lW "$exe" | grep -Eq '^ *GNU_RELRO ' || fail "$program has no RELRO segment"
        echo "$program: $(file -b "$exe")"
      else
        command -v hardening-check >/dev/null || { echo "FAIL: hardening-check is missing (Debian package devscripts)"; exit 1; }
        hardening-check --nocfprotection "$exe" || fail "hardening-check finds $program unhardened"
      fi
    done
    ((failures == 0))
    ;;
  autopkgtest)
    source=$3 tarball=$4 work=$5
    [ "$(id -u)" -eq 0 ] || { echo "FAIL: autopkgtest's chroot runner takes root"; exit 1; }
    [ -s "$tarball" ] || { echo "FAIL: there is no Debian root $tarball: its fixture (release.debianN.root) makes it"; exit 1; }
    rm -rf "$work"
    mkdir -p "$work/root"
    tar -xf "$tarball" -C "$work/root" || exit 1
    autopkgtest --output-dir "$work/output" "$deb" "$source" -- chroot "$work/root"
    ;;
  *) echo "debian_package.sh: no action $action"; exit 2 ;;
esac
