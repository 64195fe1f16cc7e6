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

# The first file shown is clicked and copied until the clipboard holds b.txt: the search
# narrows the list in its own time.
copy_first_shown() {
    xdotool mousemove --window "$window" 40 264 click 1 # the first file shown
    xdotool mousemove --window "$window" 79 380 click 1 # Copy to clipboard
    clipboard_holds "$work/expected"
}
copy_found() {
    xdotool key ctrl+c
    clipboard_holds "$work/expected"
}

# The filter: "paulo" leaves b.txt alone at the top of the list.
xdotool key ctrl+shift+f
xdotool type --delay 50 'city=paulo'
printf 'name    =    Bo\r\ncity    =    S\303\243o Paulo\r\nnote    =    Oslo next week\r\n' > "$work/expected"
eventually copy_first_shown || { od -c "$work/copied"; fail "the filtered list did not show b.txt first"; }

# Delete in the filter field edits it: the decoded file stays. The keys after it are taken in
# their order, so once the find's row is on the clipboard, Delete and Return have been too.
xdotool key ctrl+shift+f End Delete BackSpace Return # Return would answer a prompt, had Delete raised one

# Find: the row that holds "oslo", copied alone once Escape gave the focus back.
xdotool key ctrl+f
xdotool type --delay 50 'OSLO'
xdotool key Escape
printf 'note    =    Oslo next week\r\n' > "$work/expected"
found=yes
eventually copy_found || found=""
[ -f "$work/forms/b.txt" ] || fail "Delete typed in the filter field removed the file"
[ -n "$found" ] || { od -c "$work/copied"; fail "Ctrl+C after the find did not copy the row found"; }
echo "e2e: the filter narrowed the list, the find found the row, Delete in a field kept the file"
