// The numerics writers keep the user's previous file whole when a save fails
// part of the way through (a full disk, a quota), and leave no temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "common/filelimit.h"
#include "numerics/kohonen.h"
#include "numerics/math2.h"
#include "platform/sysutils.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(NumericsWriters, FailedSaveKeepsThePreviousFile)
{
  const fs::path dir = fs::temp_directory_path() / ("vrk_numwriters_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string target = (dir / "saved").string();

  struct Case {
    const char* name;
    std::function<void()> save;
  };
  const Case cases[] = {
      {"ASC export of the points",
       [&] {
         TRegressor reg(nullptr);
         for (int i = 0; i < 3000; ++i)
           reg.EnterStatValue(i * 0.37, i * 1.5 - 7);
         reg.ExportAsASC(target, "", 6);
       }},
      {"XML state of the self-organizing map",
       [&] {
         TKohonen map(nullptr);
         map.SetSizeX(12);
         map.SetSizeY(12);
         map.SetNrOfInSens(4);
         map.SaveAsXMLFile(target, "map");
       }},
  };
  // The regression export of a 46 KB file: the old content must survive a limit of 8 KB.
  const std::string previous(46000, 'p');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(target, std::ios::binary) << previous;
    {
      const testsupport::FileSizeLimit limit(8192);
      EXPECT_THROW(c.save(), EInOutError);
    }
    EXPECT_EQ(ReadAll(target), previous);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    c.save();
    EXPECT_NE(ReadAll(target), previous);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vrk
