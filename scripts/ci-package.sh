#!/usr/bin/env bash
# CI's package step: builds the Debian packages twice with scripts/package.sh (lintian-clean, or
# it fails), in two folders, and compares them byte for byte; checks the hardening of every ELF
# file in them; installs vorn, vorn-tools and python3-vorn with apt-get, tries the installed
# programs (vorn-cli against vorn-sim, vorn-i2c, the dialog offscreen, man, the desktop entry,
# the completions) and the Python module under Debian's python3; then purges them and checks that
# none of their files is left.
#
#   scripts/ci-package.sh [OUTDIR]      (default: build-package)
#
# Needs root: it really installs and removes the packages. Meant for CI's throw-away machine; on
# a machine of your own it leaves them removed, whatever was there before.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
source "$source_dir/scripts/lib/vorn-sim.sh"
out=$(realpath -m "${1:-build-package}")
started=$SECONDS
packages=(vorn vorn-tools python3-vorn)

step() { echo "== $*"; }
die() {
    echo "ci-package: FAIL: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || die "run as root: the packages are installed and removed with apt-get"
export DEBIAN_FRONTEND=noninteractive
# Only programs that the packages' own run-time dependencies bring are tried, plus these tools.
scripts/install-deps.sh
version=$(sed -nE 's/^project\(vorn VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)

# Two builds of the one commit, each from a copy of its own in a folder of its own.
rm -rf "$out"
for build in first second; do
    step "scripts/package.sh $out/$build"
    mkdir -p "$out/$build-tmp"
    TMPDIR=$out/$build-tmp scripts/package.sh "$out/$build" >/dev/null
done
step "the two builds, byte for byte"
(cd "$out/first" && ls -- *.deb) >"$out/debs"
[ -s "$out/debs" ] || die "package.sh made no .deb"
diff <(cd "$out/first" && ls -- *.deb) <(cd "$out/second" && ls -- *.deb) ||
    die "the two builds made different sets of packages"
while read -r deb; do
    cmp "$out/first/$deb" "$out/second/$deb" || {
        command -v diffoscope >/dev/null && diffoscope "$out/first/$deb" "$out/second/$deb" | head -n 80
        die "$deb differs between the two builds"
    }
    echo "  $deb: identical"
done <"$out/debs"
cd "$out/first"

# The control data: the version, a maintainer, descriptions and computed dependencies.
field() { dpkg-deb -f "$1_${version}_$(dpkg --print-architecture).deb" "$2"; }
for package in "${packages[@]}"; do
    [ "$(field "$package" Version)" = "$version" ] || die "$package's version is not $version"
    [ -n "$(field "$package" Maintainer)" ] || die "$package has no maintainer"
    [ -n "$(field "$package" Description)" ] || die "$package has no description"
done
[[ $(field vorn Depends) == *libqt6widgets6* ]] || die "vorn does not depend on Qt 6 Widgets"
[[ $(field vorn Depends) == *"vorn-tools (= $version)"* ]] || die "vorn does not bring vorn-tools"
[[ $(field vorn-tools Depends) != *qt6* ]] || die "vorn-tools depends on Qt: $(field vorn-tools Depends)"
[[ $(field vorn-tools Depends) == *libstdc++6* ]] || die "vorn-tools' dependencies were not computed"
[[ $(field python3-vorn Depends) == *"python3 (>= 3."* ]] ||
    die "python3-vorn does not depend on the Python the module is for"
contents() { dpkg-deb -c "$1_${version}_$(dpkg --print-architecture).deb" | awk '{ print $6 }' | grep -v '/$'; }
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for path in usr/bin/vorn-cli usr/bin/vorn-sim usr/bin/vorn-i2c usr/lib/$multiarch/vorn/libvorn-i2c.so \
    usr/sbin/vorn-i2cd usr/share/man/man8/vorn-i2cd.8.gz usr/lib/systemd/system/vorn-i2cd@.service \
    usr/lib/udev/rules.d/60-vorn-i2cd.rules usr/share/doc/vorn-tools/copyright; do
    contents vorn-tools | grep -qx "\./$path" || die "vorn-tools lacks /$path"
done
for path in usr/bin/vorn usr/share/applications/vorn.desktop usr/share/metainfo/example.vorn.vorn.metainfo.xml; do
    contents vorn | grep -qx "\./$path" || die "vorn lacks /$path"
done
contents python3-vorn | grep -qx './usr/lib/python3/dist-packages/vorn-stubs/__init__.pyi' ||
    die "python3-vorn lacks the stubs"
grep -q 'Copyright: .*the VORN 2-Wire utility authors' <(dpkg-deb --fsys-tarfile vorn-tools_*.deb |
    tar -xOf - ./usr/share/doc/vorn-tools/copyright) || die "the copyright file names other authors"

step "hardening of every ELF file"
unpacked=$(mktemp -d)
for deb in vorn_*.deb vorn-tools_*.deb python3-vorn_*.deb; do
    dpkg-deb -x "$deb" "$unpacked"
done
elves=$(find "$unpacked" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF' elf {} \; -print)
[ -n "$elves" ] || die "no ELF file in the packages"
# Stack protector, PIE, RELRO and BIND_NOW from the files; fortification leaves no mark where no
# call could be checked, and Debian's own C library has no control-flow marks to keep, so those
# two are seen in the flags (tests packaging.hardening).
hardening-check --nofortify --nocfprotection $elves || die "an ELF file lacks hardening (above)"
rm -rf "$unpacked"
scratch=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$scratch"
    # A failed run does not leave the packages behind either.
    for package in "${packages[@]}"; do
        if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
            apt-get remove -y -qq --purge "$package" >/dev/null 2>&1 || true
        fi
    done
}
trap cleanup EXIT

step "apt-get install ${packages[*]}"
debs=()
for package in "${packages[@]}"; do
    cp "${package}_${version}_"*.deb "$scratch/"
    debs+=("./$(basename "${package}_${version}_"*.deb)")
done
(cd "$scratch" && apt-get install -y -qq "${debs[@]}" >/dev/null)
for package in "${packages[@]}"; do
    dpkg -L "$package"
done >"$scratch/files"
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
import importlib.metadata
import vorn
with vorn.SMBus(vorn.SEARCH) as bus:
    print(vorn.__file__, hex(bus.read_byte_data(0x48, 0)), importlib.metadata.version("vorn"))
') || die "the installed module exits $?: $out"
[[ $out == "/usr/lib/python3/dist-packages/vorn.cpython-"*".so 0x19 $version" ]] ||
    die "the installed module said: $out"
kill "$sim_pid"
wait "$sim_pid" || true
sim_pid=

step "man, desktop entry, completion"
[ "$(man -w vorn-cli)" = /usr/share/man/man1/vorn-cli.1.gz ] || die "man -w vorn-cli: $(man -w vorn-cli 2>&1)"
for page in $(cd /usr/bin && ls vorn vorn-*) vorn-i2cd; do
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
         __load_completion vorn && __load_completion vorn-cli && __load_completion vorn-sim &&
         __load_completion vorn-i2c && complete -p vorn vorn-cli vorn-sim vorn-i2c' ||
    die "bash-completion does not load the completions"
# zsh and fish find theirs where Debian's zsh and fish look, and answer as bash does.
[ -e /usr/share/zsh/vendor-completions/_vorn-cli ] || die "no zsh completion for vorn-cli"
offered=$(fish -c 'complete -C "vorn-cli sc"' | cut -f1 | xargs)
[ "$offered" = scan ] || die "fish offers '$offered' for vorn-cli sc"

step "apt-get remove --purge ${packages[*]}"
apt-get remove -y -qq --purge "${packages[@]}" >/dev/null
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
    [ -z "$status" ] || [[ $status == "un"* ]] ||
        die "dpkg still knows $package after the purge: '$status'"
done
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

echo "ci-package: the packages ${packages[*]} built twice alike, installed, worked and were removed" \
    "($((SECONDS - started)) s)"
