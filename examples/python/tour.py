# %% [markdown]
# # The suite from Python
# A notebook-style tour (cells marked `# %%`, as editors and Jupytext read them): a spectrum
# and a fit, a data table through pandas, a structure with its rings, a calibrated map, and
# figures that a notebook shows inline. Run as a script it prints what it found and saves its
# figures into the folder named on the command line (else `tour-output/` in the current one).
#
#     PYTHONPATH=build/release/python python3 examples/python/tour.py [folder]

# %%
import pathlib
import sys

import numpy as np

import vrk

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE.parents[1] / "tests" / "chem" / "fixtures"
OUT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else "tour-output")
OUT.mkdir(exist_ok=True)

# %% [markdown]
# ## A spectrum and a fit
# 256 samples, taken every millisecond, of a 125 Hz sine and a weaker 250 Hz one. The suite's
# transform has the positive exponent and no scaling, so `vrk.fft(x)` is `N * numpy.fft.ifft(x)`.

# %%
t = np.arange(256) * 0.001
x = np.sin(2 * np.pi * 125 * t) + 0.3 * np.sin(2 * np.pi * 250 * t)
spectrum = vrk.spectrum(x, dt=0.001, window="cos2")
peak = spectrum["frequency"][np.argmax(spectrum["magnitude"])]
print("strongest line: %.1f Hz" % peak)

chart = vrk.Chart(640, 320)
chart.plot(spectrum["frequency"], spectrum["magnitude"], color="#1f77b4", width=2)
chart.auto_range(margin=5)
chart.x_caption, chart.y_caption = "frequency [Hz]", "magnitude"
chart.save(OUT / "spectrum.svg")
chart  # a notebook shows the chart here

# %%
xs = np.linspace(2, 8, 13)
a, x0, w, r2 = vrk.fit("gauss", xs, 3 * np.exp(-((xs - 5) ** 2) / 2))
print("peak: height %.3f at %.3f, width %.3f (r2 %.4f)" % (a, x0, w, r2))
coefficients, r2, _ = vrk.polyfit(xs, 2 * xs + 1, 1)
print("line: y = %.3f x + %.3f" % (coefficients[1], coefficients[0]))

# %% [markdown]
# ## A data table, pandas and ASC files
# `values` is the table's own storage seen by NumPy; `to_pandas` gives NaN for missing cells.

# %%
try:
    import pandas as pd

    frame = pd.DataFrame({"height": [1.62, 1.75, np.nan, 1.81], "weight": [58.0, 72.5, 80.1, 77.0]})
    table = vrk.DataTable.from_pandas(frame, comment="four people")
    table.write_asc(OUT / "people.asc")
    back = vrk.read_asc(OUT / "people.asc").to_pandas()
    print(back)
    print("mean height %.3f over %d people" % (table.mean_var(1)[0], table.count_numeric(1)))
except ImportError:
    print("pandas is not installed: the table part is left out")

box = vrk.BoxPlot(np.random.default_rng(0).normal(size=(200, 3)), names=["a", "b", "c"], width=400, height=300)
box.save(OUT / "boxes.png")

# %% [markdown]
# ## A structure
# Records of an SD file that do not read come out with their reason, and the loop goes on.

# %%
caffeine = vrk.Structure.from_molfile(FIXTURES / "caffeine.mol")
print("%s: %s, %.2f g/mol, rings of %s atoms" % (
    caffeine.name, caffeine.formula(), caffeine.mol_weight(), [len(r) for r in caffeine.rings()]))
benzene = vrk.Structure.from_molfile(FIXTURES / "benzene_aromatic.mol")
for record in vrk.read_sd(FIXTURES / "structures.sdf"):
    if record.ok:
        print("%3d %-24s %-12s carbon six-ring: %s" % (record.number, record.structure.name, record.structure.formula(),
                                                   record.structure.contains(benzene, bond_types=False)))
    else:
        print("%3d refused: %s" % (record.number, record.error))
(OUT / "caffeine.svg").write_text(caffeine.to_svg(400, 300))
caffeine  # drawn inline as SVG

# %% [markdown]
# ## A calibrated map
# Pixels to positions and back for a whole array in one call.

# %%
cal = vrk.Calibration(1000, 800, "biquadratic")
for lat in np.linspace(41, 49, 5):
    for lon in np.linspace(6, 14, 5):
        cal.add_point(lat, lon, int(round((lon - 5) * 100)), int(round((50 - lat) * 80)))
lat, lon, valid = cal.to_positions(np.array([100, 500, 900]), np.array([80, 400, 720]))
print("positions:", np.round(lat, 3), np.round(lon, 3), valid)

# %%
smith = vrk.SmithChart(360, 360)
smith.add_impedances(50 * np.exp(1j * np.linspace(-1.2, 1.2, 25)) + 25, z0=50, color="red", mark=2)
smith.save(OUT / "smith.pdf")
print("figures in", OUT)
