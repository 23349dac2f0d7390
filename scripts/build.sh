#!/usr/bin/env bash
# scripts/build.sh <build dir> [cmake options...]: configures and builds the project; with
# ZV_BUILD_TARGETS set (a space-separated list), builds only those targets; ZV_BUILD_JOBS sets
# how many jobs run at once (default: one per core).
set -euo pipefail
dir=$1; shift
root=$(cd "$(dirname "$0")/.." && pwd)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" "${generator[@]}" "$@"
else
  cmake -S "$root" -B "$dir" "$@" >/dev/null
fi
targets=()
for t in ${ZV_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" --parallel "${ZV_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
