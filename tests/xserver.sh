# Sourced by the tests that run the built program in a real X server. Given `work`, a folder
# of the test's own, and `fail`, it starts an Xvfb on a display nobody uses and exports
# DISPLAY; `stop_xserver` ends it. The folder gets forms/ and config/, with settings that
# open the window on forms/. `screen`, when set, is the screen's size (1024x768x24 otherwise).

mkdir -p "$work/forms" "$work/config"
cat > "$work/config/Vqv12_32.conf" <<CONF
[SystemSettings]
vq12_directorydefault%3D=$work/forms
CONF

# The server writes the number of the display it took.
Xvfb -displayfd 3 -screen 0 "${screen:-1024x768x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=:$(cat "$work/display")
export DISPLAY

stop_xserver() { [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true; }
