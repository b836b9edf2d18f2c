#!/usr/bin/env bash
# The APT repositories the tests install from, signed with throwaway keys made here, never
# with the release's own key:
#
#   apt_fixture.sh signed FOLDER WORK NAME...
#       WORK/signed: the release files NAME... of FOLDER, made into the release's repository
#       and signed by packaging/release_folder.sh, as the release is, with a key made in
#       WORK/gnupg; WORK/other: the same signed with another key, made in WORK/gnupg-other.
#   apt_fixture.sh newer SOURCE_DIR WORK ARCH...
#       WORK/newer: a newer version's release, signed with WORK/gnupg's key: the sources copied,
#       the version raised (project() and a new changelog entry), and the Debian package of
#       each ARCH built from them as the release builds its own (packaging/build_deb.sh).
#       WORK/newer/VERSION holds the new version.
set -euo pipefail
action=$1
here=$(cd "$(dirname "$0")" && pwd)
script=$here/../../packaging/release_folder.sh

make_key() {  # make_key GNUPGHOME NAME
  rm -rf "$1"
  mkdir -m 700 -p "$1"
  GNUPGHOME=$1 gpg --batch --quiet --passphrase '' --quick-gen-key "$2 <tests@monobitmap.invalid>" ed25519 sign never
}

sign_with() {  # sign_with GNUPGHOME FOLDER NAME...: the release's repository and signatures
  local home=$1 folder=$2 status
  shift 2
  GNUPGHOME=$home MONO_SIGNING_KEY=tests@monobitmap.invalid bash "$script" finish "$folder" "$@"
  status=$?
  # gpg's agent, which gpg started, is not left running.
  GNUPGHOME=$home gpgconf --kill gpg-agent
  return $status
}

case "$action" in
  signed)
    folder=$2 work=$3
    shift 3
    make_key "$work/gnupg" "monobitmap throwaway key"
    make_key "$work/gnupg-other" "another key"
    for copy in signed other; do
      rm -rf "${work:?}/$copy"
      mkdir -p "$work/$copy"
      for name in "$@"; do
        [ -f "$folder/$name" ] || { echo "FAIL: there is no $folder/$name: make the release first (cmake --workflow --preset release)"; exit 1; }
        cp "$folder/$name" "$work/$copy/"
      done
    done
    sign_with "$work/gnupg" "$work/signed" "$@"
    sign_with "$work/gnupg-other" "$work/other" "$@"
    ;;
  newer)
    source=$2 work=$3
    shift 3
    [ -d "$work/gnupg" ] || { echo "FAIL: no key in $work/gnupg: the signed repository's fixture makes it"; exit 1; }
    version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
    newer=${version%.*}.$((${version##*.} + 1))
    rm -rf "${work:?}/newer-src" "$work/newer"
    mkdir -p "$work/newer-src" "$work/newer"
    tar --exclude=./build --exclude=./.git -C "$source" -cf - . | tar -C "$work/newer-src" -xf -
    sed -i "s/^project(monobitmap VERSION $version /project(monobitmap VERSION $newer /" "$work/newer-src/CMakeLists.txt"
    grep -q "^project(monobitmap VERSION $newer " "$work/newer-src/CMakeLists.txt" || { echo "FAIL: no project() line of version $version to raise"; exit 1; }
    {
      printf 'monobitmap (%s) unstable; urgency=medium\n\n  * A newer version, made by the tests to upgrade to.\n\n' "$newer"
      printf ' -- the monobitmap authors <monobitmap@example.org>  %s\n\n' "$(date -u -R -d "$(dpkg-parsechangelog -l "$source/debian/changelog" -S Date) + 1 day")"
      cat "$source/debian/changelog"
    } >"$work/newer-src/debian/changelog.new"
    mv "$work/newer-src/debian/changelog.new" "$work/newer-src/debian/changelog"
    names=()
    for arch in "$@"; do
      bash "$here/../../packaging/build_deb.sh" "$arch" "$work/newer-src" "$work/newer-$arch" "$work/newer"
      names+=("monobitmap_${newer}_$arch.deb")
    done
    sign_with "$work/gnupg" "$work/newer" "${names[@]}"
    echo "$newer" >"$work/newer/VERSION"
    ;;
  *) echo "apt_fixture.sh: no action $action"; exit 2 ;;
esac
