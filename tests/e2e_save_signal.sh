#!/bin/sh
# A Save as of a large result ended by SIGTERM, SIGINT or SIGHUP while it writes, on a file
# system that has no unnamed files (as vfat): the hidden temporary is gone with the window,
# and the decoded file is as it was. No thread of the window keeps these signals blocked, so
# that the programs it starts (which take the mask of the thread starting them) get them.
set -eu
window_program=$1
no_unnamed=$2 # runs a program with O_TMPFILE refused

status=0
"$no_unnamed" /bin/true || status=$?
[ "$status" -ne 77 ] || { echo "e2e: this system allows no filter of its calls: skipped"; exit 77; }
[ "$status" -eq 0 ] || { echo "e2e: $no_unnamed does not run programs" >&2; exit 1; }

. "$(dirname "$0")/e2e.sh"

# A large result: 100 answers of 150,000 characters, 15 MB.
forms="$work/forms"
i=1
while [ $i -le 100 ]; do
    printf 'q%d=' $i
    yes 'order+4711+arrived' | head -c 150000 | tr '\n' '+'
    [ $i -lt 100 ] && printf '&'
    i=$((i + 1))
done > "$work/big.txt"

hidden() { ls -A "$forms" | grep '^\.' || true; }
# Whether Save as's temporary stands, looked for without starting a program, so as not to
# miss it.
writing() {
    for name in "$forms"/.out.txt.velquor-*; do [ -e "$name" ] && return 0; done
    return 1
}

tries=""
for signal in TERM INT HUP; do
    landed=""
    for try in 1 2 3 4 5 6 7 8 9 10; do
        rm -f "$forms/out.txt"
        cp "$work/big.txt" "$forms/big.txt"
        XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$no_unnamed" "$window_program" "$forms/big.txt" \
            2>>"$work/velquor.log" &
        app=$!
        find_window "the window did not appear"
        activate_window

        # Every thread may start a program; none keeps the signals from it.
        for task in /proc/$app/task/*; do
            blocked=$(sed -n 's/^SigBlk:[[:space:]]*//p' "$task/status")
            blocked=${blocked#????????}
            [ $((0x$blocked & 0x4003)) -eq 0 ] ||
                fail "thread $(cat "$task/comm") blocks SIGHUP, SIGINT or SIGTERM ($blocked): a program it starts would too"
        done

        # Ctrl+S once the file is decoded, which enables it.
        dialog=""
        for _ in $(seq 30); do
            xdotool key ctrl+s
            # The pipeline's status is head's: whether the dialog was found is whether it named one.
            dialog=$(timeout 1 xdotool search --sync --onlyvisible --name '^Save converted file with a new name$' |
                head -n 1)
            [ -z "$dialog" ] || break
        done
        [ -n "$dialog" ] || fail "Save as asked for no name"
        xdotool type out.txt
        xdotool key Return
        # The signal as soon as the temporary stands, while the result is written.
        looked=0
        until writing || [ $looked -ge 500000 ]; do looked=$((looked + 1)); done
        if ! writing && [ ! -e "$forms/out.txt" ]; then
            fail "the save made no hidden temporary: are unnamed files refused?"
        fi
        kill -s "$signal" "$app"
        status=0
        wait "$app" || status=$?
        app=""
        left=$(hidden)
        [ -z "$left" ] || fail "SIG$signal left $left in the folder"
        case $signal in TERM) number=15 ;; INT) number=2 ;; HUP) number=1 ;; esac
        [ "$status" -eq $((128 + number)) ] || fail "SIG$signal ended the window with status $status"
        if [ ! -e "$forms/out.txt" ]; then
            cmp -s "$forms/big.txt" "$work/big.txt" || fail "SIG$signal during the save changed the decoded file"
            landed=yes
            tries="$tries SIG$signal:$try"
            break
        fi
        # The save was done before the signal came: again.
    done
    [ -n "$landed" ] || fail "SIG$signal never came while the save was writing in $try tries"
done
echo "e2e: SIGTERM, SIGINT and SIGHUP during Save as left no temporary, with unnamed files refused (tries:$tries)"
