"""Map calibration on arrays, calibration files and georeferenced images."""
import numpy as np
import pytest

import vrk
from conftest import GEOREF, corpus


def linear_calibration(model="biquadratic"):
    """A 1000 x 800 map of 40..50 N, 5..15 E, calibrated at 25 points of a plain grid."""
    c = vrk.Calibration(1000, 800, model)
    for lat in np.linspace(41, 49, 5):
        for lon in np.linspace(6, 14, 5):
            c.add_point(lat, lon, int(round((lon - 5) * 100)), int(round((50 - lat) * 80)))
    return c


def test_pixels_to_positions_and_back():
    c = linear_calibration()
    assert c.valid and c.model == "biquadratic" and (c.width, c.height) == (1000, 800)
    x = np.arange(100, 900, 7)
    y = np.arange(100, 900, 7)[: len(x)] * 0.8
    lat, lon, valid = c.to_positions(x, y)
    assert valid.all()
    np.testing.assert_allclose(lon, 5 + x / 100, atol=1e-6)
    np.testing.assert_allclose(lat, 50 - np.round(y) / 80, atol=1e-6)
    px, py, ok = c.to_pixels(lat, lon)
    assert ok.all() and px.dtype == np.int32
    np.testing.assert_array_equal(px, x)
    np.testing.assert_array_equal(py, np.round(y))


def test_calibration_file_round_trip(tmp_path):
    c = linear_calibration("miller")
    c.save(tmp_path / "cal.xml", "mine")
    back = vrk.Calibration.load(tmp_path / "cal.xml", "mine")
    assert back.model == "miller"
    np.testing.assert_allclose(back.to_positions([10], [20])[0], c.to_positions([10], [20])[0])
    with pytest.raises(vrk.FormatError) as raised:
        vrk.Calibration.load(tmp_path / "cal.xml", "other")
    assert raised.value.filename == str(tmp_path / "cal.xml")


def test_georeferenced_image_opens_calibrated():
    m = vrk.GeoMap()
    assert m.open(GEOREF / "equirect.tif")
    cal = m.calibration
    assert cal.valid and (m.map_width, m.map_height) == (cal.width, cal.height)
    rows = np.loadtxt(GEOREF / "equirect.positions")
    lat, lon, valid = cal.to_positions(rows[:, 0], rows[:, 1])
    assert valid.all()
    np.testing.assert_allclose(lat, rows[:, 2], atol=0.02)
    np.testing.assert_allclose(lon, rows[:, 3], atol=0.02)
    assert m.to_png()[:4] == b"\x89PNG"


def test_bad_input():
    c = linear_calibration()
    with pytest.raises(vrk.ArgumentError, match="^y"):
        c.to_positions([1, 2], [1])
    with pytest.raises(vrk.ArgumentError, match="^lat"):
        c.to_pixels([np.nan], [1.0])
    with pytest.raises(vrk.ArgumentError, match="^model"):
        vrk.Calibration(10, 10, "mercator")
    with pytest.raises(vrk.Error):
        vrk.GeoMap().open(GEOREF / "missing.tif")


@corpus("geocalib")
def test_calibration_corpus_reads_or_raises(path):
    try:
        c = vrk.Calibration.load(path)
    except vrk.Error:
        return
    c.to_positions([0, 10], [0, 10])


@corpus("geotiff")
def test_geotiff_corpus_opens_or_raises(path):
    try:
        vrk.GeoMap().open(path)
    except vrk.Error:
        pass
