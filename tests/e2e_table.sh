#!/bin/sh
# Drives the table of every file with real keys and clicks in a real X server: Ctrl+2 shows
# the files as rows, two quick clicks on the File heading sort them from the last name, a click on
# the first row and Return open that file in One file, decoded as a click in the list
# decodes it, and Copy to clipboard copies it.
set -eu
velquor=$1

. "$(dirname "$0")/e2e.sh"

printf 'name=Ann&city=Paris' > "$work/forms/a.txt"
printf 'name=Bo&city=Bergen' > "$work/forms/b.txt"
printf 'name=Cy&city=Oslo' > "$work/forms/c.txt"

XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$velquor" 2>"$work/velquor.log" &
app=$!
find_window "the window did not appear"
activate_window

# The table spans both boxes of the columns, its headings at the top of the boxes.
xdotool key ctrl+2
# Two clicks in quick succession, which the header's own handling would take for one.
xdotool mousemove --window "$window" 190 116 click --repeat 2 --delay 80 1 # File: by name, then from the last
xdotool mousemove --window "$window" 190 131 click 1 # the first row: c.txt
xdotool key Return

copy_decoded() {
    xdotool mousemove --window "$window" 79 380 click 1 # Copy to clipboard
    clipboard_holds "$work/expected"
}
printf 'name    =    Cy\r\ncity    =    Oslo\r\n' > "$work/expected"
eventually copy_decoded || { od -c "$work/copied"; fail "Return on the table's first row, sorted from the last name, did not decode c.txt"; }
echo "e2e: Ctrl+2 showed the table, the heading sorted it, Return opened the row's file"
