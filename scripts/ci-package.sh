#!/usr/bin/env bash
# Builds the Debian package with cpack from a build tree, installs it with apt-get, tries the
# installed programs (vorn-cli against vorn-sim, the dialog offscreen, man, the desktop entry,
# the completion) and the Python module under Debian's python3, then purges it and checks that none of its files is left.
#
#   scripts/ci-package.sh [BUILD_DIR]      (default: $VORN_BUILD_DIR, else build)
#
# Needs root: it really installs and removes the package "vorn". Meant for CI's throw-away
# machine; on a machine of your own it leaves the package removed, whatever was there before.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
source "$source_dir/scripts/lib/vorn-sim.sh"
build_dir=$(realpath -m "${1:-${VORN_BUILD_DIR:-build}}")
started=$SECONDS

step() { echo "== $*"; }
die() {
    echo "ci-package: FAIL: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || die "run as root: the package is installed and removed with apt-get"
export DEBIAN_FRONTEND=noninteractive
# Only programs that the package's own run-time dependencies bring are tried, plus these tools.
scripts/install-deps.sh

step "building in $build_dir"
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    VORN_BUILD_DIR=$build_dir scripts/build.sh
else
    cmake --build "$build_dir" -j "$(nproc)" >/dev/null
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ -n "$version" ] || die "no CMAKE_PROJECT_VERSION in $build_dir/CMakeCache.txt"

step "cpack -G DEB"
rm -f "$build_dir"/vorn_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
debs=("$build_dir"/vorn_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || die "cpack made no single vorn_*.deb"
deb=${debs[0]}
echo "$deb"

# The control data: the version, a maintainer, a description and computed dependencies.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vorn ] || die "the package is called '$(field Package)', not vorn"
[ "$(field Version)" = "$version" ] || die "the package's version is '$(field Version)', not $version"
[ -n "$(field Maintainer)" ] || die "the package has no maintainer"
[ -n "$(field Description)" ] || die "the package has no description"
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6widgets6; do
    [[ $depends == *"$library "* || $depends == *"$library," || $depends == *"$library" ]] ||
        die "Depends ($depends) lacks $library: were the dependencies computed from the programs?"
done
[[ $depends == *"python3 (>= 3."* ]] || die "Depends ($depends) lacks the Python the module is for"
# Only the programs, the preload library, the Python module and the data files (the daemon's unit
# and udev rule among them): no tests, benchmarks, other libraries or headers.
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$')
unexpected=$(grep -vE '^\./usr/(bin/vorn(-cli|-sim|-i2c)?|sbin/vorn-i2cd|share/(applications|bash-completion|icons|man|metainfo)/.*|lib/vorn/libvorn-i2c\.so|lib/systemd/system/vorn-i2cd@\.service|lib/udev/rules\.d/60-vorn-i2cd\.rules|lib/python3/dist-packages/vorn(\.cpython-[0-9]+-[a-z0-9_-]+\.so|\.pyi))$' \
    <<<"$contents" || true)
[ -z "$unexpected" ] || die "the package holds files it should not: $unexpected"
for path in usr/bin/vorn usr/bin/vorn-cli usr/bin/vorn-sim usr/bin/vorn-i2c \
    usr/lib/vorn/libvorn-i2c.so usr/share/applications/vorn.desktop \
    usr/share/man/man1/vorn.1.gz usr/share/man/man1/vorn-cli.1.gz usr/share/man/man1/vorn-sim.1.gz \
    usr/share/man/man1/vorn-i2c.1.gz usr/share/bash-completion/completions/vorn-i2c \
    usr/share/bash-completion/completions/vorn-cli usr/share/bash-completion/completions/vorn-sim \
    usr/share/icons/hicolor/32x32/apps/vorn.png usr/share/icons/hicolor/scalable/apps/vorn.svg \
    usr/share/metainfo/example.vorn.vorn.metainfo.xml usr/lib/python3/dist-packages/vorn.pyi \
    usr/sbin/vorn-i2cd usr/share/man/man8/vorn-i2cd.8.gz usr/share/bash-completion/completions/vorn-i2cd \
    usr/lib/systemd/system/vorn-i2cd@.service usr/lib/udev/rules.d/60-vorn-i2cd.rules; do
    grep -qx "\./$path" <<<"$contents" || die "the package lacks /$path"
done
if grep -qsE '^path-exclude=?/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
    die "dpkg on this machine leaves out man pages (path-exclude in /etc/dpkg/dpkg.cfg.d)"
fi

scratch=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$scratch"
    # A failed run does not leave the package behind either.
    if dpkg-query -W -f='${Status}' vorn 2>/dev/null | grep -q 'ok installed'; then
        apt-get remove -y -qq --purge vorn >/dev/null 2>&1 || true
    fi
}
trap cleanup EXIT

step "apt-get install $deb"
cp "$deb" "$scratch/"
(cd "$scratch" && apt-get install -y -qq ./"$(basename "$deb")" >/dev/null)
dpkg -L vorn >"$scratch/files"
[ "$(command -v vorn-cli)" = /usr/bin/vorn-cli ] || die "vorn-cli is not /usr/bin/vorn-cli"

# Every program run here sees COM2..COM4 pointing nowhere, never a real port of this machine.
export VORN_COM1=/nonexistent/vorn-com1 VORN_COM2=/nonexistent/vorn-com2
export VORN_COM3=/nonexistent/vorn-com3 VORN_COM4=/nonexistent/vorn-com4

step "vorn-cli --help, vorn-cli scan against vorn-sim"
vorn-cli --help | grep -q '^Usage: vorn-cli' || die "vorn-cli --help shows no usage"
start_vorn_sim /usr/bin/vorn-sim || die "vorn-sim printed no terminal path: '$sim_pty'"
pty=$sim_pty
scan=$(VORN_COM1=$pty timeout 60 vorn-cli scan) || die "vorn-cli scan exits $?"
echo "$scan"
grep -qE '^50: 50 ' <<<"$scan" || die "vorn-cli scan did not find the eeprom at 0x50"

step "i2cdetect through vorn-i2c on vorn-sim"
grid=$(VORN_COM1=$pty VORN_SYSTEM_ROOT=$scratch timeout 60 vorn-i2c --bus 0 i2cdetect -y 0) ||
    die "i2cdetect through vorn-i2c exits $?"
grep -qE '^50: 50 ' <<<"$grid" || die "i2cdetect through vorn-i2c did not find the eeprom: $grid"

step "vorn (offscreen) on vorn-sim"
shown=$(VORN_COM1=$pty QT_QPA_PLATFORM=offscreen VORN_UI_QUIT_ON_SHOW=1 VORN_UI_TRACE=1 \
    timeout 60 vorn 2>&1 >/dev/null) || die "vorn exits $?: $shown"
grep -qx shown <<<"$shown" || die "the dialog did not show: $shown"
! grep -q '^box' <<<"$shown" || die "the dialog put up a box on the simulator: $shown"

step "the Python module under /usr/bin/python3 on vorn-sim"
out=$(cd / && VORN_COM1=$pty timeout 60 /usr/bin/python3 -c '
import vorn
with vorn.SMBus(vorn.SEARCH) as bus:
    print(vorn.__file__, hex(bus.read_byte_data(0x48, 0)))
') || die "the installed module exits $?: $out"
[[ $out == "/usr/lib/python3/dist-packages/vorn.cpython-"*".so 0x19" ]] ||
    die "the installed module said: $out"
kill "$sim_pid"
wait "$sim_pid" || true
sim_pid=

step "man, desktop entry, completion"
[ "$(man -w vorn-cli)" = /usr/share/man/man1/vorn-cli.1.gz ] || die "man -w vorn-cli: $(man -w vorn-cli 2>&1)"
for page in vorn vorn-cli vorn-sim vorn-i2c vorn-i2cd; do
    warnings=$(MANWIDTH=80 man --warnings "$page" 2>&1 >/dev/null) || die "man $page fails"
    [ -z "$warnings" ] || die "man $page warns: $warnings"
done
entry=/usr/share/applications/vorn.desktop
[ -f "$entry" ] || die "no $entry"
desktop-file-validate "$entry" || die "desktop-file-validate $entry"
grep -qx 'Exec=vorn' "$entry" || die "$entry does not start vorn"
appstreamcli validate --no-net /usr/share/metainfo/example.vorn.vorn.metainfo.xml >/dev/null ||
    die "the installed metainfo does not validate"
bash -c 'source /usr/share/bash-completion/bash_completion
         __load_completion vorn-cli && __load_completion vorn-sim && __load_completion vorn-i2c &&
         complete -p vorn-cli vorn-sim vorn-i2c' || die "bash-completion does not load the completions"

step "apt-get remove --purge vorn"
apt-get remove -y -qq --purge vorn >/dev/null
status=$(dpkg-query -W -f='${db:Status-Abbrev}' vorn 2>/dev/null || true)
[ -z "$status" ] || [[ $status == "un"* ]] || die "dpkg still knows vorn after the purge: '$status'"
left=()
while IFS= read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        # A folder may stay while another package owns it or something else is in it.
        if [ -z "$(ls -A "$path")" ] && ! dpkg -S "$path" >/dev/null 2>&1; then
            left+=("$path/")
        fi
    elif [ -e "$path" ] || [ -L "$path" ]; then
        left+=("$path")
    fi
done <"$scratch/files"
[ ${#left[@]} -eq 0 ] || die "left behind after the purge: ${left[*]}"

echo "ci-package: the package $(basename "$deb") built, installed, worked and was removed" \
    "($((SECONDS - started)) s)"
