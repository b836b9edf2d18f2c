#!/usr/bin/env bash
# The release's folder: its checksums, its APT repository and its signatures.
#
#   release_folder.sh sums FOLDER NAME...
#       SHA256SUMS over the release files NAME... that FOLDER holds now, one `SUM  NAME` line
#       a file, sorted by name, as `sha256sum -c` reads them. Run whenever a release file is
#       made, so that SHA256SUMS never speaks of an older file; a signature of an older
#       SHA256SUMS is removed.
#   release_folder.sh fingerprint README
#       With a key named by MONO_SIGNING_KEY: fails unless README gives the key's fingerprint,
#       which users compare with the keyring they download. Without a key, nothing.
#   release_folder.sh finish FOLDER NAME...
#       The whole release: fails if a file NAME is missing. Makes the APT repository from the
#       Debian packages among NAME (pool/ and dists/), writes SHA256SUMS, and signs the
#       repository and SHA256SUMS with the key MONO_SIGNING_KEY names (a fingerprint, a key ID
#       or an address gpg knows, in GNUPGHOME or ~/.gnupg); without one, it says that the
#       release is unsigned.
#
# The repository has one suite, stable, with one component, main:
#   deb [signed-by=/etc/apt/keyrings/monobitmap-archive-keyring.gpg] ADDRESS stable main
# Its Release file is dated by SOURCE_DATE_EPOCH, or the newest entry of debian/changelog,
# so that two builds of one commit make the same repository. Signed, the folder also holds
# InRelease and Release.gpg (in dists/stable/), SHA256SUMS.asc (a detached signature) and the
# public key as a keyring file, monobitmap-archive-keyring.gpg, which SHA256SUMS lists.
set -euo pipefail
export LC_ALL=C
readonly KEYRING=monobitmap-archive-keyring.gpg
action=$1 folder=${2:-}
shift 2 || true
names=("$@")
here=$(cd "$(dirname "$0")" && pwd)

write_sums() {  # write_sums NAME...: SHA256SUMS over those files
  local name
  rm -f "$folder/SHA256SUMS.asc"
  : >"$folder/SHA256SUMS.new"
  for name in $(printf '%s\n' "$@" | sort); do
    (cd "$folder" && sha256sum "$name") >>"$folder/SHA256SUMS.new"
  done
  mv "$folder/SHA256SUMS.new" "$folder/SHA256SUMS"
}

release_date() {
  local epoch=${SOURCE_DATE_EPOCH:-}
  if [ -z "$epoch" ]; then
    epoch=$(date -d "$(dpkg-parsechangelog -l "$here/../debian/changelog" -S Date)" +%s)
  fi
  date -u -d "@$epoch" '+%a, %d %b %Y %H:%M:%S UTC'
}

make_repository() {  # make_repository DEB...
  local deb arch archs=() dir
  rm -rf "$folder/pool" "$folder/dists"
  mkdir -p "$folder/pool/main/m/monobitmap"
  for deb in "$@"; do
    cp "$folder/$deb" "$folder/pool/main/m/monobitmap/"
    archs+=("$(dpkg-deb -f "$folder/$deb" Architecture)")
  done
  mapfile -t archs < <(printf '%s\n' "${archs[@]}" | sort -u)
  for arch in "${archs[@]}"; do
    dir=dists/stable/main/binary-$arch
    mkdir -p "$folder/$dir"
    (cd "$folder" && apt-ftparchive --arch "$arch" packages pool/main) >"$folder/$dir/Packages"
    gzip -9n <"$folder/$dir/Packages" >"$folder/$dir/Packages.gz"
  done
  {
    echo "Origin: monobitmap"
    echo "Label: monobitmap"
    echo "Suite: stable"
    echo "Codename: stable"
    echo "Date: $(release_date)"
    echo "Architectures: ${archs[*]}"
    echo "Components: main"
    echo "Description: monolook and monosketch, which show a one-bit BMP picture on a console"
    echo "SHA256:"
    (cd "$folder/dists/stable" && find main -type f | sort | while read -r file; do
      printf ' %s %16d %s\n' "$(sha256sum "$file" | cut -d' ' -f1)" "$(stat -c %s "$file")" "$file"
    done)
  } >"$folder/dists/stable/Release"
  echo "APT repository: ${#archs[@]} architectures (${archs[*]}) in $folder/dists/stable"
}

sign() {  # sign KEY
  local key=$1 gpg=(gpg --batch --yes --quiet --local-user "$1")
  gpg --batch --export "$key" >"$folder/$KEYRING"
  [ -s "$folder/$KEYRING" ] || { echo "release_folder.sh: gpg has no key $key"; exit 1; }
  "${gpg[@]}" --clearsign -o "$folder/dists/stable/InRelease" "$folder/dists/stable/Release"
  "${gpg[@]}" --detach-sign --armor -o "$folder/dists/stable/Release.gpg" "$folder/dists/stable/Release"
  write_sums "${names[@]}" "$KEYRING"
  "${gpg[@]}" --detach-sign --armor -o "$folder/SHA256SUMS.asc" "$folder/SHA256SUMS"
  echo "Signed with $(fingerprint_of "$key"): the repository, SHA256SUMS (SHA256SUMS.asc), and $KEYRING"
}

fingerprint_of() {
  gpg --batch --with-colons --fingerprint "$1" | awk -F: '$1 == "fpr" { print $10; exit }'
}

case "$action" in
  fingerprint)
    readme=$folder
    [ -n "${MONO_SIGNING_KEY:-}" ] || exit 0
    fingerprint=$(fingerprint_of "$MONO_SIGNING_KEY")
    [ -n "$fingerprint" ] || { echo "release_folder.sh: gpg has no key $MONO_SIGNING_KEY"; exit 1; }
    grep -q "$fingerprint" "$readme" || {
      echo "release_folder.sh: $readme does not give the fingerprint of the key that signs the release, $fingerprint: write it where the README says what the key's fingerprint must be"
      exit 1
    }
    ;;
  sums)
    present=()
    for name in "${names[@]}"; do
      [ ! -f "$folder/$name" ] || present+=("$name")
    done
    write_sums "${present[@]}"
    ;;
  finish)
    debs=()
    for name in "${names[@]}"; do
      [ -f "$folder/$name" ] || { echo "release_folder.sh: $name is missing from $folder: the release is not whole"; exit 1; }
      [[ "$name" != *.deb ]] || debs+=("$name")
    done
    rm -f "$folder/$KEYRING" "$folder/SHA256SUMS.asc"
    make_repository "${debs[@]}"
    if [ -n "${MONO_SIGNING_KEY:-}" ]; then
      sign "$MONO_SIGNING_KEY"
    else
      write_sums "${names[@]}"
      echo "The release is UNSIGNED: MONO_SIGNING_KEY names no key. Neither the APT repository nor SHA256SUMS has a signature."
    fi
    ;;
  *) echo "release_folder.sh: no action $action"; exit 2 ;;
esac
