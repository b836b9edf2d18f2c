#!/usr/bin/env bash
# SHA256SUMS in the release's folder lists every release file with its sum, and the folder
# holds those files, SHA256SUMS and nothing else (but the APT repository's folders, dists/
# and pool/): `sha256sum -c` checks them, as a user checks a download. A signed release also
# holds SHA256SUMS.asc, which must be a good signature of SHA256SUMS by the key of the
# release's keyring, monobitmap-archive-keyring.gpg, which SHA256SUMS lists.
#
#   sums.sh FOLDER NAME...     NAME: every file the release must hold
set -uo pipefail
folder=$1
shift
cd "$folder" || exit 1
sha256sum --strict -c SHA256SUMS || exit 1
status=0
if [ -f SHA256SUMS.asc ]; then
  set -- "$@" monobitmap-archive-keyring.gpg
  gpgv --keyring ./monobitmap-archive-keyring.gpg SHA256SUMS.asc SHA256SUMS || { echo "FAIL: SHA256SUMS.asc is no good signature of SHA256SUMS"; status=1; }
else
  echo "The release is unsigned: no SHA256SUMS.asc"
fi
expected=$(printf '%s\n' "$@" | sort)
listed=$(sed 's/^[0-9a-f]\{64\}  //' SHA256SUMS | sort)
held=$(find . -maxdepth 1 -type f ! -name SHA256SUMS ! -name SHA256SUMS.asc | sed 's|^\./||' | sort)
if [ "$listed" != "$expected" ]; then
  echo "FAIL: SHA256SUMS does not list the release's files (- release, + SHA256SUMS):"
  diff <(echo "$expected") <(echo "$listed")
  status=1
fi
if [ "$held" != "$expected" ]; then
  echo "FAIL: $folder holds other files than the release's (- release, + folder):"
  diff <(echo "$expected") <(echo "$held")
  status=1
fi
exit $status
