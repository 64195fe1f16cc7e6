#!/bin/sh
# Drives the bash, zsh and fish completions as each shell runs them: paths with a space or a
# line end, after a path, -o and --files0-from=, and the values of --export= and
# --csv-formulas=; in bash also words typed quoted or escaped, in a folder with a space, after
# ~/ and after --. bash and zsh are driven in a pseudo-terminal, zsh's matches read from
# compadd, bash's from the arguments the completed line runs with.
set -eu
resources=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "completion: $*" >&2; exit 1; }
cd "$work"
mkdir d
: > "d/sp ace.txt"
: > "d/plain.txt"
: > "d/line
end.txt"

# bash: the candidates _velquor offers for a line, and the arguments the program is given once
# Tab is pressed after the typed line in an interactive bash and the line is run, without
# bash-completion and with it.
bash_offers() {
    bash -c '. "$1"; COMP_LINE="velquor $2"; COMP_POINT=${#COMP_LINE}; _velquor; for w in "${COMPREPLY[@]}"; do printf "%s|" "$w"; done' \
        sh "$resources/velquor.bash-completion" "$1"
}
[ "$(bash_offers --export=)" = "text|csv|jsonl|names|" ] || fail "bash: --export=: $(bash_offers --export=)"
[ "$(bash_offers '--export ')" = "text|csv|jsonl|names|" ] || fail "bash: --export: $(bash_offers '--export ')"
[ "$(bash_offers --csv-formulas=)" = "escape|keep|" ] || fail "bash: --csv-formulas="
[ "$(bash_offers '-j ')" = "" ] || fail "bash: a number after -j: $(bash_offers '-j ')"
mkdir "sp dir"
: > "sp dir/inner.txt"
: > ./-dash.txt
: > ./--export.txt
: > "d/a:b.txt"
cat > bash.zsh <<'ZSH'
# $1: the completion, $2: bash-completion or "", then the lines; prints each run's arguments
# as one line, each argument followed by |, a line end in one shown as <nl>, and an empty line
# for a line that did not run (a quote left open).
zmodload zsh/zpty
completion=$1 framework=$2
shift 2
zpty b env HOME=$PWD bash --norc --noprofile -i
zpty -w b "PS1='>'; bind 'set bell-style none'"
[[ -n $framework ]] && zpty -w b ". ${(q)framework}"
zpty -w b ". ${(q)completion}; velquor() { printf '%s\\0' \"\$@\" > run.new && mv run.new run; }"
: > runs
for line; do
    zpty -n -w b "velquor $line"$'\t\n'
    for i in {1..50}; do [[ -e run ]] && break; sleep 0.05; done
    [[ -e run ]] || zpty -n -w b $'\C-c'
    { [[ -e run ]] && cat run; print -n '\036' } >> runs
    rm -f run
done
zpty -d b
tr '\n\0\036' '\001|\n' < runs | sed 's/\x01/<nl>/g'
ZSH
# What is typed after "velquor " => the arguments it gets (~ stands for the home folder).
cat > bash-cases <<'CASES'
d/sp => d/sp ace.txt|
d/sp\ a => d/sp ace.txt|
'd/sp => d/sp ace.txt|
"d/sp => d/sp ace.txt|
$'d/sp => d/sp ace.txt|
sp\ dir/in => sp dir/inner.txt|
'sp dir/in => sp dir/inner.txt|
"sp dir"/in => sp dir/inner.txt|
sp => sp dir/|
~/d/sp => ~/d/sp ace.txt|
~/sp\ dir/i => ~/sp dir/inner.txt|
-o d/li => -o|d/line<nl>end.txt|
-r0o d/pl => -r0o|d/plain.txt|
--files0-from=d/sp => --files0-from=d/sp ace.txt|
--files0-from='d/sp => --files0-from=d/sp ace.txt|
--output=sp\ dir/i => --output=sp dir/inner.txt|
d/a: => d/a:b.txt|
d/a\: => d/a:b.txt|
-- -d => --|-dash.txt|
-- --e => --|--export.txt|
-o -- --e => -o|--|--export=|
--exp => --export=|
--export=j => --export=jsonl|
--export j => --export|jsonl|
CASES
framework=/usr/share/bash-completion/bash_completion
[ -f "$framework" ] || fail "bash-completion is not installed ($framework)"
for framework in "" "$framework"; do
    set --
    while IFS= read -r case; do set -- "$@" "${case%% => *}"; done < bash-cases
    zsh -f bash.zsh "$resources/velquor.bash-completion" "$framework" "$@" > got
    sed "s/^.* => //; s#^~/#$work/#; s#|~/#|$work/#g" bash-cases > want
    [ "$(wc -l < got)" -eq "$(wc -l < want)" ] || fail "bash${framework:+ with bash-completion}: $(wc -l < got) runs of $#"
    paste -d '\n' bash-cases got want | while IFS= read -r case && IFS= read -r got && IFS= read -r want; do
        [ "$got" = "$want" ] || fail "bash${framework:+ with bash-completion}: velquor ${case%% => *}<Tab> gave $got"
    done || exit 1
done

# fish: its own completer, asked for the line.
fish_complete() {
    fish -c 'source $argv[1]; complete -C $argv[2]' "$resources/velquor.fish" "velquor $1" | cut -f1 | tr '\n' '|'
}
[ "$(fish_complete d/sp)" = "d/sp ace.txt|" ] || fail "fish: a path with a space: $(fish_complete d/sp)"
[ "$(fish_complete '-o d/li')" = "d/line|end.txt|" ] || fail "fish: a path with a line end after -o"
[ "$(fish_complete '--files0-from=d/sp')" = "--files0-from=d/sp ace.txt|" ] || fail "fish: after --files0-from="
[ "$(fish_complete --export=)" = "--export=csv|--export=jsonl|--export=names|--export=text|" ] || fail "fish: --export="
[ "$(fish_complete --csv-formulas=)" = "--csv-formulas=escape|--csv-formulas=keep|" ] || fail "fish: --csv-formulas="

# zsh: an interactive shell in a pseudo-terminal, Tab pressed after the line; each match that
# compadd is given is printed between << and >>.
mkdir functions
cp "$resources/_velquor" functions/
cat > drive.zsh <<'ZSH'
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1='>'; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'compadd () { local -a hits; builtin compadd -O hits "$@"; (( ${#hits} )) && print -r -l -- "<<"${^hits}">>"; builtin compadd "$@" }'
zpty -w z "cd ${(q)PWD}"
zpty -n -w z "velquor $2"$'\t'
out=""
for i in {1..40}; do
    sleep 0.1
    while zpty -r -t z chunk; do out+=$chunk; done
    [[ $out == *'>>'*'>>'* ]] && { sleep 0.3; while zpty -r -t z chunk; do out+=$chunk; done; break }
done
print -r -- "$out"
zpty -d z
ZSH
zsh_complete() {
    timeout 30 zsh -f drive.zsh "$work/functions" "$1" | tr -d '\r' | grep -ao '<<[^>]*>>' | grep -v '\^hits' |
        sort | tr '\n' '|'
}
[ "$(zsh_complete --export=)" = "<<csv>>|<<jsonl>>|<<names>>|<<text>>|" ] || fail "zsh: --export=: $(zsh_complete --export=)"
[ "$(zsh_complete --csv-formulas=)" = "<<escape>>|<<keep>>|" ] || fail "zsh: --csv-formulas="
zsh_complete 'd/sp' | grep -q 'sp\\ ace.txt' || fail "zsh: a path with a space: $(zsh_complete d/sp)"
zsh_complete '-o d/li' | grep -q "line\$'\\\\n'end.txt" || fail "zsh: a path with a line end after -o: $(zsh_complete '-o d/li')"
zsh_complete '--files0-from=d/sp' | grep -q 'sp\\ ace.txt' || fail "zsh: after --files0-from="
echo "completion: bash, zsh and fish complete paths whole and the values of --export= and --csv-formulas="
