#!/usr/bin/env bash
# The Debian packages as scripts/package.sh builds them from a clean copy of the checkout (it
# fails on any lintian error or warning): which packages, what each holds and depends on, the
# copyright, the changelog's version. $SOURCE_DIR is the checkout, $WORK_DIR a folder of the
# test's own.
set -uo pipefail
for tool in dpkg-buildpackage dh lintian dh_python3; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: no $tool (scripts/install-deps.sh)"; exit 77; }
done
git -c safe.directory='*' -C "$SOURCE_DIR" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
    { echo "SKIPPED: $SOURCE_DIR is not a git checkout"; exit 77; }
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

out=$WORK_DIR/debian
rm -rf "$out"
mkdir -p "$out/tmp"
TMPDIR=$out/tmp "$SOURCE_DIR/scripts/package.sh" "$out/packages" ||
    { echo "FAIL: scripts/package.sh (above)"; exit 1; }
cd "$out/packages" || exit 1
grep -E '^[EW]: ' lintian.txt && fail "lintian reports errors or warnings"

arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
built=$(ls -- *.deb | grep -v -- -dbgsym_ | xargs)
[ "$built" = "python3-vorn_${PROJECT_VERSION}_$arch.deb vorn-tools_${PROJECT_VERSION}_$arch.deb vorn_${PROJECT_VERSION}_$arch.deb" ] ||
    fail "the packages are '$built'"
deb() { echo "$1_${PROJECT_VERSION}_$arch.deb"; }
files() { dpkg-deb -c "$(deb "$1")" | awk '{ print $6 }' | grep -v '/$' | sed 's|^\./|/|'; }

# The tools without Qt, the dialog with it and with the tools, the module for Debian's python3.
tools_depends=$(dpkg-deb -f "$(deb vorn-tools)" Depends)
[[ $tools_depends == *libstdc++6* ]] || fail "vorn-tools' dependencies were not computed: $tools_depends"
[[ $tools_depends != *qt* ]] || fail "vorn-tools depends on Qt: $tools_depends"
dialog_depends=$(dpkg-deb -f "$(deb vorn)" Depends)
[[ $dialog_depends == *libqt6widgets6* && $dialog_depends == *"vorn-tools (= $PROJECT_VERSION)"* ]] ||
    fail "vorn's dependencies: $dialog_depends"
[[ $(dpkg-deb -f "$(deb python3-vorn)" Depends) == *"python3 (>= 3."* ]] ||
    fail "python3-vorn does not depend on the Python it is for"
for package in vorn vorn-tools python3-vorn; do
    description=$(dpkg-deb -f "$(deb "$package")" Description | head -n 1)
    [[ ${description,,} != "$package"* ]] || fail "$package's description starts with its name"
    [ "$(dpkg-deb -f "$(deb "$package")" Version)" = "$PROJECT_VERSION" ] ||
        fail "$package's version is not $PROJECT_VERSION"
done

tools=$(files vorn-tools)
for path in /usr/bin/vorn-cli /usr/bin/vorn-sim /usr/bin/vorn-i2c \
    "/usr/lib/$multiarch/vorn/libvorn-i2c.so" /usr/share/man/man1/vorn-i2c.1.gz \
    /usr/share/bash-completion/completions/vorn-cli /usr/share/zsh/vendor-completions/_vorn-cli \
    /usr/share/fish/vendor_completions.d/vorn-cli.fish /usr/share/vorn/complete-with-bash.sh; do
    grep -qxF "$path" <<<"$tools" || fail "vorn-tools lacks $path"
done
grep -q '^/usr/bin/vorn$' <<<"$tools" && fail "vorn-tools holds the dialog"
dialog=$(files vorn)
for path in /usr/bin/vorn /usr/share/applications/vorn.desktop /usr/share/man/man1/vorn.1.gz \
    /usr/share/metainfo/example.vorn.vorn.metainfo.xml /usr/share/bash-completion/completions/vorn; do
    grep -qxF "$path" <<<"$dialog" || fail "vorn lacks $path"
done
module=$(files python3-vorn)
for pattern in '/usr/lib/python3/dist-packages/vorn\.cpython-[0-9]+-.*\.so' \
    '/usr/lib/python3/dist-packages/vorn-stubs/__init__\.pyi' \
    "/usr/lib/python3/dist-packages/vorn-${PROJECT_VERSION//./\\.}\\.dist-info/METADATA"; do
    grep -qxE "$pattern" <<<"$module" || fail "python3-vorn has no $pattern"
done

# Every package: the MIT licence of the project's authors, and the version in its changelog.
for package in vorn vorn-tools python3-vorn; do
    copyright=$(dpkg-deb --fsys-tarfile "$(deb "$package")" | tar -xOf - "./usr/share/doc/$package/copyright")
    grep -q '^Copyright: .*the VORN 2-Wire utility authors$' <<<"$copyright" ||
        fail "$package's copyright names no authors"
    grep -q 'Permission is hereby granted, free of charge' <<<"$copyright" ||
        fail "$package's copyright does not hold the MIT licence"
    changelog=$(dpkg-deb --fsys-tarfile "$(deb "$package")" |
        tar -xOf - "./usr/share/doc/$package/changelog.gz" | gzip -dc)
    [[ $(head -n 1 <<<"$changelog") == "vorn ($PROJECT_VERSION) "* ]] ||
        fail "$package's changelog starts '$(head -n 1 <<<"$changelog")'"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
