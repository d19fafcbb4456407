#!/usr/bin/env bash
# Builds everything and passes the tests (the layout check among them), then builds and runs
# the tests again under AddressSanitizer (with leak detection) and UndefinedBehaviorSanitizer.
# GCC's `undefined` leaves out float-to-integer overflow, float division by zero and the
# strict bounds of trailing arrays: those are asked for by name. libstdc++'s own assertions
# (indices of vectors and strings, empty fronts and backs) are on as well.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")
sanitize="address,undefined,float-cast-overflow,float-divide-by-zero,bounds-strict"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTUREBOOK_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=$sanitize -fno-omit-frame-pointer -fno-sanitize-recover=all -D_GLIBCXX_ASSERTIONS" >/dev/null
cmake --build build-sanitize -j"$jobs"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-sanitize && ctest --output-on-failure -j"$jobs")
