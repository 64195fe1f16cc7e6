#!/bin/sh
# A folder of the five kinds of body, met as a user meets it in a real X server: each file
# clicked in the list and copied from One file; the table (Ctrl+2) of every file copied whole;
# the summary (Ctrl+3) found by its headings' counts and an answer under each chosen with
# Return, which the table then shows the files of; the filter finding a text that only a
# multipart part and one that only a JSON body holds; and the command line's CSV and JSON
# Lines exports of the same folder. The answers are told apart from file to file, so a field
# read into the wrong question, file or column shows.
set -eu
velquor=$1

. "$(dirname "$0")/e2e.sh"
export XDG_STATE_HOME="$work/state" # the table's kept columns, out of the user's home
forms=$work/forms

# ---- the folder ----
printf 'name=Ann&city=Oslo&note=x%%26y%%3Dz' > "$forms/a.txt"
printf -- '--XyZ\r\nContent-Disposition: form-data; name="name"\r\n\r\nBo\r\n--XyZ\r\nContent-Disposition: form-data; name="city"\r\n\r\nOslo\r\n--XyZ\r\nContent-Disposition: form-data; name="cv"; filename="a%%22b.pdf"\r\nContent-Type: application/pdf\r\n\r\nPELICAN-01\r\n--XyZ\r\nContent-Disposition: form-data; name="code"\r\n\r\nwalrus-7\r\n--XyZ--\r\n' > "$forms/b.txt"
printf 'https://example.org/form?name=Cy&city=Bergen#top' > "$forms/c.txt"
printf '?name=Di&zip=0150&city=Oslo' > "$forms/d.txt"
printf '{"name":"Ed","city":"Oslo","age":41,"extra":null,"pet":{"kind":"otter"}}' > "$forms/e.txt"
# 102 fields, the last of them past the hundredth.
{
    printf 'name=Fay'
    for i in $(seq 100); do printf '&q%d=%d' "$i" "$i"; done
    printf '&city=Bergen'
} > "$forms/f.txt"

# ---- the command line's exports ----
# Columns in the order first met: a's, b's, d's zip, e's, then f's hundred.
questions="name city note cv code zip age extra pet.kind"
q100() { for i in $(seq 100); do printf "$1" "$i"; done; } # FORMAT for each of q1 to q100
repeat() { for _ in $(seq "$1"); do printf "$2"; done; }       # TEXT, N times over
{
    printf 'file'; for q in $questions; do printf ',%s' "$q"; done; q100 ',q%d'; printf '\r\n'
    printf 'forms/a.txt,Ann,Oslo,x&y=z,,,,,,'; repeat 100 ,; printf '\r\n'
    printf 'forms/b.txt,Bo,Oslo,,"a""b.pdf (application/pdf, 10 bytes)",walrus-7,,,,'; repeat 100 ,; printf '\r\n'
    printf 'forms/c.txt,Cy,Bergen,,,,,,,'; repeat 100 ,; printf '\r\n'
    printf 'forms/d.txt,Di,Oslo,,,,0150,,,'; repeat 100 ,; printf '\r\n'
    printf 'forms/e.txt,Ed,Oslo,,,,,41,,otter'; repeat 100 ,; printf '\r\n'
    printf 'forms/f.txt,Fay,Bergen,,,,,,,'; q100 ',%d'; printf '\r\n'
} > "$work/expected.csv"
{
    printf '{"file": "forms/a.txt", "fields": [["name", "Ann"], ["city", "Oslo"], ["note", "x&y=z"]]}\n'
    printf '{"file": "forms/b.txt", "fields": [["name", "Bo"], ["city", "Oslo"], ["cv", "a\\"b.pdf (application/pdf, 10 bytes)"], ["code", "walrus-7"]], "files": [{"field": "cv", "filename": "a\\"b.pdf", "type": "application/pdf", "size": 10}]}\n'
    printf '{"file": "forms/c.txt", "fields": [["name", "Cy"], ["city", "Bergen"]]}\n'
    printf '{"file": "forms/d.txt", "fields": [["name", "Di"], ["zip", "0150"], ["city", "Oslo"]]}\n'
    printf '{"file": "forms/e.txt", "fields": [["name", "Ed"], ["city", "Oslo"], ["age", "41"], ["extra", null], ["pet.kind", "otter"]]}\n'
    printf '{"file": "forms/f.txt", "fields": [["name", "Fay"]'; for i in $(seq 100); do printf ', ["q%d", "%d"]' "$i" "$i"; done; printf ', ["city", "Bergen"]]}\n'
} > "$work/expected.jsonl"
for format in csv jsonl; do
    (cd "$work" && "$velquor" --export "$format" forms > "$work/exported.$format") ||
        fail "--export $format of the folder failed"
    cmp -s "$work/expected.$format" "$work/exported.$format" ||
        { diff "$work/expected.$format" "$work/exported.$format" | head -20; fail "--export $format of the folder differs"; }
done

# ---- One file ----
# Each file's result as Copy to clipboard gives it: the questions padded to the file's longest.
result() { # width, then question and answer pairs
    _width=$1; shift
    while [ $# -gt 0 ]; do printf "%-${_width}s    =    %s\r\n" "$1" "$2"; shift 2; done
}
result 4 name Ann city Oslo note 'x&y=z' > "$work/a.expected"
result 4 name Bo city Oslo cv 'a"b.pdf (application/pdf, 10 bytes)' code walrus-7 > "$work/b.expected"
result 4 name Cy city Bergen > "$work/c.expected"
result 4 name Di zip 0150 city Oslo > "$work/d.expected"
result 8 name Ed city Oslo age 41 extra '' pet.kind otter > "$work/e.expected"
{ result 4 name Fay; for i in $(seq 100); do result 4 "q$i" "$i"; done; result 4 city Bergen; } > "$work/f.expected"

XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$velquor" 2>"$work/velquor.log" &
app=$!
find_window "the window did not appear"
activate_window

# Window pixels: the file list's rows, ROW apart from the first, and "Copy to clipboard".
ROW=13
copy_file() {
    xdotool mousemove --window "$window" 40 $((264 + $1 * ROW)) click 1
    xdotool mousemove --window "$window" 79 380 click 1
    clipboard_holds "$2"
}
row=0
for file in a b c d e f; do
    eventually copy_file $row "$work/$file.expected" ||
        { od -c "$work/copied" | head -20; fail "One file of $file.txt did not show its fields"; }
    row=$((row + 1))
done

# ---- the table ----
# The rows copied, the Modified column taken out: it says when the test wrote the files.
table_holds() {
    xdotool key ctrl+a ctrl+c
    timeout 1 xclip -o -selection clipboard 2>/dev/null | cut -f 1,3- > "$work/copied" || true
    cmp -s "$1" "$work/copied"
}
{
    printf 'File'; for q in $questions; do printf '\t%s' "$q"; done; q100 '\tq%d'; printf '\r\n'
    printf 'a.txt\tAnn\tOslo\tx&y=z'; repeat 106 '\t'; printf '\r\n'
    printf 'b.txt\tBo\tOslo\t\ta"b.pdf (application/pdf, 10 bytes)\twalrus-7'; repeat 104 '\t'; printf '\r\n'
    printf 'c.txt\tCy\tBergen'; repeat 107 '\t'; printf '\r\n'
    printf 'd.txt\tDi\tOslo\t\t\t\t0150'; repeat 103 '\t'; printf '\r\n'
    printf 'e.txt\tEd\tOslo\t\t\t\t\t41\t\totter'; repeat 100 '\t'; printf '\r\n'
    printf 'f.txt\tFay\tBergen'; repeat 7 '\t'; q100 '\t%d'; printf '\r\n'
} > "$work/table.expected"
xdotool key ctrl+2
xdotool mousemove --window "$window" 190 131 click 1 # the first row: the keys go to the table
eventually table_holds "$work/table.expected" || { diff "$work/table.expected" "$work/copied" | head; fail "the table's cells are not each file's"; }

# Only the files' names of the rows the table shows.
table_shows() {
    printf 'File\n' > "$work/names.expected"
    for name in "$@"; do printf '%s\n' "$name"; done >> "$work/names.expected"
    xdotool key ctrl+a ctrl+c
    timeout 1 xclip -o -selection clipboard 2>/dev/null | cut -f 1 > "$work/copied" || true
    cmp -s "$work/names.expected" "$work/copied"
}

# ---- the summary ----
# A question's heading is found by typing it, which finds it only with the counts given; the
# answer N lines under it is chosen with Return, and the table shows the files that hold it.
choose_in_summary() { # heading, lines down, then the names the table shows
    xdotool key ctrl+3
    xdotool type --delay 40 "$1"
    xdotool key --repeat "$2" Down
    xdotool key Return ctrl+2
    shift 2
    eventually table_shows "$@"
}
clear_filter() {
    xdotool key ctrl+shift+f ctrl+a BackSpace
    xdotool key ctrl+2
    xdotool mousemove --window "$window" 190 131 click 1
    eventually table_shows a.txt b.txt c.txt d.txt e.txt f.txt || fail "the filter did not clear"
}
# city: Oslo in four files (the URL-encoded, multipart, query string and JSON ones), first.
choose_in_summary 'city: 6 of 6 files answered' 1 a.txt b.txt d.txt e.txt ||
    fail "the summary's city did not count 6 files answered and Oslo first in a, b, d and e"
clear_filter
# cv: the file part, as its name, type and size, under the five files without one.
choose_in_summary 'cv: 1 of 6 files answered' 2 b.txt || fail "the summary's cv is not b.txt's file part"
clear_filter
# extra: JSON's null is an empty answer, in one file, under the five files without one.
choose_in_summary 'extra: 0 of 6 files answered' 2 e.txt || fail "the summary's extra did not tell null from missing"
clear_filter

# ---- the folder filter ----
xdotool key ctrl+shift+f ctrl+a
xdotool type --delay 40 'walrus'
xdotool mousemove --window "$window" 190 131 click 1 # the keys to the table
eventually table_shows b.txt || fail "the filter did not find walrus, in b.txt's multipart text part alone"
xdotool key ctrl+shift+f ctrl+a
xdotool type --delay 40 'otter'
xdotool mousemove --window "$window" 190 131 click 1
eventually table_shows e.txt || fail "the filter did not find otter, in e.txt's JSON body alone"
echo "e2e: the five kinds in One file, the table, the summary, the filter and the exports"
