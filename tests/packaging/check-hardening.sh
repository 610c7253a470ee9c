#!/usr/bin/env bash
# The hardening of the build tree's programs and libraries: check-hardening.sh ELF...
# From the files (hardening-check): stack protector, PIE, RELRO, BIND_NOW. From the compile
# commands: the flags that leave no sure mark in a file (fortified calls, where no call could be
# checked; control-flow protection, which Debian's C library start files drop at link time) and
# stack clash protection. $COMPILE_COMMANDS is the build's compile_commands.json.
set -uo pipefail
command -v hardening-check >/dev/null || { echo "SKIPPED: no hardening-check (devscripts)"; exit 77; }
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

hardening-check --nofortify --nocfprotection "$@" || fail "hardening-check (above)"

wanted=(-fstack-protector-strong -fstack-clash-protection)
[ "$(uname -m)" = x86_64 ] && wanted+=(-fcf-protection)
# Fortification needs optimisation; a Debug build leaves it out on purpose.
[ "$BUILD_TYPE" != Debug ] && wanted+=(-D_FORTIFY_SOURCE=2)
commands=$(grep '"command":' "$COMPILE_COMMANDS")
[ -n "$commands" ] || fail "no compile commands in $COMPILE_COMMANDS"
for flag in "${wanted[@]}"; do
    missing=$(grep -cvF -- " $flag " <<<"$commands")
    [ "$missing" -eq 0 ] || fail "$missing compile commands lack $flag"
done
if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
