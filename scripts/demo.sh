#!/usr/bin/env bash
# Builds the tools, starts the virtual adapter and opens the operator dialog on it; without a
# display, scans the simulated bus with vorn-cli instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
bin=${VORN_BUILD_DIR:-build}

source scripts/lib/vorn-sim.sh
sim_pid=
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; wait 2>/dev/null' EXIT
start_vorn_sim "$bin/bin/vorn-sim" || { echo "demo.sh: vorn-sim gave no terminal" >&2; exit 1; }
echo "vorn-sim is serving a virtual adapter on $sim_pty (as COM1)"

# Only COM1 points at the simulator; the others point nowhere, so no real port is touched.
export VORN_COM1=$sim_pty VORN_COM2=/nonexistent VORN_COM3=/nonexistent VORN_COM4=/nonexistent
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Starting vorn, the operator dialog; close it to end the demo."
    "$bin/bin/vorn"
else
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): scanning with vorn-cli instead."
    echo "\$ vorn-cli scan"
    "$bin/bin/vorn-cli" scan
fi
