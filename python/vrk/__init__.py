"""The suite's numerics, data tables, chemistry, map calibration and figures.

Arrays go in and come out as NumPy arrays. Vectors, matrices and the values of
data tables are read by NumPy in place (the buffer protocol, or ``.array`` and
``.values``); arrays passed in are copied into the suite's own storage, which
is one-based and column after column. Errors are subclasses of ``vrk.Error``.
"""
from ._vrk import *  # noqa: F401,F403
from ._vrk import ArgumentError, DataTable

MISSING = 0x01
UNDEFINED = 0x02


def _table_to_numpy(self):
    """The values as a float array (rows, columns), NaN in the cells that hold no number (a copy)."""
    import numpy as np

    values = np.array(self.values, dtype=float)
    values[(self.states & (MISSING | UNDEFINED)) != 0] = np.nan
    return values


def _table_to_pandas(self):
    """A DataFrame of the table: column names as columns, row names (when any) as index, NaN for
    cells that hold no number."""
    import pandas as pd

    names = self.row_names
    index = names if any(names) else None
    return pd.DataFrame(self.to_numpy(), columns=self.column_names, index=index)


def _table_from_pandas(frame, comment=""):
    """A DataTable of a DataFrame of numbers: its columns and index (when not a plain range) as
    names, NaN as missing cells."""
    import numpy as np
    import pandas as pd

    if not isinstance(frame, pd.DataFrame):
        raise ArgumentError("frame: expected a pandas DataFrame, got %s" % type(frame).__name__)
    rows, columns = frame.shape
    if rows < 1 or columns < 1:
        raise ArgumentError("frame: needs at least one row and one column, got shape %s" % (frame.shape,))
    try:
        values = frame.to_numpy(dtype=float, na_value=np.nan)
    except (TypeError, ValueError) as error:
        raise ArgumentError("frame: the columns must hold numbers (%s)" % error) from None
    table = DataTable(columns, rows)
    table.values[:, :] = values
    missing = np.isnan(values)
    if missing.any():
        table.values[missing] = 0.0
        table.states = missing.astype(np.uint8) * MISSING
    table.column_names = [str(c) for c in frame.columns]
    if not isinstance(frame.index, pd.RangeIndex):
        table.row_names = [str(r) for r in frame.index]
    table.comment = comment
    return table


DataTable.to_numpy = _table_to_numpy
DataTable.to_pandas = _table_to_pandas
DataTable.from_pandas = staticmethod(_table_from_pandas)

# After the constants, so that a star import brings them too.
__all__ = [name for name in dir() if not name.startswith("_")]
