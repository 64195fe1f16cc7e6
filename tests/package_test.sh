#!/bin/sh
# Builds the Debian package from the build and holds it to lintian: no error, no warning.
set -eu
build=$1
# Packed under the strictest umask a builder may have: the package's modes are its own.
umask 077
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=$(ls "$out"/*.deb)
report=$(lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'root privileges' || true)
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || { echo "package: $report" >&2; exit 1; }
[ -z "$report" ] || { echo "package: $report" >&2; exit 1; }
echo "package: $(basename "$deb") is lintian-clean"
