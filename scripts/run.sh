#!/usr/bin/env bash
# Builds the tool, lists every layout module and runs the layout check over all of them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPICTUREBOOK_TESTS=OFF -DPICTUREBOOK_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target picturebook
build/picturebook list
build/picturebook check
