#!/usr/bin/env bash
# The dialog under a real X server (Xvfb) and window manager (openbox), driven with real input
# (xdotool): during a long scan the window still takes the close request and Escape, drops the
# keys pressed meanwhile, and ends the scan at its next address; it is never left frozen until
# the scan is over; a key held on a button presses it once.
#   window-manager-test.sh VORN VORN_SIM
set -uo pipefail
vorn=$1
vorn_sim=$2
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/vorn-sim.sh"

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; failed=1; }
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps.sh brings it)"
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, numbered by the server.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || skip "Xvfb did not start: $(tail -1 "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"
unset QT_QPA_PLATFORM
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

# Every reply comes 40 ms after its command, well within its time-out: a whole scan takes
# 384 x 40 ms, 15 s.
start_vorn_sim "$vorn_sim" --fault late --late-ms 40 --log "$work/sim.log" || skip "vorn-sim did not start"
pids+=("$sim_pid")
export VORN_COM1=$sim_pty VORN_COM2=$work/none2 VORN_COM3=$work/none3 VORN_COM4=$work/none4

# One exercise: start a scan, press keys meanwhile, then end it with the key $1.
exercise() {
    local how=$1
    : >"$work/sim.log"
    "$vorn" >"$work/vorn.log" 2>&1 &
    local vorn_pid=$!
    local window
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^VORN$' | head -1)
    [ -n "$window" ] || { fail "$how: the dialog never showed"; kill "$vorn_pid"; return; }
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    sleep 0.3
    # Focus starts in the address field; the twelfth tab stop after it is Find Device Address(es).
    xdotool key --delay 30 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
    sleep 1
    grep -q '^cmd a1' "$work/sim.log" || fail "$how: the scan did not start"
    # Meanwhile: Shift+Tab to Stop and Enter, and a letter for the field: all to be dropped.
    xdotool key --delay 30 shift+Tab Return a
    sleep 0.3
    local asked
    asked=$(date +%s%N)
    # Alt+F4 is the window manager's close request (openbox's binding); Escape goes to the dialog.
    xdotool key "$how"
    local ended=
    for _ in $(seq 100); do
        kill -0 "$vorn_pid" 2>/dev/null || { ended=1; break; }
        sleep 0.05
    done
    if [ -z "$ended" ]; then
        fail "$how: the program still ran 5 s after it was asked to end (frozen until the scan is over)"
        kill "$vorn_pid"
    fi
    wait "$vorn_pid"
    local ms=$((($(date +%s%N) - asked) / 1000000))
    local probes stops
    probes=$(grep -c '^cmd a1' "$work/sim.log")
    stops=$(grep -c '^cmd a3' "$work/sim.log")
    [ "$probes" -lt 100 ] || fail "$how: the scan went on to its end ($probes probes)"
    # A scan ends between probes, so each has its stop; an Enter on Stop that got through would
    # have added one.
    [ "$stops" -eq "$probes" ] || fail "$how: input made during the scan reached the bus"
    echo "$how: ended ${ms} ms after the request, after $probes of 128 probes"
}

# Without a board the start-up box comes first, alone, placed by the window manager as the
# program asks: centred on the screen.
startup_box() {
    VORN_COM1=$work/none1 "$vorn" >"$work/vorn.log" 2>&1 &
    local vorn_pid=$!
    local box
    box=$(timeout 10 xdotool search --sync --onlyvisible --name '^vorn$' | head -1)
    if [ -z "$box" ]; then
        fail "the start-up box never showed"
    else
        eval "$(xdotool getwindowgeometry --shell "$box")"
        local cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
        # The frame's title bar may shift it by its height.
        [ $((cx > 512 ? cx - 512 : 512 - cx)) -le 20 ] && [ $((cy > 384 ? cy - 384 : 384 - cy)) -le 40 ] ||
            fail "the start-up box is centred at $cx,$cy, not on the 1024x768 screen"
        echo "start-up box: ${WIDTH}x${HEIGHT} centred at $cx,$cy"
    fi
    kill "$vorn_pid" 2>/dev/null
    wait "$vorn_pid" 2>/dev/null
}

# Enter held on Start for 1.5 s, with the server's own auto-repeat: one keystroke, one start.
held_enter() {
    : >"$work/sim.log"
    "$vorn" >"$work/vorn.log" 2>&1 &
    local vorn_pid=$!
    local window
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^VORN$' | head -1)
    [ -n "$window" ] || { fail "held Enter: the dialog never showed"; kill "$vorn_pid"; return; }
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    sleep 0.3
    # The fourth tab stop after the address field is Start.
    xdotool key --delay 30 Tab Tab Tab Tab
    xdotool keydown Return
    sleep 1.5
    xdotool keyup Return
    sleep 0.5
    local starts
    starts=$(grep -c '^cmd a0' "$work/sim.log")
    [ "$starts" -eq 1 ] || fail "held Enter: $starts starts for one keystroke"
    echo "held Enter: $starts start"
    kill "$vorn_pid" 2>/dev/null
    wait "$vorn_pid" 2>/dev/null
}

failed=0
startup_box
held_enter
exercise Escape
exercise alt+F4
exit $failed
