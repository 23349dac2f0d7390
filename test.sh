#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once plainly, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the threaded libraries' tests once more
# under ThreadSanitizer (ZV_TEST_TSAN=0 skips that pass).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)

echo "== build and test"
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DZV_SANITIZE=address;undefined" -DZV_BUILD_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j "$jobs"

if [ "${ZV_TEST_TSAN:-1}" = 1 ]; then
  echo "== build and test the threaded libraries under ThreadSanitizer"
  scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_SANITIZE=thread -DZV_BUILD_BENCH=OFF \
    "-DZV_COMPONENTS=matbridge;quilt;zstacker"
  ctest --test-dir build-tsan --output-on-failure -j "$jobs"
fi
