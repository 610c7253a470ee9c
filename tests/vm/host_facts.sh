#!/bin/sh
# Run in the VM by test_runner.py: what the test host gives a job, one fact a line, and a line on
# standard error with an exit status of its own, so that the three are seen to come back apart.
fact() { printf '%s=%s\n' "$1" "$2"; }
fact kernel "$(uname -r)"
fact modules "$(cut -d' ' -f1 /proc/modules | sort | tr '\n' ' ')"
fact stub "$(i2cget -y 0 0x50 0x00 2>&1)"
fact i2c_nodes "$(ls /dev/i2c-* 2>&1 | tr '\n' ' ')"
fact cuse "$(test -c /dev/cuse && echo yes)"
fact ptmx "$(readlink /dev/ptmx)"
fact pty "$(/usr/bin/python3 -c 'import os; m, s = os.openpty(); print(os.ttyname(s))')"
fact root_read_only "$(touch /vorn-vm-probe 2>/dev/null && echo no || echo yes)"
fact run "$(touch /run/probe && echo writable)"
fact tmp "$(touch /tmp/probe && echo writable)"
fact host_tmp "$(cat "$VORN_VM_HOST_TMP/seen")"
fact host_tmp_write "$(echo written > "$VORN_VM_HOST_TMP/written" && echo done)"
fact passed "$VORN_VM_PROBE"
fact extra "$EXTRA"
fact cwd "$(pwd)"
echo "to standard error" >&2
exit 7
