#!/usr/bin/env bash
# Installs the Debian packages the project builds with, when any is missing (idempotent).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git unzip zlib1g-dev
  qtbase5-dev qtbase5-dev-tools
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-videoio-dev
  libopencv-stitching-dev
  libxlsxwriter-dev libdcmtk-dev libbenchmark-dev libjpeg-dev libpng-dev libtiff-dev
  libdeflate-dev libopenexr-dev
  mold
  clang libclang-rt-dev
  fonts-dejavu-core
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
