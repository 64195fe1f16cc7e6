#!/bin/sh
# The window as a user meets it in a real X server: part of an answer dragged over and copied
# with Ctrl+C; a subfolder that appears leaves the focus where it was, so Return does not
# quit; the help opens beside the window, not over it; started under LANGUAGE=de it speaks
# German (its help window's title), under a language it has no translation for, English.
set -eu
velquor=$1
grabwindow=$2

screen=1600x900x24 # the room of a laptop: the help beside the window, narrowed to it
. "$(dirname "$0")/e2e.sh"

printf 'note=order+4711+arrived' > "$work/forms/a.txt"
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$velquor" 2>"$work/velquor.log" &
app=$!
find_window "the window did not appear"
activate_window

# The answer's first line starts at the answer box's left (x 330, y 112 in the window): a
# drag over its first five characters, "order". The file is clicked, dragged over and copied
# again until the clipboard holds part of the answer: the list fills, and the file decodes,
# in their own time.
drag_and_copy() {
    xdotool mousemove --window "$window" 40 264 click 1 # the file
    xdotool mousemove --window "$window" 331 113 mousedown 1
    xdotool mousemove --window "$window" 360 113
    xdotool mousemove --window "$window" 356 113 mouseup 1
    xdotool key ctrl+c
    copied=$(timeout 1 xclip -o -selection clipboard 2>/dev/null || true)
    case $copied in
    "order"|"orde"|"order ") return 0 ;;
    esac
    return 1
}
eventually drag_and_copy || fail "the drag copied '$copied', not part of the answer"

# The window as it shows now, and whether it still does: two pictures of it alike, and one
# that differs from $work/before.png.
picture() { "$grabwindow" "$window" "$work/$1.png" || fail "the window could not be read"; }
stands_still() {
    picture now
    if [ -f "$work/before.png" ] && cmp -s "$work/now.png" "$work/before.png"; then return 0; fi
    mv "$work/now.png" "$work/before.png"
    return 1
}
changed() { picture now && ! cmp -s "$work/now.png" "$work/before.png"; }

# A subfolder arrives while the file list has the focus, and shows in the directory list:
# Return there decodes, and never presses Exit. Ctrl+C after it copies the file decoded, or
# finds the program gone.
xdotool mousemove --window "$window" 40 264 click 1
rm -f "$work/before.png"
eventually stands_still || fail "the window never stood still"
mkdir "$work/forms/new folder"
eventually changed || fail "the new subfolder did not show"
xdotool key Return ctrl+c
printf 'note    =    order 4711 arrived\r\n' > "$work/expected"
copied_or_ended() { ended || clipboard_holds "$work/expected"; }
eventually copied_or_ended || fail "Return and Ctrl+C after a new subfolder did not copy the file"
ended && { app=""; fail "Return after a new subfolder ended the program"; }

# The help beside the main window.
xdotool key F1
help=$(timeout 10 xdotool search --sync --onlyvisible --name '^Velquor help$' | head -n 1) || fail "no help window"
beside() {
    eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/main_/')"
    eval "$(xdotool getwindowgeometry --shell "$help" | sed 's/^/help_/')"
    [ "$help_X" -ge $((main_X + main_WIDTH)) ] || [ $((help_X + help_WIDTH)) -le "$main_X" ]
}
eventually beside || fail "the help ($help_X+$help_WIDTH) lies over the window ($main_X+$main_WIDTH)"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=""

for language in de:Velquor-Hilfe xx:Velquor\ help; do
    LANGUAGE=${language%%:*} XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$velquor" 2>>"$work/velquor.log" &
    app=$!
    find_window "the window did not appear under LANGUAGE=${language%%:*}"
    activate_window
    xdotool key F1
    timeout 10 xdotool search --sync --onlyvisible --name "^${language#*:}\$" > /dev/null ||
        fail "under LANGUAGE=${language%%:*} the help is not '${language#*:}'"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
done
echo "e2e: part of an answer copied, the focus kept, the help beside the window, German and English"
