#!/bin/sh
# The README's recipe for many machines, with the local host standing in for each login: GNU
# parallel runs an export of JSON Lines per folder on the hosts it is given, and sqlite3's
# JSON functions gather every line into one table of answers.
set -eu
velquor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
readme=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
duckdb=${3:-} # where DuckDB's package for Node.js is installed, when it is
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "parallel: $*" >&2; exit 1; }
cd "$work"
mkdir -p forms/a forms/b forms/c
i=0
for folder in a b c; do
    for n in 1 2 3 4 5; do
        i=$((i + 1))
        printf 'city=City+%s&n=%s&interest=x&interest=y' "$folder" "$i" > "forms/$folder/$n.txt"
    done
done
printf 'not a form' > forms/b/invalid.txt

# As the README gives it, with : (this machine) for each login and the paths made absolute;
# a state a folder, in the home each login starts in, for the night after.
export_all() {
    HOME="$work" parallel --will-cite --sshlogin :,: --jobs 2 "$velquor" --export jsonl --label=@host \
        --since "$work/state-{/}" -r {} ::: "$work/forms/a" "$work/forms/b" "$work/forms/c"
}
export_all > all.jsonl 2> errors || true
[ "$(wc -l < all.jsonl)" -eq 15 ] || fail "$(wc -l < all.jsonl) lines gathered, not 15"
grep -q 'invalid.txt: This is not a valid file for conversion !' errors || fail "the invalid file was not named"
host=$(hostname | cut -d. -f1)
grep -q "\"label\": \"$host\"" all.jsonl || fail "no line names its host"
# The SQL of the README, taken from it.
sed -n '/^-- gather.sql$/,/^\.mode list$/p' "$readme" > gather.sql
[ -s gather.sql ] || fail "the README has no gather.sql"
sqlite3 forms.db < gather.sql
[ "$(sqlite3 forms.db 'SELECT count(DISTINCT file) FROM answers')" = 15 ] || fail "files in the table"
[ "$(sqlite3 forms.db "SELECT count(*) FROM answers WHERE question = 'interest'")" = 30 ] || fail "repeated answers"
[ "$(sqlite3 forms.db "SELECT answer FROM answers WHERE question = 'n' AND file LIKE '%/c/5.txt'")" = 15 ] ||
    fail "an answer read back"

# The night after: a file added, one removed, one rewritten; only they are exported, and what is
# gathered is what one export of the folders gives now.
printf 'city=City+a&n=16' > forms/a/6.txt
rm forms/b/2.txt
printf 'city=Elsewhere&n=13' > forms/c/3.txt
export_all >> all.jsonl 2> errors || true
[ "$(wc -l < all.jsonl)" -eq 18 ] || fail "$(wc -l < all.jsonl) lines after the night, not 15 + 3"
rm forms.db && sqlite3 forms.db < gather.sql
mkdir once && "$velquor" --export jsonl --label=@host -r "$work/forms/a" "$work/forms/b" "$work/forms/c" \
    > once/all.jsonl 2> /dev/null || true
(cd once && sqlite3 forms.db < ../gather.sql)
table='SELECT label, file, question, answer FROM answers ORDER BY 1, 2, 3, 4'
[ "$(sqlite3 forms.db "$table")" = "$(sqlite3 once/forms.db "$table")" ] || fail "the gathered table is not the one export's"
[ "$(sqlite3 forms.db "SELECT answer FROM answers WHERE question = 'city' AND file LIKE '%/c/3.txt'")" = Elsewhere ] ||
    fail "the rewritten file's answer"
# DuckDB reads the same lines into the same table.
if command -v node >/dev/null && [ -d "$duckdb/node_modules/@duckdb/node-api" ]; then
    cp "$here/duckdb_gather.mjs" "$duckdb/"
    [ "$(node "$duckdb/duckdb_gather.mjs" all.jsonl)" = "$(sqlite3 forms.db "$table")" ] ||
        fail "DuckDB gathered another table"
    echo "parallel: DuckDB gathered the same table"
else
    echo "parallel: DuckDB's package is not installed (make test installs it from npm): left out"
fi
echo "parallel: 15 forms of three folders exported side by side, a night's changes added, gathered into one SQLite table as one export gives it"
