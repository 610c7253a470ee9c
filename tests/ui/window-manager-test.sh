#!/usr/bin/env bash
# The dialog under a real X server (Xvfb) and window manager (openbox), driven with real input
# (xdotool): during a long scan the window still takes the close request and Escape, drops the
# keys pressed meanwhile, and ends the scan at its next address; it is never left frozen until
# the scan is over; a key held on a button presses it once. The window is an ordinary top-level
# one with a taskbar entry and its boxes are modal to it; on small screens it lays itself out
# smaller, scrolls only where that is not enough, and is always wholly on the screen; a board
# plugged in after start-up is found by the next press.
#   window-manager-test.sh VORN VORN_SIM
set -uo pipefail
vorn=$1
vorn_sim=$2
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/vorn-sim.sh"

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; failed=1; }
for tool in Xvfb openbox xdotool xprop xwininfo; do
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

# Every wait polls for what it waits for: runs "$@" every 50 ms until it succeeds, for at most $1
# seconds (bounds far above what a loaded machine needs); returns 1 if it never did.
wait_until() {
    local deadline=$(($(date +%s%N) + $1 * 1000000000))
    shift
    until "$@"; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}
gone() { ! kill -0 "$1" 2>/dev/null; }
# The window $1 has the keyboard: keys sent now reach it.
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# The simulator has logged at least $1 lines that match $2.
logged() { [ "$(grep -c "$2" "$work/sim.log")" -ge "$1" ]; }
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# A window that the window manager has framed.
framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }
# Activates the window $1 and waits until it has the keyboard; fails naming the case $2.
take_focus() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    wait_until 10 focused "$1" || { fail "$2: the window never got the keyboard"; return 1; }
}

# A display of our own of this size, numbered by the server, with openbox managing it; sets
# DISPLAY. Returns 1 when either would not start.
start_display() {
    local size=$1 file="$work/display-$1"
    exec 3>"$file"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb-$size.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    wait_until 10 test -s "$file" || return 1
    export DISPLAY=":$(head -1 "$file")"
    openbox --sm-disable >"$work/openbox-$size.log" 2>&1 &
    pids+=($!)
    # openbox is up once it has claimed the screen's window manager selection.
    wait_until 10 wm_running
}
unset QT_QPA_PLATFORM
start_display 1024x768 || skip "Xvfb or openbox did not start: $(tail -1 "$work"/xvfb-*.log)"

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
    take_focus "$window" "$how" || { kill "$vorn_pid"; return; }
    # Focus starts in the address field; the twelfth tab stop after it is Find Device Address(es).
    xdotool key --delay 30 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
    wait_until 10 logged 1 '^cmd a1' || fail "$how: the scan did not start within 10 s"
    # Meanwhile: Shift+Tab to Stop and Enter, and a letter for the field: all to be dropped. The
    # dialog reads input between probes: five probes later it has seen these keys.
    xdotool key --delay 30 shift+Tab Return a
    local probed
    probed=$(grep -c '^cmd a1' "$work/sim.log")
    wait_until 10 logged $((probed + 5)) '^cmd a1' ||
        fail "$how: the scan stopped by itself after $(grep -c '^cmd a1' "$work/sim.log") probes"
    local asked
    asked=$(date +%s%N)
    # Alt+F4 is the window manager's close request (openbox's binding); Escape goes to the dialog.
    xdotool key "$how"
    # Well inside the 15 s of a whole scan.
    if ! wait_until 5 gone "$vorn_pid"; then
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
    take_focus "$window" "held Enter" || { kill "$vorn_pid"; return; }
    # The fourth tab stop after the address field is Start.
    xdotool key --delay 30 Tab Tab Tab Tab
    # Held this long, the key repeats some 30 times meanwhile.
    xdotool keydown Return
    sleep 1.5
    xdotool keyup Return
    wait_until 10 logged 1 '^cmd a0' || fail "held Enter: no start within 10 s of the keystroke"
    # Input is handled in order: once Ctrl+L, pressed after the key, has opened the bus log, every
    # repeat before it has been handled (and its start answered and logged).
    xdotool key ctrl+l
    [ -n "$(timeout 10 xdotool search --sync --onlyvisible --name '^Bus Log$' | head -1)" ] ||
        fail "held Enter: Ctrl+L after the key opened no bus log within 10 s"
    local starts
    starts=$(grep -c '^cmd a0' "$work/sim.log")
    [ "$starts" -eq 1 ] || fail "held Enter: $starts starts for one keystroke"
    echo "held Enter: $starts start"
    kill "$vorn_pid" 2>/dev/null
    wait "$vorn_pid" 2>/dev/null
}

# The dialog's window: $1 names the case. Waits until it is up and has its frame.
dialog_window() {
    local window
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^VORN$' | head -1)
    [ -n "$window" ] || return 1
    wait_until 10 framed "$window" || return 1
    echo "$window"
}

# An ordinary top-level window: a normal window, not modal, transient for nothing, on the window
# manager's client list (what a taskbar lists) and not kept off the taskbar; the box of a failed
# press is modal and transient for it, the start-up box (before the dialog shows) modal and
# transient for nothing.
taskbar_entry() {
    VORN_COM1=$work/none1 VORN_UI_TRACE= "$vorn" >"$work/vorn.log" 2>&1 &
    local vorn_pid=$!
    # Without a board the start-up box comes first; OK lets the dialog show.
    local box
    box=$(timeout 10 xdotool search --sync --onlyvisible --name '^vorn$' | head -1)
    [ -n "$box" ] || { fail "taskbar: the start-up box never showed"; kill "$vorn_pid"; return; }
    # Alone on the screen, it is a window of its own: transient for no window not yet shown.
    local startprops
    startprops=$(xprop -id "$box")
    ! grep -q 'WM_TRANSIENT_FOR' <<<"$startprops" ||
        fail "taskbar: the start-up box is transient for another window: $(grep TRANSIENT <<<"$startprops")"
    grep -q '_NET_WM_STATE_MODAL' <<<"$startprops" || fail "taskbar: the start-up box is not modal"
    take_focus "$box" "taskbar: the start-up box" || { kill "$vorn_pid"; return; }
    xdotool key Return
    local window
    window=$(dialog_window) || { fail "taskbar: the dialog never showed"; kill "$vorn_pid"; return; }
    local props
    props=$(xprop -id "$window")
    grep -q '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL$' <<<"$props" ||
        fail "taskbar: the window is no normal window: $(grep WINDOW_TYPE <<<"$props")"
    ! grep -q '_NET_WM_STATE_MODAL' <<<"$props" || fail "taskbar: the window is flagged modal"
    ! grep -q '_NET_WM_STATE_SKIP_TASKBAR' <<<"$props" || fail "taskbar: the window skips the taskbar"
    ! grep -q 'WM_TRANSIENT_FOR' <<<"$props" || fail "taskbar: the window is transient for another"
    local listed
    listed=$(xprop -root _NET_CLIENT_LIST)
    grep -qi "$(printf '0x%x' "$window")" <<<"$listed" ||
        fail "taskbar: the window manager does not list the window ($listed)"
    # A press without a board fails with its box: modal, and transient for the dialog.
    take_focus "$window" "taskbar" || { kill "$vorn_pid"; return; }
    xdotool key --delay 30 Tab Tab Tab Tab space
    box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Error$' | head -1)
    if [ -z "$box" ]; then
        fail "taskbar: the failed press showed no box"
    else
        local boxprops
        boxprops=$(xprop -id "$box")
        grep -q '_NET_WM_STATE_MODAL' <<<"$boxprops" || fail "taskbar: the box is not modal"
        grep -qi "WM_TRANSIENT_FOR(WINDOW): window id # $(printf '0x%x' "$window")" <<<"$boxprops" ||
            fail "taskbar: the box is not transient for the dialog: $(grep TRANSIENT <<<"$boxprops")"
        echo "taskbar: a normal window on the client list; its boxes modal to it"
    fi
    kill "$vorn_pid" 2>/dev/null
    wait "$vorn_pid" 2>/dev/null
}

# The frame (client area and the window manager's extents) of a window, as "x y w h" on the
# screen.
frame_of() {
    local window=$1
    eval "$(xwininfo -id "$window" | awk -F: '
        /Absolute upper-left X/ {print "cx=" $2+0} /Absolute upper-left Y/ {print "cy=" $2+0}
        /Width/ {print "cw=" $2+0} /Height/ {print "ch=" $2+0}')"
    local extents
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    local left right top bottom
    read -r left right top bottom <<<"${extents:-0 0 0 0}"
    echo "$((cx - left)) $((cy - top)) $((cw + left + right)) $((ch + top + bottom))"
}

# On a screen of $1 (WxH) at a scale factor of $2 the dialog lays out smaller and fits, or, where
# $3 is "scrolls", scrolls: wholly on the screen either way (polled: the window is moved there
# once its frame is known), Maximise offered only where it scrolls.
screen_fit() {
    local size=$1 scale=$2 expect=$3
    local saved=$DISPLAY
    start_display "$size" || { fail "screen $size: Xvfb or openbox did not start"; return; }
    QT_SCALE_FACTOR=$scale "$vorn" >"$work/vorn.log" 2>&1 &
    local vorn_pid=$!
    local window
    window=$(dialog_window) || { fail "screen $size: the dialog never showed"; kill "$vorn_pid"; DISPLAY=$saved; return; }
    local sw=${size%x*} sh=${size#*x} x y w h
    on_screen() {
        read -r x y w h <<<"$(frame_of "$window")"
        [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$sw" ] && [ $((y + h)) -le "$sh" ]
    }
    wait_until 5 on_screen || fail "screen $size, scale $scale: the window's frame ${w}x${h} at $x,$y is not wholly on the screen"
    local actions
    actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
    if [ "$expect" = scrolls ]; then
        grep -q MAXIMIZE <<<"$actions" || fail "screen $size: the page scrolls but Maximise is not offered"
    else
        ! grep -q MAXIMIZE <<<"$actions" || fail "screen $size: Maximise is offered for a window of fixed size"
        # Laid out smaller rather than scrolled: the window is as large as its fixed size hints say.
        xprop -id "$window" WM_NORMAL_HINTS | grep -q 'program specified minimum size' ||
            fail "screen $size: the window has no fixed size"
    fi
    echo "screen $size, scale $scale: frame ${w}x${h} at $x,$y ($expect)"
    kill "$vorn_pid" 2>/dev/null
    wait "$vorn_pid" 2>/dev/null
    DISPLAY=$saved
}

# Started with no board at its port; the board plugged in afterwards is found by the next press,
# which goes on: the port is opened, identified, and the start goes out.
late_board() {
    local link=$work/ttyLATE
    rm -f "$link"
    VORN_UI_TRACE=1 "$vorn" --port "$link" >"$work/vorn.log" 2>&1 &
    local vorn_pid=$!
    local window
    window=$(dialog_window) || { fail "late board: the dialog never showed"; kill "$vorn_pid"; return; }
    grep -q $'^box	vorn	VORN Board Not Found' "$work/vorn.log" || fail "late board: no not-found box at start"
    : >"$work/sim.log"
    ln -s "$sim_pty" "$link"
    take_focus "$window" "late board" || { kill "$vorn_pid"; return; }
    # The fourth tab stop after the address field is Start.
    xdotool key --delay 30 Tab Tab Tab Tab space
    local started=
    wait_until 10 logged 1 '^cmd a0' && started=1
    [ -n "$started" ] || fail "late board: the press did not find the board plugged in after start-up"
    grep -q '^dtr-pulse' "$work/sim.log" || fail "late board: the board was not identified first"
    [ -n "$started" ] && echo "late board: found by the next press, which went on"
    kill "$vorn_pid" 2>/dev/null
    wait "$vorn_pid" 2>/dev/null
    rm -f "$link"
}

# Ctrl+L opens the bus log, a window of its own; the Menu key in the address field opens the
# window menu (whose first item, Close, ends the program), not the field's own edit menu.
menu_key_and_log() {
    "$vorn" >"$work/vorn.log" 2>&1 &
    local vorn_pid=$!
    local window
    window=$(dialog_window) || { fail "menu key: the dialog never showed"; kill "$vorn_pid"; return; }
    take_focus "$window" "Ctrl+L" || { kill "$vorn_pid"; return; }
    xdotool key ctrl+l
    local log
    log=$(timeout 10 xdotool search --sync --onlyvisible --name '^Bus Log$' | head -1)
    [ -n "$log" ] || fail "Ctrl+L: no bus log window"
    take_focus "$window" "Menu key" || { kill "$vorn_pid"; return; }
    xdotool key Menu
    # The menu is up once a popup (a window the window manager does not frame) is mapped; then
    # Down and Return take its first item.
    popup_mapped() {
        [ -n "$(xdotool search --onlyvisible --class '^vorn$' 2>/dev/null | while read -r w; do
            xwininfo -id "$w" | grep -q 'Override Redirect State: yes' && echo "$w"; done)" ]
    }
    wait_until 10 popup_mapped || fail "Menu key: no menu came up within 10 s"
    xdotool key --delay 30 Down Return
    if wait_until 10 gone "$vorn_pid"; then
        echo "Menu key: the window menu in the address field; Ctrl+L: the bus log"
    else
        fail "Menu key: the menu in the address field was not the window menu (Close did not end the program)"
        kill "$vorn_pid"
    fi
    wait "$vorn_pid" 2>/dev/null
}

failed=0
startup_box
menu_key_and_log
held_enter
exercise Escape
exercise alt+F4
taskbar_entry
late_board
screen_fit 800x600 2 fits
screen_fit 640x400 2 scrolls
screen_fit 1024x768 1 fits
exit $failed
