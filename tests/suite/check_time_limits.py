#!/usr/bin/env python3
"""Fails when a test of a build tree has no time limit of its own: one that hangs would hold the
run for ctest's default (25 minutes).

    check_time_limits.py --ctest CTEST --build-tree DIR   # asks ctest for the tree's listing
    check_time_limits.py --listing FILE                   # a listing saved before (or '-')

The listing is ctest's --show-only=json-v1, read once (CMake's string(JSON) would parse the whole
document again for every test it looks at). A TIMEOUT of 0 or less is no limit.
"""
import argparse
import json
import subprocess
import sys


def has_limit(test):
    for entry in test.get("properties", []):
        if entry.get("name") == "TIMEOUT":
            try:
                return float(entry.get("value")) > 0
            except (TypeError, ValueError):
                return False
    return False


def unlimited_tests(listing):
    """The names of the tests in the listing that have no positive TIMEOUT."""
    return [test.get("name", "?") for test in listing.get("tests", []) if not has_limit(test)]


def read_listing(args):
    if args.listing == "-":
        return json.load(sys.stdin)
    if args.listing:
        with open(args.listing, encoding="utf-8") as file:
            return json.load(file)
    run = subprocess.run([args.ctest, "--show-only=json-v1"], cwd=args.build_tree,
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise SystemExit(f"ctest --show-only failed ({run.returncode}): {run.stderr.strip()}")
    return json.loads(run.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--listing", help="a json-v1 listing, or '-' for standard input")
    source.add_argument("--build-tree", help="the build tree whose tests ctest lists")
    parser.add_argument("--ctest", default="ctest", help="the ctest to ask (with --build-tree)")
    args = parser.parse_args()
    try:
        listing = read_listing(args)
    except (OSError, json.JSONDecodeError) as error:
        raise SystemExit(f"cannot read the test listing: {error}") from error
    if not listing.get("tests"):
        raise SystemExit("the listing holds no test")
    unlimited = unlimited_tests(listing)
    if unlimited:
        print("tests without a TIMEOUT of their own:", *unlimited, sep="\n  ", file=sys.stderr)
        return 1
    print(f"{len(listing['tests'])} tests, each with a time limit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
