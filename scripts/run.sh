#!/usr/bin/env bash
# Builds the tool, builds the bedroom quilt and plays its first crossfade (with its cue), then
# runs the layout check over every description.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
echo "== Building the tool (build/picturebook)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target picturebook
echo "== build/picturebook play bedroom.TBeizi act2"
build/picturebook play bedroom.TBeizi act2
echo "== build/picturebook check"
build/picturebook check
echo "== The tool is build/picturebook; build/picturebook --help lists its commands"
