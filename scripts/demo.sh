#!/usr/bin/env bash
# Builds the tools, starts the virtual adapter and opens the operator dialog on it; without a
# display, scans the simulated bus with vorn-cli instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
bin=${VORN_BUILD_DIR:-build}

slave_file=$(mktemp)
"$bin/bin/vorn-sim" >"$slave_file" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; rm -f "$slave_file"' EXIT
for _ in $(seq 50); do
    [ -s "$slave_file" ] && break
    sleep 0.1
done
slave=$(head -n 1 "$slave_file")
echo "vorn-sim is serving a virtual adapter on $slave (as COM1)"

# Only COM1 points at the simulator; the others point nowhere, so no real port is touched.
export VORN_COM1=$slave VORN_COM2=/nonexistent VORN_COM3=/nonexistent VORN_COM4=/nonexistent
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Starting vorn, the operator dialog; close it to end the demo."
    "$bin/bin/vorn"
else
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): scanning with vorn-cli instead."
    echo "\$ vorn-cli scan"
    "$bin/bin/vorn-cli" scan
fi
