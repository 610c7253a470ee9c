#!/usr/bin/env bash
# Configures and builds the whole project in ./build (or $VORN_BUILD_DIR), RelWithDebInfo unless
# $CMAKE_BUILD_TYPE says otherwise. Under CI (CI=true) warnings are errors; VORN_WERROR=ON|OFF
# decides it anywhere. $VORN_JOBS builds that many units at once (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VORN_BUILD_DIR:-build}
if [ "${CI:-}" = true ]; then
    werror=${VORN_WERROR:-ON}
else
    werror=${VORN_WERROR:-OFF}
fi
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
    -DVORN_WERROR="$werror" >/dev/null
cmake --build "$build_dir" -j "${VORN_JOBS:-$(nproc)}"
