"""The test host itself: one boot that shows what a job gets (the kernel's modules and nodes, the
fresh pseudo-terminals, the read-only root with writable /run and /tmp, its environment) and that
its output and status come back apart; one that runs past its limit."""

import shutil
import tempfile
import time
from pathlib import Path

import pytest

import vorn_vm

HERE = Path(__file__).resolve().parent


def run_or_skip(*args, **kwargs):
    try:
        return vorn_vm.run(*args, **kwargs)
    except vorn_vm.Unavailable as reason:
        pytest.exit(f"skipped: {reason}", returncode=vorn_vm.SKIP)


def need_vm():
    try:
        vorn_vm.check_available()
    except vorn_vm.Unavailable as reason:
        pytest.exit(f"skipped: {reason}", returncode=vorn_vm.SKIP)


@pytest.fixture(scope="module")
def host_tmp():
    """A folder below the machine's /tmp, which the VM's /tmp shows beneath its own layer."""
    folder = Path(tempfile.mkdtemp(prefix="vorn-vm-test-", dir="/tmp"))
    (folder / "seen").write_text("from the machine\n")
    yield folder
    shutil.rmtree(folder)


@pytest.fixture(scope="module")
def facts(monkeypatch_module, host_tmp):
    monkeypatch_module.setenv("VORN_VM_PROBE", "passed on")
    monkeypatch_module.setenv("VORN_VM_HOST_TMP", str(host_tmp))
    result = run_or_skip([str(HERE / "host_facts.sh")], stub_chips=["0x50"], cwd="/usr",
                         extra_env={"EXTRA": "named"}, limit=90)
    return result


@pytest.fixture(scope="module")
def monkeypatch_module():
    with pytest.MonkeyPatch.context() as patch:
        yield patch


def parsed(result):
    return dict(line.split("=", 1) for line in result.stdout.splitlines())


def test_output_error_and_status_come_back_apart(facts):
    assert (facts.status, facts.stderr) == (7, "to standard error\n"), facts.console
    assert parsed(facts)["kernel"] == vorn_vm.find_kernel().version


def test_the_kernel_has_the_modules_and_nodes_the_tests_use(facts):
    got = parsed(facts)
    modules = got["modules"].split()
    for module in ("i2c_dev", "i2c_stub", "cuse", "fuse", "9p"):
        assert module in modules, got["modules"]
    # i2c-stub's chip answers from register zero, which it starts with cleared.
    assert (got["stub"], got["i2c_nodes"], got["cuse"]) == ("0x00", "/dev/i2c-0 ", "yes")


def test_the_root_is_the_machine_read_only_with_fresh_writable_places(facts):
    got = parsed(facts)
    assert got["root_read_only"] == "yes"
    assert (got["run"], got["tmp"]) == ("writable", "writable")
    assert got["ptmx"] == "pts/ptmx" and got["pty"].startswith("/dev/pts/"), got


def test_tmp_shows_the_machines_and_keeps_the_writes_in_the_vm(facts, host_tmp):
    got = parsed(facts)
    assert (got["host_tmp"], got["host_tmp_write"]) == ("from the machine", "done")
    assert not (host_tmp / "written").exists()


def test_the_job_gets_its_environment_and_folder(facts):
    got = parsed(facts)
    assert (got["passed"], got["extra"], got["cwd"]) == ("passed on", "named", "/usr")


def test_a_qemu_that_cannot_start_is_a_reason_to_skip(monkeypatch):
    need_vm()
    monkeypatch.setenv("VORN_VM_QEMU", "/bin/false")
    with pytest.raises(vorn_vm.Unavailable, match="QEMU cannot run here"):
        vorn_vm.run(["/bin/true"], limit=30)


def test_a_job_past_its_limit_is_killed():
    limit = 20
    started = time.monotonic()
    result = run_or_skip(["/bin/sleep", "600"], limit=limit)
    took = time.monotonic() - started
    assert result.status == vorn_vm.FAILED
    assert f"killed QEMU after its limit of {limit} s" in result.console
    assert limit <= took < limit + 30
