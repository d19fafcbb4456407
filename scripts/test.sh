#!/usr/bin/env bash
# Builds everything and passes the tests (the layout check, the golden references and the
# consumer project among them), then builds and runs the tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer. Each phase has its own build folder and configures it
# itself, every option set, so an earlier run (scripts/run.sh among them) changes nothing
# here; a phase that finds no tests fails.
set -euo pipefail
cd "$(dirname "$0")/.."
phase() { printf '\n== %s\n' "$*"; }

phase "Installing what the build needs, where it is missing (scripts/deps.sh)"
scripts/deps.sh
jobs="$(nproc)"
all=(-DPICTUREBOOK_TOOL=ON -DPICTUREBOOK_TESTS=ON -DPICTUREBOOK_INSTALL=ON)

phase "Release build of the library, the tool, the tests and the benchmarks (build-test/)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release "${all[@]}" -DPICTUREBOOK_BENCH=ON -DCMAKE_CXX_FLAGS= >/dev/null
cmake --build build-test -j"$jobs"
phase "Tests (Release): unit tests, the layout check, the tool, the golden references, the consumer project built both ways"
(cd build-test && ctest --output-on-failure --no-tests=error -j"$jobs")

phase "Sanitizer build: AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo "${all[@]}" -DPICTUREBOOK_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=all" >/dev/null
cmake --build build-sanitize -j"$jobs"
phase "Tests (sanitizers)"
(cd build-sanitize && ctest --output-on-failure --no-tests=error -j"$jobs")
phase "All tests passed; the benchmarks are build-test/picturebook_bench"
