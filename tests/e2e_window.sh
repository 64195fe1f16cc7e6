#!/bin/sh
# The window as a user meets it in a real X server: part of an answer dragged over and copied
# with Ctrl+C; a subfolder that appears leaves the focus where it was, so Return does not
# quit; the help opens beside the window, not over it; started under LANGUAGE=de it speaks
# German (its help window's title), under a language it has no translation for, English.
set -eu
velquor=$1

screen=1600x900x24 # the room of a laptop: the help beside the window, narrowed to it
. "$(dirname "$0")/e2e.sh"

printf 'note=order+4711+arrived' > "$work/forms/a.txt"
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$velquor" 2>"$work/velquor.log" &
app=$!
find_window "the window did not appear"
activate_window
sleep 0.3
xdotool mousemove --window "$window" 40 264 click 1 # the file
sleep 0.5

# The answer's first line starts at the answer box's left (x 330, y 112 in the window): a
# drag over its first five characters, "order".
xdotool mousemove --window "$window" 331 113 mousedown 1
xdotool mousemove --window "$window" 360 113
sleep 0.1
xdotool mousemove --window "$window" 356 113 mouseup 1
sleep 0.2
xdotool key ctrl+c
sleep 0.3
copied=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
case $copied in
"order"|"orde"|"order ") ;;
*) fail "the drag copied '$copied', not part of the answer" ;;
esac

# A subfolder arrives while the file list has the focus: Return there decodes, and never
# presses Exit.
xdotool mousemove --window "$window" 40 264 click 1
sleep 0.3
mkdir "$work/forms/new folder"
sleep 1.5
xdotool key Return
sleep 0.5
kill -0 "$app" 2>/dev/null || { app=""; fail "Return after a new subfolder ended the program"; }

# The help beside the main window.
xdotool key F1
help=$(timeout 10 xdotool search --sync --onlyvisible --name '^Velquor help$' | head -n 1) || fail "no help window"
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/main_/')"
eval "$(xdotool getwindowgeometry --shell "$help" | sed 's/^/help_/')"
if [ "$help_X" -lt $((main_X + main_WIDTH)) ] && [ $((help_X + help_WIDTH)) -gt "$main_X" ]; then
    fail "the help ($help_X+$help_WIDTH) lies over the window ($main_X+$main_WIDTH)"
fi
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=""

for language in de:Velquor-Hilfe xx:Velquor\ help; do
    LANGUAGE=${language%%:*} XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$velquor" 2>>"$work/velquor.log" &
    app=$!
    find_window "the window did not appear under LANGUAGE=${language%%:*}"
    activate_window
    sleep 0.3
    xdotool key F1
    timeout 10 xdotool search --sync --onlyvisible --name "^${language#*:}\$" > /dev/null ||
        fail "under LANGUAGE=${language%%:*} the help is not '${language#*:}'"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
done
echo "e2e: part of an answer copied, the focus kept, the help beside the window, German and English"
