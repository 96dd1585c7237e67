#!/usr/bin/env bash
# Builds everything and runs every test. CARCOMBAT_SANITIZE=1 uses the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
dir=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${CARCOMBAT_SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DCARCOMBAT_SANITIZE=ON -DCARCOMBAT_BENCH=OFF)
  # Mesa's software renderer draws on the calling thread: the leak checker stops every thread at
  # exit, and stopping llvmpipe's raster threads has crashed it.
  export LP_NUM_THREADS=0
  # Mesa's shader cache writes on a thread of its own that can still be exiting when the leak
  # checker stops the world, which has crashed the checker's tracer under load.
  export MESA_SHADER_CACHE_DISABLE=true
fi
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
cd "$dir"
ctest --output-on-failure -j"$(nproc)"
