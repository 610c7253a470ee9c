#!/usr/bin/env bash
# CI hardening: the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer, a
# short run of every libFuzzer target over its seeds, and a vorn-cli session under valgrind.
# Exits non-zero when any part fails; prints a summary either way.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=${VORN_HARDENING_DIR:-$root/build-hardening}
jobs=${VORN_JOBS:-$(nproc)}
fuzz_runs=${VORN_FUZZ_RUNS:-20000}
fuzzers=(fuzz_hex_field fuzz_reply_judge fuzz_exchange_sequence fuzz_cli_parser)

scripts/install-deps.sh clang libclang-rt-14-dev valgrind || exit 1
mkdir -p "$work"

summary=()
failed=0
# step NAME COMMAND...: runs the command, notes its outcome and time.
step() {
    local name=$1 start status
    shift
    start=$(date +%s)
    echo "=== $name"
    "$@"
    status=$?
    local took=$(($(date +%s) - start))
    if [ $status -eq 0 ]; then
        summary+=("ok      ${took}s  $name")
    else
        summary+=("FAILED  ${took}s  $name (status $status)")
        failed=1
    fi
    return $status
}

sanitizer_suite() {
    local dir=$work/asan
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON \
        -DVORN_BUILD_BENCHMARKS=OFF >/dev/null &&
        cmake --build "$dir" -j "$jobs" >/dev/null &&
        (
            cd "$dir" &&
                # Every report ends the process with an error; leaks are reported at exit.
                # Children (vorn-cli, vorn-sim, vorn) inherit these settings. Qt reports no
                # leak offscreen, so there are no suppressions.
                export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
                export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
                # As many side by side as the plain runs: the sanitizers slow every program
                # several times over, and the tests hold the board's real time-outs. The
                # window-manager script drives real keys with fixed pauses that the slowed
                # dialog cannot keep to; both plain builds run it.
                ctest --output-on-failure -j 4 -E '^ui[.]window_manager$'
        )
}

fuzz_build() {
    cmake -S "$root" -B "$work/fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVORN_BUILD_FUZZERS=ON -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCHMARKS=OFF \
        -DVORN_WERROR="${VORN_WERROR:-OFF}" >/dev/null &&
        cmake --build "$work/fuzz" --target vorn_fuzzers -j "$jobs" >/dev/null
}

# fuzz_smoke TARGET: a bounded run from the seeds; new inputs go to a scratch folder, not the
# repository's corpus.
fuzz_smoke() {
    local target=$1 scratch=$work/fuzz-corpus/$1
    mkdir -p "$scratch"
    "$work/fuzz/bin/$target" -runs="$fuzz_runs" -artifact_prefix="$work/fuzz-$target-" \
        "$scratch" "$root/fuzz/corpus/$target" 2>"$work/fuzz-$target.log" ||
        { tail -n 40 "$work/fuzz-$target.log"; return 1; }
    grep -E '^Done' "$work/fuzz-$target.log"
}

plain_build() {
    cmake -S "$root" -B "$work/plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_BUILD_GUI=OFF \
        -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCHMARKS=OFF >/dev/null &&
        cmake --build "$work/plain" --target vorn-cli vorn-sim -j "$jobs" >/dev/null
}

# valgrind_session: vorn-cli's commands against vorn-sim, each under valgrind; any invalid
# access or leak is an error. The four COMn point at the simulator or at nothing.
valgrind_session() {
    local bin=$work/plain/bin status=0
    local vg=(valgrind --quiet --error-exitcode=1 --leak-check=full
        --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible)
    coproc SIM { exec "$bin/vorn-sim" --log "$work/valgrind-sim.log"; }
    local sim_pid=$SIM_PID port
    read -r port <&"${SIM[0]}"
    export VORN_COM1=$port VORN_COM2=$work/no-such-port-2 VORN_COM3=$work/no-such-port-3 \
        VORN_COM4=$work/no-such-port-4
    local session=(
        "ports"
        "scan"
        "scan --list"
        "transfer -y w3@0x50 0x10 0x42 0x43"
        "transfer -y w1@0x50 0x10 r2"
        "raw start write a0 write 10 start write a1 read-ack read-nack stop reset"
    )
    for command in "${session[@]}"; do
        echo "valgrind vorn-cli $command"
        # shellcheck disable=SC2086
        "${vg[@]}" "$bin/vorn-cli" $command >/dev/null || { echo "  failed"; status=1; }
    done
    kill "$sim_pid"
    wait "$sim_pid" 2>/dev/null

    # The failure paths: the board vanishes after five commands; exit 1 is the program's own.
    coproc SIM { exec "$bin/vorn-sim" --disconnect-after 5; }
    sim_pid=$SIM_PID
    read -r port <&"${SIM[0]}"
    export VORN_COM1=$port
    echo "valgrind vorn-cli scan (board vanishes)"
    "${vg[@]/--error-exitcode=1/--error-exitcode=99}" "$bin/vorn-cli" scan >/dev/null 2>&1
    [ $? -eq 1 ] || { echo "  failed"; status=1; }
    kill "$sim_pid"
    wait "$sim_pid" 2>/dev/null
    return $status
}

overall_start=$(date +%s)
step "sanitizer build and test suite (ASan, UBSan)" sanitizer_suite
if step "fuzzer build (clang, libFuzzer)" fuzz_build; then
    for target in "${fuzzers[@]}"; do
        step "fuzz smoke $target (-runs=$fuzz_runs)" fuzz_smoke "$target"
    done
fi
step "plain build of vorn-cli and vorn-sim" plain_build &&
    step "valgrind vorn-cli session against vorn-sim" valgrind_session

echo
echo "=== hardening summary ($(($(date +%s) - overall_start))s)"
printf '  %s\n' "${summary[@]}"
exit $failed
