#!/bin/sh
# Drives the find field and the folder filter with real keys in a real X server: Ctrl+Shift+F
# and a text narrow the file list, the first file shown is decoded and copied; Ctrl+F finds a
# text in it, Escape gives the focus back and Ctrl+C copies the row found; Delete typed in
# the filter field deletes a character, never the file.
set -eu
velquor=$1

. "$(dirname "$0")/e2e.sh"

printf 'name=Ann&city=Paris' > "$work/forms/a.txt"
printf 'name=Bo&city=S%%C3%%A3o+Paulo&note=Oslo+next+week' > "$work/forms/b.txt"
printf 'name=Cy&city=Oslo' > "$work/forms/c.txt"

XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$velquor" 2>"$work/velquor.log" &
app=$!
find_window "the window did not appear"
activate_window
sleep 0.3

copied() { timeout 5 xclip -o -selection clipboard 2>/dev/null || true; }
expect_copied() {
    printf "$1" > "$work/expected"
    copied > "$work/copied"
    cmp -s "$work/expected" "$work/copied" || { od -c "$work/copied"; fail "$2"; }
}

# The filter: "paulo" leaves b.txt alone at the top of the list.
xdotool key ctrl+shift+f
xdotool type --delay 50 'city=paulo'
sleep 1
xdotool mousemove --window "$window" 40 264 click 1 # the first file shown
sleep 0.3
xdotool mousemove --window "$window" 79 380 click 1 # Copy to clipboard
sleep 0.3
expect_copied 'name    =    Bo\r\ncity    =    S\303\243o Paulo\r\nnote    =    Oslo next week\r\n' \
    "the filtered list did not show b.txt first"

# Delete in the filter field edits it: the decoded file stays.
xdotool key ctrl+shift+f End Delete BackSpace Return # Return would answer a prompt, had Delete raised one
sleep 0.5
[ -f "$work/forms/b.txt" ] || fail "Delete typed in the filter field removed the file"

# Find: the row that holds "oslo", copied alone once Escape gave the focus back.
xdotool key ctrl+f
xdotool type --delay 50 'OSLO'
sleep 0.3
xdotool key Escape
sleep 0.2
xdotool key ctrl+c
sleep 0.3
expect_copied 'note    =    Oslo next week\r\n' "Ctrl+C after the find did not copy the row found"
[ -f "$work/forms/b.txt" ] || fail "the file went"
echo "e2e: the filter narrowed the list, the find found the row, Delete in a field kept the file"
