#!/usr/bin/env bash
# Builds the Debian packages vorn (the dialog), vorn-tools (the programs without Qt) and
# python3-vorn, with their debug symbols (-dbgsym), from a clean copy of this checkout, and
# checks them with lintian: any error or warning fails. The packages, the .buildinfo and
# .changes files and lintian's report go to OUTDIR.
#
#   scripts/package.sh OUTDIR
#
# The copy holds the files git knows (committed or not, less what .gitignore leaves out) as they
# are in the checkout; debian/ is packaging/debian with a changelog written for the project's
# version. SOURCE_DATE_EPOCH is the last commit's time (or the environment's), so that two builds
# of one commit give the same bytes wherever they run. $VORN_JOBS limits the compiler jobs.
# Needs the build dependencies (scripts/install-deps.sh); root is not needed.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
source scripts/lib/clean-tree.sh
out=${1:?usage: scripts/package.sh OUTDIR}
mkdir -p "$out"
out=$(realpath "$out")

die() {
    echo "package: $*" >&2
    exit 1
}

version=$(sed -nE 's/^project\(vorn VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || die "no project version in CMakeLists.txt"
checkout_git rev-parse --is-inside-work-tree >/dev/null 2>&1 || die "$source_dir is not a git checkout"
commit=$(checkout_git rev-parse --short=12 HEAD)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(checkout_git log -1 --format=%ct HEAD)}
maintainer=$(sed -n 's/^Maintainer: //p' packaging/debian/control)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/vorn-$version
copy_clean_tree "$source_dir" "$tree"
rm -rf "$tree/debian"
cp -r packaging/debian "$tree/debian"
cat >"$tree/debian/changelog" <<CHANGELOG
vorn ($version) unstable; urgency=medium

  * Version $version of the VORN 2-Wire utility, from commit $commit.

 -- $maintainer  $(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")
CHANGELOG

jobs=${VORN_JOBS:-$(nproc)}
echo "package: building vorn $version (commit $commit) in $tree"
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc) \
    >"$scratch/build.log" 2>&1 || {
    tail -n 60 "$scratch/build.log" >&2
    die "dpkg-buildpackage failed (the end of its log is above)"
}
cp "$scratch/build.log" "$out/build.log"

changes=$(ls "$scratch"/vorn_"$version"_*.changes)
files=$(sed -n '/^Files:/,/^[A-Za-z]/p' "$changes" | awk 'NF == 5 { print $5 }')
for file in $files "$(basename "$changes")"; do
    cp "$scratch/$file" "$out/"
done

echo "package: lintian"
# Lintian's default profile; errors and warnings fail, informational tags are listed.
lintian --fail-on error,warning --info "$changes" >"$out/lintian.txt" 2>&1 || {
    cat "$out/lintian.txt" >&2
    die "lintian found errors or warnings (above)"
}
cat "$out/lintian.txt"
echo "package: the packages are in $out:"
(cd "$out" && shopt -s nullglob && printf '  %s\n' *.deb *.ddeb)
