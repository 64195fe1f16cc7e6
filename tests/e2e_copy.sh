#!/bin/sh
# Drives the built program as a user would, in a real X server: opens it on a folder of
# form-result files, clicks a file, presses "Copy to clipboard" and reads the clipboard; then
# starts it on a file named on its command line, in another folder, and copies that.
set -eu
velquor=$1

. "$(dirname "$0")/e2e.sh"

printf 'name=Ann+Smith&city=S%%C3%%A3o+Paulo&note=x%%26y%%3Dz' > "$work/forms/a.txt"
printf 'q=other' > "$work/forms/b.txt"
mkdir -p "$work/elsewhere"
printf 'asked=given+on+the+command+line' > "$work/elsewhere/c.txt"

# Window pixels: the file list's first row, "Copy to clipboard" and "Exit to Windows". Each
# click is made again until the clipboard holds the file: the list fills, and the file
# decodes, in their own time.
copy_first_file() {
    xdotool mousemove --window "$window" 40 264 click 1
    xdotool mousemove --window "$window" 79 380 click 1
    clipboard_holds "$work/expected"
}
copy_decoded() {
    xdotool mousemove --window "$window" 79 380 click 1
    clipboard_holds "$work/expected"
}
exit_button() { xdotool mousemove --window "$window" 79 412 click 1; }

XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$velquor" 2>"$work/velquor.log" &
app=$!
find_window "the window did not appear"
printf 'name    =    Ann Smith\r\ncity    =    S\303\243o Paulo\r\nnote    =    x&y=z\r\n' > "$work/expected"
if ! eventually copy_first_file; then
    [ -s "$work/copied" ] || fail "nothing on the clipboard"
    echo "expected:"; od -c "$work/expected"
    echo "copied:"; od -c "$work/copied"
    fail "the clipboard does not hold the decoded file"
fi

exit_button
eventually ended || fail "Exit to Windows did not end the program"
app=""

# Named on the command line: browsed to and decoded at start, so Copy works at once.
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$velquor" "$work/elsewhere/c.txt" 2>>"$work/velquor.log" &
app=$!
find_window "the window did not appear for a file named on the command line"
printf 'asked    =    given on the command line\r\n' > "$work/expected"
if ! eventually copy_decoded; then
    [ -s "$work/copied" ] || fail "nothing on the clipboard"
    fail "the file named on the command line was not decoded"
fi
exit_button
eventually ended || true
app=""
echo "e2e: copied text matches, also for a file named on the command line"
