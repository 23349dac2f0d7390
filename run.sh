#!/usr/bin/env bash
# ./run.sh [folder | images...]: installs what is missing, builds the imaging workspace and
# starts it. Without an argument it opens a sample folder, written into build/sample on the
# first run: tiles to stitch, a focus series and a frame series.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")"
scripts/setup.sh
ZV_BUILD_TARGETS="zvhost zvsample" scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display to show the window on (set DISPLAY, or QT_QPA_PLATFORM=offscreen)" >&2
  exit 1
fi
args=()
for arg in "$@"; do
  # Paths are taken from where run.sh was called; options and their values pass unchanged.
  if [[ $arg != /* && -e $here/$arg ]]; then
    args+=("$here/$arg")
  else
    args+=("$arg")
  fi
done
if [ ${#args[@]} -eq 0 ]; then
  build/bin/zvsample build/sample
  args=("$PWD/build/sample")
fi
exec build/bin/zvhost "${args[@]}"
