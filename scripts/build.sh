#!/usr/bin/env bash
# Configures and builds into $1 (default build/). `--target NAME` next builds only NAME and what
# it needs, not everything; further arguments go to CMake's configure.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
targets=()
if [ "${1:-}" = "--target" ]; then
  targets=(--target "$2")
  shift 2
fi
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
