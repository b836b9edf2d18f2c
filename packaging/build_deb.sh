#!/usr/bin/env bash
# Builds the Debian package of one architecture as Debian builds packages, with
# dpkg-buildpackage (debian/rules), and copies it into the release's folder:
#
#   build_deb.sh ARCH SOURCE_DIR WORK_DIR FOLDER
#
# The sources are copied into WORK_DIR/src first (without the build folder and git's), as
# dpkg-buildpackage builds in the source tree and writes the package beside it. A package
# for another architecture than this machine's is cross-built with the g++ that
# packaging/release-targets.txt names for it (debian/rules); -d, as the cross g++ packages
# bring the architecture's libc6-dev, which dpkg-checkbuilddeps does not count.
set -euo pipefail
arch=$1 source=$2 work=$3 folder=$4
rm -rf "$work"
mkdir -p "$work/src"
tar --exclude=./build --exclude=./.git -C "$source" -cf - . | tar -C "$work/src" -xf -
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
(cd "$work/src" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage --build=binary --host-arch="$arch" --no-check-builddeps --unsigned-source --unsigned-changes) \
  >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; echo "dpkg-buildpackage -a $arch failed: the whole log is $work/build.log"; exit 1; }
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
deb=monobitmap_${version}_$arch.deb
cp "$work/$deb" "$folder/"
echo "$deb: $(stat -c %s "$folder/$deb") bytes, Depends: $(dpkg-deb -f "$folder/$deb" Depends)"
