#!/usr/bin/env bash
# Builds everything and passes the tests (the layout check among them), then builds and runs
# the tests again under AddressSanitizer and UndefinedBehaviorSanitizer. Each phase has its own
# build folder and configures it itself, so an earlier run (scripts/run.sh among them) changes
# nothing here; a phase that finds no tests fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs="$(nproc)"

phase() { printf '\n== %s\n' "$*"; }

phase "Release build of the library, the tool, the tests and the benchmarks (build-test/)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DPICTUREBOOK_TESTS=ON -DPICTUREBOOK_BENCH=ON >/dev/null
cmake --build build-test -j"$jobs"
phase "Tests (Release)"
(cd build-test && ctest --output-on-failure --no-tests=error -j"$jobs")

phase "Sanitizer build: AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTUREBOOK_TESTS=ON -DPICTUREBOOK_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=all" >/dev/null
cmake --build build-sanitize -j"$jobs"
phase "Tests (sanitizers)"
(cd build-sanitize && ctest --output-on-failure --no-tests=error -j"$jobs")
phase "All tests passed"
