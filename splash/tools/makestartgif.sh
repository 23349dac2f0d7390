#!/usr/bin/env bash
# tools/makestartgif.sh <build dir>: draws the start picture's frames with the startgifframes
# target of that build and joins them with ImageMagick into splash/start.gif: 1000 x 424, six
# frames of 25 hundredths of a second, each left in place for the next, repeating for ever;
# the later frames repaint only the progress strip at (448, 355).
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target startgifframes
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
"$build/bin/startgifframes" "$frames"
convert -dispose none -delay 25 "$frames/frame0.png" \
  -page +448+355 "$frames"/strip{1,2,3,4,5}.png \
  -loop 0 -dither FloydSteinberg -colors 256 +map "$here/../start.gif"
