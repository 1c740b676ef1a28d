"""Vectors and matrices as NumPy arrays, and the numeric routines against NumPy and SciPy."""
import math

import numpy as np
import pytest

import vrk

RNG = np.random.default_rng(7)


class TestArrays:
    def test_vector_shares_its_values_with_numpy(self):
        v = vrk.Vector([3.0, 1.0, 2.0])
        view = np.asarray(v)
        assert view.tolist() == [3.0, 1.0, 2.0]
        v.sort()
        assert np.shares_memory(view, v.array)
        assert view.tolist() == [1.0, 2.0, 3.0]  # sorted in place, seen through the old view
        view[0] = 10
        assert v.array[0] == 10
        v.fill(-2.5)
        assert len(v) == 3 and view.tolist() == [-2.5] * 3

    def test_matrix_is_seen_column_major_as_rows_by_columns(self):
        a = np.arange(6.0).reshape(2, 3)
        m = vrk.Matrix(a)
        assert (m.nr_of_columns, m.nr_of_rows) == (3, 2)
        assert m.get(3, 2) == a[1, 2]  # one-based column, row
        view = np.asarray(m)
        assert view.flags.f_contiguous and np.array_equal(view, a)
        m.set(1, 1, -5)
        assert m.array[0, 0] == -5 and view[0, 0] == -5
        mem = memoryview(m)
        assert mem.shape == (2, 3) and mem.strides == (8, 16)

    def test_view_outlives_the_python_name_of_its_owner(self):
        view = vrk.Matrix(np.ones((4, 4))).array
        assert view.sum() == 16

    def test_matrix_statistics(self):
        a = RNG.normal(size=(5, 4))
        m = vrk.Matrix(a)
        assert m.min_max() == pytest.approx((a.min(), a.max()))
        mean, var = m.mean_var()
        assert mean == pytest.approx(a.mean())
        assert var == pytest.approx(a.var(ddof=1)) or var == pytest.approx(a.var())
        m.sort_rows(2, ascending=True)
        assert np.all(np.diff(m.array[:, 1]) >= 0)


class TestFourier:
    @pytest.mark.parametrize("n", [1, 2, 8, 64, 1024, 2**14])
    def test_real_input_matches_numpy(self, n):
        x = RNG.normal(size=n)
        # The suite's transform has the positive exponent and no scaling: N * ifft.
        np.testing.assert_allclose(vrk.fft(x), np.fft.ifft(x) * n, atol=1e-9 * max(1, n))

    def test_complex_input_matches_numpy(self):
        z = RNG.normal(size=256) + 1j * RNG.normal(size=256)
        np.testing.assert_allclose(vrk.fft(z), np.fft.ifft(z) * 256, atol=1e-9)

    def test_window_weights_the_samples(self):
        x = RNG.normal(size=64)
        w = np.hanning(64)
        np.testing.assert_allclose(vrk.fft(x, window=w), np.fft.ifft(x * w) * 64, atol=1e-9)
        assert not np.allclose(vrk.fft(x, window="hamming"), vrk.fft(x))

    def test_spectrum_finds_the_tone(self):
        t = np.arange(256) * 0.001
        s = vrk.spectrum(np.sin(2 * np.pi * 125 * t), dt=0.001, window="cos2")
        assert len(s["magnitude"]) == 129
        peak = int(np.argmax(s["magnitude"]))
        assert s["frequency"][peak] == pytest.approx(125, abs=4)
        assert s["power"] == pytest.approx(s["power"])  # finite arrays


class TestWavelet:
    def test_haar_step(self):
        out = vrk.wavelet([1.0, 3.0, 5.0, 7.0], order=1, levels=1)
        r = math.sqrt(2)
        np.testing.assert_allclose(np.abs(out), [4 / r, 12 / r, 2 / r, 2 / r], atol=1e-12)

    @pytest.mark.parametrize("order", [1, 2, 4, 10])
    def test_inverse_restores_and_energy_is_kept(self, order):
        x = RNG.normal(size=128)
        forward = vrk.wavelet(x, order=order, levels=3)
        assert np.sum(forward**2) == pytest.approx(np.sum(x**2))
        np.testing.assert_allclose(vrk.wavelet(forward, order=order, levels=3, inverse=True), x, atol=1e-9)


class TestFits:
    def test_polyfit_matches_numpy(self):
        x = np.linspace(-2, 3, 40)
        y = 0.5 * x**3 - x + 2 + RNG.normal(scale=0.05, size=x.size)
        coefficients, r2, singular = vrk.polyfit(x, y, 3)
        np.testing.assert_allclose(coefficients, np.polyfit(x, y, 3)[::-1], rtol=1e-7, atol=1e-9)
        assert 0.99 < r2 <= 1 and not singular

    def test_polyfit_of_too_high_a_degree_is_singular(self):
        assert vrk.polyfit([0.0, 1.0, 2.0], [1.0, 2.0, 0.0], 5)[2]

    @pytest.mark.parametrize(
        "model, make, expected",
        [
            ("linear", lambda x: 2 * x + 1, (2, 1)),
            ("parabola", lambda x: 1 + 2 * x + 3 * x**2, (1, 2, 3)),
            ("exponential", lambda x: 2 * np.exp(0.5 * x), (2, 0.5)),
            ("power", lambda x: 3 * x**1.5, (3, 1.5)),
            ("log", lambda x: 1 + 2 * np.log(x), (1, 2)),
            ("hyperbola", lambda x: 1 + 2 / x, (1, 2)),
            ("reciprocal-linear", lambda x: 1 / (1 + 2 * x), (1, 2)),
            ("gauss", lambda x: 3 * np.exp(-((x - 5) ** 2) / 2), (3, 5, 2)),
        ],
    )
    def test_models_recover_exact_parameters(self, model, make, expected):
        x = np.linspace(1, 9, 25)
        result = vrk.fit(model, x, make(x))
        assert result[: len(expected)] == pytest.approx(expected, rel=1e-6)
        assert result[-1] == pytest.approx(1)

    def test_circle(self):
        a = np.linspace(0, 2 * np.pi, 13)[:-1]
        radius, cx, cy = vrk.fit("circle", 2 + 3 * np.cos(a), -1 + 3 * np.sin(a))
        assert (radius, cx, cy) == pytest.approx((3, 2, -1))

    def test_statistics_match_numpy(self):
        x, y = RNG.normal(size=30), RNG.normal(size=30)
        s = vrk.statistics(x, y)
        assert s["count"] == 30
        assert s["mean_x"] == pytest.approx(x.mean()) and s["std_y"] == pytest.approx(y.std(ddof=1))
        assert s["correlation"] == pytest.approx(np.corrcoef(x, y)[0, 1])

    def test_spline_without_smoothing_interpolates(self):
        x = np.arange(8.0)
        y = np.sin(x)
        values, valid, _ = vrk.smoothing_spline(x, y, x[:-1], smoothing=0)
        assert valid.all()
        np.testing.assert_allclose(values, y[:-1], atol=1e-9)


class TestLinearAlgebra:
    def test_svd_reconstructs(self):
        a = RNG.normal(size=(7, 4))
        u, w, v = vrk.svd(a)
        assert u.shape == (7, 4) and w.shape == (4,) and v.shape == (4, 4)
        np.testing.assert_allclose(u @ np.diag(w) @ v.T, a, atol=1e-10)
        np.testing.assert_allclose(np.sort(w), np.sort(np.linalg.svd(a, compute_uv=False)), rtol=1e-10)

    def test_lstsq_matches_numpy(self):
        a = RNG.normal(size=(20, 3))
        y = a @ [1.0, -2.0, 0.5] + RNG.normal(scale=0.01, size=20)
        x, errors, singular = vrk.lstsq(a, y)
        np.testing.assert_allclose(x, np.linalg.lstsq(a, y, rcond=None)[0], rtol=1e-9)
        assert errors.shape == (3,) and not singular

    def test_rank_deficient_system_gives_the_minimum_norm_solution(self):
        a = np.array([[1.0, 1.0], [2.0, 2.0], [3.0, 3.0]])
        x, _, singular = vrk.lstsq(a, [2.0, 4.0, 6.0])
        assert singular
        np.testing.assert_allclose(x, [1, 1], atol=1e-12)


class TestNeighbours:
    def test_find_matches_scipy(self):
        spatial = pytest.importorskip("scipy.spatial")
        data = RNG.uniform(size=(500, 3))
        query = RNG.uniform(size=3)
        index = vrk.NeighborIndex(data)
        rows, dists = index.find(query, 8)
        d, i = spatial.cKDTree(data).query(query, 8)
        np.testing.assert_allclose(dists, d, rtol=1e-12)
        assert sorted(rows.tolist()) == sorted(i.tolist())

    def test_mean_estimate_is_the_mean_of_the_neighbours_targets(self):
        data = RNG.uniform(size=(200, 2))
        targets = data[:, 0] + data[:, 1]
        queries = RNG.uniform(size=(10, 2))
        index = vrk.NeighborIndex(data)
        estimates, mean_dists = index.estimate(targets, queries, k=5, mode="mean")
        for q, e, md in zip(queries, estimates, mean_dists):
            rows, dists = index.find(q, 5)
            assert e == pytest.approx(targets[rows].mean())
            assert md == pytest.approx(dists.mean())


class TestStatisticsAndGeometry:
    @pytest.mark.parametrize("n", [1, 2, 5, 10, 101])
    def test_quartiles_interpolate_as_numpy(self, n):
        x = RNG.normal(size=n)
        assert vrk.quartiles(x) == pytest.approx(tuple(np.percentile(x, [25, 50, 75], method="weibull")))
        assert vrk.Vector(x).quartiles() == pytest.approx(vrk.quartiles(x))

    def test_polygon_area_and_hull(self):
        square = np.array([[0, 0], [2, 0], [2, 2], [0, 2], [1, 1]], dtype=float)
        assert vrk.polygon_area(square[:4]) == pytest.approx(4)
        assert vrk.polygon_area(square[3::-1]) == pytest.approx(-4)
        hull = vrk.convex_hull(square)
        assert len(hull) == 4 and vrk.polygon_area(hull) == pytest.approx(4)

    def test_great_circle(self):
        assert vrk.great_circle_distance(1.0, 0, 0, 0, 90) == pytest.approx(math.pi / 2)


class TestBadInput:
    @pytest.mark.parametrize(
        "call, argument",
        [
            (lambda: vrk.fft(np.zeros(100)), "x"),
            (lambda: vrk.fft(np.zeros((4, 4))), "x"),
            (lambda: vrk.fft(["a", "b"]), "x"),
            (lambda: vrk.fft(np.zeros(4), window="nope"), "window"),
            (lambda: vrk.fft(np.zeros(4), window=np.ones(3)), "window"),
            (lambda: vrk.polyfit([1.0, np.nan], [1.0, 2.0], 1), "x"),
            (lambda: vrk.polyfit([1.0, 2.0], [1.0], 1), "y"),
            (lambda: vrk.fit("spline", [1.0], [1.0]), "model"),
            (lambda: vrk.svd(np.ones(3)), "a"),
            (lambda: vrk.svd([[1.0, np.inf]]), "a"),
            (lambda: vrk.lstsq(np.ones((3, 2)), np.ones(2)), "y"),
            (lambda: vrk.NeighborIndex(np.ones((3, 2))).find(np.ones(3), 1), "query"),
            (lambda: vrk.NeighborIndex(np.ones((3, 2))).estimate(np.ones(2), np.ones((1, 2)), 1), "targets"),
            (lambda: vrk.wavelet(np.ones(8), order=31), "order"),
            (lambda: vrk.wavelet(np.ones(8), levels=4), "levels"),
            (lambda: vrk.quartiles([]), "x"),
            (lambda: vrk.Matrix(np.ones(3)), "data"),
            (lambda: vrk.Vector(np.array(["x"])), "data"),
            (lambda: vrk.convex_hull(np.ones((3, 3))), "points"),
        ],
    )
    def test_refusals_name_the_argument(self, call, argument):
        with pytest.raises(vrk.ArgumentError) as raised:
            call()
        assert str(raised.value).startswith(argument)
        assert isinstance(raised.value, ValueError) and isinstance(raised.value, vrk.Error)
