# Shared by the service scripts beside this file (sourced, not run).

# Stops the process in PIDFILE when it is still the program NAME (a PID may be reused):
# a polite kill, up to five seconds to go, then a hard one.
stop_pid() {
    local pidfile=$1 name=$2 pid
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    if [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "$name"; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 100); do
            [ -e "/proc/$pid" ] || break
            sleep 0.05
        done
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
}

# Fails with a plain message when one of the tools is missing: require_tools SERVICE TOOL...
require_tools() {
    local service=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$service service: $tool is not installed (make deps)"; exit 1; }
    done
}
