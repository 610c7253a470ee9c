# The bash completion of a program, answered by bash for another shell (zsh, fish): the words of a
# command line, the one at the cursor last, in; the candidates, one a line, out. Every shell thus
# completes from the one set of rules in bash-completion/completions/PROGRAM.
#   bash complete-with-bash.sh PROGRAM WORD... CURRENT-WORD    (the words after the program's)
source /usr/share/bash-completion/bash_completion 2>/dev/null || exit 0
program=$1
__load_completion "$program" 2>/dev/null || exit 0
spec=$(complete -p "$program" 2>/dev/null) || exit 0
function=${spec##* -F }
function=${function%% *}
[[ $spec == *" -F "* ]] || exit 0
# Options of the completion itself (nospace, filenames) mean nothing outside a completion.
compopt() { :; }
COMP_WORDS=("$@")   # the program's name first
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="${COMP_WORDS[*]}"
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
"$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" \
    2>/dev/null
current=${COMP_WORDS[COMP_CWORD]}
for reply in "${COMPREPLY[@]}"; do
    # bash completes --port=COM as COM; the other shells replace the whole word.
    if [[ $current == --*=* && $reply != --* ]]; then
        reply=${current%%=*}=$reply
    fi
    printf '%s\n' "$reply"
done
