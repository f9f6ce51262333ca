#!/usr/bin/env bash
# Configures and builds into $1 (default build/); further arguments go to CMake's configure.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
