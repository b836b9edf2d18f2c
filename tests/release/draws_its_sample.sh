#!/usr/bin/env bash
# A release file's programs draw the sample picture the file holds, run where it lies, as
# the README tells a user to try them: in usr/share/doc/monobitmap/examples of a Linux
# package (installed, or unpacked from a tarball), in the top folder of a Windows zip.
#
#   draws_its_sample.sh SYSTEM ROOT
#
# MONO_TESTED_PROGRAMS names the file that says where the programs are and what starts them
# (tests/support/tested_programs.h); BMP_REFERENCE the reference tool, whose reading of the
# picture is what each program must print, exactly (the listing's address masked), with
# status 0. A Windows program ends each line with CR LF and draws byte 219. The tool is
# built with the release's suites: without it the test fails at once, with the command that
# builds them, BMP_REFERENCE_BUILD.
set -uo pipefail
# shellcheck source=tested_programs.sh
source "$(dirname "$0")/tested_programs.sh"
skip_if_unavailable
export LC_ALL=C
system=$1 root=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/bmp_reference.sh
source "$here/../scripts/bmp_reference.sh"

require_reference_tool

mapfile -t launcher < <(setting launcher)
if [ "$system" = windows ]; then
  folder=$root
  block=$'\xDB'
else
  folder=$root/usr/share/doc/monobitmap/examples
  block=$'\xE2\x96\x88'
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
work=$(mktemp -d "${TMPDIR:-/tmp}/monosample-XXXXXX")
trap 'rm -rf "$work"' EXIT

bmp_load "$folder/intelww4.bmp"
bmp_drawing '@' >"$work/monosketch.expected"
bmp_inspection "$block" >"$work/monolook.expected"
for program in monosketch monolook; do
  (cd "$folder" && "${launcher[@]}" "$(setting "$program")" </dev/null >"$work/$program.out" 2>"$work/$program.err")
  status=$?
  [ "$status" -eq 0 ] || fail "$program in $folder ended with $status"
  if [ "$system" = windows ]; then
    lf=$(tr -cd '\n' <"$work/$program.out" | wc -c)
    crlf=$(grep -c $'\r$' "$work/$program.out")
    [ "$lf" -eq "$crlf" ] || fail "$program: $lf line ends, $crlf of them CR LF"
    sed -i 's/\r$//' "$work/$program.out"
  fi
  sed -i 's/^\(Memory starting at 0x\)[0-9A-F]\{8\}:/\1XXXXXXXX:/' "$work/$program.out"
  if cmp -s "$work/$program.expected" "$work/$program.out"; then
    echo "$program drew $folder/intelww4.bmp"
  else
    fail "$program's output differs from the reference reading (- expected, + printed):"
    diff "$work/$program.expected" "$work/$program.out" | head -20 | cat -v
    head -5 "$work/$program.err"
  fi
done
((failures == 0))
