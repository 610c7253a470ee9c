# Sourced by the scripts that run programs against the virtual adapter.

# start_vorn_sim PROGRAM [OPTIONS...]: starts the simulator in the background and waits up to five
# seconds for the terminal path it prints first. Sets sim_pid, and sim_pty to that path; fails
# when no terminal came.
start_vorn_sim() {
    local first_line
    first_line=$(mktemp)
    "$@" >"$first_line" &
    sim_pid=$!
    for _ in $(seq 100); do
        [ -s "$first_line" ] && break
        sleep 0.05
    done
    sim_pty=$(head -n 1 "$first_line")
    rm -f "$first_line"
    [ -c "$sim_pty" ]
}
