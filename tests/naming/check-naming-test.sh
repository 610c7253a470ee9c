#!/usr/bin/env bash
# scripts/check-naming.sh on a tree of its own (the script, .clang-tidy and one source under ui/
# with g++'s flags): it reports exactly the names marked "flagged:" in Names.cpp.in and
# fails; the same file without those lines passes; a source that does not compile fails.
#   check-naming-test.sh SOURCE_ROOT
set -euo pipefail
source_root=$1
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v run-clang-tidy >/dev/null; then
    echo "SKIP: run-clang-tidy is missing (scripts/install-deps.sh installs clang-tidy)"
    exit 77
fi

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/ui" "$tree/outside" "$tree/build"
cp "$source_root/scripts/check-naming.sh" "$tree/scripts/"
cp "$source_root/.clang-tidy" "$tree/"
# An outside base class, as Qt's are: its virtual names are not ours to choose.
cat >"$tree/outside/Widget.h" <<'H'
#pragma once
namespace outside {
class Widget {
  public:
    virtual ~Widget() = default;
  protected:
    virtual void paintEvent(int event) { (void)event; }
};
}  // namespace outside
H
# g++'s flags as the build has them, one that clang does not know and -Werror among them.
flags="-I$tree -std=c++20 -Wall -Wextra -Wuseless-cast -Werror -fstack-clash-protection"
cat >"$tree/build/compile_commands.json" <<JSON
[{"directory": "$tree/build", "file": "$tree/ui/Names.cpp",
  "command": "/usr/bin/c++ $flags -o Names.o -c $tree/ui/Names.cpp"}]
JSON

failed=0
# run_check NAME EXPECTED_STATUS: the check over the tree; its output in $tree/output.
run_check() {
    local name=$1 expected=$2 status=0
    VORN_JOBS=1 "$tree/scripts/check-naming.sh" "$tree/build" >"$tree/output" 2>&1 || status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "FAIL $name: status $status, expected $expected"
        cat "$tree/output"
        failed=1
    fi
}

# Every marked name is reported, once, and nothing else.
cp "$here/Names.cpp.in" "$tree/ui/Names.cpp"
run_check marked-names-reported 1
sed -n 's/.*flagged: \([A-Za-z_0-9]\+\).*/\1/p' "$here/Names.cpp.in" | sort >"$tree/expected"
grep -E '^ui/Names\.cpp:[0-9]+:[0-9]+: error: ' "$tree/output" | sed "s/^[^']*'\([^']*\)'.*/\1/" |
    sort >"$tree/reported"
if ! diff -u "$tree/expected" "$tree/reported"; then
    echo "FAIL marked-names-reported: the names reported differ from the marked ones (-/+ above)"
    cat "$tree/output"
    failed=1
fi

# Without the marked lines: no finding, status 0.
sed '/flagged:/d' "$here/Names.cpp.in" >"$tree/ui/Names.cpp"
run_check clean-file-passes 0
grep -q '^naming check: no findings$' "$tree/output" || {
    echo "FAIL clean-file-passes: no \"no findings\" line"
    failed=1
}

# A source clang-tidy cannot read is a failure, not a pass.
printf '#include "outside/Missing.h"\n' >"$tree/ui/Names.cpp"
run_check unreadable-source-fails 1

[ "$failed" -eq 0 ] && echo "naming check test: ok"
exit "$failed"
