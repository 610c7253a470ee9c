"""A real Linux kernel as a test host: Debian's linux-image-amd64 under QEMU (TCG), its root the
machine's own file tree shared read-only over 9p, a small initramfs from busybox-static that loads
the modules (i2c-dev, i2c-stub, fuse, cuse, ...) and runs one script in a chroot there.

The script's standard output, standard error and exit status come back through a second,
writable 9p share (the job's folder); a hard time limit kills QEMU. See tests/vm/README.md."""

import os
import re
import shlex
import shutil
import stat
import subprocess
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

HERE = Path(__file__).resolve().parent
SKIP = 77  # CTest's SKIP_RETURN_CODE for the VM's tests
FAILED = 125  # the VM gave no status: it did not boot, or ran past its limit

BOOT_MODULES = ("virtio_ring", "virtio", "virtio_pci_legacy_dev", "virtio_pci_modern_dev",
                "virtio_pci", "netfs", "fscache", "9pnet", "9pnet_virtio", "9p")
JOB_MODULES = ("i2c-dev", "i2c-stub", "fuse", "cuse", "overlay")
BUSYBOX = Path("/bin/busybox")
# The variables a job's script gets from the caller's environment without naming them: the
# project's own (VORN_*), Python's and the locale. Others go through extra_env.
PASSED_PREFIXES = ("VORN_", "PYTHON", "LANG", "LC_")
PASSED_NAMES = ("PATH", "TERM")


class Unavailable(Exception):
    """QEMU, the kernel or busybox-static cannot run here: the test skips, saying why."""


@dataclass
class Kernel:
    version: str
    image: Path
    modules: Path


@dataclass
class Result:
    status: int  # the script's exit status
    stdout: str
    stderr: str
    console: str  # the kernel's console: boot messages and the init's own lines
    seconds: float  # from QEMU's start to its end


def _version_key(version):
    return [int(part) if part.isdigit() else part for part in re.split(r"[.-]", version)]


def find_kernel():
    """The newest Debian kernel with its image and the modules the VM loads, or Unavailable.
    VORN_VM_KERNEL names a version instead."""
    wanted = os.environ.get("VORN_VM_KERNEL")
    versions = [wanted] if wanted else sorted(
        (path.name for path in Path("/lib/modules").glob("*") if path.is_dir()),
        key=_version_key, reverse=True)
    reasons = []
    for version in versions:
        image = Path("/boot") / f"vmlinuz-{version}"
        modules = Path("/lib/modules") / version
        if not image.is_file():
            reasons.append(f"{image} is missing")
            continue
        if not os.access(image, os.R_OK):
            reasons.append(f"{image} is not readable")
            continue
        missing = [name for name in BOOT_MODULES + JOB_MODULES if _module_path(modules, name) is None]
        if missing:
            reasons.append(f"{version} lacks the modules {', '.join(missing)}")
            continue
        return Kernel(version, image, modules)
    if not versions:
        reasons.append("no kernel in /lib/modules (install linux-image-amd64)")
    raise Unavailable("no kernel to boot: " + "; ".join(reasons))


def _module_path(modules, name):
    for variant in {name, name.replace("-", "_")}:
        found = list(modules.glob(f"kernel/**/{variant}.ko"))
        if found:
            return found[0]
    return None


def qemu_program():
    """qemu-system-x86_64, or the program VORN_VM_QEMU names."""
    return os.environ.get("VORN_VM_QEMU") or "qemu-system-x86_64"


def check_available():
    """The kernel to boot, once QEMU and busybox-static are known to be there; or Unavailable."""
    if shutil.which(qemu_program()) is None:
        raise Unavailable(f"{qemu_program()} is not installed (qemu-system-x86)")
    if not BUSYBOX.is_file() or not _is_static(BUSYBOX):
        raise Unavailable(f"{BUSYBOX} is not a static busybox (busybox-static)")
    return find_kernel()


def _is_static(path):
    # A dynamic program names its interpreter; the initramfs has no C library for it.
    return b"/lib64/ld-linux" not in path.read_bytes()[:65536]


class _Cpio:
    """An initramfs archive in the kernel's "newc" format, written from memory."""

    def __init__(self):
        self.data = bytearray()
        self.inode = 1

    def _entry(self, name, mode, body=b"", rdev=(0, 0)):
        fields = (self.inode, mode, 0, 0, 1, 0, len(body), 0, 0, rdev[0], rdev[1], len(name) + 1, 0)
        self.inode += 1
        self.data += b"070701" + b"".join(b"%08x" % field for field in fields)
        self.data += name.encode() + b"\0"
        self._pad()
        self.data += body
        self._pad()

    def _pad(self):
        self.data += b"\0" * (-len(self.data) % 4)

    def directory(self, name):
        self._entry(name, stat.S_IFDIR | 0o755)

    def file(self, name, body, mode=0o644):
        self._entry(name, stat.S_IFREG | mode, body)

    def char_device(self, name, major, minor):
        self._entry(name, stat.S_IFCHR | 0o600, rdev=(major, minor))

    def finish(self):
        self._entry("TRAILER!!!", 0)
        return bytes(self.data)


def build_initramfs(kernel, path):
    """Writes the initramfs: busybox, /init, the modules; the job's folder says the rest."""
    archive = _Cpio()
    for name in ("bin", "dev", "proc", "sys", "modules"):
        archive.directory(name)
    archive.char_device("dev/console", 5, 1)
    archive.file("bin/busybox", BUSYBOX.read_bytes(), 0o755)
    archive.file("init", (HERE / "init.sh").read_bytes(), 0o755)
    for name in BOOT_MODULES + JOB_MODULES:
        archive.file(f"modules/{name}.ko", _module_path(kernel.modules, name).read_bytes())
    Path(path).write_bytes(archive.finish())


def _passed_environment(extra_env):
    env = {name: value for name, value in os.environ.items()
           if name.startswith(PASSED_PREFIXES) or name in PASSED_NAMES}
    env.setdefault("PATH", "/usr/local/bin:/usr/bin:/bin")
    # i2c-tools live in sbin, which an ordinary user's PATH may lack.
    env["PATH"] += ":/usr/local/sbin:/usr/sbin:/sbin"
    env["HOME"] = "/tmp"
    env["TMPDIR"] = "/tmp"
    env.update(extra_env or {})
    return env


def _write_job(job, command, cwd, env, stub_chips):
    (job / "config").write_text(f"STUB_CHIPS={shlex.quote(','.join(stub_chips))}\n")
    lines = ["# The job's script, run by the VM's init in the chroot."]
    lines += [f"export {name}={shlex.quote(value)}" for name, value in sorted(env.items())]
    lines.append(f"cd {shlex.quote(str(cwd))} || exit 126")
    lines.append("exec " + " ".join(shlex.quote(word) for word in command))
    (job / "run.sh").write_text("\n".join(lines) + "\n")


def run(command, *, stub_chips=(), limit=120, cpus=2, memory_mb=1024, cwd=None, extra_env=None,
        keep=None):
    """Boots the VM and runs command (a program and its arguments, a path on this machine's own
    tree) as root in it; returns its Result. stub_chips are i2c-stub's chip addresses ("0x50"),
    none leaves i2c-stub out. limit is the whole run's time limit in seconds: past it QEMU is
    killed and the status is FAILED. keep names a folder to leave the job's files in.
    Raises Unavailable where the VM cannot run here."""
    kernel = check_available()
    scratch = Path(keep) if keep else Path(tempfile.mkdtemp(prefix="vorn-vm-"))
    scratch.mkdir(parents=True, exist_ok=True)
    try:
        job = scratch / "job"
        if job.exists():
            shutil.rmtree(job)
        job.mkdir()
        env = _passed_environment(extra_env)
        _write_job(job, command, Path(cwd or os.getcwd()), env, stub_chips)
        initramfs = scratch / "initramfs.cpio"
        build_initramfs(kernel, initramfs)
        console = scratch / "console.log"
        qemu = [qemu_program(), "-nodefaults", "-no-user-config", "-machine", "pc,accel=tcg", "-cpu", "max",
                "-smp", str(cpus), "-m", str(memory_mb), "-display", "none", "-monitor", "none",
                "-serial", f"file:{console}", "-no-reboot",
                "-kernel", str(kernel.image), "-initrd", str(initramfs),
                "-append", "console=ttyS0 panic=-1 quiet loglevel=4 rdinit=/init",
                "-virtfs", "local,path=/,mount_tag=vornroot,security_model=none,readonly=on,"
                           "multidevs=remap",
                "-virtfs", f"local,path={job},mount_tag=vornjob,security_model=none,"
                           "multidevs=remap"]
        started = time.monotonic()
        process = subprocess.Popen(qemu, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        try:
            qemu_output, _ = process.communicate(timeout=limit)
            timed_out = False
        except subprocess.TimeoutExpired:
            process.kill()
            qemu_output, _ = process.communicate()
            timed_out = True
        seconds = time.monotonic() - started
        console_text = console.read_text(errors="replace") if console.exists() else ""
        status_file = job / "status"
        if timed_out:
            status = FAILED
            console_text += f"\nvorn-vm: killed QEMU after its limit of {limit} s\n"
        elif process.returncode != 0 and not console_text:
            # QEMU itself could not run here (no memory, a sandbox that forbids it): nothing
            # of the kernel ever ran.
            raise Unavailable(f"QEMU cannot run here (exit {process.returncode}): "
                              + qemu_output.decode(errors="replace").strip())
        elif not status_file.exists():
            status = FAILED
            console_text += ("\nvorn-vm: QEMU ended without the job's status (exit "
                             f"{process.returncode}): {qemu_output.decode(errors='replace')}\n")
        else:
            status = int(status_file.read_text().strip())
        return Result(status, _read(job / "stdout"), _read(job / "stderr"), console_text, seconds)
    finally:
        if not keep:
            shutil.rmtree(scratch, ignore_errors=True)


def _read(path):
    return path.read_text(errors="replace") if path.exists() else ""
