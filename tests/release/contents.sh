#!/usr/bin/env bash
# What one release file holds, file by file, and what a user finds in it:
#
#   contents.sh ID FILE ROOT SOURCE_DIR
#
# ID is debianN-ARCH (a Debian package installed in a Debian N system), linux-NAME (a
# tarball) or windows-NAME (a zip); ROOT is where its files are once installed (the system's
# root) or unpacked (the tarball's or zip's top folder).
# A Linux package holds the two programs, their manual pages compressed, and in
# usr/share/doc/monobitmap the copyright, the changelog and the README compressed, and the
# sample picture in examples/; a tarball holds them below its top folder, the same for
# every processor, and nothing beside that folder. A zip holds the two programs,
# put-picture.cmd, the README, the licence and the sample picture in its top folder. The
# README and the sample are the project's own, byte for byte; so is the licence, and
# put-picture.cmd is packaging/put-picture.cmd with CR LF line ends. Once the Debian package
# is installed, man finds its manual page there.
set -uo pipefail
# shellcheck source=tested_programs.sh
source "$(dirname "$0")/tested_programs.sh"
skip_if_unavailable
id=$1 file=$2 root=$3 source=$4

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
same() {  # same WHAT EXPECTED_FILE ACTUAL_FILE
  cmp -s "$2" "$3" || fail "$1 is not the project's ($2)"
}

doc=usr/share/doc/monobitmap
case "$id" in
  windows-*)
    expected=$(printf '%s\n' LICENSE README.md intelww4.bmp monolook.exe monosketch.exe put-picture.cmd)
    listed=$(cmake -E tar tf "$file" | sed -n 's|^[^/]*/||; /./p' | sort)
    outside=$(cmake -E tar tf "$file" | grep -vc "^$(basename "$root")/")
    ;;
  *)
    expected=$(printf '%s\n' usr/bin/monolook usr/bin/monosketch usr/share/man/man1/monolook.1.gz \
      usr/share/man/man1/monosketch.1.gz $doc/copyright $doc/changelog.gz $doc/README.md.gz \
      $doc/examples/intelww4.bmp | sort)
    if [[ "$id" == debian* ]]; then
      # and lintian's overrides, with the reason for each.
      expected=$(printf '%s\n' "$expected" usr/share/lintian/overrides/monobitmap | sort)
      listed=$(dpkg-deb --fsys-tarfile "$file" | tar -t | sed -n 's|^\./||; /[^/]$/p' | sort)
      outside=0
    else
      listed=$(tar -tzf "$file" | sed -n "s|^$(basename "$root")/||p" | sed -n '/[^/]$/p' | sort)
      outside=$(tar -tzf "$file" | grep -vc "^$(basename "$root")/")
    fi
    ;;
esac
if [ "$listed" != "$expected" ]; then
  fail "$(basename "$file") holds other files (- expected, + held):"
  diff <(echo "$expected") <(echo "$listed")
fi
[ "$outside" -eq 0 ] || fail "$(basename "$file") holds $outside entries outside its top folder $(basename "$root")"

case "$id" in
  windows-*)
    same README.md "$source/README.md" "$root/README.md"
    same LICENSE "$source/LICENSE" "$root/LICENSE"
    same intelww4.bmp "$source/samples/intelww4.bmp" "$root/intelww4.bmp"
    same "put-picture.cmd, its lines ended with CR LF," <(sed 's/$/\r/' "$source/packaging/put-picture.cmd") \
      "$root/put-picture.cmd"
    ;;
  *)
    same "$doc/README.md.gz, uncompressed," "$source/README.md" <(gzip -dc "$root/$doc/README.md.gz")
    same "$doc/examples/intelww4.bmp" "$source/samples/intelww4.bmp" "$root/$doc/examples/intelww4.bmp"
    ;;
esac
if [[ "$id" == debian* ]]; then
  [ "$(man -M "$root/usr/share/man" -w monolook 2>/dev/null)" = "$root/usr/share/man/man1/monolook.1.gz" ] ||
    fail "man -w monolook does not find the installed page"
  page=$(MANWIDTH=80 man -M "$root/usr/share/man" monolook 2>/dev/null)
  grep -q '^MONOLOOK(1)' <<<"$page" || fail "man monolook does not show the installed page"
fi

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "$(basename "$file"): $(echo "$listed" | wc -l) files, as expected"
