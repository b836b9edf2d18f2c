# What the tests that install the release's Debian packages share, sourced by them: a fresh
# Debian system unpacked from a root that debian_root.sh made, commands run in it, and the
# README's lines. The system is the folder in $root.

# unpack_system TARBALL: a fresh system in $root, as a user has one: apt's questions are
# answered yes (no one is at a terminal to answer), and it knows its own name, which sudo
# looks up.
unpack_system() {
  [ -s "$1" ] || { echo "FAIL: there is no Debian root $1: its fixture (release.debianN.root) makes it"; exit 1; }
  rm -rf "$root"
  mkdir -p "$root"
  tar -xf "$1" -C "$root" || exit 1
  echo 'APT::Get::Assume-Yes "true";' >"$root/etc/apt/apt.conf.d/90answer-yes"
  echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"
}

# in_root COMMAND...: runs COMMAND in the system, with a clean environment and no terminal.
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@" </dev/null
}

# readme_block README TEXT: the README's first ```sh block that holds TEXT.
readme_block() {
  awk -v text="$2" '/^```sh$/ { inside = 1; block = ""; next }
    inside && /^```$/ { inside = 0; if (index(block, text)) { printf "%s", block; exit } ; next }
    inside { block = block $0 "\n" }' "$1"
}
