#!/usr/bin/env bash
# Unpacks a release file, a .tar.gz or a .zip, into an empty folder, as a user would:
#
#   unpack.sh FILE FOLDER
#
# The folder is emptied first, so the tests that follow see this file alone.
set -euo pipefail
file=$1
folder=$2
[ -f "$file" ] || { echo "FAIL: there is no $file: make the release first (cmake --workflow --preset release)"; exit 1; }
rm -rf "$folder"
mkdir -p "$folder"
case "$file" in
  *.tar.gz) tar -xzf "$file" -C "$folder" ;;
  *.zip) (cd "$folder" && cmake -E tar xf "$file") ;;
  *) echo "FAIL: $file is neither a .tar.gz nor a .zip"; exit 1 ;;
esac
echo "$(basename "$file"): $(find "$folder" -type f | wc -l) files unpacked in $folder"
