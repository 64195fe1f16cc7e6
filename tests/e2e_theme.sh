#!/bin/sh
# The built program in a real X server under the desktop's GTK theme, light and dark: the
# window's controls (buttons, drop-down list, scroll bar, progress bar, captions) show the
# same colours under both, those of the window's own design.
set -eu
velquor=$1
grabwindow=$2

. "$(dirname "$0")/e2e.sh"

if [ ! -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqgtk3.so ] &&
   ! ls /usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so >/dev/null 2>&1; then
    fail "the GTK platform theme of Qt is not installed (scripts/install-deps installs it)"
fi
printf 'name=Ann&city=Paris' > "$work/forms/a.txt"

# Inside the Copy and Exit buttons, the drive list, the directory list's scroll bar, the
# progress bar, and the grey behind a caption.
points="30,372 30,404 120,52 140,150 400,432 590,62"

# The colours at the points as the window shows them now; true when they are as $shown was,
# which they become.
steady_colours() {
    # shellcheck disable=SC2086
    now=$("$grabwindow" "$window" "$work/shot.png" $points) || fail "the window could not be read"
    [ -n "$shown" ] && [ "$now" = "$shown" ] && return 0
    shown=$now
    return 1
}

# The colours at the points, in the window opened with `theme` (empty: none) and GTK_THEME.
colours() {
    XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME="$1" GTK_THEME="$2" \
        "$velquor" 2>/dev/null &
    app=$!
    find_window "the window did not open"
    # Read once the window stands still: the same colours twice in a row.
    shown=""
    eventually steady_colours || fail "the window's colours never stood still"
    echo "$shown"
    kill "$app"
    wait "$app" 2>/dev/null || true
}

plain=$(colours "" "")
dark=$(colours gtk3 Adwaita:dark)
# Point by point, each channel within 16 of the default's: the theme's own scroll-bar
# shades may differ a little, its dark ones not at all.
echo "$plain" | while read -r point colour; do
    other=$(echo "$dark" | awk -v p="$point" '$1 == p { print $2 }')
    [ -n "$other" ] || fail "no colour read at $point"
    for at in 2 4 6; do
        a=$(printf '%d' "0x$(echo "$colour" | cut -c"$at"-"$((at + 1))")")
        b=$(printf '%d' "0x$(echo "$other" | cut -c"$at"-"$((at + 1))")")
        d=$((a > b ? a - b : b - a))
        [ "$d" -le 16 ] || fail "the dark theme changed the colour at $point: $colour by default, $other under it"
    done
done
echo "e2e-theme: the window keeps its colours under a dark GTK theme"
