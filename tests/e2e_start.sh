#!/bin/sh
# The window's start, as a user starts it in a real X server where no message bus is named
# (no desktop session, no bus at the runtime folder, none noted by an earlier program): it
# starts no other program, and draws its pictures without loading the toolkit's icon
# plugins.
set -eu
velquor=$1
grabwindow=$2

command -v strace >/dev/null || { echo "e2e: no strace to follow the start with: skipped"; exit 77; }
strace -f -e trace=process -o /dev/null /bin/true 2>/dev/null ||
    { echo "e2e: this system lets no program be traced: skipped"; exit 77; }

. "$(dirname "$0")/e2e.sh"

mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
printf 'q=1' > "$work/forms/a.txt"
env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb \
    strace -f -e trace=process -o "$work/trace" "$velquor" 2>"$work/velquor.log" &
app=$!
find_window "the window did not appear"
pid=$(xdotool getwindowpid "$window") || fail "the window names no process"
# The help's picture is drawn: its square shows more colours than the frame's grey.
points=""
for y in 22 26 30 34 38 42 46; do for x in 561 565 569 573 577 581 585; do points="$points $x,$y"; done; done
drawn() {
    # shellcheck disable=SC2086
    [ "$("$grabwindow" "$window" "$work/shot.png" $points | sort -u | wc -l)" -ge 3 ]
}
eventually drawn || fail "the help's picture was not drawn"
plugins=$(grep -oE '/plugins/iconengines/[^ ]*' "/proc/$pid/maps" | sort -u || true)
kill "$pid"
wait "$app" || true
app=""

[ -z "$plugins" ] || fail "the window loaded icon plugins:
$plugins"
# A thread is a clone with CLONE_THREAD; any other clone, fork or vfork is a process.
processes=$(grep -E '(clone|clone3|fork|vfork)\(' "$work/trace" | grep -v 'CLONE_THREAD' | grep -v 'resumed>' || true)
[ -z "$processes" ] || fail "the start made another process:
$processes"
programs=$(grep -E 'execve\(' "$work/trace" | grep -vE 'execve\("[^"]*/velquor(-window)?",' || true)
[ -z "$programs" ] || fail "the start ran another program:
$programs"
grep -q 'execve(".*/velquor-window",' "$work/trace" || fail "the trace does not show the window program's start"
echo "e2e: the window started with no other process and no icon plugin"
