"""Run in the VM (vm.reference): the steps of reference_steps.py on i2c-stub's bus and on every
bus of the board this build has, each bus fresh; every step's outcome on the board is the
kernel's, or the pinned pair where the two are known to differ."""

import pytest

from bus_targets import Kernel, Preload, board_targets
from reference_steps import CHIPS, STEPS


def run_steps(target):
    with target:
        outcomes = {}
        for step in STEPS:
            if step.needs_static and not target.serves_static:
                continue
            argv = step.kernel_argv if isinstance(target, Kernel) and step.kernel_argv else step.argv
            outcomes[step.name] = target.run(argv).normalized(target.bus)
        return outcomes


@pytest.fixture(scope="module")
def kernel():
    return run_steps(Kernel())


BOARDS = {target.name: target for target in board_targets(CHIPS)}


@pytest.fixture(scope="module", params=sorted(BOARDS))
def board(request):
    target = BOARDS[request.param]
    return target, run_steps(target)


@pytest.mark.parametrize("step", STEPS, ids=[step.name for step in STEPS])
def test_the_board_does_what_the_kernel_does(kernel, board, step):
    target, outcomes = board
    if step.needs_static and not target.serves_static:
        pytest.skip(f"{target.name}: a static program makes its own system calls")
    if step.board is not None:
        assert kernel[step.name] == step.kernel, step.why
        assert outcomes[step.name] == step.board, step.why
    else:
        assert outcomes[step.name] == kernel[step.name]


def test_the_preload_does_not_reach_a_static_program():
    with Preload(CHIPS) as target:
        outcome = target.run(["/bin/busybox", "i2cget", "-y", "{bus}", "0x50", "0x00"])
    # vorn-i2c says so before the program starts; the program then finds no bus.
    assert outcome.status == 1
    assert outcome.stderr == (
        "vorn-i2c: /bin/busybox is statically linked: vorn-i2c cannot reach it (see vorn-i2cd)\n"
        f"i2cget: can't open '/dev/i2c/{target.bus}': No such file or directory\n")
