#!/usr/bin/env bash
# Builds the game and starts it. Arguments go to carcombat.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCARCOMBAT_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target carcombat
# Without arguments: the game in a window when there is a display, else the headless player.
if [ "$#" -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  set -- --headless --autoplay
fi
exec ./build/carcombat "$@"
