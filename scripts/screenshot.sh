#!/usr/bin/env bash
# Takes a PNG picture of the operator's dialog, run under Xvfb against vorn-sim, into
# res/screenshot.png (or the path given). Commits nothing. The picture comes from vorn's own
# grab hook (VORN_UI_GRAB), which saves the shown dialog and then ends it as Exit does.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VORN_BUILD_DIR:-build}
output=$(realpath -m "${1:-res/screenshot.png}")
display=":${VORN_XVFB_DISPLAY:-97}"
startup_wait_steps=100  # of 0.05 s: five seconds for Xvfb and vorn-sim to come up

command -v Xvfb >/dev/null || { echo "screenshot.sh: Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
cmake -S . -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target vorn vorn-sim >/dev/null

work=$(mktemp -d)
xvfb_pid=""
sim_pid=""
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
"$build_dir/bin/vorn-sim" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!

socket="/tmp/.X11-unix/X${display#:}"
for ((i = 0; i < startup_wait_steps; ++i)); do
    [[ -S $socket && -s $work/sim.out ]] && break
    sleep 0.05
done
[[ -S $socket ]] || { echo "screenshot.sh: Xvfb did not start on $display" >&2; exit 1; }
port=$(head -n 1 "$work/sim.out")
[[ -n $port ]] || { echo "screenshot.sh: vorn-sim gave no terminal" >&2; exit 1; }

# The dialog on the simulated board; no other port is looked at.
DISPLAY=$display QT_QPA_PLATFORM=xcb VORN_COM1=$port \
    VORN_COM2=/nonexistent/COM2 VORN_COM3=/nonexistent/COM3 VORN_COM4=/nonexistent/COM4 \
    VORN_UI_GRAB=$output "$build_dir/bin/vorn" 2>"$work/vorn.err" || {
    cat "$work/vorn.err" >&2
    exit 1
}
[[ -s $output ]] || { echo "screenshot.sh: no picture was taken" >&2; exit 1; }
echo "$output"
