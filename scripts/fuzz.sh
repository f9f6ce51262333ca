#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for $1 seconds (default 60)
# on its corpus, seeded by its seed generator, all at once. Fails on any crash or sanitizer report:
# the targets are built to stop at the first report, and every log is searched for one as well.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
fixtures=${MORVANE_FIXTURES_DIR:-$(pwd)/../shared/fixtures}
bash scripts/setup.sh
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DMORVANE_FUZZ=ON -DMORVANE_TESTS=OFF \
  -DMORVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target fuzzers -j "$(nproc)"
cd build-fuzz/fuzz
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Sample files beside the project, when there are any, seed the targets that read their kind;
# libFuzzer only reads these folders and writes what it finds into the first corpus folder.
fixture_seeds() {
  local kinds=()
  case "$1" in
    vtflib_fuzz) kinds=(vtf vmt) ;;
    fuzz_vmt_text) kinds=(vmt) ;;
    hllib_vpk_fuzzer) kinds=(vpk) ;;
    hllib_pak_fuzzer) kinds=(pak) ;;
  esac
  for kind in "${kinds[@]}"; do
    [ -d "$fixtures/$kind" ] && echo "$fixtures/$kind"
  done
  return 0
}

# Inputs as long as the largest seed, never cut (libFuzzer's own guess stops at 1 MB).
max_len() {
  local largest
  largest=$(find "$@" -type f -printf '%s\n' | sort -n | tail -n 1)
  largest=${largest:-0}
  echo $((largest > 4096 ? largest : 4096))
}

# All targets run side by side, each on one core. Each may hold 2 GB, no one allocation over 1 GB.
pids=()
names=()
shopt -s nullglob
for target in *; do
  [ -x "$target" ] && [ -f "$target" ] || continue
  corpus="../fuzz-corpus/$target"
  mkdir -p "$corpus"
  seeder=$(grep "^$target=" seeds.txt | cut -d= -f2- || true)
  [ -n "$seeder" ] && "$seeder" "$corpus"
  mapfile -t extra < <(fixture_seeds "$target")
  len=$(max_len "$corpus" "${extra[@]}")
  echo "== fuzzing $target for ${seconds}s, inputs up to $len bytes${extra[*]:+, seeded from ${extra[*]}}"
  "./$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len="$len" \
    -print_final_stats=1 -artifact_prefix="../fuzz-crash-$target-" "$corpus" "${extra[@]}" \
    >"../fuzz-$target.log" 2>&1 &
  pids+=($!)
  names+=("$target")
done
status=0
report='runtime error:|ERROR: AddressSanitizer|ERROR: LeakSanitizer|SUMMARY: UndefinedBehaviorSanitizer|ERROR: libFuzzer'
for i in "${!pids[@]}"; do
  log="../fuzz-${names[$i]}.log"
  failed=0
  wait "${pids[$i]}" || failed=1
  grep -qE "$report" "$log" && failed=1
  if [ "$failed" = 1 ]; then
    echo "== ${names[$i]} failed:"
    grep -m 5 -E "$report" "$log" || true
    tail -n 60 "$log"
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | sed "s/^/${names[$i]}: /"
  fi
done
exit $status
