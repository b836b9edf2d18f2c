#!/usr/bin/env bash
# A Linux tarball's programs run by a user who is not root (nobody, uid and gid 65534, no
# other group), as the README's install lines leave them, and as root unpacked them for
# every user:
#
#   as_a_user.sh FILE NAME ROOT
#
# FILE is the tarball, NAME its target in the file name (linux-NAME), ROOT its top folder as
# root unpacked it (unpack.sh), with the modes the tarball gives. In a home of the user's
# own, with the tarball in a download folder there, the user unpacks it with the README's
# line into ~/.local/monobitmap, puts its bin on PATH, and each program, found by name, draws
# the sample in ~/.local/monobitmap/share/doc/monobitmap/examples. Then the user runs the
# programs of ROOT in its examples folder: a program or folder that the tarball keeps from
# other users (mode 0700, say) fails there. Each output must be the reference reading of the
# sample, with status 0.
#
# MONO_TESTED_PROGRAMS names the file that says what starts the programs
# (tests/support/tested_programs.h); BMP_REFERENCE the reference tool, built with the
# release's suites by the command BMP_REFERENCE_BUILD.
set -uo pipefail
export LC_ALL=C
file=$1 name=$2 root=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/bmp_reference.sh
source "$here/../scripts/bmp_reference.sh"
# shellcheck source=tested_programs.sh
source "$here/tested_programs.sh"
readonly USER_ID=65534

require_reference_tool
if [ "$(id -u)" -ne 0 ]; then
  echo "FAIL: this test runs the programs as another user, which takes root (it runs as $(id -un))"
  exit 1
fi
mapfile -t launcher < <(setting launcher)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
work=$(mktemp -d "${TMPDIR:-/tmp}/monouser-XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

bmp_load "$root/usr/share/doc/monobitmap/examples/intelww4.bmp"
bmp_drawing '@' >"$work/monosketch.expected"
bmp_inspection $'\xE2\x96\x88' >"$work/monolook.expected"

# as_user COMMAND...: runs COMMAND as the user, in an environment of the user's own.
home=$work/home
as_user() {
  env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LC_ALL=C \
    setpriv --reuid=$USER_ID --regid=$USER_ID --clear-groups "$@"
}

# judge WHERE PROGRAM: PROGRAM's output (WHERE.PROGRAM.out) against the reference reading.
judge() {
  local where=$1 program=$2 out="$work/$1.$2.out"
  sed -i 's/^\(Memory starting at 0x\)[0-9A-F]\{8\}:/\1XXXXXXXX:/' "$out"
  if cmp -s "$work/$program.expected" "$out"; then
    echo "$where: $program drew the sample as uid $USER_ID"
  else
    fail "$where: $program's output as uid $USER_ID differs from the reference reading (- expected, + printed):"
    diff "$work/$program.expected" "$out" | head -10 | cat -v
    head -5 "$work/$where.$program.err"
  fi
}

# The README's way: the tarball downloaded into the user's home, unpacked by the user.
mkdir -p "$home/Downloads"
cp "$file" "$home/Downloads/"
chown -R $USER_ID:$USER_ID "$home"
for program in monosketch monolook; do
  # The README's lines, with the target its `case` would pick on the target's machine.
  as_user bash -c '
    cd ~/Downloads || exit 1
    target=$1
    shift
    mkdir -p ~/.local/monobitmap
    tar -xzf monobitmap-*-linux-"$target".tar.gz -C ~/.local/monobitmap --strip-components=2 || exit 1
    export PATH="$HOME/.local/monobitmap/bin:$PATH"
    program=$(command -v "$1") || { echo "$1 is not found by name on PATH" >&2; exit 127; }
    shift
    cd ~/.local/monobitmap/share/doc/monobitmap/examples && "$@" "$program"
  ' readme "$name" "$program" "${launcher[@]}" </dev/null >"$work/readme.$program.out" 2>"$work/readme.$program.err"
  status=$?
  [ "$status" -eq 0 ] || fail "the README's install lines: $program ended with $status as uid $USER_ID"
  judge readme "$program"
done

# The tarball as root unpacked it, with its own modes, for every user.
for program in monosketch monolook; do
  (cd "$root/usr/share/doc/monobitmap/examples" &&
    as_user "${launcher[@]}" "$root/usr/bin/$program" </dev/null >"$work/unpacked.$program.out" 2>"$work/unpacked.$program.err")
  status=$?
  [ "$status" -eq 0 ] || fail "unpacked by root: $root/usr/bin/$program ended with $status as uid $USER_ID"
  judge unpacked "$program"
done
((failures == 0))
