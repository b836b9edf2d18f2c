#!/usr/bin/env bash
# The README's picture of monolook (docs/monolook.png, made by docs/screenshot.sh) shows
# what the current monolook prints: docs/monolook.txt, what monolook printed on the sample
# when the picture was taken, must be what monolook prints on the sample now, byte for byte
# but for the listing's address, which changes from run to run. docs/monolook.sha256 holds
# the two files together: a picture or a text replaced without the other fails here.
#
#   screenshot_test.sh DOCS_DIR MONOLOOK SAMPLE
set -uo pipefail
export LC_ALL=C

docs=$1
monolook=$(realpath "$2")
sample=$3

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/monoshot-test-XXXXXX")
trap 'rm -rf "$work"' EXIT

if ! (cd "$docs" && sha256sum --quiet -c monolook.sha256) >"$work/sums" 2>&1; then
  fail "docs/monolook.png and docs/monolook.txt are not the pair docs/screenshot.sh made (monolook.sha256):"
  cat "$work/sums"
fi

mask() { sed 's/^\(Memory starting at 0x\)[0-9A-F]\{8\}:/\1XXXXXXXX:/' "$1"; }

cp "$sample" "$work/intelww4.bmp"
if ! (cd "$work" && "$monolook" </dev/null >out 2>err); then
  fail "monolook ended with $? on the sample"
  cat "$work/err"
fi
grep -q '^Memory starting at 0x[0-9A-F]\{8\}:' "$docs/monolook.txt" ||
  fail "docs/monolook.txt has no listing line with an address"
if ! cmp -s <(mask "$docs/monolook.txt") <(mask "$work/out"); then
  fail "monolook prints other text than the screenshot shows: run docs/screenshot.sh (- screenshot, + now):"
  diff <(mask "$docs/monolook.txt") <(mask "$work/out") | head -20
fi

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "docs/monolook.png shows what monolook prints now ($(wc -l <"$work/out") lines)"
