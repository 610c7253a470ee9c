# Sourced by the scripts that build from a clean copy of the checkout (the Debian packages, the
# Python wheel).

# git on a checkout that another user owns (the suite run as an ordinary user reads root's): only
# reading it, so its owner does not matter.
checkout_git() {
    git -c safe.directory='*' "$@"
}

# copy_clean_tree SOURCE DEST: the files git knows in SOURCE (committed or not, less what
# .gitignore leaves out), as they are there, into the folder DEST: no build tree comes along.
copy_clean_tree() {
    local source=$1 dest=$2
    checkout_git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
        echo "$source is not a git checkout" >&2
        return 1
    }
    mkdir -p "$dest"
    (cd "$source" && checkout_git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' path; do [ -e "$path" ] && printf '%s\0' "$path"; done |
        tar --null -T - -cf -) | tar -xf - -C "$dest"
}
