#!/bin/sh
# A CSV export opened in a real spreadsheet: LibreOffice, headless, reads it and saves it as
# a flat OpenDocument file, whose cells are then read back. By default no cell of a form's
# answers runs as a formula and -5 stays a number; with --csv-formulas=keep the same cells do
# run, which shows the check can fail. Skipped where LibreOffice is not installed.
set -eu
velquor=$1
command -v soffice >/dev/null 2>&1 || { echo "spreadsheet: LibreOffice is not installed, skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "spreadsheet: $*" >&2; exit 1; }

printf 'eq=%%3D1%%2B2&plus=%%2BSUM(1)&minus=-x&number=-5&at=@SUM(1%%2C2)&tab=%%09t&link=%%3DHYPERLINK(%%22http://x%%22)' \
    > "$work/form.txt"
"$velquor" --export csv "$work/form.txt" > "$work/escaped.csv"
"$velquor" --export csv --csv-formulas=keep "$work/form.txt" > "$work/kept.csv"

# Comma-separated, quoted by ", UTF-8, from the first line; a profile of its own.
for name in escaped kept; do
    timeout 120 soffice -env:UserInstallation="file://$work/profile" --headless \
        --infilter="CSV:44,34,76,1" --convert-to fods --outdir "$work" "$work/$name.csv" >/dev/null 2>&1 ||
        fail "LibreOffice could not read $name.csv"
    [ -s "$work/$name.fods" ] || fail "LibreOffice wrote no $name.fods"
done

formulas() { grep -o 'table:formula=' "$work/$1.fods" | wc -l; }
[ "$(formulas escaped)" -eq 0 ] || fail "a cell ran as a formula: $(grep -o 'table:formula="[^"]*"' "$work/escaped.fods")"
[ "$(formulas kept)" -ge 2 ] || fail "with --csv-formulas=keep the formulas did not run, so the check proves nothing"
grep -q 'office:value-type="float" office:value="-5"' "$work/escaped.fods" || fail "-5 is no longer a number"
grep -q '&apos;=1+2' "$work/escaped.fods" || fail "the escaped formula is not shown as its text"
echo "spreadsheet: no formula ran, -5 stayed a number"
