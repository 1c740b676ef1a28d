"""Data tables: ASC files read and written, NumPy views, pandas DataFrames, and the ASC fuzz corpus."""
import numpy as np
import pytest

import vrk
from conftest import CORPUS, corpus

EVERY_PART = CORPUS / "asc" / "every-header-line.asc"


def test_every_part_of_an_asc_file_is_read():
    t = vrk.read_asc(EVERY_PART)
    assert (t.nr_of_columns, t.nr_of_rows) == (3, 2)
    assert t.comment == "table with every part"
    assert t.column_names == ["alpha", "second col", ""]
    assert t.row_names == ["row one", "row2"]
    assert t.row_attributes.tolist() == [1, 2]
    assert t.states.tolist() == [[0, vrk.MISSING, 0], [vrk.UNDEFINED, 0, 0]]
    assert t.scale_types[:2] == [1, 4]
    assert (t.nominal_id(1, 1), t.nominal_id(1, 2)) == ("male", "female")
    values = t.to_numpy()
    assert np.isnan(values[0, 1]) and np.isnan(values[1, 0])
    assert values[0, 0] == 1.5 and values[1, 2] == 7


def test_cell_states_and_labels_one_cell_at_a_time():
    t = vrk.read_asc(EVERY_PART)
    assert (t.cell_state(2, 1), t.cell_state(1, 2), t.cell_state(1, 1)) == (vrk.MISSING, vrk.UNDEFINED, 0)
    t.set_cell_state(3, 2, vrk.MISSING)
    assert t.states[1, 2] == vrk.MISSING and np.isnan(t.to_numpy()[1, 2]) and t.count_numeric(3) == 1
    t.set_nominal_id(1, 3, "unknown label")  # at most 10 characters
    assert t.nominal_id(1, 3) == "unknown la"
    t.set_nominal_id(2, 1, "ignored")  # a ratio column holds no labels
    assert t.nominal_id(2, 1) == ""
    with pytest.raises(vrk.ArgumentError):
        t.cell_state(4, 1)
    with pytest.raises(vrk.ArgumentError):
        t.set_cell_state(1, 0, vrk.MISSING)


def test_values_are_a_view_of_the_table():
    t = vrk.read_asc(EVERY_PART)
    view = t.values
    view[1, 1] = 42
    assert t.get(2, 2) == 42
    assert view.flags.f_contiguous and not view.flags.owndata


def test_values_match_pandas_read_csv(tmp_path):
    pd = pytest.importorskip("pandas")
    rng = np.random.default_rng(3)
    data = rng.normal(size=(50, 4)) * 10.0 ** rng.integers(-5, 5, size=(50, 4))
    t = vrk.DataTable(4, 50)
    t.values[:, :] = data
    t.column_names = ["a", "b", "c", "d"]
    path = tmp_path / "random.asc"
    t.write_asc(path)
    frame = pd.read_csv(path, sep="\t", skiprows=4, header=0, float_precision="round_trip")
    assert list(frame.columns) == ["a", "b", "c", "d"]
    np.testing.assert_array_equal(frame.to_numpy(), data)  # written in full precision
    np.testing.assert_array_equal(vrk.read_asc(path).values, data)


def test_writer_round_trips_every_part(tmp_path):
    t = vrk.read_asc(EVERY_PART)
    path = tmp_path / "again.asc"
    t.write_asc(path)
    back = vrk.read_asc(path)
    for attribute in ("comment", "column_names", "row_names", "scale_types"):
        assert getattr(back, attribute) == getattr(t, attribute)
    np.testing.assert_array_equal(back.states, t.states)
    np.testing.assert_array_equal(back.row_attributes, t.row_attributes)
    np.testing.assert_array_equal(back.to_numpy(), t.to_numpy())
    assert back.nominal_id(1, 2) == "female"
    assert path.read_bytes().count(b"\r\n") == path.read_bytes().count(b"\n")


def test_pandas_round_trip():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"x": [1.0, 2.0, np.nan], "y y": [4.0, 5.0, 6.0]}, index=["r1", "r2", "r3"])
    t = vrk.DataTable.from_pandas(frame, comment="from pandas")
    assert t.states[2, 0] == vrk.MISSING
    assert t.count_numeric(1) == 2 and t.mean_var(1)[0] == pytest.approx(1.5)
    back = t.to_pandas()
    pd.testing.assert_frame_equal(back, frame)


def test_statistics_skip_cells_without_numbers():
    t = vrk.read_asc(EVERY_PART)
    assert t.count_numeric() == 4
    assert t.min_max(3) == (-2000, 7)
    assert t.quartiles(3) == pytest.approx(tuple(np.percentile([-2000, 7], [25, 50, 75], method="weibull")))


@pytest.mark.parametrize(
    "text, code",
    [
        ("c\nabc\n1\nFALSE TRUE FALSE\n", 255),
        ("c\n1\nx\nFALSE TRUE FALSE\n", 254),
        ("c\n1\n1\nMAYBE TRUE FALSE\n", 253),
        ("c\n1\n1\nFALSE TRUE FALSE\nname\nnotanumber\n", 250),
    ],
)
def test_unparsable_files_name_the_file(tmp_path, text, code):
    path = tmp_path / "bad.asc"
    path.write_text(text)
    with pytest.raises(vrk.FormatError) as raised:
        vrk.read_asc(path)
    assert raised.value.filename == str(path) and str(path) in str(raised.value)
    assert ("ASC error %d" % code) in str(raised.value)


def test_missing_file_is_an_os_error(tmp_path):
    with pytest.raises(OSError) as raised:
        vrk.read_asc(tmp_path / "none.asc")
    assert isinstance(raised.value, vrk.Error)


def test_bad_arguments():
    t = vrk.DataTable(2, 2)
    with pytest.raises(vrk.ArgumentError, match="^column_names"):
        t.column_names = ["only one"]
    with pytest.raises(vrk.ArgumentError, match="^column"):
        t.get(3, 1)
    with pytest.raises(vrk.ArgumentError, match="^states"):
        t.states = np.zeros((3, 3))
    with pytest.raises(vrk.ArgumentError, match="^frame"):
        vrk.DataTable.from_pandas([[1, 2]])


@corpus("asc")
def test_fuzz_corpus_reads_or_raises(path):
    try:
        t = vrk.read_asc(path)
    except vrk.Error:
        return
    t.to_numpy()


@corpus("regressor_asc")
def test_regressor_corpus_reads_or_raises(path):
    try:
        vrk.read_asc(path).to_numpy()
    except vrk.Error:
        pass
