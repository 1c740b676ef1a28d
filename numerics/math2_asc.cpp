#include "numerics/math2.h"
#include "numerics/math2_p.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>

#include "base/dstruct.h"
#include "base/filesys.h"
#include "base/stringl.h"
#include "base/univconst.h"
#include "numerics/math1.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

namespace vrk {

// ---- ASC files ---------------------------------------------------------------------------

namespace {

// The body of an ASC file of two columns: names and numbers as tokens, any
// character below "!" separating them.
class AscBodyReader {
public:
  explicit AscBodyReader(const std::string& fileName)
  {
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
      throw EInOutError("Cannot open file \"" + fileName + "\"");
    text_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad())
      throw EInOutError("Cannot read file \"" + fileName + "\"");
  }

  void SkipLines(int count)
  {
    for (; count > 0 && pos_ < text_.size(); --count) {
      const std::size_t end = text_.find('\n', pos_);
      pos_ = end == std::string::npos ? text_.size() : end + 1;
    }
  }

  // A name (a word, or a text in double quotes); false at the end of the file.
  bool SkipName()
  {
    std::string name;
    TQuotedStrState state = vsStart;
    while (pos_ < text_.size())
      if (ParseQuotedName(text_[pos_++], '"', name, state))
        return true;
    return state != vsStart;
  }

  bool ReadNumber(double& value)
  {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) < '!')
      ++pos_;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) >= '!')
      ++pos_;
    if (pos_ == start)
      return false;
    return TryStrToFloat(std::string_view(text_).substr(start, pos_ - start), value) &&
           std::isfinite(value);
  }

private:
  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace

void TRegressor::ExportAsASC(const std::string& fileName, const std::string& comment,
                             int decimals)
{
  std::string firstLine = comment.empty() ? "Exported by VRK TRegressor component: " + fileName
                                          : comment;
  // A line break inside the comment would end the header's first line early.
  std::replace(firstLine.begin(), firstLine.end(), '\n', ' ');
  std::replace(firstLine.begin(), firstLine.end(), '\r', ' ');

  std::string text = firstLine + "\r\n";
  text += "2\t;nr. of columns\r\n";
  text += IntToStr(numData_) + "\t;nr. of rows\r\n";
  text += "FALSE TRUE FALSE\t;row attributes, column names, row names\r\n";
  text += "x   y\r\n";
  for (int i = 1; i <= numData_; ++i) {
    text += strff(points_->GetVal(1, i), 1, decimals);
    text += '\t';
    text += strff(points_->GetVal(2, i), 1, decimals);
    text += "\r\n";
  }
  // Rewritten through a temporary file: a failed export keeps the previous file.
  TextFile file(fileName);
  file.Rewrite();
  file.Write(text);
  file.Close();
}

int TRegressor::ImportASC(const std::string& fileName)
{
  spline_->valid = false;
  std::string comment;
  int columns = 0, rows = 0;
  bool rowAttributes = false, columnNames = false, rowNames = false, varTypes = false;
  if (const int result = ReadHeaderOfASC(fileName, comment, columns, rows, rowAttributes,
                                         columnNames, rowNames, varTypes);
      result != 0)
    return result;
  if (varTypes)
    return -7;
  if (columns != 2)
    throw EVRKMath2Error("TRegressor.ImportASC: number of columns must be 2 (is actually " +
                         IntToStr(columns) + ").");
  Init();
  AscBodyReader reader(fileName);
  reader.SkipLines(4);
  if (columnNames)
    for (int c = 0; c < 2; ++c)
      reader.SkipName();
  // The store grows with the rows actually read, not with what the header
  // announces.
  for (int i = 1; i <= rows; ++i) {
    double value = 0;
    if (rowAttributes && !reader.ReadNumber(value)) {
      Init();
      return 251;
    }
    if (rowNames)
      reader.SkipName();
    double x = 0, y = 0;
    if (!reader.ReadNumber(x) || !reader.ReadNumber(y)) {
      Init();
      return 250;
    }
    StorePoint(i, x, y);
  }
  for (int i = 1; i <= rows; ++i)
    AddToSums(points_->GetVal(1, i), points_->GetVal(2, i));
  numData_ = rows;
  return 0;
}

}  // namespace vrk
