#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. With --sanitize it does so in build-asan/
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
bash scripts/build.sh "$dir" "${flags[@]}"
cd "$dir"
xvfb-run -a ctest --output-on-failure --timeout 600 -j "$(nproc)"
