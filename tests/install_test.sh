#!/bin/sh
# Installs the build into a temporary prefix and checks what landed there: every file, and the
# desktop entry, the manual page and the AppStream metadata each passing its validator.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
# Installed under the strictest umask, into a prefix whose share/ was there before with a mode
# and a file of its own: every folder the install made opens to everyone, and share/ keeps
# its mode.
mkdir -m 750 "$prefix/share"
: > "$prefix/share/other"
(umask 077 && cmake --install "$build" --prefix "$prefix" >/dev/null)
closed=$(find "$prefix" -mindepth 1 -type d ! -perm 755 -printf '%m %P\n')
[ "$closed" = "750 share" ] || { echo "install: folders of other modes: $closed" >&2; exit 1; }
for f in bin/velquor share/velquor/Vqv12.hlp share/applications/velquor.desktop \
         share/icons/hicolor/scalable/apps/velquor.svg share/man/man1/velquor.1.gz \
         share/metainfo/org.velquor.velquor.metainfo.xml \
         share/doc/velquor/copyright share/doc/velquor/changelog.gz \
         share/bash-completion/completions/velquor share/zsh/vendor-completions/_velquor \
         share/fish/vendor_completions.d/velquor.fish share/icons/hicolor/48x48/apps/velquor.png; do
    [ -f "$prefix/$f" ] || { echo "install: $f is missing" >&2; exit 1; }
done
[ -x "$prefix/bin/velquor" ] || { echo "install: velquor is not executable" >&2; exit 1; }
[ -x "$prefix/libexec/velquor/velquor-window" ] || { echo "install: velquor-window is not executable" >&2; exit 1; }
# The installed velquor finds the installed window program and becomes it: the window runs
# until it is stopped, where a missing one would end at once with a message.
config=$(mktemp -d)
status=0
errors=$(XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/velquor" 2>&1 >/dev/null) || status=$?
rm -rf "$config"
[ "$status" -eq 124 ] || { echo "install: velquor did not start the window ($status): $errors" >&2; exit 1; }
desktop-file-validate "$prefix/share/applications/velquor.desktop"
grep -q '^Exec=velquor %f$' "$prefix/share/applications/velquor.desktop"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/velquor.svg"
file "$prefix/share/icons/hicolor/48x48/apps/velquor.png" | grep -q 'PNG image data, 48 x 48' ||
    { echo "install: the 48 x 48 icon is no 48 x 48 PNG" >&2; exit 1; }
# Velquor never becomes the default for plain text, which it cannot read in general: beside an
# editor that takes text/plain, on a desktop of nothing else, the editor opens a note.
desktop=$(mktemp -d)
mkdir -p "$desktop/data/applications" "$desktop/config"
cp "$prefix/share/applications/velquor.desktop" "$desktop/data/applications/"
printf '[Desktop Entry]\nType=Application\nName=Editor\nExec=true %%f\nMimeType=text/plain;\n' \
    > "$desktop/data/applications/zeditor.desktop"
update-desktop-database "$desktop/data/applications"
default_for() {
    env -i PATH=/usr/bin:/bin HOME="$desktop" XDG_DATA_HOME="$desktop/data" XDG_DATA_DIRS="$desktop/data:/usr/share" \
        XDG_CONFIG_HOME="$desktop/config" xdg-mime query default "$1"
}
plain=$(default_for text/plain)
forms=$(default_for application/x-www-form-urlencoded)
rm -rf "$desktop"
[ "$plain" = zeditor.desktop ] || { echo "install: the default for text/plain is $plain" >&2; exit 1; }
[ "$forms" = velquor.desktop ] || { echo "install: form results open with $forms" >&2; exit 1; }
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.velquor.velquor.metainfo.xml" >/dev/null
# The manual page formats without a single warning, on a terminal of UTF-8 and on one of
# ASCII alone (a user with no locale set), and names every option.
for locale in C.UTF-8 C; do
    warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/velquor.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "install: the manual page in $locale: $warnings" >&2; exit 1; }
done
page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/velquor.1.gz" 2>/dev/null)
# printf, not echo: sh's echo reads the page's backslashes (C:\fakepath) as escapes, and \c ends it.
for option in --help --version --export --output --layout --case --recursive --jobs \
              --files-from --files0-from --csv-formulas --match --where --null; do
    printf '%s\n' "$page" | grep -q -- "$option" || { echo "install: the manual page lacks $option" >&2; exit 1; }
done
# The synopsis breaks no option with a hyphen, at any width a terminal may have.
for width in 40 50 60 70 80 100; do
    MANWIDTH=$width man -l "$prefix/share/man/man1/velquor.1.gz" 2>/dev/null | sed -n '/^SYNOPSIS/,/^DESCRIPTION/p' |
        grep -q -- '‐$' && { echo "install: the synopsis is hyphenated at $width columns" >&2; exit 1; }
done
# The completion offers the options and the formats.
complete() {
    bash -c '. "$1"; COMP_LINE="velquor $2"; COMP_POINT=${#COMP_LINE}; _velquor; echo "${COMPREPLY[*]}"' \
        sh "$prefix/share/bash-completion/completions/velquor" "$1"
}
[ "$(complete '--export ')" = "text csv jsonl names" ] || { echo "install: the completion of --export" >&2; exit 1; }
complete '--fi' | grep -q -- '--files0-from=' || { echo "install: the completion of options" >&2; exit 1; }
echo "install: all files in place and valid"
