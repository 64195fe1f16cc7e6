#!/bin/sh
# Installs the build into a temporary prefix and checks what landed there.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/velquor share/velquor/Vqv12.hlp share/applications/velquor.desktop \
         share/icons/hicolor/scalable/apps/velquor.svg; do
    [ -f "$prefix/$f" ] || { echo "install: $f is missing" >&2; exit 1; }
done
[ -x "$prefix/bin/velquor" ] || { echo "install: velquor is not executable" >&2; exit 1; }
desktop-file-validate "$prefix/share/applications/velquor.desktop"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/velquor.svg"
echo "install: all files in place"
