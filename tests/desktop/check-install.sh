#!/usr/bin/env bash
# Installs the build into a throw-away prefix as a user would, checks that everything lands where
# the desktop looks for it, validates the .desktop file and the AppStream metainfo, and opens a
# document with the installed program (when a display and a session bus are there).
# Usage: check-install.sh BUILD_DIR. Exits 77 (skipped) when a validator is missing.
set -euo pipefail
build=$1
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/bootstrap installs it)"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

appid=com.tarnbridge.Inkwarden
expected=(
  bin/inkwarden
  libexec/inkwarden-reader
  share/applications/$appid.desktop
  share/metainfo/$appid.metainfo.xml
  share/icons/hicolor/scalable/apps/$appid.svg
  share/icons/hicolor/symbolic/apps/$appid-symbolic.svg
  share/dbus-1/services/$appid.service
  share/inkwarden/Inkwarden_InkwardenApp.bundle/styles/inkwarden.css
  share/inkwarden/Inkwarden_InkwardenApp.bundle/js/highlight.min.js
  share/inkwarden/Inkwarden_InkwardenApp.bundle/fonts/Newsreader-Variable.ttf
)
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || { echo "FAIL: $file was not installed"; exit 1; }
done
grep -qx "Exec=$prefix/bin/inkwarden --gapplication-service" "$prefix/share/dbus-1/services/$appid.service" ||
  { echo "FAIL: the bus activation file does not start the installed program"; exit 1; }

desktop-file-validate "$prefix/share/applications/$appid.desktop"
appstreamcli validate --no-net --strict "$prefix/share/metainfo/$appid.metainfo.xml" >/dev/null ||
  { appstreamcli validate --no-net --explain "$prefix/share/metainfo/$appid.metainfo.xml"; exit 1; }

version=$("$prefix/bin/inkwarden" --version)
[[ "$version" == "Inkwarden "* ]] || { echo "FAIL: --version said '$version'"; exit 1; }

if [ -z "${DISPLAY:-}" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "installed and validated; opening a document needs a display and a session bus"
  exit 0
fi
# The installed program finds its bundle under the prefix and opens a document from there.
mkdir -p "$work/config" "$work/data"
printf '# Installed\n' > "$work/installed.md"
XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data GTK_A11Y=none "$prefix/bin/inkwarden" "$work/installed.md" &
pid=$!
for _ in $(seq 200); do
  grep -q installed.md "$work/config/inkwarden/preferences.json" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
gdbus call --session --dest $appid --object-path /com/tarnbridge/Inkwarden \
  --method org.freedesktop.Application.ActivateAction quit '[]' '{}' >/dev/null || true
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the installed program exited with $status"; exit 1; }
grep -q installed.md "$work/config/inkwarden/preferences.json" ||
  { echo "FAIL: the installed program did not open the document"; exit 1; }
echo "installed, validated, and the installed program opened a document"
