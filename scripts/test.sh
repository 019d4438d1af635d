#!/usr/bin/env bash
# Installs what is missing, builds Dustrova and runs every test (the long stress runs are left to
# .ci/run's benchmark step).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
ctest --test-dir build --output-on-failure -LE long -j2
