#!/usr/bin/env bash
# The sound-server service of the tests: a private PulseAudio server with three null sinks,
# "station", "phones" and "micfeed", everything inside DIR. The default source is
# "micfeed.monitor": what a test plays to "micfeed" is what the station hears as its microphone.
#   pulse.sh start DIR   starts it, waits until it answers, and writes its PID to DIR/pulse.pid
#   pulse.sh stop DIR    stops it
# The tests reach it through PULSE_SERVER=unix:DIR/native. A null sink's monitor source
# ("station.monitor") records what was played to it.
set -euo pipefail

action=${1:?usage: pulse.sh start|stop DIR}
dir=${2:?usage: pulse.sh start|stop DIR}
timeout_s=20
# shellcheck source=../common.sh
. "$(dirname "$0")/../common.sh"

stop() {
    stop_pid "$dir/pulse.pid" pulseaudio
}

# The server's and the probe's environment: a home and runtime folder of their own, so no
# user's server, cookie or configuration is touched.
# A plain command (not a function) runs it, so a background start leaves the server's own PID
# in $!, not a subshell's.
service_vars=(PATH="$PATH" HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/home/.config"
    PULSE_RUNTIME_PATH="$dir/run" PULSE_STATE_PATH="$dir/home/state" PULSE_SERVER="unix:$dir/native")
service_env() {
    env -i "${service_vars[@]}" "$@"
}

start() {
    require_tools pulse pulseaudio pactl
    stop
    rm -rf "$dir"
    mkdir -p "$dir/home" "$dir/run"
    chmod 700 "$dir/run"

    # -n: no default script, only the modules named here. As root PulseAudio only warns when
    # it runs as a per-user server (--system=false); the socket allows anonymous clients, so
    # no cookie is needed.
    env -i "${service_vars[@]}" pulseaudio -n --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit \
        --use-pid-file=false --log-target=stderr \
        --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        --load="module-null-sink sink_name=station rate=48000 sink_properties=device.description=Station" \
        --load="module-null-sink sink_name=phones rate=48000 sink_properties=device.description=Phones" \
        --load="module-null-sink sink_name=micfeed rate=44100 sink_properties=device.description=Micfeed" \
        </dev/null >"$dir/pulse.log" 2>&1 &
    echo $! >"$dir/pulse.pid"

    local deadline=$((SECONDS + timeout_s))
    while [ $SECONDS -lt $deadline ]; do
        if service_env pactl info >/dev/null 2>&1; then
            service_env pactl set-default-source micfeed.monitor
            echo "pulse service: PulseAudio ready on unix:$dir/native"
            return 0
        fi
        sleep 0.2
    done
    echo "pulse service: PulseAudio did not answer within ${timeout_s} s on unix:$dir/native; see $dir/pulse.log"
    cat "$dir/pulse.log" 2>/dev/null || true
    stop
    exit 1
}

case "$action" in
start) start ;;
stop) stop ;;
*) echo "usage: pulse.sh start|stop DIR"; exit 2 ;;
esac
