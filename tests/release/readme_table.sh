#!/usr/bin/env bash
# The README's table of release files names every target of the table of targets
# (packaging/release-targets.txt), and no other: a row `monobitmap-VERSION-SYSTEM-NAME.tar.gz`
# or `.zip` for each, and for each Linux tarball the values of `uname -m` it serves, as the
# table lists them. Then the README's install lines for a tarball, run as written in an empty
# home, with `uname -m` answering each value of the table in turn, must unpack that target's
# tarball and no other.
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

if [ "$(sort <<<"$rows")" != "$(sort <<<"$targets")" ]; then
  fail "the README's table of release files is not the table of targets (- table, + README):"
  diff <(sort <<<"$targets") <(sort <<<"$rows")
else
  echo "the README's table names the $(wc -l <<<"$targets") targets, with their uname -m values"
fi

# The install lines: the README's sh block under "#### The .tar.gz" that unpacks a tarball.
block=$(awk '/^#### The \.tar\.gz/ { section = 1; next } /^#/ { section = 0 }
  section && /^```sh$/ { inside = 1; text = ""; next }
  section && inside && /^```$/ { inside = 0; if (text ~ /tar -xzf/) { printf "%s", text; exit } ; next }
  inside { text = text $0 "\n" }' "$readme")
if [ -z "$block" ]; then
  fail "no sh block that unpacks a tarball under the README's \"The .tar.gz\""
else
  # A tarball for each Linux target, holding a file named after it where the programs go.
  mkdir -p "$work/downloads"
  while read -r system name ext _; do
    [ "$system" = linux ] || continue
    top="monobitmap-$version-linux-$name"
    mkdir -p "$work/make/$top/usr/bin"
    touch "$work/make/$top/usr/bin/from-$name"
    tar -czf "$work/downloads/$top.tar.gz" -C "$work/make" "$top"
  done <<<"$targets"
  while read -r system name ext unames; do
    [ "$system" = linux ] || continue
    for value in $unames; do
      home="$work/home-$value"
      mkdir -p "$home"
      (cd "$work/downloads" && HOME=$home bash -c "uname() { [ \"\$1\" = -m ] && echo $value || command uname \"\$@\"; }
set -e
$block" >"$work/log" 2>&1)
      status=$?
      picked=$(cd "$home/.local/monobitmap/bin" 2>/dev/null && ls)
      if [ "$status" -ne 0 ] || [ "$picked" != "from-$name" ]; then
        fail "where uname -m prints $value, the install lines (status $status) unpacked: ${picked:-nothing}, not the $name tarball"
        cat "$work/log"
      else
        echo "uname -m $value: the $name tarball"
      fi
    done
  done <<<"$targets"
fi
((failures == 0))
