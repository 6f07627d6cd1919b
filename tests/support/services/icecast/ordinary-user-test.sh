#!/usr/bin/env bash
# The stream server of the tests started by an ordinary user: the server runs as whoever
# started it, with no hand-over to another owner. Run as root, the check starts it as the
# user nobody, from a copy of the scripts that nobody can read.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/icecast"
cp "$here/common.sh" "$work/"
cp "$here/icecast/icecast.sh" "$work/icecast/"
if [ "$(id -u)" = 0 ]; then
    chown -R nobody:nogroup "$work"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env)
    uid=$(id -u nobody)
else
    as_user=()
    uid=$(id -u)
fi
dir=$work/service

stop() { "${as_user[@]}" "$work/icecast/icecast.sh" stop "$dir" || true; }
trap 'stop; rm -rf "$work"' EXIT
"${as_user[@]}" "$work/icecast/icecast.sh" start "$dir"
pid=$(cat "$dir/icecast.pid")
owner=$(stat -c %u "/proc/$pid")
if [ "$owner" != "$uid" ]; then
    echo "the stream server runs as uid $owner, not as the user who started it ($uid)"
    exit 1
fi
if grep -q changeowner "$dir/icecast.xml"; then
    echo "an ordinary user's config still asks to change the owner"
    exit 1
fi
echo "icecast service: runs as uid $uid without an owner change"
