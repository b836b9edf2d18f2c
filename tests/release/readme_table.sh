#!/usr/bin/env bash
# The README's "With apt" names the Debian architectures of the table of targets
# (packaging/release-targets.txt), and its table of release files every target, and no other: a row `monobitmap-VERSION-SYSTEM-NAME.tar.gz`
# or `.zip` for each, and for each Linux tarball the values of `uname -m` it serves, as the
# table lists them. Then the README's install lines for a tarball, run as written in an empty
# home, with `uname -m` answering each value of the table in turn, must unpack that target's
# tarball and no other; with two versions in the download folder, 1.0.9 and 1.0.10, the
# newest (1.0.10: by version, not by spelling). The README's line that removes an install
# (an sh block there that runs rm) must remove the unpacked folder and nothing else of
# ~/.local, and upgrading as the README says (that line, then the install lines again, in a
# folder that gained a newer tarball) must leave the newer version alone.
#
#   readme_table.sh README TABLE VERSION
set -uo pipefail
readme=$1 table=$2 version=$3

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
work=$(mktemp -d "${TMPDIR:-/tmp}/monoreadme-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The table's targets: SYSTEM NAME EXT UNAME..., one a line.
targets=$(grep -v '^#' "$table" | awk -F'|' 'NF > 1 {
  for (i = 1; i <= NF; i++) gsub(/^ +| +$/, "", $i)
  ext = $1 == "windows" ? "zip" : "tar.gz"
  uname = $8 == "-" ? "" : $8
  print $1, $2, ext, uname }')

# The README's rows of targets: SYSTEM NAME EXT UNAME..., the `uname -m` values from the
# row's last cell, in backquotes.
rows=$(grep -E '^\| `monobitmap-VERSION-(linux|windows)-' "$readme" | awk -F'|' '{
  match($2, /monobitmap-VERSION-(linux|windows)-[^`]*/)
  file = substr($2, RSTART + length("monobitmap-VERSION-"), RLENGTH - length("monobitmap-VERSION-"))
  kind = file; sub(/-.*/, "", kind)
  rest = substr(file, length(kind) + 2)
  if (rest ~ /\.tar\.gz$/) { ext = "tar.gz"; name = substr(rest, 1, length(rest) - 7) }
  else { ext = "zip"; name = substr(rest, 1, length(rest) - 4) }
  uname = ""
  cell = $(NF - 1)
  while (match(cell, /`[^`]+`/)) { uname = uname (uname == "" ? "" : " ") substr(cell, RSTART + 1, RLENGTH - 2); cell = substr(cell, RSTART + RLENGTH) }
  print kind, name, ext, uname }')

# The Debian architectures the README's "With apt" names, in backquotes in the sentence of
# its first paragraph that lists them, are those of the table's last column.
debian=$(grep -v '^#' "$table" | awk -F'|' 'NF > 1 { n = split($9, archs, " "); for (i = 1; i <= n; i++) if (archs[i] != "-") print archs[i] }' | sort)
named=$(awk '/^### With apt/ { section = 1; next } section && /^$/ { if (started) exit; next } section { started = 1; printf "%s ", $0 }' "$readme" |
  sed -n 's/.*architectures \([^.]*\)\..*/\1/p' | grep -o '`[a-z0-9]*`' | tr -d '`' | sort)
if [ "$named" != "$debian" ]; then
  fail "the README's With apt names other Debian architectures than the table (- table, + README):"
  diff <(echo "$debian") <(echo "$named")
else
  echo "the README's With apt names the table's $(wc -l <<<"$debian") Debian architectures"
fi

if [ "$(sort <<<"$rows")" != "$(sort <<<"$targets")" ]; then
  fail "the README's table of release files is not the table of targets (- table, + README):"
  diff <(sort <<<"$targets") <(sort <<<"$rows")
else
  echo "the README's table names the $(wc -l <<<"$targets") targets, with their uname -m values"
fi

# The README's sh blocks under "#### The .tar.gz": the install lines, the one that unpacks a
# tarball, and the line that removes an install, the one that runs rm.
block_with() {  # block_with REGEX: the first block whose text matches REGEX
  awk -v pattern="$1" '/^#### The \.tar\.gz/ { section = 1; next } /^#/ { section = 0 }
    section && /^```sh$/ { inside = 1; text = ""; next }
    section && inside && /^```$/ { inside = 0; if (text ~ pattern) { printf "%s", text; exit } ; next }
    inside { text = text $0 "\n" }' "$readme"
}
block=$(block_with 'tar -xzf')
remove_block=$(block_with '(^|\n)rm ')
[ -n "$remove_block" ] || fail "no sh block that removes an install (rm) under the README's \"The .tar.gz\""

# make_tarballs FOLDER VERSION: a tarball of VERSION for each Linux target in FOLDER, laid
# out as the release's: the programs below TOP/usr/bin, here files that name the version
# and the target, and a file only this version has.
make_tarballs() {
  local folder=$1 release=$2 system name top
  mkdir -p "$folder"
  while read -r system name _; do
    [ "$system" = linux ] || continue
    top="monobitmap-$release-linux-$name"
    rm -rf "$work/make"
    mkdir -p "$work/make/$top/usr/bin" "$work/make/$top/usr/share/doc/monobitmap"
    echo "$release $name" >"$work/make/$top/usr/bin/monosketch"
    echo "$release $name" >"$work/make/$top/usr/bin/monolook"
    touch "$work/make/$top/usr/share/doc/monobitmap/only-in-$release"
    tar -czf "$folder/$top.tar.gz" -C "$work/make" "$top"
  done <<<"$targets"
}

# run_lines FOLDER HOME VALUE LINES: LINES run by bash, as written, in FOLDER with HOME as
# the home and uname -m printing VALUE; stops at the first failing line. Its output is left
# in $work/log.
run_lines() {
  (cd "$1" && HOME=$2 bash -c "uname() { [ \"\$1\" = -m ] && echo $3 || command uname \"\$@\"; }
set -e
$4" >"$work/log" 2>&1)
}

# installed HOME: what the unpacked monosketch names, VERSION NAME, or nothing.
installed() { cat "$1/.local/monobitmap/bin/monosketch" 2>/dev/null; }

if [ -z "$block" ]; then
  fail "no sh block that unpacks a tarball under the README's \"The .tar.gz\""
else
  make_tarballs "$work/one" "$version"
  make_tarballs "$work/two" 1.0.9
  make_tarballs "$work/two" 1.0.10
  while read -r system name ext unames; do
    [ "$system" = linux ] || continue
    before=$failures
    for value in $unames; do
      # One version in the folder, then two.
      for downloads in one two; do
        [ "$downloads" = one ] && want=$version || want=1.0.10
        home="$work/home-$downloads-$value"
        mkdir -p "$home"
        run_lines "$work/$downloads" "$home" "$value" "$block"
        status=$?
        got=$(installed "$home")
        if [ "$status" -ne 0 ] || [ "$got" != "$want $name" ]; then
          fail "where uname -m prints $value, with $( [ "$downloads" = one ] && echo "$version alone" || echo "1.0.9 and 1.0.10") in the folder, the install lines (status $status) unpacked: ${got:-nothing}, not $want of the $name tarball"
          cat "$work/log"
        fi
      done
    done
    # Upgrading and removing, on the target's first uname -m value: 1.0.9 installed from a
    # folder that holds it alone, then 1.0.10 downloaded beside it.
    value=${unames%% *}
    home="$work/home-upgrade-$name"
    mkdir -p "$home/.local/share" "$work/upgrade-$name"
    touch "$home/.local/share/another-program"
    cp "$work/two/monobitmap-1.0.9-linux-$name.tar.gz" "$work/upgrade-$name/"
    run_lines "$work/upgrade-$name" "$home" "$value" "$block" || { fail "$name: the install lines failed on 1.0.9 alone"; cat "$work/log"; }
    cp "$work/two/monobitmap-1.0.10-linux-$name.tar.gz" "$work/upgrade-$name/"
    if [ -n "$remove_block" ]; then
      run_lines "$work/upgrade-$name" "$home" "$value" "$remove_block"$'\n'"$block"
      status=$?
      got=$(installed "$home")
      if [ "$status" -ne 0 ] || [ "$got" != "1.0.10 $name" ]; then
        fail "$name: the upgrade from 1.0.9 (status $status) left: ${got:-nothing}, not 1.0.10"
        cat "$work/log"
      elif [ -e "$home/.local/monobitmap/share/doc/monobitmap/only-in-1.0.9" ]; then
        fail "$name: the upgrade to 1.0.10 left a file of 1.0.9"
      fi
      run_lines "$work/upgrade-$name" "$home" "$value" "$remove_block"
      status=$?
      if [ "$status" -ne 0 ] || [ -e "$home/.local/monobitmap" ]; then
        fail "$name: the line that removes an install (status $status) left ~/.local/monobitmap"
        cat "$work/log"
      elif [ ! -e "$home/.local/share/another-program" ]; then
        fail "$name: the line that removes an install removed more of ~/.local than monobitmap"
      fi
    fi
    if ((failures == before)); then
      echo "uname -m $unames: the $name tarball; with two versions, the newest; upgraded and removed"
    fi
  done <<<"$targets"
fi
((failures == 0))
