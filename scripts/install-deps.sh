#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
# Runs apt-get only as root or through sudo; otherwise names what is missing and fails.
set -euo pipefail

packages=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev qt6-svg-dev dpkg-dev file man-db desktop-file-utils appstream bash-completion)
# vorn-cli's --json.
packages+=(nlohmann-json3-dev)
# The Python module: pybind11 and the headers to build it, pytest to test it, and smbus2 itself,
# whose argument rules and errors the module's SMBus is checked against.
packages+=(pybind11-dev python3-dev python3-pytest python3-smbus2)
# The dialog's layout is tested in the font sets ordinary machines have; its window-manager
# tests run under Xvfb with a small window manager, and read the windows' properties (x11-utils).
packages+=(fonts-dejavu-core fonts-liberation fonts-noto-core xvfb openbox xdotool x11-utils)
# The i2c-dev programs and libraries that run on the board through vorn-i2c in the tests.
packages+=(i2c-tools libi2c-dev python3-smbus python3-smbus2 python3-periphery)
# ddcutil finds the bus by its node and sysfs name; busybox-static is the statically linked
# program vorn-i2c warns about.
packages+=(ddcutil busybox-static)
# The Debian packages (scripts/package.sh): debhelper with the Python helper, lintian to judge
# them, hardening-check (devscripts) for the flags of every ELF file they hold.
packages+=(debhelper dh-python lintian devscripts fakeroot)
# The zsh and fish completions are tried in those shells.
packages+=(zsh fish)
# The Python module as a wheel (pyproject.toml: setuptools drives CMake), installed into a fresh
# venv in the tests, and mypy, which the stubs are checked with.
packages+=(python3-build python3-setuptools python3-wheel python3-venv python3-pip mypy)
# vorn-i2cd: CUSE through libfuse 3 (cuse_lowlevel).
packages+=(libfuse3-dev)
# The test host with a real kernel (tests/vm): Debian's kernel, with i2c-dev, i2c-stub and CUSE as
# modules, under QEMU; its initramfs is made from the static busybox. Installing the kernel package
# inside a container only puts the image and the modules in place.
packages+=(qemu-system-x86 linux-image-amd64)
# The naming check (scripts/check-naming.sh): clang-tidy with run-clang-tidy.
packages+=(clang-tidy)
# Extra packages a caller needs for its job (for example the demo's terminal tools).
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    apt_get=(apt-get)
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    apt_get=(sudo apt-get)
else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi

echo "Installing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
