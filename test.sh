#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once plainly, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the tests labelled "threaded" once more
# under ThreadSanitizer (ZV_TEST_TSAN=0 skips that pass). Prints the time each pass took.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
# glibc backs large allocations with huge pages where the kernel gives them on request
# (transparent_hugepage "madvise"): on our virtual machines each page touched for the first time
# costs about 16 µs, and the compiler and the plain tests' large images touch hundreds of MB. The
# sanitizers' allocators do without glibc's.
export GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1
start=$SECONDS
report=()

pass() {
  local name=$1; shift
  local t0=$SECONDS
  echo "== $name"
  "$@"
  report+=("$(printf '%-60s %4d s' "$name" $((SECONDS - t0)))")
}

# Line tables are enough for the stack traces of failing tests and sanitizers; full debug
# information and -O2 roughly double the compile time of the sanitizer builds. The test programs
# themselves need no more than -Og with GCC, and no optimizing at all with clang under the
# sanitizers (their compiles take about a quarter of the time at -O0, and the sanitizers check
# unoptimized code as well or better); the benchmarks are run by hand, not here.
plain_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
             "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DZV_TEST_COMPILE_OPTIONS=-Og
             -DZV_BUILD_BENCH=OFF)
# The sanitizer passes build with clang, whose sanitizers are the reference ones: with them it
# compiles these sources in about two thirds of GCC's time, and its warnings are a second
# compiler's view of the code. The plain pass builds with GCC, as ./run.sh builds the program.
san_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
           "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DZV_TEST_COMPILE_OPTIONS=-O0
           -DZV_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

plain() {
  scripts/build.sh build "${plain_flags[@]}"
  ctest --test-dir build --output-on-failure -j "$jobs"
}

asan() {
  scripts/build.sh build-asan "${san_flags[@]}" "-DZV_SANITIZE=address;undefined"
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

tsan() {
  ZV_BUILD_TARGETS=tests-threaded \
    scripts/build.sh build-tsan "${san_flags[@]}" -DZV_SANITIZE=thread
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded
}

pass "build and test" plain
pass "build and test under AddressSanitizer and UndefinedBehaviorSanitizer" asan
if [ "${ZV_TEST_TSAN:-1}" = 1 ]; then
  pass "build and test the threaded parts under ThreadSanitizer" tsan
fi

echo "== times"
printf '%s\n' "${report[@]}"
printf '%-60s %4d s\n' "all" $((SECONDS - start))
