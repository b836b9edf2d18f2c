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
# built (its build ID must be the packaged one's), in the objects its link took (ninja's
# account of the build): main and the core's ReadHeaders refer to __stack_chk_fail. That
# the symbol is in the program would prove nothing: glibc's own code calls it.
# The rest of the hardening MONO_HARDEN gives (CMakeLists.txt) is looked for in every
# compile command of the build (BUILT's folder), and where it leaves a mark, in the objects
# too (check_hardening below): the stack protector; _FORTIFY_SOURCE=2, with the checked
# printf it makes; on x86, control-flow protection. CLASH: the programs' own functions take
# stack frames smaller than a page, which leave no probe to see in them, so the flag is
# looked for where it is given: probes, every compile command gives
# -fstack-clash-protection; none, the table says the compiler emits no probe for the
# target, and none is given it, so that nothing claims a protection the programs lack.
# Every compile command of the build, of either system, runs TRIPLET-g++: the table's
# compiler built the programs, not the one of a triplet the table named before.
#
# The programs hold the code of the C library they were linked with: the build must link
# them again when its libc.a changes (a new libc6-dev), or an incremental build would
# package the old code. ninja's account of the build says what they are linked from.
#
# A Windows program must be of the table's PE format, a console program (subsystem Windows
# CUI), and import only KERNEL32.dll and msvcrt.dll, so it runs on Windows alone, without
# the compiler's DLLs.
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
  local exe=$1 name format headers imports subsystem
  name=$(basename "$exe")
  format=$("$objdump" -f "$exe" | sed -n 's/.*file format //p')
  headers=$("$objdump" -p "$exe")
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | sort | tr '\n' ' ')
  subsystem=$(awk '$1 == "Subsystem" { $1 = ""; sub(/^ /, ""); print }' <<<"$headers")
  echo "$name: $format, subsystem $subsystem, imports $imports"
  [ "$format" = "$machine" ] || fail "$name is $format, not $machine"
  # A console program: Windows gives it the console it was started from, or a new one.
  [ "$subsystem" = "00000003 (Windows CUI)" ] || fail "$name is not a console program: its subsystem is ${subsystem:-not given}, not 00000003 (Windows CUI)"
  [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "$name imports more or less than KERNEL32.dll and msvcrt.dll"
}

# The functions of the objects and archives named that refer to __stack_chk_fail, one
# <name>: a line. A function the compiler protects calls it when it finds its canary changed.
# The objects' relocations name the symbol however the call is made: directly, through the
# PLT, or through the GOT (mips64el: ld t9,SLOT(gp); jalr t9, whose target the linked
# program's disassembly shows as a register only). Position-independent i686 code calls
# __stack_chk_fail_local, glibc's hidden way to it, which needs no GOT register. The
# assembler's local labels (.L...), which RISC-V objects keep for the linker's relaxation,
# are places inside a function, not functions.
protected_functions() {
  "$objdump" -dr --no-show-raw-insn "$@" |
    awk '/^[0-9a-f]+ <.*>:$/ && $2 !~ /^<\.L/ { f = $2 } $2 ~ /^R_/ && $3 ~ /^__stack_chk_fail(_local)?([+-]0x[0-9a-f]+)?$/ { print f }' | sort -u
}

check_linux() {  # check_linux PROGRAM BUILT
  local exe=$1 built=$2 name header segments dynamic calls inputs build objects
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
  build=$(dirname "$(dirname "$built")")
  inputs=$(ninja -C "$build" -t query "bin/$name" 2>/dev/null)
  if ! grep -Eq '^ *\| .*/libc\.a$' <<<"$inputs"; then
    fail "$name is not linked again when libc.a changes: the build does not name it among the programs' inputs"
  fi
  # The program's own objects and archives: the inputs of its link inside the build (the
  # toolchain's archives, such as libc.a, are named by absolute paths).
  mapfile -t objects < <(sed -n '/^  input:/,/^  outputs:/p' <<<"$inputs" |
    sed -n 's/^    \(| \)\{0,1\}\([^/| ][^ ]*\.[ao]\)$/\2/p' | sort -u)
  if [ ${#objects[@]} -eq 0 ]; then
    fail "ninja's account of the build names no object of $name"
    return
  fi
  calls=$(cd "$build" && protected_functions "${objects[@]}")
  all_objects+=("${objects[@]/#/$build/}")
  if ! grep -qx '<main>:' <<<"$calls" || ! grep -q '^<_Z11ReadHeaders' <<<"$calls"; then
    fail "$name's main or ReadHeaders has no stack protector: no relocation of theirs names __stack_chk_fail in ${objects[*]}"
  else
    echo "$name: main and ReadHeaders call __stack_chk_fail (stack protector), in ${objects[*]}"
  fi
}

# The hardening flags, which leave little to see in programs whose own stack frames are
# smaller than a page, looked for in every compile command of the build: the last
# -fstack-protector* is -fstack-protector-strong; -D_FORTIFY_SOURCE=2 (after any
# -U_FORTIFY_SOURCE) with optimisation, which it needs to do anything, and the objects call
# the checked printf it makes of printf; on x86,
# -fcf-protection, whose IBT and SHSTK mark each object must then carry (the linker drops
# it from the programs, whose start files lack it); and the stack clash flag as CLASH says.
check_hardening() {  # check_hardening COMPILE_COMMANDS OBJECT...
  local commands count command with=0 without=0 object unmarked word
  commands=$(sed -n 's/^ *"command": "\(.*\)",\{0,1\}$/\1/p' "$1")
  shift
  count=$(grep -c . <<<"$commands")
  while IFS= read -r command; do
    local words protector="" fortify="" optimise=""
    read -ra words <<<"$command"
    for word in "${words[@]}"; do
      case "$word" in
        -fstack-protector* | -fno-stack-protector) protector=$word ;;
        -D_FORTIFY_SOURCE=* | -Wp,-D_FORTIFY_SOURCE=*) fortify=${word#-Wp,} ;;
        -U_FORTIFY_SOURCE | -Wp,-U_FORTIFY_SOURCE) fortify="" ;;
        -O0) optimise="" ;;
        -O*) optimise=$word ;;
      esac
    done
    [ "$protector" = -fstack-protector-strong ] || fail "a compile command's stack protector is ${protector:-not given}, not -fstack-protector-strong: ${command:0:200}"
    [ "$fortify" = -D_FORTIFY_SOURCE=2 ] || fail "a compile command leaves out -D_FORTIFY_SOURCE=2: ${command:0:200}"
    [ -n "$optimise" ] || fail "a compile command does not optimise, without which _FORTIFY_SOURCE does nothing: ${command:0:200}"
    if [[ " $command " == *" -fstack-clash-protection "* ]]; then with=$((with + 1)); else without=$((without + 1)); fi
    case "$triplet" in
      x86_64-* | i?86-*)
        [[ " $command " == *" -fcf-protection "* ]] || fail "a compile command leaves out -fcf-protection: ${command:0:200}" ;;
    esac
  done <<<"$commands"
  case "$clash" in
    probes) [ "$without" -eq 0 ] || fail "$without of the build's compile commands lack -fstack-clash-protection" ;;
    none) [ "$with" -eq 0 ] || fail "$with of the build's compile commands give -fstack-clash-protection, which the table says $triplet-g++ makes nothing of" ;;
    *) fail "the table's stack clash $clash is neither probes nor none" ;;
  esac
  echo "hardening flags: $count compile commands; stack clash protection $clash ($with give it, $without do not)"
  # What _FORTIFY_SOURCE does, in the objects: printf and fprintf, whose formats it checks,
  # become __printf_chk and __fprintf_chk. The relocations name the functions called.
  local called unchecked
  called=$("$objdump" -r "$@" | awk '$2 ~ /^R_/ { sub(/[+-]0x[0-9a-f]+$/, "", $3); print $3 }' | sort -u)
  unchecked=$(grep -xE 'v?f?printf' <<<"$called")
  if ! grep -qx '__printf_chk' <<<"$called" || [ -n "$unchecked" ]; then
    fail "_FORTIFY_SOURCE did not take: the objects call $(echo ${unchecked:-no __printf_chk})"
  else
    echo "fortified: the objects call $(grep -xE '__v?f?printf_chk' <<<"$called" | tr '\n' ' ')and no unchecked printf"
  fi
  case "$triplet" in
    x86_64-* | i?86-*)
      for object in "$@"; do
        # An archive's members each come as "File: ARCHIVE(MEMBER)".
        unmarked=$(readelf -nW "$object" | awk -v o="$object" '
          BEGIN { f = o } /^File: / { f = $2; archive = 1 } { all[f] = 1 }
          /x86 feature: IBT, SHSTK/ { marked[f] = 1 }
          END { for (f in all) if (!(f in marked) && !(archive && f == o)) print f }')
        [ -z "$unmarked" ] || fail "without the control-flow mark (x86 feature: IBT, SHSTK): $(echo $unmarked)"
      done
      echo "control-flow protection: the IBT and SHSTK mark on every object of $*" ;;
  esac
}

check_compiler() {  # check_compiler COMPILE_COMMANDS
  local compilers
  compilers=$(sed -n 's/^ *"command": "\([^ "]*\).*/\1/p' "$1" | xargs -r -n1 basename | sort -u)
  [ "$compilers" = "$triplet-g++" ] || fail "the build's compile commands run ${compilers:-nothing}, not $triplet-g++"
  echo "compiler: $(echo $compilers) ($(grep -c '"command":' "$1") compile commands)"
}

all_objects=()
for program in monolook monosketch; do
  if [ "$system" = windows ]; then
    check_windows "$folder/$program.exe"
  else
    check_linux "$folder/$program" "$built/$program"
  fi
done
check_compiler "$(dirname "$built")/compile_commands.json"
if [ "$system" = linux ]; then
  mapfile -t all_objects < <(printf '%s\n' "${all_objects[@]}" | sort -u)
  check_hardening "$(dirname "$built")/compile_commands.json" "${all_objects[@]}"
fi
if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
