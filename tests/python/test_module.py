"""The module against its type stubs and docstrings: editors complete what the module offers."""
import ast
import inspect
import pathlib
import re

import vrk

STUBS = pathlib.Path(vrk.__file__).with_name("__init__.pyi")
# Members whose names Python gives their meaning.
DUNDERS = {"__init__", "__iter__", "__next__", "__len__"}
# Names the stubs declare for type checkers only.
TYPING_ONLY = {"ArrayLike", "PathLike", "Color", "Window", "_Figure", "__buffer__"}


def stub_names():
    """{name: None} for the stubs' functions and constants, {class: {member, ...}} for their classes."""
    names = {}
    tree = ast.parse(STUBS.read_text())
    bases = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            members = set()
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    members.add(item.name)
                elif isinstance(item, ast.AnnAssign):
                    members.add(item.target.id)
            bases[node.name] = [b.id for b in node.bases if isinstance(b, ast.Name)]
            names[node.name] = members
        elif isinstance(node, ast.FunctionDef):
            names[node.name] = None
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = None
        elif isinstance(node, ast.Assign):
            names[node.targets[0].id] = None
    for cls, parents in bases.items():
        for parent in parents:
            names[cls] |= names.get(parent) or set()
    return names


def members(cls):
    return {n for n in vars(cls) if not n.startswith("_") or n in DUNDERS or n.startswith("_repr_")}


def summary(obj):
    """The first line of a docstring that is not pybind11's signature line."""
    doc = (obj.fget if isinstance(obj, property) else obj).__doc__ or ""
    for line in doc.splitlines():
        line = line.strip()
        if line and not re.match(r"^(\d+\. )?\w+\(.*\)( -> .*)?$", line) and line != "Overloaded function.":
            return line
    return ""


def test_the_stubs_declare_exactly_what_the_module_offers():
    stubs = stub_names()
    public = {n for n in vrk.__all__ if not n.startswith("_")}
    assert public - set(stubs) == set(), "offered but not in the stubs"
    assert set(stubs) - public - TYPING_ONLY == set(), "in the stubs but not offered"
    for name in public:
        obj = getattr(vrk, name)
        if inspect.isclass(obj) and not issubclass(obj, BaseException):
            # A class made only by the module has pybind11's refusing __init__, which the stubs leave out.
            assert members(obj) - stubs[name] - {"__init__"} == set(), name + ": members missing from the stubs"
            assert stubs[name] - members(obj) - TYPING_ONLY - {"__init__"} == set(), name + ": stale stubs"


def test_every_function_class_and_member_has_a_summary():
    missing = []
    for name in vrk.__all__:
        obj = getattr(vrk, name)
        if inspect.isclass(obj) and issubclass(obj, BaseException) or not callable(obj):
            continue
        if not summary(obj):
            missing.append(name)
        if inspect.isclass(obj):
            missing += ["%s.%s" % (name, m) for m in members(obj) if not summary(vars(obj)[m])]
    assert missing == []
