#!/usr/bin/env bash
# Makes the README's picture of monolook at work: monolook run on the sample picture in
# a real terminal, xterm, on a virtual X display (Xvfb), and the terminal's window taken
# by ImageMagick's import. It writes, beside this script:
#
#   monolook.png      the window: the last 50 lines of what monolook printed, 80 columns
#   monolook.txt      everything monolook printed in that run, byte for byte, as the
#                     terminal was handed it (the listing's address is that run's)
#   monolook.sha256   the sums of the two, so that neither is replaced without the other
#
# The test readme.screenshot_is_current_output runs the current monolook on the sample and
# compares its output with monolook.txt: when the programs' output changes, run this
# script again and commit the three files.
#
#   docs/screenshot.sh [MONOLOOK]     (default: build/default/bin/monolook)
#
# Needs the Debian packages xvfb, xterm, imagemagick and fonts-dejavu-core.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
monolook=$(realpath "${1:-$root/build/default/bin/monolook}")
sample=$root/samples/intelww4.bmp

for tool in Xvfb xterm import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian packages xvfb, xterm, imagemagick)"; exit 1; }
done
[ -x "$monolook" ] || { echo "no monolook at $monolook: build it first"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/monoshot-XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The X server picks a free display and writes its number to fd 3 when it is ready.
Xvfb -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
display=:$(head -n 1 "$work/display")

# In the terminal: monolook in the sample's folder, its output shown and kept by tee, then
# the window's id (xterm gives it in WINDOWID) once everything is on the screen.
mkdir "$work/run"
cp "$sample" "$work/run/intelww4.bmp"
cat >"$work/run.sh" <<EOF
cd "$work/run"
"$monolook" | tee "$work/monolook.txt"
printf '%s\n' "\$WINDOWID" >"$work/window.tmp" && mv "$work/window.tmp" "$work/window"
exec sleep 600
EOF
LANG=C.UTF-8 LC_ALL=C.UTF-8 DISPLAY=$display xterm -u8 -geometry 80x50+0+0 -fa 'DejaVu Sans Mono' -fs 10 \
  -bg white -fg black -cr black -b 8 +sb -e bash "$work/run.sh" &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/window" ] && break; sleep 0.1; done
[ -s "$work/window" ] || { echo "xterm did not run monolook"; exit 1; }
sleep 1  # xterm draws what it was handed

# No time stamps in the PNG: the same screen gives the same file.
DISPLAY=$display import -window "$(cat "$work/window")" -strip -define png:exclude-chunks=date,time \
  "$work/monolook.png"

cp "$work/monolook.png" "$work/monolook.txt" "$here/"
(cd "$here" && sha256sum monolook.png monolook.txt >monolook.sha256)
echo "wrote $here/monolook.png ($(identify -format '%w x %h' "$here/monolook.png") pixels), monolook.txt and monolook.sha256"
