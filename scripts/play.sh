#!/usr/bin/env bash
# Builds the game and starts it. Arguments go to carcombat.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCARCOMBAT_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target carcombat
# No window host yet: without arguments the headless player plays the game.
if [ "$#" -eq 0 ]; then set -- --headless --autoplay; fi
exec ./build/carcombat "$@"
