#!/usr/bin/env bash
# Runs every libFuzzer target in fuzz/ for the given seconds each (default 30), built with clang
# and the address and undefined-behaviour sanitizers in build-fuzz/. New inputs go to a scratch
# folder; a crash is written to fuzz/crashes/<target>/ to be kept in the repository, where the
# test suite replays it. Exits non-zero when any target found one.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
./scripts/setup.sh
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCARCOMBAT_FUZZ=ON \
  -DCARCOMBAT_BENCH=OFF >/dev/null
cmake --build "$dir" -j"${CARCOMBAT_JOBS:-8}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=()
for fuzzer in "$dir"/fuzz_*; do
  name="$(basename "$fuzzer")"
  name="${name#fuzz_}"
  mkdir -p "fuzz/crashes/$name" "$scratch/$name"
  echo "fuzz: $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="fuzz/crashes/$name/" "$scratch/$name" "fuzz/corpus/$name" \
    >"$scratch/$name.log" 2>&1; then
    tail -n 40 "$scratch/$name.log"
    failed+=("$name")
  else
    grep -E "^stat::number_of_executed_units" "$scratch/$name.log" || true
  fi
done
if [ "${#failed[@]}" -ne 0 ]; then
  echo "fuzz: crashes in ${failed[*]}; the inputs are in fuzz/crashes/"
  exit 1
fi
echo "fuzz: no crash"
