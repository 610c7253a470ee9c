#!/usr/bin/env bash
# Runs the whole test suite of a build tree once as an ordinary user, as a contributor without
# root runs it: root passes a terminal's exclusive flag and reads every file, so a suite that
# only ever runs as root cannot show what depends on that.
#
#   scripts/test-as-user.sh [BUILD_DIR]      (default: $VORN_BUILD_DIR, else build)
#
# As root it makes the user $VORN_TEST_USER (default vorn-test, with a home) if it is missing,
# hands it the build tree for the run and gives the tree back to its owner afterwards. Where the
# user cannot read the sources (a clone below a closed folder), it builds a copy of them in the
# user's home instead. As any other user it simply runs the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build_dir=$(realpath -m "${1:-${VORN_BUILD_DIR:-build}}")
user=${VORN_TEST_USER:-vorn-test}
jobs=4 # as scripts/test.sh: the tests wait on time-outs far more than they compute

die() {
    echo "test-as-user: FAIL: $*" >&2
    exit 1
}

if [ "$(id -u)" -ne 0 ]; then
    cd "$build_dir" && exec ctest --output-on-failure -j "$jobs"
fi

command -v setpriv >/dev/null || die "setpriv (util-linux) is missing"
if ! id -u "$user" >/dev/null 2>&1; then
    useradd --create-home --user-group --shell /usr/sbin/nologin "$user"
fi
home=$(getent passwd "$user" | cut -d: -f6)
as_user() {
    setpriv --reuid="$user" --regid="$user" --init-groups \
        env HOME="$home" USER="$user" LOGNAME="$user" "$@"
}

if as_user test -r "$source_dir/CMakeLists.txt" -a -x "$build_dir/.."; then
    [ -f "$build_dir/CMakeCache.txt" ] || die "$build_dir is no build tree"
    owner=$(stat -c %u:%g "$build_dir")
    trap 'chown -R "$owner" "$build_dir"' EXIT
    chown -R "$user:" "$build_dir"
    echo "== the suite in $build_dir as $user"
    (cd "$build_dir" && as_user ctest --output-on-failure -j "$jobs")
else
    copy="$home/vorn-source"
    echo "== $user cannot read $source_dir: building a copy in $copy"
    rm -rf "$copy"
    mkdir -p "$copy"
    tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
    chown -R "$user:" "$copy"
    as_user env CMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" VORN_JOBS="${VORN_JOBS:-}" \
        VORN_WERROR="${VORN_WERROR:-ON}" VORN_BUILD_DIR="$copy/build" "$copy/scripts/build.sh"
    (cd "$copy/build" && as_user ctest --output-on-failure -j "$jobs")
fi
