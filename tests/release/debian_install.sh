#!/usr/bin/env bash
# One Debian package of the release, as a user gets it: in a fresh Debian system (a copy of
# a root made by debian_root.sh), from the release's signed APT repository, with the README's
# lines run as written. The one thing filled in is the address the release is published at,
# the line `base=...`: here the repository lies in the system's /srv/monobitmap, a `file:`
# source. A package of another architecture than the system's is installed through multiarch
# (dpkg --add-architecture), as monobitmap:ARCH; apt brings that architecture's libraries.
#
#   debian_install.sh install SET TARBALL ARCH REPOSITORY README
#       SET/root: the system, with the package installed by the README's install lines. Every
#       shared library its programs need belongs to a package its Depends names. Where the
#       Debian archive does not serve a package the lines need, the description of the
#       programs (MONO_TESTED_PROGRAMS) says they are unavailable, and why, and the tests of
#       the system are skipped.
#   debian_install.sh file-install SET TARBALL ARCH DEB README
#       In a fresh system without the repository, the README's line that installs a downloaded
#       package file (VERSION and ARCH filled in) installs DEB.
#   debian_install.sh upgrade-purge SET ARCH NEWER README
#       The repository replaced by NEWER (a newer version's, NEWER/VERSION), the README's upgrade
#       line must bring that version, leave no file of the old one that the new one does not
#       hold, and its programs must draw their sample (draws_its_sample.sh, with
#       MONO_TESTED_PROGRAMS and BMP_REFERENCE as for the old programs). Then the README's
#       removing lines purge it, and no file of either version, nor any other file the
#       package made, may stay: the system holds what it held before the install lines, but
#       the files of the packages apt brought for it and what apt and dpkg keep of their own.
#
# Needs root, for chroot.
set -uo pipefail
action=$1 set=$2
root=$set/root
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=debian_system.sh
source "$here/debian_system.sh"
# shellcheck source=tested_programs.sh
source "$here/tested_programs.sh"
[ "$(id -u)" -eq 0 ] || { echo "FAIL: installing in a Debian root takes root (chroot)"; exit 1; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
  fi
  exit 0
}

# run_lines WHAT LINES: runs the README's LINES in the system, as a shell script that stops
# at the first failing command.
run_lines() {
  echo "--- the README's $1 lines, as run:"
  echo "$2"
  echo "---"
  in_root bash -e -o pipefail -c "$2" </dev/null
}

# The package name to give apt: monobitmap, or monobitmap:ARCH for another architecture.
package_name() {
  if [ "$1" = "$(in_root dpkg --print-architecture)" ]; then echo monobitmap; else echo "monobitmap:$1"; fi
}

# The system's files but those apt, dpkg and the tests keep of their own, one a line.
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp -o -path ./run \
    -o -path ./var/lib/apt -o -path ./var/cache -o -path ./var/log -o -path ./var/lib/dpkg -o -path ./etc/apt \
    -o -path ./srv/monobitmap -o -path ./etc/ld.so.cache \) -prune -o -print | sed 's|^\.||' | sort)
}

# Each path of standard input, and where it lies in a system whose /bin, /sbin and /lib* are
# links into /usr: dpkg's lists name a file of Debian 12's packages as /lib/..., which the
# system holds as /usr/lib/...
merged_usr() {
  sed 'p; s%^/\(bin\|sbin\|lib[^/]*\)/%/usr/\1/%'
}

installed_version() {  # installed_version ARCH: "VERSION ARCH" of the installed package, or nothing
  in_root dpkg-query -W -f='${db:Status-Status} ${Version} ${Architecture}\n' "monobitmap:$1" 2>/dev/null |
    sed -n 's/^installed //p'
}

# The package's files that are no folders, one a line.
package_files() {
  local file
  in_root dpkg-query -L "monobitmap:$1" | while read -r file; do
    [ -d "$root$file" ] || echo "$file"
  done | sort
}

case "$action" in
  install)
    tarball=$3 arch=$4 repository=$5 readme=$6
    [ -f "$repository/dists/stable/InRelease" ] || { echo "FAIL: there is no signed repository in $repository: its fixture (release.apt.signed) makes it"; exit 1; }
    sed -i '/^unavailable=/d' "$MONO_TESTED_PROGRAMS"
    rm -rf "$set"
    unpack_system "$tarball"
    package=$(package_name "$arch")
    [ "$package" = monobitmap ] || in_root dpkg --add-architecture "$arch" || exit 1
    cp -a "$repository" "$root/srv/monobitmap"
    snapshot >"$set/before.files"
    in_root dpkg-query -W -f='${binary:Package}\n' | sort >"$set/before.packages"
    lines=$(readme_block "$readme" 'apt-get install monobitmap')
    [ -n "$lines" ] || { echo "FAIL: the README has no sh block with apt-get install monobitmap"; exit 1; }
    [ "$(grep -c '^base=' <<<"$lines")" -eq 1 ] || { echo "FAIL: the README's install lines have no one line base=ADDRESS to fill in"; exit 1; }
    lines=$(sed 's|^base=.*|base=file:///srv/monobitmap|; s|apt-get install monobitmap$|apt-get install '"$package"'|' <<<"$lines")
    if ! run_lines install "$lines" >"$set/install.out" 2>&1; then
      cat "$set/install.out"
      # The Debian archive may list a package of an architecture it does not serve yet (its
      # file answers 404): the package cannot be installed there, whatever it is, and the
      # tests of this system say so and are skipped, rather than passed or failed.
      missing=$(sed -n 's|^E: Failed to fetch \(https\{0,1\}://[^ ]*\) *404.*|\1|p' "$set/install.out")
      if [ -n "$missing" ]; then
        echo "unavailable=the Debian archive does not serve $(echo $missing)" >>"$MONO_TESTED_PROGRAMS"
        skip_if_unavailable
      fi
      fail "the README's install lines failed"
    else
      cat "$set/install.out"
    fi
    # qemu-user takes a program's loader from the system (-L), but reads the system through
    # this machine's files: a link to an absolute path, as Debian makes the loader's
    # (/lib64/ld64.so.2 -> /lib/powerpc64le-linux-gnu/ld64.so.2), would lead to this machine's
    # own loader, or to none. Such links on the way to the programs' loader are made relative,
    # so that they lead where they lead in the system itself.
    link=$(readelf -lW "$root/usr/bin/monolook" 2>/dev/null | sed -n 's/.*program interpreter: \(.*\)\]$/\1/p')
    link=${link:+$root$link}
    while [ -n "$link" ] && [ -L "$link" ]; do
      target=$(readlink "$link")
      if [[ "$target" == /* ]]; then
        ln -sfn --relative "$root$target" "$link"
        target=$root$target
      else
        target=$(dirname "$link")/$target
      fi
      link=$target
    done
    version=$(dpkg-deb -f "$(ls "$repository"/monobitmap_*_"$arch".deb)" Version)
    [ "$(installed_version "$arch")" = "$version $arch" ] || fail "monobitmap $version for $arch is not installed: $(installed_version "$arch")"
    package_files "$arch" >"$set/installed.files"
    echo "installed: $(installed_version "$arch"), $(wc -l <"$set/installed.files") files"
    # A user who is not root draws the sample with the README's line, where this machine's
    # processor runs the programs without qemu-user (amd64, i386): in the system, through chroot.
    if [ "$arch" = "$(dpkg --print-architecture)" ] || dpkg --print-foreign-architectures | grep -qx "$arch" ||
      { [ "$arch" = i386 ] && [ "$(dpkg --print-architecture)" = amd64 ]; }; then
      line=$(readme_block "$readme" 'examples && monosketch')
      if chroot --userspec=65534:65534 "$root" /bin/sh -c "$line" >"$set/as-a-user.out" 2>&1 &&
        cmp -s "$here/../../debian/tests/monosketch.expected" "$set/as-a-user.out"; then
        echo "as a user who is not root, \`$line\` drew the sample"
      else
        fail "as a user who is not root, \`$line\` did not draw the sample: $(head -3 "$set/as-a-user.out")"
      fi
    fi
    # Every library the programs need, found by its name in the folders of its architecture,
    # belongs to a package the Depends field names.
    depends=$(in_root dpkg-query -W -f='${Depends}' "monobitmap:$arch")
    echo "Depends: ${depends:-nothing}"
    for program in monolook monosketch; do
      for soname in $(readelf -dW "$root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
        owners=$(in_root dpkg-query -S "*/$soname" 2>/dev/null | sed -n "s/^\([^:,]*\):$arch: .*/\1/p; s/^\([^:,]*\): .*/\1/p" | sort -u)
        if [ -z "$owners" ]; then
          fail "$program needs $soname, which no package of $arch in the system holds"
          continue
        fi
        named=no
        for owner in $owners; do
          grep -Eq "(^|, )$owner( |,|$)" <<<"$depends" && named=yes
        done
        [ "$named" = yes ] || fail "$program needs $soname, of $(echo $owners), which Depends does not name: $depends"
      done
    done
    finish
    ;;
  upgrade-purge)
    arch=$3 newer=$4 readme=$5
    skip_if_unavailable
    [ -f "$set/installed.files" ] || { echo "FAIL: the package was not installed in $root: release.*.install failed"; exit 1; }
    version=$(cat "$newer/VERSION")
    package=$(package_name "$arch")
    rm -rf "$root/srv/monobitmap"
    cp -a "$newer" "$root/srv/monobitmap"
    lines=$(readme_block "$readme" 'apt-get upgrade')
    [ -n "$lines" ] || { echo "FAIL: the README has no sh block with apt-get upgrade"; exit 1; }
    run_lines upgrade "$lines" || fail "the README's upgrade lines failed"
    if [ "$(installed_version "$arch")" != "$version $arch" ]; then
      fail "the upgrade did not bring monobitmap $version for $arch: $(installed_version "$arch")"
    else
      package_files "$arch" >"$set/upgraded.files"
      echo "upgraded: $(installed_version "$arch"), $(wc -l <"$set/upgraded.files") files"
      # What the new package holds, as its file says: dpkg goes on listing an old version's
      # conffile that the new one dropped, and leaves it.
      dpkg-deb --fsys-tarfile "$(ls "$newer"/monobitmap_*_"$arch".deb)" | tar -t | sed -n 's|^\./|/|; /[^/]$/p' | sort >"$set/newer.files"
      for file in $(comm -23 "$set/installed.files" "$set/newer.files"); do
        [ ! -e "$root$file" ] || fail "$file, of the old version and not of the new one, is left after the upgrade"
      done
      bash "$here/draws_its_sample.sh" linux "$root" || fail "the upgraded programs do not draw their sample"
    fi
    lines=$(readme_block "$readme" 'apt-get purge monobitmap')
    [ -n "$lines" ] || { echo "FAIL: the README has no sh block with apt-get purge monobitmap"; exit 1; }
    lines=$(sed 's|apt-get purge monobitmap$|apt-get purge '"$package"'|' <<<"$lines")
    run_lines removing "$lines" || fail "the README's removing lines failed"
    [ -z "$(installed_version "$arch")" ] || fail "monobitmap is still installed after the purge"
    in_root dpkg-query -W -f='${binary:Package}\n' | sort >"$set/after.packages"
    brought=$(comm -13 "$set/before.packages" "$set/after.packages")
    for file in $(sort -u "$set/installed.files" "$set/upgraded.files" 2>/dev/null) /usr/share/doc/monobitmap; do
      [ ! -e "$root$file" ] || fail "$file is left after the purge"
    done
    left=$(comm -13 "$set/before.files" <(snapshot) |
      grep -vxFf <(for dependency in $brought; do in_root dpkg-query -L "$dependency"; done | merged_usr; echo /etc/apt) || true)
    [ -z "$left" ] || fail "the purge leaves what the system did not hold before the install: $(echo $left)"
    [ -n "$left" ] || echo "purged: nothing of either version left ($(echo $brought | wc -w) packages apt brought for it stay)"
    finish
    ;;
  file-install)
    tarball=$3 arch=$4 deb=$5 readme=$6
    [ -f "$deb" ] || { echo "FAIL: there is no $deb: make the release first (cmake --workflow --preset release)"; exit 1; }
    rm -rf "$set"
    unpack_system "$tarball"
    [ "$(package_name "$arch")" = monobitmap ] || in_root dpkg --add-architecture "$arch" || exit 1
    mkdir -p "$root/root/downloads"
    cp "$deb" "$root/root/downloads/"
    version=$(dpkg-deb -f "$deb" Version)
    line=$(grep -o 'sudo apt-get install \./monobitmap_VERSION_ARCH\.deb' "$readme" | head -1)
    [ -n "$line" ] || { echo "FAIL: the README has no line that installs a downloaded package"; exit 1; }
    line="cd /root/downloads && ${line//VERSION_ARCH/${version}_$arch}"
    run_lines "package file's" "$line" || fail "the README's line that installs the package file failed"
    [ "$(installed_version "$arch")" = "$version $arch" ] || fail "monobitmap $version for $arch is not installed: $(installed_version "$arch")"
    [ "$failures" -gt 0 ] || echo "installed from the file: $(installed_version "$arch")"
    finish
    ;;
  *) echo "debian_install.sh: no action $action"; exit 2 ;;
esac
