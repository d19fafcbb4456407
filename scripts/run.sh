#!/usr/bin/env bash
# Builds the tool, plays the bedroom quilt's clip act2 (bedroom.TBeizi: its frames, its cue at
# frame 1 and the frame it ends on), then runs the layout check over every description. build/ is configured with every part on
# (`cmake --build build` then builds the tests and benchmarks too), whatever configured it before.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== Installing what the build needs, where it is missing (scripts/deps.sh)"
scripts/deps.sh
echo "== Building the tool (build/picturebook)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPICTUREBOOK_TOOL=ON -DPICTUREBOOK_TESTS=ON \
  -DPICTUREBOOK_BENCH=ON -DPICTUREBOOK_INSTALL=ON >/dev/null
# As many jobs as CMAKE_BUILD_PARALLEL_LEVEL says where it is set, else one a core.
cmake --build build -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target picturebook
echo "== build/picturebook play bedroom.TBeizi act2"
build/picturebook play bedroom.TBeizi act2
echo "== build/picturebook check"
build/picturebook check
echo "== The tool is build/picturebook; build/picturebook help lists its commands"
