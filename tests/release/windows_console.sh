#!/usr/bin/env bash
# A Windows zip's programs, console programs, with their output where a user sends it, under
# wine: to a file, to a pipe, and, through cmd.exe, to the NUL device:
#
#   windows_console.sh ROOT
#
# ROOT is the zip's top folder, where the programs lie beside the sample picture. Into a
# file and a pipe, each program must print the reference reading of the sample, every line
# ended by CR LF, with status 0. `monolook.exe > NUL` in cmd.exe must print nothing and end:
# beside the sample with status 0, and in a folder without it with the status of a picture
# that cannot be opened, 255, without waiting for a key. NUL is a character device but no
# console, and monolook waits for a key after a message only on a console. Its input is a
# file of keys whose read position the test shares with it: a wait would read one, and the
# position would move. monosketch.exe reads its fixed place on drive C:, which only the
# launcher links to the sample's folder, so it is not run through cmd.exe.
#
# MONO_TESTED_PROGRAMS names the file that says where the programs are and what starts them
# (tests/support/tested_programs.h); BMP_REFERENCE the reference tool, built with the
# release's suites by the command BMP_REFERENCE_BUILD.
set -uo pipefail
export LC_ALL=C
root=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/bmp_reference.sh
source "$here/../scripts/bmp_reference.sh"
# shellcheck source=tested_programs.sh
source "$here/tested_programs.sh"

require_reference_tool
mapfile -t launcher < <(setting launcher)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
work=$(mktemp -d "${TMPDIR:-/tmp}/monoconsole-XXXXXX")
trap 'rm -rf "$work"' EXIT

bmp_load "$root/intelww4.bmp"
bmp_drawing '@' | sed 's/$/\r/' >"$work/monosketch.expected"
bmp_inspection $'\xDB' | sed 's/$/\r/' >"$work/monolook.expected"

# judge WHERE PROGRAM STATUS: the output WHERE.PROGRAM.out against the reference reading.
judge() {
  local where=$1 program=$2 status=$3 out="$work/$1.$2.out"
  [ "$status" -eq 0 ] || fail "$program with its output to $where ended with $status"
  sed -i 's/^\(Memory starting at 0x\)[0-9A-F]\{8\}:/\1XXXXXXXX:/' "$out"
  if cmp -s "$work/$program.expected" "$out"; then
    echo "$program drew the sample into $where"
  else
    fail "$program's output to $where differs from the reference reading (- expected, + printed):"
    diff "$work/$program.expected" "$out" | head -10 | cat -v
    head -5 "$work/$where.$program.err"
  fi
}

cd "$root" || exit 1
for program in monosketch monolook; do
  exe=$(setting "$program")
  "${launcher[@]}" "$exe" </dev/null >"$work/a-file.$program.out" 2>"$work/a-file.$program.err"
  judge a-file "$program" $?
  "${launcher[@]}" "$exe" </dev/null 2>"$work/a-pipe.$program.err" | cat >"$work/a-pipe.$program.out"
  judge a-pipe "$program" "${PIPESTATUS[0]}"
done

# nul WHERE STATUS: monolook.exe in the folder WHERE, its output to NUL through cmd.exe.
nul() {
  local where=$1 expected=$2 status position before=$failures
  printf 'keys\r\n' >"$work/keys"
  exec 3<"$work/keys"
  (cd "$where" && "${launcher[@]}" cmd /c "monolook.exe > NUL" <&3 >"$work/nul.out" 2>"$work/nul.err")
  status=$?
  position=$(sed -n 's/^pos:[[:space:]]*//p' "/proc/$BASHPID/fdinfo/3")
  exec 3<&-
  [ "$status" -eq "$expected" ] || fail "cmd /c \"monolook.exe > NUL\" in $where ended with $status, not $expected"
  if [ -s "$work/nul.out" ]; then
    fail "cmd /c \"monolook.exe > NUL\" in $where printed $(wc -c <"$work/nul.out") bytes, not none:"
    head -5 "$work/nul.out" | cat -v
  fi
  [ "$position" = 0 ] || fail "cmd /c \"monolook.exe > NUL\" in $where read $position bytes of its input: it waited for a key"
  ((failures > before)) || echo "monolook.exe > NUL in cmd.exe, in $where: status $status, nothing printed, no key read"
}
nul "$root" 0
mkdir "$work/without-the-picture"
cp "$(setting monolook)" "$work/without-the-picture/"
nul "$work/without-the-picture" 255
((failures == 0))
