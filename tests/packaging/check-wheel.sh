#!/usr/bin/env bash
# The module as Python packagers build it, offline, from a clean copy of the checkout:
#   python3 -m build --no-isolation --wheel, the wheel installed into a fresh venv;
#   pip install --no-build-isolation . into another;
# each venv imports its own module and knows its version, and mypy --strict, pointed at the
# venv, finds the stubs: a typed script checks clean, one with a wrong argument type does not.
# $SOURCE_DIR is the checkout, $WORK_DIR a folder of the test's own.
set -uo pipefail
python=/usr/bin/python3
for module in build setuptools wheel venv; do
    "$python" -c "import $module" 2>/dev/null ||
        { echo "SKIPPED: $python has no $module (scripts/install-deps.sh)"; exit 77; }
done
command -v mypy >/dev/null || { echo "SKIPPED: no mypy (scripts/install-deps.sh)"; exit 77; }
git -c safe.directory='*' -C "$SOURCE_DIR" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
    { echo "SKIPPED: $SOURCE_DIR is not a git checkout"; exit 77; }
source "$SOURCE_DIR/scripts/lib/clean-tree.sh"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
typed=$(dirname "$(realpath "$0")")/typed

work=$WORK_DIR/wheel
rm -rf "$work"
copy_clean_tree "$SOURCE_DIR" "$work/src" || exit 1
# No index and no network: everything comes from Debian's packages.
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PYTHONDONTWRITEBYTECODE=1

# check_venv VENV HOW: the venv's own module, its version, and mypy through its stubs.
check_venv() {
    local venv=$1 how=$2 out
    out=$(cd / && "$venv/bin/python" -c '
import importlib.metadata, vorn
print(vorn.__file__, vorn.__version__, importlib.metadata.version("vorn"))') ||
        { fail "$how: the venv does not import vorn"; return; }
    [[ $out == "$venv/lib/python3."*"/site-packages/vorn.cpython-"*".so $PROJECT_VERSION $PROJECT_VERSION" ]] ||
        fail "$how: the venv's module says '$out'"
    out=$(cd "$typed" && mypy --strict --no-incremental --python-executable "$venv/bin/python" good.py 2>&1) ||
        fail "$how: mypy --strict on a correct script: $out"
    out=$(cd "$typed" && mypy --strict --no-incremental --python-executable "$venv/bin/python" wrong.py 2>&1)
    [ $? -eq 1 ] && grep -q 'wrong.py:7: error: Argument 2 to "read_byte_data" of "SMBus" has incompatible type "str"; expected "int"  \[arg-type\]' <<<"$out" ||
        fail "$how: mypy --strict did not report the wrong argument: $out"
}

echo "== python3 -m build --no-isolation --wheel"
(cd "$work/src" && "$python" -m build --no-isolation --wheel --outdir "$work/dist") ||
    fail "python3 -m build"
wheel=$(ls "$work"/dist/vorn-"$PROJECT_VERSION"-cp3*-cp3*-linux_*.whl 2>/dev/null)
if [ -n "$wheel" ]; then
    listing=$(unzip -Z1 "$wheel")
    for member in vorn-stubs/__init__.pyi "vorn-$PROJECT_VERSION.dist-info/METADATA"; do
        grep -qxF "$member" <<<"$listing" || fail "the wheel lacks $member"
    done
    grep -qx "Version: $PROJECT_VERSION" <(unzip -p "$wheel" "vorn-$PROJECT_VERSION.dist-info/METADATA") ||
        fail "the wheel's metadata does not give the version $PROJECT_VERSION"
    "$python" -m venv "$work/venv-wheel" &&
        "$work/venv-wheel/bin/pip" install -q "$wheel" || fail "pip install the wheel"
    check_venv "$work/venv-wheel" "the wheel"
else
    fail "no wheel vorn-$PROJECT_VERSION-cp3*-linux_*.whl: $(ls "$work/dist" 2>&1)"
fi

echo "== pip install --no-build-isolation ."
# setuptools and wheel come from Debian's site-packages, which the venv sees.
"$python" -m venv --system-site-packages "$work/venv-pip" &&
    (cd "$work/src" && "$work/venv-pip/bin/pip" install -q --no-build-isolation .) ||
    fail "pip install --no-build-isolation ."
check_venv "$work/venv-pip" "pip install ."

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
