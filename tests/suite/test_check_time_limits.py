"""check_time_limits.py on small listings: every test without a positive TIMEOUT is named and
fails the check; a listing whose tests all have one passes."""
import json
import pathlib
import subprocess
import sys

import pytest

HERE = pathlib.Path(__file__).parent
CHECKER = HERE / "check_time_limits.py"


def check(*args, stdin=None):
    return subprocess.run([sys.executable, str(CHECKER), *args], input=stdin,
                          capture_output=True, text=True, check=False)


def listing(*tests):
    return json.dumps({"kind": "ctestInfo", "version": {"major": 1, "minor": 0}, "tests": list(tests)})


def entry(name, *properties):
    return {"name": name, "command": ["true"], "properties": list(properties)}


LIMIT = {"name": "TIMEOUT", "value": 60.0}
OTHER = {"name": "ENVIRONMENT", "value": ["A=1"]}


def test_the_fixture_fails_naming_only_its_test_without_a_limit():
    run = check("--listing", str(HERE / "fixtures" / "one-test-unlimited.json"))
    assert run.returncode == 1
    named = [line.strip() for line in run.stderr.splitlines()[1:]]
    assert named == ["cli.forgotten_limit"]


@pytest.mark.parametrize("document, unlimited", [
    pytest.param(listing(entry("a", LIMIT), entry("b", OTHER, LIMIT)), [], id="all_limited"),
    pytest.param(listing(entry("a", LIMIT), {"name": "b", "command": ["true"]}), ["b"],
                 id="no_properties_at_all"),
    pytest.param(listing(entry("a", OTHER), entry("b", LIMIT), entry("c")), ["a", "c"],
                 id="several_named_in_order"),
    pytest.param(listing(entry("a", {"name": "TIMEOUT", "value": 0})), ["a"], id="zero_is_no_limit"),
    pytest.param(listing(entry("a", {"name": "TIMEOUT", "value": -1.0})), ["a"],
                 id="negative_is_no_limit"),
])
def test_listing(document, unlimited):
    run = check("--listing", "-", stdin=document)
    if unlimited:
        assert run.returncode == 1, run.stdout
        assert [line.strip() for line in run.stderr.splitlines()[1:]] == unlimited
    else:
        assert run.returncode == 0, run.stderr


@pytest.mark.parametrize("document", [
    pytest.param(listing(), id="no_test"),
    pytest.param("{\"tests\": [", id="cut_short"),
    pytest.param("", id="empty"),
])
def test_a_listing_that_says_nothing_fails(document):
    run = check("--listing", "-", stdin=document)
    assert run.returncode != 0
    assert run.stderr


def test_a_ctest_that_fails_fails_the_check(tmp_path):
    run = check("--build-tree", str(tmp_path), "--ctest", "false")
    assert run.returncode != 0
    assert "ctest --show-only failed" in run.stderr
