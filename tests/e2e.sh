# Sourced by the tests that drive the built program in a real X server: `work`, a folder of
# the test's own; `app`, the program they started last, which they clear once it has ended;
# `fail`, which ends the test with a message; on exit, the program, the X server and the
# folder go. Then the X server itself, as xserver.sh starts it (`screen` sets its size).

work=$(mktemp -d)
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    stop_xserver 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "e2e: $*" >&2; exit 1; }
. "$(dirname "$0")/xserver.sh"
