#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program (the start-up splash).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display to show the splash on (set DISPLAY, or QT_QPA_PLATFORM=offscreen)" >&2
  exit 1
fi
exec build/bin/splashrun
