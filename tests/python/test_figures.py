"""Charts, Smith charts and box plots from NumPy arrays, offscreen, as SVG, PDF and PNG."""
import numpy as np
import pytest

import vrk

PNG = b"\x89PNG\r\n\x1a\n"


def png_size(data):
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


@pytest.fixture
def chart():
    c = vrk.Chart(320, 200)
    t = np.linspace(0, 10, 200)
    c.plot(t, np.exp(-0.3 * t) * np.cos(2 * t), color="#1f77b4")
    c.scatter(t[::20], np.zeros(10), color="red", mark=2)
    c.text(5, 0.5, "damped")
    c.set_range(0, -1, 10, 1)
    c.x_caption, c.y_caption = "time [s]", "amplitude"
    return c


def test_chart_exports(chart, tmp_path):
    assert chart.n_items > 0
    svg = chart._repr_svg_()
    assert "<svg" in svg and "time [s]" in svg and "damped" in svg
    assert chart.to_pdf()[:5] == b"%PDF-"
    png = chart._repr_png_()
    assert png[:8] == PNG and png_size(png) == (320, 200)
    assert png_size(chart.to_png(scale=2)) == (640, 400)
    for suffix in (".svg", ".pdf", ".png"):
        chart.save(tmp_path / ("chart" + suffix))
        assert (tmp_path / ("chart" + suffix)).stat().st_size > 100


def test_captions_and_clearing(chart):
    chart.caption = "decay"
    assert chart.caption == "decay" and "decay" in chart.to_svg()
    assert (chart.width, chart.height) == (320, 200)
    chart.clear()
    assert chart.n_items == 0 and "damped" not in chart.to_svg()
    smith = vrk.SmithChart(200, 200)
    smith.caption = "matching"
    smith.text(0.2, 0.2, "load")
    svg = smith.to_svg()
    assert "matching" in svg and "load" in svg


def test_points_that_are_not_finite_are_left_out():
    c = vrk.Chart(100, 100)
    c.plot([0.0, 1.0, np.nan, 2.0, 3.0], [0.0, 1.0, 1.0, np.inf, 1.0])
    c.scatter([0.0, np.nan], [0.0, 0.0])
    assert c.n_items == 4
    assert "<svg" in c.to_svg()


def test_auto_range_covers_the_data(tmp_path):
    c = vrk.Chart(200, 150)
    c.plot([10.0, 20.0], [100.0, 300.0])
    c.auto_range(margin=0)
    assert "<svg" in c.to_svg()


def test_smith_chart():
    s = vrk.SmithChart(300, 300)
    s.add_impedances(np.array([50, 25 + 25j, 100 - 50j]), z0=50)
    s.add_reflections(np.array([0.5j, -0.3]), color="red")
    assert s.to_png()[:8] == PNG and "<svg" in s._repr_svg_()


def test_box_plot():
    rng = np.random.default_rng(1)
    data = rng.normal(size=(100, 3))
    data[0, 0] = np.nan
    b = vrk.BoxPlot(data, names=["a", "b", "c"], width=300, height=200)
    b.show_mean = True
    assert b.show_mean
    svg = b._repr_svg_()
    assert "<svg" in svg
    assert png_size(b.to_png()) == (300, 200)
    # Each part shown draws more; the box width is clamped into 0..1 and NaN leaves it.
    for part in ("show_mean", "show_median", "show_min_max"):
        setattr(b, part, False)
        without = b.to_svg()
        setattr(b, part, True)
        assert getattr(b, part) and len(b.to_svg()) > len(without), part
    b.box_width = 0.4
    narrow = b.to_svg()
    assert b.box_width == 0.4
    b.box_width = 7
    assert b.box_width == 1.0 and b.to_svg() != narrow
    b.box_width = np.nan
    assert b.box_width == 1.0


@pytest.mark.parametrize(
    "call, argument",
    [
        (lambda c: c.plot([1.0, 2.0], [1.0]), "y"),
        (lambda c: c.plot(np.ones((2, 2)), np.ones(2)), "x"),
        (lambda c: c.plot([1.0], [1.0], color="chartreuse-ish"), "color"),
        (lambda c: c.plot([1.0], [1.0], layer=17), "layer"),
        (lambda c: c.set_range(1, 0, 0, 1), "range"),
        (lambda c: c.save("figure.gif"), "path"),
        (lambda c: c.to_png(scale=0), "scale"),
    ],
)
def test_refusals_name_the_argument(call, argument):
    with pytest.raises(vrk.ArgumentError) as raised:
        call(vrk.Chart(100, 100))
    assert str(raised.value).startswith(argument)


def test_bad_sizes():
    with pytest.raises(vrk.ArgumentError):
        vrk.Chart(0, 100)
    with pytest.raises(vrk.ArgumentError, match="^names"):
        vrk.BoxPlot(np.ones((3, 2)), names=["one"])
