# Sourced by the tests that drive the built program in a real X server: `work`, a folder of
# the test's own; `app`, the program they started last, which they clear once it has ended;
# `fail`, which ends the test with a message; `find_window`, which sets `window` to the main
# window once it shows, and `activate_window`, which gives it the keyboard; `eventually`, which
# waits for a condition, and `clipboard_holds` and `ended`, two of them; on exit, the program,
# the X server and the folder go. Then the X server itself, as xserver.sh starts it (`screen`
# sets its size).

work=$(mktemp -d)
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    stop_xserver 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "e2e: $*" >&2; exit 1; }
find_window() {
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velquor v1\.2$' | head -n 1) || fail "$1"
}
activate_window() { xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"; }
# Runs the command given until it succeeds, for at most ten seconds; false when it never
# does. A test waits for what it needs to see, not for a time that a slow machine outlasts.
eventually() {
    _until=$(($(date +%s) + 10))
    until "$@"; do
        [ "$(date +%s)" -lt "$_until" ] || return 1
        sleep 0.1
    done
}
# Whether the clipboard holds the bytes of the file $1; what it holds is left in $work/copied.
clipboard_holds() {
    timeout 1 xclip -o -selection clipboard > "$work/copied" 2>/dev/null || true
    cmp -s "$1" "$work/copied"
}
# Whether the program started last has ended.
ended() { ! kill -0 "$app" 2>/dev/null; }
. "$(dirname "$0")/xserver.sh"
