"""Map calibration on arrays, calibration files and georeferenced images."""
import shutil

import numpy as np
import pytest

import vrk
from conftest import CORPUS, GEOREF, corpus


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


def test_fit_quality_and_graticule_lines():
    c = linear_calibration()
    assert max(c.quality()) < 1e-6  # the points lie on a plain grid
    c.add_point(45.5, 10.5, 560, 370)  # a few pixels off it
    assert min(c.quality()) > 0.1
    assert c.contains(45.0, 10.0) and not c.contains(10.0, 10.0)

    # The graticule model: three meridians and three parallels of the same plain map.
    g = vrk.Calibration(1000, 800, "parabolic")
    for lon in (6.0, 10.0, 14.0):
        for y in (100, 400, 700):
            assert g.add_line_point("meridian", lon, int(round((lon - 5) * 100)), y)
    for lat in (42.0, 45.0, 48.0):
        for x in (100, 500, 900):
            assert g.add_line_point("parallel", lat, x, int(round((50 - lat) * 80)))
    assert g.valid and g.quality() == (0.0, 0.0)
    lat, lon, valid = g.to_positions([300, 700], [240, 560])
    assert valid.all()
    np.testing.assert_allclose(lon, [8.0, 12.0], atol=1e-6)
    np.testing.assert_allclose(lat, [47.0, 43.0], atol=1e-6)
    with pytest.raises(vrk.ArgumentError, match="^kind"):
        g.add_line_point("equator", 0.0, 1, 1)
    with pytest.raises(vrk.ArgumentError, match="^value"):
        g.add_line_point("meridian", np.nan, 1, 1)
    with pytest.raises(vrk.GeoMapError):
        g.add_point(45.0, 10.0, 500, 400)  # the graticule model takes lines only


def test_calibration_file_opens_with_the_image_it_names(tmp_path):
    shutil.copy(GEOREF / "degrees.png", tmp_path / "degrees.png")
    c = vrk.Calibration(240, 180, "miller")
    for lat in (42.0, 45.0, 47.0):
        for lon in (6.0, 9.0, 12.0):
            c.add_point(lat, lon, int((lon - 5) * 60), int((48 - lat) * 60))
    c.save(tmp_path / "plain.xml")
    text = (tmp_path / "plain.xml").read_text()
    assert 'map=""' in text
    (tmp_path / "named.xml").write_text(text.replace('map=""', 'map="degrees.png"'))
    m = vrk.GeoMap()
    m.load_calibration(tmp_path / "named.xml")
    assert (m.map_width, m.map_height) == (240, 180) and m.calibration.model == "miller"
    np.testing.assert_allclose(m.calibration.to_positions([60], [60])[0], c.to_positions([60], [60])[0])
    # A file that is missing or holds no calibration leaves the map as it was.
    (tmp_path / "broken.xml").write_text("<geomap")
    for name in ("missing.xml", "broken.xml"):
        with pytest.raises(vrk.FormatError) as raised:
            m.load_calibration(tmp_path / name)
        assert raised.value.filename == str(tmp_path / name)
    assert m.map_width == 240 and m.calibration.valid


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


# Each world file of the corpus beside a copy of an image of each kind that takes one: the file
# rules over what the image holds, so every image reads the world file's numbers.
WORLD_IMAGES = [("degrees.png", ".pgw"), ("utm.jpg", ".jgw"), ("equirect.tif", ".tfw"), ("degrees.png", ".wld")]


@corpus("worldfile")
@pytest.mark.parametrize("image, suffix", WORLD_IMAGES, ids=[s[1:] for _, s in WORLD_IMAGES])
def test_world_file_corpus_opens_or_raises(path, image, suffix, tmp_path):
    shutil.copy(GEOREF / image, tmp_path / ("map" + image[image.rindex("."):]))
    shutil.copy(path, tmp_path / ("map" + suffix))
    if image == "utm.jpg":  # with the coordinate system its world file is in
        shutil.copy(GEOREF / "utm.prj", tmp_path / "map.prj")
    m = vrk.GeoMap()
    try:
        calibrated = m.open(tmp_path / ("map" + image[image.rindex("."):]))
    except vrk.Error as error:
        assert "map" in str(error)
        return
    if calibrated:
        lat, lon, valid = m.calibration.to_positions([0, m.map_width // 2], [0, m.map_height // 2])
        assert np.isfinite(lat[valid]).all() and np.isfinite(lon[valid]).all()


def test_world_file_in_degrees_calibrates_the_image(tmp_path):
    shutil.copy(GEOREF / "degrees.png", tmp_path / "map.png")
    shutil.copy(CORPUS / "worldfile" / "degrees.pgw", tmp_path / "map.pgw")
    m = vrk.GeoMap()
    assert m.open(tmp_path / "map.png")
    rows = np.loadtxt(GEOREF / "equirect.positions")
    lat, lon, valid = m.calibration.to_positions(rows[:, 0], rows[:, 1])
    assert valid.all()
    np.testing.assert_allclose(lat, rows[:, 2], atol=0.02)
    np.testing.assert_allclose(lon, rows[:, 3], atol=0.02)
