#!/usr/bin/env bash
# The naming check (CONTRIBUTING.md, "Naming"): clang-tidy's readability-identifier-naming, as
# .clang-tidy configures it, over the project's own sources with the compile commands of a
# configured build (default ./build); and a search of the same sources for the two old prefixes
# that are camelCase or PascalCase to clang-tidy: a type letter after m_ (m_bBusy, m_pPage) and a
# class's C on anything but the system's own classes (CWaitCursor, CHex).
# Prints every finding once, as file:line:column, and fails when there is any.
#   scripts/check-naming.sh [BUILD_DIR]
# $VORN_JOBS runs that many clang-tidy processes at once (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=$(cd "${1:-build}" && pwd)
jobs=${VORN_JOBS:-$(nproc)}
[ -f "$build_dir/compile_commands.json" ] || {
    echo "$build_dir/compile_commands.json is missing: configure the build (scripts/build.sh)" >&2
    exit 1
}
command -v run-clang-tidy >/dev/null || {
    echo "run-clang-tidy is missing: scripts/install-deps.sh installs clang-tidy" >&2
    exit 1
}

# The project's own folders; the build trees, moc's and rcc's output stay out.
folders=(adapter base bench cli fuzz i2c i2cd i2cdev python serial sim tests tools transaction ui)
own="^$root/($(IFS='|' && echo "${folders[*]}"))/"
# The system's own names that keep their old form.
kept_members='m_(bPortOpen|bFound|szIdent|hIcon)'
kept_classes='C(BusAdapter|UtilityDlg|UtilityApp|AboutBox)'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The fuzzers build only with clang (VORN_BUILD_FUZZERS): unless the build has them, they are read
# with the flags of the test that sees the most include folders.
python3 - "$build_dir/compile_commands.json" "$root" >"$work/compile_commands.json" <<'PY'
import json, pathlib, re, sys
database = json.load(open(sys.argv[1]))
root = pathlib.Path(sys.argv[2])
known = {entry["file"] for entry in database}
missing = [source for source in sorted((root / "fuzz").glob("*.cpp")) if str(source) not in known]
tests = [entry for entry in database if entry["file"].startswith(str(root / "tests") + "/")]
if missing and tests:
    def folders(entry):
        return entry["command"].count(" -I") + entry["command"].count(" -isystem")
    model = max(tests, key=folders)
    for source in missing:
        database.append({"directory": model["directory"], "file": str(source),
                         "command": model["command"].replace(model["file"], str(source))})
# A precompiled header is g++'s own file, which clang cannot read: the sources include what it
# holds themselves, so the option that forces it in goes.
for entry in database:
    entry["command"] = re.sub(r"(-Xclang )?-include(-pch)?(=| (-Xclang )?)\S*cmake_pch\.h(xx|pp)?(\.[pg]ch)?|-Winvalid-pch",
                              "", entry["command"])
json.dump(database, sys.stdout)
PY

# The build's flags are g++'s: clang reads them without the warnings it does not know, and the
# compiler's own warnings are neither shown nor errors here (a source it cannot read is).
status=0
run-clang-tidy -p "$work" -quiet -j "$jobs" -checks='-*,readability-identifier-naming' \
    -header-filter="$own" -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-error \
    "$own" >"$work/output" 2>&1 || status=$?
# A header read by many units reports its finding many times: each once.
sed -e 's/\x1b\[[0-9;]*m//g' "$work/output" |
    grep -E '^/[^ ]+:[0-9]+:[0-9]+: (warning|error): ' |
    sed -e "s|^$root/||" -e 's/,-warnings-as-errors\]/]/' |
    sort -u -t: -k1,1 -k2,2n -k3,3n >"$work/findings" || true

# scan PATTERN KEPT WHAT: the first line of each source that has a name matching PATTERN and not
# KEPT, as a finding.
scan() {
    local pattern=$1 kept=$2 what=$3 folder present=()
    for folder in "${folders[@]}"; do
        [ -d "$folder" ] && present+=("$folder")
    done
    find "${present[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 |
        sort -z | xargs -0 grep -HnowE "$pattern" | grep -vE ":($kept)\$" |
        awk -F: -v what="$what" '!seen[$1 FS $3]++ {
            printf "%s:%s:1: error: %s '"'"'%s'"'"' [naming-check]\n", $1, $2, what, $3 }' || true
}
scan 'm_(b|p|n|sz|psz|h|dw|lp|pfn)[A-Z][A-Za-z0-9]*' "$kept_members" \
    'type prefix in data member name' >>"$work/findings"
scan 'C[A-Z][a-z][A-Za-z0-9]*' "$kept_classes|CMake[A-Za-z]*" \
    'class prefix C on a name that is not a system class' >>"$work/findings"

count=$(wc -l <"$work/findings")
if [ "$count" -gt 0 ] || [ "$status" -ne 0 ]; then
    cat "$work/findings"
    [ "$count" -gt 0 ] || cat "$work/output"  # clang-tidy failed without a finding: show why
    echo "naming check: $count finding(s); see CONTRIBUTING.md, \"Naming\"" >&2
    exit 1
fi
echo "naming check: no findings"
