// Every writer of a user's file keeps the previous file whole when its write
// fails part of the way through, and leaves no temporary file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "base/dstruct.h"
#include "base/filesys.h"
#include "base/htmlsupport.h"
#include "base/vrkcolors.h"
#include "common/filelimit.h"
#include "platform/classes.h"
#include "platform/sysutils.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

// 8192 bytes, so every target, source and temporary file written under the limit stops part way
// through.
constexpr rlim_t kLimit = 8192;  // every writer below writes well beyond it

// Each test gets a fresh directory under the system temp path, so FilesInDir sees only the target,
// the source and anything a writer leaves behind.
class SafeWriters : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The process id in the name keeps test processes running at the same time out of each other's
    // directories.
    dir_ = fs::temp_directory_path() / ("vrk_safewriters_" + std::to_string(::getpid()));
    // Clears whatever an aborted run left under the same name before the directory is made again.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Counts every entry, hidden or temporary ones included, which the check after a failed write
  // relies on.
  int FilesInDir() const
  {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
      ++n;
    return n;
  }

  fs::path dir_;
};

TEST_F(SafeWriters, FailedWriteKeepsThePreviousFile)
{
  struct Case {
    const char* name;
    // Writes the target; false when it reported the failure by its result.
    std::function<bool(const std::string& target, const std::string& source)> write;
  };
  const Case cases[] = {
      {"colour array",
       [](const std::string& target, const std::string&) {
         TColorArray colours(nullptr);
         colours.SetSize(2000);
         return colours.StoreOnFile(1, 2000, target);
       }},
      {"HTML output",
       [](const std::string& target, const std::string&) {
         THtmlProducer html(nullptr);
         html.SetTemplate(std::string(20000, 'h'));
         html.Convert();
         html.WriteConvertedHTMLToFile(target);
         // Writers that return nothing can report failure only by throwing Exception, which the
         // catch below turns into failed.
         return true;
       }},
      {"string table XML",
       [](const std::string& target, const std::string&) {
         TStringArray table(nullptr);
         table.SetNrCols(4);
         table.SetNrRows(500);
         table.Fill("a cell of some length");
         table.SaveAsXMLFile(target, "cells");
         return true;
       }},
      {"appended lines",
       [](const std::string& target, const std::string&) {
         AppendToTextFile(target, std::string(20000, 'a'));
         return true;
       }},
      {"file copy over an existing file",
       [](const std::string& target, const std::string& source) {
         return FileCopyFeedBk(source, target, false, nullptr) == fcOk;
       }},
      {"string list",
       [](const std::string& target, const std::string&) {
         TStringList lines;
         for (int i = 0; i < 2000; ++i)
           lines.Add("line " + std::to_string(i));
         lines.SaveToFile(target);
         return true;
       }},
  };
  // 4096 bytes that every case must find unchanged after its failed write.
  const std::string previous(kLimit / 2, 'p');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = Path("target");
    const std::string source = Path("source");
    // Both files are written again on each pass because the previous case's final, unlimited write
    // replaced the target.
    Put(target, previous);
    // At 30000 bytes the source is larger than kLimit, so copying it cannot finish under the
    // limit.
    Put(source, std::string(30000, 's'));
    bool failed = false;
    {
      // Scoped to this block, so the write at the end of the loop runs with no limit.
      const testsupport::FileSizeLimit limit(kLimit);
      try {
        failed = !c.write(target, source);
      } catch (const Exception&) {
        failed = true;
      }
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(Read(target), previous);
    EXPECT_EQ(FilesInDir(), 2);  // target and source, no temporary file
    // Without the limit the same writer replaces the file.
    EXPECT_TRUE(c.write(target, source));
    EXPECT_NE(Read(target), previous);
  }
}

}  // namespace
}  // namespace vrk
