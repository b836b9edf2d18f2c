#!/usr/bin/env bash
# Starts a Windows program under wine for the end-to-end suites, in the current folder,
# as their runner starts a program of this system:
#
#   wine_run.sh WINE WINEPREFIX PROGRAM.exe
#
# WINE is the loader of the program's kind, WINEPREFIX the prefix made by the wine.setup
# test. monolook.exe reads intelww4.bmp in the current folder. monosketch.exe reads its
# fixed place on drive C: instead, so for its run that place's folder is a link to the
# current folder: the picture the test put there, or whatever stands in its place, is
# what it reads. The folder is made again, empty, when the program ends.
#
# wine runs with address space randomisation off (setarch -R): a 64-bit wine otherwise
# fails, now and then, to map the shared user data at its fixed address ("failed to map
# the shared user data: c0000018"), and ends with status 1 before the program starts.
set -u
wine=$1
export WINEPREFIX=$2
shift 2
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

case "$(basename "$1")" in
  monosketch*.exe)
    fixed="$WINEPREFIX/drive_c/users/trebl/Documents/Visual Studio 2013/Projects/monosketch/Debug"
    here=$(pwd -P)
    if ! rm -rf "$fixed" || ! ln -s "$here" "$fixed"; then
      echo "wine_run.sh: cannot link monosketch.exe's folder on drive C: to $here" >&2
      exit 125
    fi
    setarch -R "$wine" "$@"
    status=$?
    rm -f "$fixed"
    mkdir "$fixed"
    exit "$status"
    ;;
esac
exec setarch -R "$wine" "$@"
