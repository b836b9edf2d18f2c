#!/usr/bin/env bash
# End-to-end tests of the Windows programs, monolook.exe and monosketch.exe, under wine.
#
#   wine_test.sh CASE
#
#   setup                     makes a fresh wine prefix (its first start runs wineboot, the slow part)
#                             and keeps its wineserver running
#   cleanup                   stops that prefix's wineserver and removes the prefix
#   sketch-reads-its-fixed-place  monosketch.exe draws the picture at its fixed path on drive C:,
#                             and without one says it cannot open it, a picture in its working
#                             folder left unread
#   sketch-close-failure      a build whose fclose fails: the picture, then the message
#   look-close-failure        a build whose fclose fails: everything, then the message and -2
#   put-picture               put-picture.cmd, as the zip has it beside the programs, run by
#                             wine's cmd: it makes monosketch.exe's folder and copies the picture
#                             named there (from the zip's folder, and from a folder of one's own
#                             whose name has spaces and parentheses), then monosketch.exe draws
#                             it; with no picture named, or a missing one, it copies nothing
#
# Every other run of the Windows programs is a case of the end-to-end suites (tests/programs),
# which the Windows builds run under wine through wine_run.sh: that script links monosketch.exe's
# fixed folder to the test's own, so those cases cannot tell the two apart, and this one does.
#
# ctest sets WINE (the wine loader of the programs' kind: wine64, or wine32's wine),
# WINE_PACKAGE (the Debian package that has it), WINEPREFIX, MONOLOOK_EXE, MONOSKETCH_EXE,
# MONOLOOK_CLOSE_FAILS_EXE, MONOSKETCH_CLOSE_FAILS_EXE, PUT_PICTURE_CMD (put-picture.cmd as
# the build wrote it), SAMPLE, PICTURE (another one-bit picture) and BMP_REFERENCE (with
# BMP_REFERENCE_RUNNER, the same loader).
#
# Windows writes text-mode output with CR LF line ends. Each run's output is checked
# to end every line with CR LF, then compared line by line, exactly, with what an
# independent reading of the picture (bmp_reference.sh) says it must be. The listing's
# address changes from run to run and is masked.
set -uo pipefail
export LC_ALL=C WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bmp_reference.sh
source "$here/bmp_reference.sh"

readonly RUN_SECONDS=120     # one program run; generous, wine may start its server first
readonly BOOT_SECONDS=600    # wineboot in a fresh prefix
readonly BLOCK=$'\xDB'       # the full block of code pages 437 and 852
readonly SKETCH_FOLDER="users/trebl/Documents/Visual Studio 2013/Projects/monosketch/Debug"

readonly SKETCH_CANNOT_OPEN=$'Soubor neni mozne otevrit.\n\nZkontrolujte soubor.\n'
readonly SKETCH_NOT_CLOSED=$'Soubor neuzavren\nProvedte kontrolu\n'
readonly LOOK_NOT_CLOSED='Chyba nelze uzavrit soubor...'

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/monowine-XXXXXX")
trap 'rm -rf "$work"' EXIT
printf '\n' >"$work/enter"

wineserver_of() {
  local beside
  beside=$(dirname "$WINE")/wineserver
  if [ -x "$beside" ]; then echo "$beside"; else command -v wineserver; fi
}

# A fresh, empty working folder for one run.
new_folder() {
  local folder
  folder=$(mktemp -d "$work/run-XXXXXX")
  echo "$folder"
}

# run EXE FOLDER INPUT: runs EXE under wine in FOLDER with INPUT as standard input;
# leaves standard output in $work/out, standard error in $work/err, the status in STATUS.
run() {
  (cd "$2" && exec timeout -k 10 "$RUN_SECONDS" "$WINE" "$1" <"$3" >"$work/out" 2>"$work/err")
  STATUS=$?
  if [ "$STATUS" -eq 124 ]; then echo "note: timed out after $RUN_SECONDS s"; fi
}

# expect WHAT EXPECTED_TEXT EXPECTED_STATUS: checks the last run.
expect() {
  local what=$1 expected=$2 status=$3 lf cr plain
  if [ "$STATUS" -ne "$status" ]; then fail "$what: exit status $STATUS, expected $status"; fi
  lf=$(tr -cd '\n' <"$work/out" | wc -c)
  cr=$(tr -cd '\r' <"$work/out" | wc -c)
  plain="$work/out.lines"
  sed 's/\r$//' "$work/out" | sed 's/^\(Memory starting at 0x\)[0-9A-F]\{8\}:/\1XXXXXXXX:/' >"$plain"
  if [ "$cr" -ne "$lf" ] || [ $(($(wc -c <"$work/out") - $(wc -c <"$plain"))) -ne "$lf" ]; then
    fail "$what: $lf line ends, $cr CRs: not every line ends with CR LF"
  else
    if [ "$lf" -eq 0 ]; then echo "$what: no line ends"; else echo "$what: $lf line ends, every one CR LF"; fi
  fi
  printf '%s' "$expected" >"$work/expected"
  if ! cmp -s "$work/expected" "$plain"; then
    fail "$what: output differs (- expected, + printed, CR LF taken as line ends):"
    diff -u "$work/expected" "$plain" | head -60 | cat -v
    if [ -s "$work/err" ]; then echo "standard error:"; head -20 "$work/err" | cat -v; fi
  fi
}

# capture NAME COMMAND...: sets NAME to what COMMAND prints, trailing line ends included.
capture() {
  local text
  text=$("${@:2}"; printf .)
  printf -v "$1" '%s' "${text%.}"
}

need_wine() {
  if [ ! -x "${WINE:-}" ]; then
    echo "FAIL: the wine loader ${WINE:-} is not installed (Debian package ${WINE_PACKAGE:-wine64}; CMake looked for it as WINE)"
    exit 1
  fi
}

sketch_file() { echo "$WINEPREFIX/drive_c/$SKETCH_FOLDER/intelww4.bmp"; }

put_sample() { rm -rf "$1" && cp "$SAMPLE" "$1"; }

case_setup() {
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  echo "wine: $("$WINE" --version 2>&1)"
  local started=$SECONDS
  timeout -k 10 "$BOOT_SECONDS" "$WINE" wineboot --init </dev/null >"$work/boot.log" 2>&1
  local status=$?
  echo "wineboot --init: status $status after $((SECONDS - started)) s"
  if [ "$status" -ne 0 ] || [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
    fail "the wine prefix $WINEPREFIX was not made"
    cat -v "$work/boot.log" | tail -30
  fi
  mkdir -p "$WINEPREFIX/drive_c/$SKETCH_FOLDER" || fail "cannot make monosketch's folder on drive C:"
  # The prefix's wineserver, and the services wine starts with it, stay until cleanup
  # stops them: starting them with each program takes seconds, and hundreds of runs of
  # the suites follow. The server that wineboot started goes first (a second one would
  # not start beside it); the services start again, under the new server, with a run of
  # wineboot that holds nothing of a test's output (a test's runner reads the program's
  # output until every process holding it has ended, and ctest waits for the same).
  local server
  server=$(wineserver_of)
  "$server" -k >/dev/null 2>&1
  "$server" -w >/dev/null 2>&1
  "$server" -p </dev/null >/dev/null 2>&1 || fail "cannot start the prefix's wineserver to stay"
  timeout -k 10 "$BOOT_SECONDS" "$WINE" wineboot </dev/null >/dev/null 2>&1 || fail "wineboot did not start the services again"
}

case_cleanup() {
  local server_dir=""
  if [ -d "$WINEPREFIX" ]; then
    # The prefix names the wineserver's folder below the temporary folder, which
    # the server leaves behind.
    if [ -r "$WINEPREFIX/wineserver" ]; then server_dir=$(cat "$WINEPREFIX/wineserver"); fi
    "$(wineserver_of)" -k >/dev/null 2>&1
    "$(wineserver_of)" -w >/dev/null 2>&1
  fi
  if [[ "$server_dir" =~ ^wine-[A-Za-z0-9]+$ ]]; then rm -rf "${TMPDIR:-/tmp}/$server_dir"; fi
  rm -rf "$WINEPREFIX"
  if [ -e "$WINEPREFIX" ]; then fail "the wine prefix $WINEPREFIX is still there"; fi
}

case_sketch_reads_its_fixed_place() {
  local drawing folder
  put_sample "$(sketch_file)"
  bmp_load "$SAMPLE"
  capture drawing bmp_drawing @
  run "$MONOSKETCH_EXE" "$(new_folder)" /dev/null
  expect "monosketch.exe, the sample at its fixed path, none in its folder" "$drawing" 0

  rm -f "$(sketch_file)"
  folder=$(new_folder)
  cp "$SAMPLE" "$folder/intelww4.bmp"
  run "$MONOSKETCH_EXE" "$folder" /dev/null
  expect "monosketch.exe, nothing at its fixed path, the sample in its folder" "$SKETCH_CANNOT_OPEN" 255
}

case_sketch_close_failure() {
  put_sample "$(sketch_file)"
  bmp_load "$SAMPLE"
  local drawing
  capture drawing bmp_drawing @
  run "$MONOSKETCH_CLOSE_FAILS_EXE" "$(new_folder)" /dev/null
  expect "monosketch.exe whose fclose fails" "$drawing$SKETCH_NOT_CLOSED" 255
}

case_look_close_failure() {
  local folder inspection
  folder=$(new_folder)
  cp "$SAMPLE" "$folder/intelww4.bmp"
  bmp_load "$SAMPLE"
  capture inspection bmp_inspection "$BLOCK"
  run "$MONOLOOK_CLOSE_FAILS_EXE" "$folder" "$work/enter"
  expect "monolook.exe whose fclose fails" "$inspection$LOOK_NOT_CLOSED" 254
}

# put_picture FOLDER ARGUMENT...: runs put-picture.cmd, copied into FOLDER, there under
# wine's cmd with the ARGUMENTs; its output in $work/out, its status in STATUS.
put_picture() {
  local folder=$1
  shift
  cp "$PUT_PICTURE_CMD" "$folder/put-picture.cmd"
  (cd "$folder" && exec timeout -k 10 "$RUN_SECONDS" "$WINE" cmd /c put-picture.cmd "$@" </dev/null >"$work/out" 2>"$work/err")
  STATUS=$?
}

case_put_picture() {
  local folder own drawing what
  # From the zip's folder, the sample: the fixed folder is made, the sample drawn.
  rm -rf "$WINEPREFIX/drive_c/users/trebl/Documents/Visual Studio 2013"
  folder=$(new_folder)
  cp "$SAMPLE" "$folder/intelww4.bmp"
  put_picture "$folder" intelww4.bmp
  what="put-picture.cmd intelww4.bmp in the zip's folder, monosketch's folder missing"
  if [ "$STATUS" -ne 0 ]; then fail "$what: status $STATUS"; cat -v "$work/out"; fi
  cmp -s "$SAMPLE" "$(sketch_file)" && echo "$what: copied" || fail "$what: the sample is not at monosketch.exe's fixed path"
  bmp_load "$SAMPLE"
  capture drawing bmp_drawing @
  run "$MONOSKETCH_EXE" "$(new_folder)" /dev/null
  expect "monosketch.exe after $what" "$drawing" 0

  # From a folder of one's own, by the picture's full Windows path, spaces and parentheses
  # in its name, over the picture already there.
  own="$(new_folder)/My pictures (2)"
  mkdir -p "$own"
  cp "$PICTURE" "$own/drawing.bmp"
  put_picture "$(new_folder)" "$("$WINE" winepath -w "$own/drawing.bmp" 2>/dev/null | tr -d '\r')"
  what="put-picture.cmd with the full path of My pictures (2)\\drawing.bmp"
  if [ "$STATUS" -ne 0 ]; then fail "$what: status $STATUS"; cat -v "$work/out"; fi
  cmp -s "$PICTURE" "$(sketch_file)" && echo "$what: copied" || fail "$what: the picture is not at monosketch.exe's fixed path"
  bmp_load "$PICTURE"
  capture drawing bmp_drawing @
  run "$MONOSKETCH_EXE" "$(new_folder)" /dev/null
  expect "monosketch.exe after $what" "$drawing" 0

  # No picture named, and a missing one: a message, status 2 and 1, nothing copied.
  rm -f "$(sketch_file)"
  for what in "2|" "1|missing.bmp"; do
    put_picture "$(new_folder)" ${what#*|}
    if [ "$STATUS" -ne "${what%%|*}" ]; then
      fail "put-picture.cmd ${what#*|}: status $STATUS, not ${what%%|*}"
      cat -v "$work/out"
    elif [ -e "$(sketch_file)" ]; then
      fail "put-picture.cmd ${what#*|}: something was copied to monosketch.exe's fixed path"
    elif [ ! -s "$work/out" ]; then
      fail "put-picture.cmd ${what#*|}: no message"
    else
      echo "put-picture.cmd ${what#*|}: status $STATUS, $(head -n 1 "$work/out" | tr -d '\r')"
    fi
  done
  # The other cases find monosketch.exe's folder as wine.setup made it.
  mkdir -p "$(dirname "$(sketch_file)")"
}

main() {
  need_wine
  local name=${1:-}
  case "$name" in
    setup | cleanup | sketch-reads-its-fixed-place | sketch-close-failure | look-close-failure | put-picture)
      "case_${name//-/_}"
      ;;
    *)
      echo "usage: $0 CASE (see the head of this script)"
      exit 2
      ;;
  esac
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
}

main "$@"
