# Sourced by the scripts that run the program against the fake service.
#
# start_fake_service BIN PORT LOG [OPTION...]: starts BIN/fake-meteo-service on PORT in the
# background, its output in LOG, and returns once it listens; its process is in fake_pid.
start_fake_service() {
    local bin=$1 port=$2 log=$3
    shift 3
    "$bin/fake-meteo-service" --port "$port" "$@" > "$log" 2>&1 &
    fake_pid=$!
    for _ in $(seq 100); do
        # It writes its port once it listens.
        grep -qx "$port" "$log" 2>/dev/null && return 0
        kill -0 "$fake_pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$log"
    echo "the fake service did not start"
    return 1
}
