#!/usr/bin/env bash
# Sets up, builds the program with its data folder and libraries (not the tests and benchmarks:
# scripts/test.sh builds those) and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build --target Morvane
exec build/bin/Morvane "$@"
