#pragma once

// What the programs tell the user when something could not be done: the
// reason in the user's terms, never a component's name in the code.

#include <exception>
#include <string>

#include "platform/sysutils.h"

namespace vrk {

// The text of e without the `Component "<name>": ` the suite's messages
// start with; the full text stays with the exception for the developer.
inline std::string ReasonOf(const std::exception& e)
{
  std::string text = e.what();
  if (const auto* own = dynamic_cast<const Exception*>(&e))
    text = own->Message();
  const std::string prefix = "Component \"";
  const std::size_t end = text.rfind(prefix, 0) == 0 ? text.find("\": ", prefix.size()) : std::string::npos;
  if (end != std::string::npos && text.find('\n') > end)
    text.erase(0, end + 3);
  return text;
}

// The reason for result (0 gives an empty text); row and column name the
// value where the reading stopped (row 0 when unknown, column 0 for the class
// number before a row's values).
inline std::string AscProblem(int result, int row = 0, int column = 0)
{
  const std::string where = row > 0 ? " in data row " + std::to_string(row) : std::string();
  switch (result) {
  case 0:
    return {};
  case 255:
    return "line 2 does not hold the number of columns";
  case 254:
    return "line 3 does not hold the number of rows";
  case 253:
    return "line 4 does not say TRUE or FALSE for the column names, class numbers and row names";
  case 252:
    return "the comment in line 1 runs over more than one line";
  case 251:
    return "the class number" + where + " is not a number";
  case 250:
    if (row > 0 && column > 0)
      return "the value in column " + std::to_string(column) + where +
             " is not a number, or the file ends before it";
    return "a value is not a number, or the file ends before the rows that line 3 announces";
  default:
    return "it is not a data file (error " + std::to_string(result) + ")";
  }
}

}  // namespace vrk
