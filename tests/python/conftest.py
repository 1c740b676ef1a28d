"""Puts the module of the build tree first on the path (VRK_PYTHON_PATH, set by CTest) and
gives the tests the folders of the suite's own fixtures."""
import os
import pathlib
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
TESTS = HERE.parent
CORPUS = TESTS / "fuzz" / "corpus"
CHEM_FIXTURES = TESTS / "chem" / "fixtures"
GEOREF = TESTS / "data" / "georef"

if os.environ.get("VRK_PYTHON_PATH"):
    sys.path.insert(0, os.environ["VRK_PYTHON_PATH"])


def corpus(name):
    """The files of one fuzz target's corpus, as test parameters named by file."""
    files = sorted(p for p in (CORPUS / name).iterdir() if p.is_file())
    return pytest.mark.parametrize("path", files, ids=[p.name for p in files])
