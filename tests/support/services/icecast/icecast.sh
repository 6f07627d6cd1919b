#!/usr/bin/env bash
# The stream server of the tests: Debian's icecast2 on loopback with a generated config,
# everything inside DIR. Icecast refuses to run as root, so as root the config hands it
# over to the icecast2 user once the ports are bound; anyone else runs it as themselves.
#   icecast.sh start DIR   picks free ports, writes DIR/icecast.xml, a test CA and a
#                          server certificate for localhost, starts the server, waits
#                          until it answers, and writes DIR/service.env for the tests
#   icecast.sh stop DIR    stops it
#   icecast.sh restart DIR starts it again on the same ports (after a stop)
# DIR/service.env holds: port (HTTP and Icecast sources), tls_port (TLS sources),
# shoutcast_port (the Shoutcast mount "/sc"; its source port is the one above), the
# source and admin passwords, and ca (the test CA that signed the TLS certificate).
set -euo pipefail

action=${1:?usage: icecast.sh start|stop|restart DIR}
dir=${2:?usage: icecast.sh start|stop|restart DIR}
timeout_s=20
if [ "$(id -u)" = 0 ]; then
    changeowner="<changeowner><user>icecast2</user><group>icecast</group></changeowner>"
else
    changeowner=""
fi
# shellcheck source=../common.sh
. "$(dirname "$0")/../common.sh"

stop() {
    stop_pid "$dir/icecast.pid" icecast2
}

# Free loopback ports: N of them, the Shoutcast one with a free neighbour above.
free_ports() {
    python3 - <<'PY'
import socket
def free(n=0):
    s = socket.socket(); s.bind(("127.0.0.1", n)); p = s.getsockname()[1]; s.close(); return p
ports = [free(), free()]
while True:
    p = free()
    try:
        s = socket.socket(); s.bind(("127.0.0.1", p + 1)); s.close(); break
    except OSError:
        continue
print(ports[0], ports[1], p)
PY
}

configure() {
    read -r port tls_port shoutcast_port < <(free_ports)
    mkdir -p "$dir/log"
    cat >"$dir/ext.cnf" <<CNF
subjectAltName=DNS:localhost
basicConstraints=CA:FALSE
CNF
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 30 \
        -subj "/CN=Quorvane Test CA" >/dev/null 2>&1
    openssl req -newkey rsa:2048 -nodes -keyout "$dir/server.key" -out "$dir/server.csr" \
        -subj "/CN=localhost" >/dev/null 2>&1
    openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
        -out "$dir/server.crt" -days 30 -extfile "$dir/ext.cnf" >/dev/null 2>&1
    cat "$dir/server.crt" "$dir/server.key" >"$dir/server.pem"
    cat >"$dir/icecast.xml" <<XML
<icecast>
  <location>Test</location>
  <admin>test@localhost</admin>
  <limits>
    <clients>100</clients>
    <sources>20</sources>
    <queue-size>524288</queue-size>
    <client-timeout>30</client-timeout>
    <header-timeout>15</header-timeout>
    <source-timeout>10</source-timeout>
    <burst-size>65535</burst-size>
  </limits>
  <authentication>
    <source-password>hackme</source-password>
    <relay-password>hackme</relay-password>
    <admin-user>admin</admin-user>
    <admin-password>adminpw</admin-password>
  </authentication>
  <hostname>localhost</hostname>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <listen-socket><port>$tls_port</port><bind-address>127.0.0.1</bind-address><ssl>1</ssl></listen-socket>
  <listen-socket><port>$shoutcast_port</port><bind-address>127.0.0.1</bind-address><shoutcast-mount>/sc</shoutcast-mount></listen-socket>
  <fileserve>1</fileserve>
  <paths>
    <basedir>/usr/share/icecast2</basedir>
    <logdir>$dir/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot>
    <adminroot>/usr/share/icecast2/admin</adminroot>
    <pidfile>$dir/log/icecast.pid</pidfile>
    <ssl-certificate>$dir/server.pem</ssl-certificate>
  </paths>
  <logging>
    <accesslog>access.log</accesslog>
    <errorlog>error.log</errorlog>
    <loglevel>3</loglevel>
  </logging>
  <security>
    <chroot>0</chroot>
    $changeowner
  </security>
</icecast>
XML
    cat >"$dir/service.env" <<ENV
port=$port
tls_port=$tls_port
shoutcast_port=$shoutcast_port
source_password=hackme
admin_user=admin
admin_password=adminpw
ca=$dir/ca.pem
ENV
    [ -z "$changeowner" ] || chown -R icecast2:icecast "$dir/log"
    chmod 644 "$dir/server.pem" "$dir/icecast.xml"
}

answers() {
    python3 - "$1" <<'PY'
import socket, sys
try:
    s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=1)
    s.sendall(b"GET /status-json.xsl HTTP/1.0\r\n\r\n")
    sys.exit(0 if s.recv(12).startswith(b"HTTP/1.0 200") else 1)
except OSError:
    sys.exit(1)
PY
}

start() {
    require_tools icecast icecast2 openssl python3
    stop
    mkdir -p "$dir"
    # Handed over to icecast2, the server still reads its certificate here.
    chmod 755 "$dir"
    if [ "$1" = fresh ] || [ ! -f "$dir/icecast.xml" ]; then
        rm -rf "${dir:?}/"*
        configure
    fi
    # shellcheck disable=SC1091
    . "$dir/service.env"
    icecast2 -c "$dir/icecast.xml" </dev/null >>"$dir/log/stdout.log" 2>&1 &
    echo $! >"$dir/icecast.pid"
    local deadline=$((SECONDS + timeout_s))
    while [ $SECONDS -lt $deadline ]; do
        if answers "$port"; then
            echo "icecast service: listening on 127.0.0.1:$port (TLS $tls_port, Shoutcast $shoutcast_port)"
            return 0
        fi
        sleep 0.1
    done
    echo "icecast service: no answer on 127.0.0.1:$port within ${timeout_s} s; see $dir/log"
    cat "$dir/log/"*.log 2>/dev/null | tail -40 || true
    stop
    exit 1
}

case "$action" in
start) start fresh ;;
restart) start reuse ;;
stop) stop ;;
*) echo "usage: icecast.sh start|stop|restart DIR"; exit 2 ;;
esac
