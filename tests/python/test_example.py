"""The notebook-style tour runs to its end as a script and leaves its figures."""
import os
import pathlib
import subprocess
import sys

TOUR = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python" / "tour.py"


def test_tour_runs(tmp_path):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(p for p in sys.path if p)
    done = subprocess.run([sys.executable, str(TOUR), str(tmp_path)], env=env, capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stderr
    assert "strongest line: 12" in done.stdout and "C8H10N4O2" in done.stdout
    names = {p.name for p in tmp_path.iterdir()}
    assert {"spectrum.svg", "boxes.png", "caffeine.svg", "smith.pdf", "people.asc"} <= names
