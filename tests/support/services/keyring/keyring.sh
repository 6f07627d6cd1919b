#!/usr/bin/env bash
# The keyring service of the tests: a private session D-Bus with gnome-keyring's Secret
# Service on it, unlocked with an empty password, everything inside DIR.
#   keyring.sh start DIR   starts both, waits until the Secret Service answers a store and
#                          lookup round trip, and writes their PIDs to DIR/*.pid
#   keyring.sh stop DIR    stops them
# The tests reach the bus through DBUS_SESSION_BUS_ADDRESS=unix:path=DIR/bus.
set -euo pipefail

action=${1:?usage: keyring.sh start|stop DIR}
dir=${2:?usage: keyring.sh start|stop DIR}
timeout_s=20
# shellcheck source=../common.sh
. "$(dirname "$0")/../common.sh"

stop() {
    stop_pid "$dir/keyring.pid" gnome-keyring-daemon
    stop_pid "$dir/dbus.pid" dbus-daemon
    rm -f "$dir/bus"
}

# The environment of the daemons and of the probe: the bus, and a home of their own.
# A plain command (not a function) runs the daemon, so a background start leaves its own PID
# in $!, not a subshell's.
service_vars=(PATH="$PATH" HOME="$dir/home" XDG_DATA_HOME="$dir/home/.local/share"
    XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/run"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus")
service_env() {
    env -i "${service_vars[@]}" "$@"
}

start() {
    require_tools keyring dbus-daemon gnome-keyring-daemon secret-tool
    stop
    rm -rf "$dir"
    mkdir -p "$dir/home" "$dir/run"
    chmod 700 "$dir/run"

    # A session bus of our own: only this folder's socket, nothing activated on demand.
    cat >"$dir/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --config-file="$dir/session.conf" --fork --print-pid=3 3>"$dir/dbus.pid" </dev/null >"$dir/dbus.log" 2>&1
    # gnome-keyring reads the login keyring's password as one line on stdin: an empty line
    # creates the login keyring with the empty password, unlocked (no line at all would
    # ask a prompter that a headless machine does not have).
    printf '\n' | env -i "${service_vars[@]}" gnome-keyring-daemon --foreground --unlock --components=secrets \
        >"$dir/keyring.log" 2>&1 &
    echo $! >"$dir/keyring.pid"

    local deadline=$((SECONDS + timeout_s)) answer=""
    while [ $SECONDS -lt $deadline ]; do
        if printf 'ready' | service_env secret-tool store --label=probe fixture quorvane-probe >/dev/null 2>&1; then
            answer=$(service_env secret-tool lookup fixture quorvane-probe 2>/dev/null || true)
            if [ "$answer" = ready ]; then
                service_env secret-tool clear fixture quorvane-probe >/dev/null 2>&1 || true
                echo "keyring service: Secret Service ready on unix:path=$dir/bus"
                return 0
            fi
        fi
        sleep 0.2
    done
    echo "keyring service: the Secret Service did not answer within ${timeout_s} s on unix:path=$dir/bus;" \
        "see $dir/keyring.log and $dir/dbus.log"
    cat "$dir/keyring.log" "$dir/dbus.log" 2>/dev/null || true
    stop
    exit 1
}

case "$action" in
start) start ;;
stop) stop ;;
*) echo "usage: keyring.sh start|stop DIR"; exit 2 ;;
esac
