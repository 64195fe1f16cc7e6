#!/bin/sh
# Drives the bash, zsh and fish completions as each shell runs them: paths with a space or a
# line end, after a path, -o and --files0-from=, and the values of --export= and
# --csv-formulas=. zsh is driven in a pseudo-terminal, its matches read from compadd.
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
nl='
'

# bash: the words as bash splits them, = a word of its own.
bash_complete() {
    bash -c '. "$1"; shift; COMP_WORDS=(velquor "$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ));
             _velquor; printf "%s|" "${COMPREPLY[@]}"' sh "$resources/velquor.bash-completion" "$@"
}
[ "$(bash_complete d/sp)" = "d/sp ace.txt|" ] || fail "bash: a path with a space: $(bash_complete d/sp)"
[ "$(bash_complete -o d/li)" = "d/line${nl}end.txt|" ] || fail "bash: a path with a line end after -o"
[ "$(bash_complete --files0-from = d/sp)" = "d/sp ace.txt|" ] || fail "bash: after --files0-from="
[ "$(bash_complete --export =)" = "text|csv|jsonl|names|" ] || fail "bash: --export=: $(bash_complete --export =)"
[ "$(bash_complete --export = j)" = "jsonl|" ] || fail "bash: --export=j"
[ "$(bash_complete --csv-formulas =)" = "escape|keep|" ] || fail "bash: --csv-formulas="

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
