#!/usr/bin/env bash
# The README's recipes for turning a picture of one's own into intelww4.bmp, as the
# README writes them: every command line of its sh blocks in "Your own picture" that
# reads drawing.png is taken from the README itself and run, in a folder of its own,
# on pictures this script draws, then monosketch draws the result.
#
# A line of a bat block there (a Windows command prompt's) must be ImageMagick 7's
# `magick ...`, the same line in a command prompt and in a POSIX shell: it runs the same way
# where a magick command of ImageMagick 7 is on PATH, or in MAGICK_ROOT, a Debian 13 root
# with ImageMagick 7 (made with `mmdebstrap --include=imagemagick trixie ROOT`), through
# chroot, in a folder inside that root (CI's magick step makes one). Without either it is
# reported as not run: Debian 12 has ImageMagick 6 alone, which has no magick command.
#
# What a line must draw depends on the subsection it stands in:
#   "Which pixels are drawn"              the dark pixels of the picture as @;
#   "White letters on black"              the light pixels as @;
#   "Shrinking to the terminal's width"   the dark pixels, the picture shrunk to the
#                                         terminal's width and to half its height.
# A recipe line in another subsection fails the test until it is given a meaning here.
#
# The pictures are plain PGM files written here, made PNG by netpbm's pnmtopng: black
# letters on white and white on black, each once with black and white pixels alone and
# once with grey edges, as anti-aliasing makes them. What must be drawn is read from
# those PGM files: a pixel of 63 or less is dark, one of 192 or more light, and a grey
# between them may come out either way (ImageMagick dithers). A shrunk picture's cell must
# be @ where every pixel it covers, and those of the cells around it, is dark, and blank
# where every one is light.
#
# A Pillow line (one that runs python3) must also draw without dithering, at the threshold
# the README gives it: on a letter of grey 100 on grey 160, and 160 on 100, each pixel
# darker than 128 is dark and each other light, with no "either way".
#
# The lines run as in a script with no terminal: TERM, COLUMNS and LINES unset, where a
# shrunk picture must be 80 columns wide; a shrink line runs again with TERM=xterm and
# COLUMNS=60, as a terminal of 60 columns gives them, and must make it 60 wide. A picture
# narrower than the width keeps its width.
#
#   readme_recipes_test.sh README MONOSKETCH
#
# Exits 77, which ctest counts as skipped, when ImageMagick's convert, netpbm or Pillow is
# missing. Pillow is looked for in the python3 of PATH, then in Debian's /usr/bin/python3,
# which the lines then run as python3.
set -uo pipefail
export LC_ALL=C

readme=$(realpath "$1")
monosketch=$(realpath "$2")

if ! command -v convert >/dev/null; then
  echo "ImageMagick's convert is not installed (Debian package imagemagick): skipped"
  exit 77
fi
for tool in pnmtopng pngtopnm ppmtobmp; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (Debian package netpbm): skipped"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/monorecipes-XXXXXX")
trap 'rm -rf "$work"' EXIT

# A python3 with Pillow, first on PATH for the recipe lines.
if ! python3 -c 'import PIL' >/dev/null 2>&1; then
  if /usr/bin/python3 -c 'import PIL' >/dev/null 2>&1; then
    mkdir "$work/bin" && ln -s /usr/bin/python3 "$work/bin/python3"
    export PATH="$work/bin:$PATH"
  else
    echo "Python's Pillow is not installed (Debian package python3-pil): skipped"
    exit 77
  fi
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The recipe lines: "SUBSECTION<TAB>sh|bat<TAB>LINE" for each line of a ```sh or ```bat
# block between "## Your own picture" and the next "## " heading that reads drawing.png.
recipes=$(awk '
  /^## / { inside = ($0 == "## Your own picture"); subsection = ""; next }
  !inside { next }
  /^### / { subsection = substr($0, 5); next }
  /^```(sh|bat)$/ { block = substr($0, 4); next }
  /^```/ { block = ""; next }
  block != "" && /drawing\.png/ { print subsection "\t" block "\t" $0 }
' "$readme")

# How a magick line runs: natively, through MAGICK_ROOT, or not at all (magick_how empty).
magick_how=""
magick_path=()
if command -v magick >/dev/null && magick -version 2>/dev/null | grep -q '^Version: ImageMagick 7'; then
  magick_how="with $(magick -version | head -n 1 | sed 's/^Version: //; s/ http.*//')"
elif [ -n "${MAGICK_ROOT:-}" ] && chroot "$MAGICK_ROOT" magick -version 2>/dev/null | grep -q '^Version: ImageMagick 7'; then
  MAGICK_ROOT=$(realpath "$MAGICK_ROOT")
  mkdir -p "$work/magick-bin"
  magick_work=$(mktemp -d "$MAGICK_ROOT/tmp/monorecipes-XXXXXX")
  trap 'rm -rf "$work" "$magick_work"' EXIT
  # magick run in MAGICK_ROOT, in the folder the line runs in, as seen from inside the root.
  cat >"$work/magick-bin/magick" <<MAGICK
#!/bin/sh
case "\$PWD" in "$MAGICK_ROOT"/*) ;; *) echo "magick: \$PWD is outside $MAGICK_ROOT" >&2; exit 2 ;; esac
exec chroot "$MAGICK_ROOT" /bin/sh -c 'cd "\$1" && shift && exec magick "\$@"' sh "\${PWD#"$MAGICK_ROOT"}" "\$@"
MAGICK
  chmod +x "$work/magick-bin/magick"
  magick_path=("PATH=$work/magick-bin:$PATH")
  magick_how="with $(chroot "$MAGICK_ROOT" magick -version | head -n 1 | sed 's/^Version: //; s/ http.*//') in $MAGICK_ROOT"
elif [ -n "${MAGICK_ROOT:-}" ]; then
  fail "MAGICK_ROOT is $MAGICK_ROOT, where chroot finds no magick of ImageMagick 7"
fi
if [ -z "$recipes" ]; then
  fail "no recipe line reading drawing.png in the README's \"Your own picture\""
fi

# picture NAME SCALE INK PAPER EDGES: writes NAME.pgm, 48 x 24 pixels times SCALE: a
# letter F, a diagonal stroke and a dot (none of them symmetric, so a picture turned
# over shows), INK on PAPER; with EDGES, the pixels beside the strokes are grey, darker
# or lighter by how they touch them. Then NAME.png, the same pixels.
picture() {
  awk -v S="$2" -v ink="$3" -v paper="$4" -v edges="$5" '
    function stroke(x, y) {
      if (x < 0 || y < 0) return 0
      x = int(x / S); y = int(y / S)
      if (x >= 4 && x <= 7 && y >= 3 && y <= 20) return 1
      if (x >= 4 && x <= 20 && y >= 3 && y <= 6) return 1
      if (x >= 4 && x <= 15 && y >= 10 && y <= 12) return 1
      if (y >= 3 && y <= 20 && x - y >= 19 && x - y <= 21) return 1
      if (x >= 43 && x <= 45 && y >= 17 && y <= 19) return 1
      return 0
    }
    BEGIN {
      near = (ink < paper) ? 96 : 160; far = (ink < paper) ? 176 : 80
      print "P2"; print 48 * S, 24 * S; print 255
      for (y = 0; y < 24 * S; y++) {
        row = ""
        for (x = 0; x < 48 * S; x++) {
          v = paper
          if (stroke(x, y)) v = ink
          else if (edges && (stroke(x - 1, y) || stroke(x + 1, y) || stroke(x, y - 1) || stroke(x, y + 1))) v = near
          else if (edges && (stroke(x - 1, y - 1) || stroke(x + 1, y - 1) || stroke(x - 1, y + 1) || stroke(x + 1, y + 1))) v = far
          row = row (x ? " " : "") v
        }
        print row
      }
    }' >"$work/$1.pgm"
  pnmtopng "$work/$1.pgm" >"$work/$1.png" 2>"$work/pnmtopng.err" || fail "pnmtopng $1.pgm: $(cat "$work/pnmtopng.err")"
}

# expected PGM KIND WIDTH HEIGHT [DARK_MAX LIGHT_MIN]: the drawing PGM's pixels call for at WIDTH x HEIGHT
# cells, one row a line: @ where the cell must be drawn, a blank where it must not be, ?
# where either is right. KIND is dark or light: the pixels to draw. At the picture's own
# size a cell is its pixel; shrunk, a cell covers its share of the pixels, and the shares
# of the cells beside it, as shrinking blurs edges across a cell. A pixel of DARK_MAX or
# less is dark (63 unless given), one of LIGHT_MIN or more light (192 unless given).
expected() {
  awk -v kind="$2" -v W="$3" -v H="$4" -v dark_max="${5:-63}" -v light_min="${6:-192}" '
    { for (i = 1; i <= NF; i++) value[n++] = $i }
    END {
      # value[0] is P2, then the width, the height, the largest value, the pixels.
      width = value[1]; height = value[2]
      fx = width / W; fy = height / H; margin = (W < width) ? 1 : 0
      for (j = 0; j < H; j++) {
        row = ""
        for (i = 0; i < W; i++) {
          x0 = int((i - margin) * fx); x1 = int((i + 1 + margin) * fx + 0.999) - 1
          y0 = int((j - margin) * fy); y1 = int((j + 1 + margin) * fy + 0.999) - 1
          if (x0 < 0) x0 = 0; if (y0 < 0) y0 = 0
          if (x1 > width - 1) x1 = width - 1; if (y1 > height - 1) y1 = height - 1
          dark = 0; light = 0; all = 0
          for (y = y0; y <= y1; y++) for (x = x0; x <= x1; x++) {
            v = value[4 + y * width + x]; all++
            if (v <= dark_max) dark++; else if (v >= light_min) light++
          }
          ink = (kind == "dark") ? dark : light
          paper = (kind == "dark") ? light : dark
          row = row ((ink == all) ? "@" : (paper == all) ? " " : "?")
        }
        print row
      }
    }' "$1"
}

# compare WHAT EXPECTED DRAWN: the drawing against what is expected, cell by cell; both
# sizes must agree, and at least 20 cells must be held to @ and 20 to a blank.
compare() {
  local what=$1 verdict
  verdict=$(awk '
    NR == FNR { want[FNR] = $0; rows = FNR; next }
    { got[FNR] = $0; drawn = FNR }
    END {
      if (drawn != rows || length(got[1]) != length(want[1])) {
        printf "drew %d x %d cells, not %d x %d\n", length(got[1]), drawn, length(want[1]), rows; exit
      }
      for (j = 1; j <= rows; j++) {
        if (length(got[j]) != length(want[j])) { printf "row %d is %d cells wide\n", j, length(got[j]); exit }
        for (i = 1; i <= length(want[j]); i++) {
          w = substr(want[j], i, 1); g = substr(got[j], i, 1)
          if (w == "?") continue
          held[w]++
          if (g != w) {
            if (wrong++ < 5) printf "row %d, column %d: \"%s\" where \"%s\" belongs\n", j, i, g, w
          }
        }
      }
      if (wrong) printf "%d cells wrong\n", wrong
      else if (held["@"] < 20 || held[" "] < 20) printf "only %d cells held to @ and %d to a blank\n", held["@"], held[" "]
    }' "$2" "$3")
  if [ -n "$verdict" ]; then
    fail "$what:"
    echo "$verdict"
    echo "  expected (? either way):"
    sed 's/^/  |/' "$2"
    echo "  drawn:"
    sed 's/^/  |/' "$3"
    return 1
  fi
}

# run_recipe LINE PICTURE FOLDER ENV...: LINE run by bash in FOLDER, with drawing.png a
# copy of PICTURE.png, in the environment ENV; then monosketch there, its drawing left
# in FOLDER/drawn. Fails and returns 1 when either does not end with 0.
run_recipe() {
  local line=$1 picture=$2 folder=$3
  shift 3
  mkdir -p "$folder"
  cp "$work/$picture.png" "$folder/drawing.png"
  if ! (cd "$folder" && env -u TERM -u COLUMNS -u LINES "$@" bash -o pipefail -c "$line") >"$folder/recipe.out" 2>&1; then
    fail "the recipe ended with $? on $picture ($*): $line"
    cat "$folder/recipe.out"
    return 1
  fi
  if ! (cd "$folder" && "$monosketch" </dev/null >drawn 2>&1); then
    fail "monosketch ended with $? on what the recipe made of $picture: $line"
    head -c 400 "$folder/drawn"
    return 1
  fi
}

# The four pictures at their own size, and two of them five times as large, for shrinking.
picture black-on-white 1 0 255 0
picture white-on-black 1 255 0 0
picture black-on-white-grey-edges 1 0 255 1
picture white-on-black-grey-edges 1 255 0 1
picture wide-black-on-white 5 0 255 0
picture wide-white-on-black-grey-edges 5 255 0 1
picture dark-grey-on-light-grey 1 100 160 0
picture light-grey-on-dark-grey 1 160 100 0
readonly PICTURES=(black-on-white white-on-black black-on-white-grey-edges white-on-black-grey-edges)
readonly GREY_PICTURES=(dark-grey-on-light-grey light-grey-on-dark-grey)

count=0
tested=0
not_run=0
while IFS=$'\t' read -r subsection shell line; do
  [ -n "$line" ] || continue
  count=$((count + 1))
  before=$failures
  base=$work
  environment=()
  how=""
  if [ "$shell" = bat ]; then
    if [[ "$line" != magick\ * ]]; then
      fail "a Windows line under \"$subsection\" that this test cannot run: $line"
      continue
    fi
    if [ -z "$magick_how" ]; then
      echo "not run, no ImageMagick 7 here, on PATH or in MAGICK_ROOT ($subsection): $line"
      not_run=$((not_run + 1))
      continue
    fi
    how=", $magick_how"
    if [ ${#magick_path[@]} -gt 0 ]; then base=$magick_work environment=("${magick_path[@]}"); fi
  fi
  case $subsection in
    "Which pixels are drawn") kind=dark shrink=0 ;;
    "White letters on black") kind=light shrink=0 ;;
    "Shrinking to the terminal's width") kind=dark shrink=1 ;;
    *)
      fail "a recipe under \"$subsection\", whose drawing this test does not know: $line"
      continue
      ;;
  esac
  for picture in "${PICTURES[@]}"; do
    folder="$base/line$count/$picture"
    run_recipe "$line" "$picture" "$folder" "${environment[@]}" || continue
    # A picture narrower than the terminal keeps its width; shrinking halves its height.
    expected "$work/$picture.pgm" "$kind" 48 $((shrink ? 12 : 24)) >"$folder/expected"
    compare "line $count on $picture: $line" "$folder/expected" "$folder/drawn"
  done
  if [[ "$line" == python3\ * ]]; then
    for picture in "${GREY_PICTURES[@]}"; do
      folder="$base/line$count/$picture"
      run_recipe "$line" "$picture" "$folder" "${environment[@]}" || continue
      expected "$work/$picture.pgm" "$kind" 48 24 127 128 >"$folder/expected"
      compare "line $count on $picture, at the threshold 128: $line" "$folder/expected" "$folder/drawn"
    done
  fi
  if ((shrink)); then
    # width: the picture's columns, with no terminal (80) and in one of 60 columns.
    for setting in "80" "60 TERM=xterm COLUMNS=60"; do
      read -r width terminal <<<"$setting"
      for picture in wide-black-on-white wide-white-on-black-grey-edges; do
        folder="$base/line$count/$picture-$width"
        # shellcheck disable=SC2086  # terminal is words: NAME=VALUE each
        run_recipe "$line" "$picture" "$folder" "${environment[@]}" $terminal || continue
        # 240 x 120 pixels made width wide keep their proportions, then half the height.
        expected "$work/$picture.pgm" dark "$width" $((width / 4)) >"$folder/expected"
        compare "line $count on $picture, ${terminal:-no terminal}: $line" "$folder/expected" "$folder/drawn"
      done
    done
  fi
  if ((failures == before)); then
    tested=$((tested + 1))
    echo "drawn as the README says ($subsection$how): $line"
  fi
done <<<"$recipes"

# Each meaning must have a line: one taken out of the README, or out of its subsection,
# fails here.
for subsection in "Which pixels are drawn" "White letters on black" "Shrinking to the terminal's width"; do
  grep -q "^$subsection"$'\t' <<<"$recipes" || fail "no recipe line under \"$subsection\""
done

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "$tested recipe lines drawn as the README says"
if ((not_run > 0)); then echo "$not_run magick line(s) not run: no ImageMagick 7 here"; fi
