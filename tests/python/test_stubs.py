"""The type stubs name what the module has, no more and no less; every public name has a docstring
that starts with how it is called."""

import ast
import enum
import inspect
import pathlib

import pytest

import vorn

STUBS = ast.parse((pathlib.Path(vorn.__file__).parent / "vorn.pyi").read_text())


def public(names):
    return {n for n in names if not n.startswith("_")}


def stub_names(body):
    names = set()
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return names


STUB_CLASSES = {node.name: node for node in STUBS.body if isinstance(node, ast.ClassDef)}


def runtime_names(runtime):
    """An enum's members (its int methods are int's own), any other class's public names."""
    if isinstance(runtime, enum.EnumMeta):
        return set(runtime.__members__)
    return public(dir(runtime))


def test_module_names_match_the_stubs():
    assert public(stub_names(STUBS.body)) == public(dir(vorn))


@pytest.mark.parametrize("name", sorted(STUB_CLASSES))
def test_class_members_match_the_stubs(name):
    runtime = getattr(vorn, name)
    assert public(stub_names(STUB_CLASSES[name].body)) == runtime_names(runtime)


@pytest.mark.parametrize("name", sorted(STUB_CLASSES))
def test_every_method_tells_its_signature(name):
    runtime = getattr(vorn, name)
    assert inspect.getdoc(runtime)
    for member in runtime_names(runtime):
        attribute = inspect.getattr_static(runtime, member)
        doc = inspect.getdoc(getattr(runtime, member))
        assert doc, f"{name}.{member} has no docstring"
        if callable(attribute) or isinstance(attribute, staticmethod):
            assert doc.startswith(f"{member}("), f"{name}.{member}: {doc.splitlines()[0]}"
