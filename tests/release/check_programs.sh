#!/usr/bin/env bash
# The programs of one release file, as files, against its line of the table of targets
# (packaging/release-targets.txt):
#
#   check_programs.sh SYSTEM LINK CLASH MACHINE FOLDER BUILT TRIPLET
#
# FOLDER holds the programs as the release file has them, BUILT the same programs as built,
# before CPack stripped them, and TRIPLET names the binutils that read them (TRIPLET-objdump).
#
# A Linux program must be of the table's ELF machine and static: no interpreter, no NEEDED
# entry. LINK static-pie: a position-independent executable (ELF type DYN with the PIE flag),
# so its address is randomised, bound at once (BIND_NOW); static: an executable at a fixed
# address (ELF type EXEC), which has no dynamic section to bind. Both have a GNU_RELRO
# segment. The stack protector: hardening-check judges a program by what it imports from
# shared libraries, and a static one imports nothing, so it is looked for in the program as
# built (its build ID must be the packaged one's): main and the core's ReadHeaders call
# __stack_chk_fail. That the symbol is there would prove nothing: glibc's own code calls it.
# CLASH: the programs' own functions take stack frames smaller than a page, which leave no
# probe to see in them, so the flag is looked for where it is given, in the compile
# commands of the build (BUILT's folder): probes, every one compiles with
# -fstack-clash-protection; none, the table says the compiler emits no probe for the
# target, and none is given it, so that nothing claims a protection the programs lack.
# Every compile command of the build, of either system, runs TRIPLET-g++: the table's
# compiler built the programs, not the one of a triplet the table named before.
#
# The programs hold the code of the C library they were linked with: the build must link
# them again when its libc.a changes (a new libc6-dev), or an incremental build would
# package the old code. ninja's account of the build says what they are linked from.
#
# A Windows program must be of the table's PE format and import only KERNEL32.dll and
# msvcrt.dll, so it runs on Windows alone, without the compiler's DLLs.
set -uo pipefail
system=$1 link=$2 clash=$3 machine=$4 folder=$5 built=$6 triplet=$7
objdump=$triplet-objdump

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
command -v "$objdump" >/dev/null || { echo "FAIL: $objdump is missing (Debian package binutils-$triplet)"; exit 1; }

check_windows() {  # check_windows PROGRAM.exe
  local exe=$1 name format imports
  name=$(basename "$exe")
  format=$("$objdump" -f "$exe" | sed -n 's/.*file format //p')
  imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')
  echo "$name: $format, imports $imports"
  [ "$format" = "$machine" ] || fail "$name is $format, not $machine"
  [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "$name imports more or less than KERNEL32.dll and msvcrt.dll"
}

# The functions of PROGRAM (as built) that call __stack_chk_fail, one <name>: a line.
protected_functions() {
  "$objdump" -d --no-show-raw-insn "$1" |
    awk '/^[0-9a-f]+ <.*>:$/ { f = $2 } /<__stack_chk_fail(@plt)?(\+0x[0-9a-f]+)?>$/ { print f }' | sort -u
}

check_linux() {  # check_linux PROGRAM BUILT
  local exe=$1 built=$2 name header segments dynamic calls inputs
  name=$(basename "$exe")
  header=$(readelf -hW "$exe")
  segments=$(readelf -lW "$exe")
  dynamic=$(readelf -dW "$exe")
  echo "$name: $(stat -c %s "$exe") bytes, $(file -b "$exe")"
  grep -Eq "^ *Machine: +$machine\$" <<<"$header" || fail "$name is not for $machine: $(sed -n 's/^ *Machine: *//p' <<<"$header")"
  if grep -Eq '^ *INTERP ' <<<"$segments"; then fail "$name names an interpreter: it is not static"; fi
  if grep -q '(NEEDED)' <<<"$dynamic"; then fail "$name needs a shared library: it is not static"; fi
  grep -Eq '^ *GNU_RELRO ' <<<"$segments" || fail "$name has no RELRO segment"
  case "$link" in
    static-pie)
      if ! grep -Eq '^ *Type: +DYN ' <<<"$header" || ! grep -Eq '\(FLAGS_1\).* PIE' <<<"$dynamic"; then
        fail "$name is not a position-independent executable"
      fi
      grep -Eq '\(FLAGS\).*BIND_NOW' <<<"$dynamic" || fail "$name is not bound at once (BIND_NOW)"
      ;;
    static)
      grep -Eq '^ *Type: +EXEC ' <<<"$header" || fail "$name is not an executable at a fixed address (ELF type EXEC)"
      ;;
    *) fail "the table's link $link is neither static-pie nor static" ;;
  esac
  if [ "$(readelf -nW "$exe" | sed -n 's/^ *Build ID: //p')" != "$(readelf -nW "$built" | sed -n 's/^ *Build ID: //p')" ]; then
    fail "$name is not $built stripped (its build ID differs)"
    return
  fi
  # The account is read whole before it is searched: grep -q would stop at the first match,
  # and ninja, writing on into a closed pipe, would fail the pipeline.
  inputs=$(ninja -C "$(dirname "$(dirname "$built")")" -t query "bin/$name" 2>/dev/null)
  if ! grep -Eq '^ *\| .*/libc\.a$' <<<"$inputs"; then
    fail "$name is not linked again when libc.a changes: the build does not name it among the programs' inputs"
  fi
  calls=$(protected_functions "$built")
  if ! grep -qx '<main>:' <<<"$calls" || ! grep -q '^<_Z11ReadHeaders' <<<"$calls"; then
    fail "$name's main or ReadHeaders has no stack protector"
  fi
}

check_clash() {  # check_clash COMPILE_COMMANDS
  local commands with without
  commands=$(grep '"command":' "$1")
  with=$(grep -c -- '-fstack-clash-protection' <<<"$commands")
  without=$(grep -vc -- '-fstack-clash-protection' <<<"$commands")
  case "$clash" in
    probes) [ "$without" -eq 0 ] || fail "$without of the build's compile commands lack -fstack-clash-protection" ;;
    none) [ "$with" -eq 0 ] || fail "$with of the build's compile commands give -fstack-clash-protection, which the table says $triplet-g++ makes nothing of" ;;
    *) fail "the table's stack clash $clash is neither probes nor none" ;;
  esac
  echo "stack clash protection: $clash ($with compile commands give it, $without do not)"
}

check_compiler() {  # check_compiler COMPILE_COMMANDS
  local compilers
  compilers=$(sed -n 's/^ *"command": "\([^ "]*\).*/\1/p' "$1" | xargs -r -n1 basename | sort -u)
  [ "$compilers" = "$triplet-g++" ] || fail "the build's compile commands run ${compilers:-nothing}, not $triplet-g++"
  echo "compiler: $(echo $compilers) ($(grep -c '"command":' "$1") compile commands)"
}

for program in monolook monosketch; do
  if [ "$system" = windows ]; then
    check_windows "$folder/$program.exe"
  else
    check_linux "$folder/$program" "$built/$program"
  fi
done
check_compiler "$(dirname "$built")/compile_commands.json"
[ "$system" = windows ] || check_clash "$(dirname "$built")/compile_commands.json"
if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
