#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd "${VORN_BUILD_DIR:-build}"
# The tests wait on real time-outs far more than they compute, so a few run side by side.
ctest --output-on-failure -j 4
