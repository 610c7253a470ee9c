"""vorn-i2c run by an ordinary user (nobody) against a board that user owns, twice in a row: a
run leaves nothing behind (flag, lock) that keeps the next from the board. Root ignores a
terminal's exclusive-use flag, so only such a run can show one left behind."""

import os
import pathlib
import pwd
import shutil
import subprocess
import tempfile

import pytest

from conftest import SIM, VORN_I2C, Board

SETPRIV = "/usr/bin/setpriv"
AS_NOBODY = [SETPRIV, "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
PRELOAD = os.path.normpath(os.path.join(os.path.dirname(VORN_I2C), "..", "lib", "vorn",
                                        "libvorn-i2c.so"))


def why_not_as_user():
    if os.geteuid() != 0:
        return "only root can run the programs as another user"
    if not os.access(SETPRIV, os.X_OK):
        return f"{SETPRIV} is not installed"
    try:
        pwd.getpwnam("nobody")
    except KeyError:
        return "there is no user nobody"
    return None


@pytest.fixture
def staged():
    """The programs in a folder every user may enter, laid out as they are installed (the build
    tree may lie below a folder the user cannot enter)."""
    directory = pathlib.Path(tempfile.mkdtemp(prefix="vorn-i2c-user-"))
    directory.chmod(0o755)
    for source, target in [(VORN_I2C, "bin/vorn-i2c"), (SIM, "bin/vorn-sim"),
                           (PRELOAD, "lib/vorn/libvorn-i2c.so")]:
        (directory / target).parent.mkdir(mode=0o755, parents=True, exist_ok=True)
        shutil.copy(source, directory / target)
    yield directory
    shutil.rmtree(directory, ignore_errors=True)


@pytest.mark.skipif(why_not_as_user() is not None, reason=str(why_not_as_user()))
def test_an_ordinary_user_runs_i2c_tools_on_the_board_twice(staged):
    nobody = pwd.getpwnam("nobody")
    work = staged / "run"
    work.mkdir()
    os.chown(work, nobody.pw_uid, nobody.pw_gid)
    board = Board(work, prefix=AS_NOBODY, sim=str(staged / "bin/vorn-sim"))
    try:
        os.chown(board.locks, nobody.pw_uid, nobody.pw_gid)
        for _ in range(2):
            result = subprocess.run(
                [*AS_NOBODY, str(staged / "bin/vorn-i2c"), "i2cget", "-y", "0", "0x68", "0x08"],
                env=board.env, capture_output=True, text=True, timeout=60)
            assert (result.returncode, result.stdout, result.stderr) == (0, "0x00\n", "")
            assert list(board.locks.iterdir()) == [], "a lock file was left"
    finally:
        board.stop()


@pytest.mark.skipif(why_not_as_user() is not None, reason=str(why_not_as_user()))
def test_a_port_the_user_may_not_open_is_permission_denied(staged, board):
    # The simulator runs as root here: its terminal is root's, closed to nobody.
    env = dict(board.env, VORN_LOCK_DIR=str(staged))
    result = subprocess.run(
        [*AS_NOBODY, str(staged / "bin/vorn-i2c"), "i2cget", "-y", "0", "0x68", "0x08"],
        env=env, capture_output=True, text=True, timeout=60)
    assert result.returncode == 1
    assert "dialout" in result.stderr
    assert result.stderr.endswith("Error: Could not open file `/dev/i2c-0': Permission denied\n"
                                  "Run as root?\n")
