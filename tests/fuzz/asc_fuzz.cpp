// ASC data files: the header reader on a stream and the data table's reader.
#include "fuzz.h"

#include "base/filesys.h"
#include "numerics/datatable.h"
#include "numerics/math2.h"
#include "platform/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::TMemoryStream stream;
  vrk::fuzz::MemoryStreamOf(stream, data, size);
  std::string comment;
  int columns = 0, rows = 0;
  bool rowAttributes = false, columnNames = false, rowNames = false, varTypes = false;
  vrk::ReadHeaderOfASC(stream, comment, columns, rows, rowAttributes, columnNames, rowNames, varTypes);

  vrk::TDataTable table(nullptr);
  try {
    if (table.LoadFromASCFile(vrk::fuzz::ScratchFile(data, size, ".asc")) == 0)
      vrk::fuzz::Require(table.NrOfColumns() >= 1 && table.NrOfRows() >= 1);
  } catch (const vrk::EConvertError&) {
    // A variable-types entry that is no integer, as documented.
    vrk::fuzz::Require(table.NrOfColumns() == 1 && table.NrOfRows() == 1);
  }
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  // The curve fit writes the suite's ASC files; the data table reads more of
  // the format: class numbers, row names, missing values, variable types.
  vrk::TRegressor fit(nullptr);
  for (int i = 1; i <= 5; ++i)
    fit.EnterStatValue(i * 0.5, i * i - 3.25);
  const std::string name = vrk::fuzz::ScratchName(".asc");
  fit.ExportAsASC(name, "five points", 4);
  vrk::fuzz::WriteSeed(dir, "regressor-export.asc", vrk::fuzz::FileBytes(name));
  std::remove(name.c_str());
  vrk::fuzz::WriteSeed(dir, "every-header-line.asc",
                       "table with every part\r\n3\t;nr. of columns\r\n2\t;nr. of rows\r\n"
                       "TRUE TRUE TRUE TRUE\t;row attributes, column names, row names\r\n"
                       "alpha \"second col\" (.;#;.)\r\n"
                       "1 \"row one\" 1.5 NAN -2e3\r\n"
                       "2 row2 ### 0.25 7\r\n"
                       "<VARTYPES>\r\n1 Nominal <1=male><2=female>\r\n2 Ratio\r\n</VARTYPES>\r\n");
}
