#!/usr/bin/env bash
# Builds the tool, builds the bedroom quilt and plays its first crossfade (with its cue), then
# runs the layout check over every description.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPICTUREBOOK_TESTS=OFF -DPICTUREBOOK_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target picturebook
build/picturebook play bedroom.TBeizi act2
build/picturebook check
