#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for $1 seconds (default 60)
# on its corpus, seeded by its seed generator, all at once. Fails on any crash or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/setup.sh
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DMORVANE_FUZZ=ON -DMORVANE_TESTS=OFF \
  -DMORVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target fuzzers -j "$(nproc)"
cd build-fuzz/fuzz
# All targets run side by side, each on one core.
pids=()
names=()
shopt -s nullglob
for target in *; do
  [ -x "$target" ] && [ -f "$target" ] || continue
  mkdir -p "../fuzz-corpus/$target"
  seeder=$(grep "^$target=" seeds.txt | cut -d= -f2- || true)
  [ -n "$seeder" ] && "$seeder" "../fuzz-corpus/$target"
  echo "== fuzzing $target for ${seconds}s"
  "./$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="../fuzz-crash-$target-" "../fuzz-corpus/$target" >"../fuzz-$target.log" 2>&1 &
  pids+=($!)
  names+=("$target")
done
status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "== ${names[$i]} failed:"
    tail -n 60 "../fuzz-${names[$i]}.log"
    status=1
  else
    grep -E "stat::number_of_executed_units" "../fuzz-${names[$i]}.log" | sed "s/^/${names[$i]}: /"
  fi
done
exit $status
