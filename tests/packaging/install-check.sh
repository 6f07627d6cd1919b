#!/usr/bin/env bash
# Installs the build in BUILD into a temporary prefix and checks what a package would ship:
# the program, its demo audio, its desktop entry, icons and metainfo in the standard places,
# the entry and the metainfo clean in Debian's validators.
set -euo pipefail
build=${1:?usage: install-check.sh BUILD}
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "install check: $tool is not installed (make deps-test)"; exit 1; }
done
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
id=org.quorvane.Quorvane
status=0
for file in bin/quorvane share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/64x64/apps/$id.png \
    share/icons/hicolor/256x256/apps/$id.png; do
    [ -s "$prefix/$file" ] || { echo "install check: $file is missing"; status=1; }
done
ls "$prefix"/share/quorvane/DemoStation/Music/*.m4a >/dev/null 2>&1 ||
    { echo "install check: the demo station's audio is missing"; status=1; }
grep -qx 'StartupWMClass=quorvane' "$prefix/share/applications/$id.desktop" ||
    { echo "install check: the desktop entry does not name the window's class"; status=1; }
desktop-file-validate "$prefix/share/applications/$id.desktop" || status=1
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || status=1
[ $status = 0 ] && echo "install check: every file is in place and valid"
exit $status
