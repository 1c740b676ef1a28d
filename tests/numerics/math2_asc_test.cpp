/*
 * Tests the text export and import of TRegressor points through a gtest fixture that gives each
 * test its own temporary directory and removes it afterwards. Points go out either through
 * ExportAsASC or through handwritten text via Write, and come back through ImportASC. The tests
 * then compare the points, the exact file layout, the result codes of refused files, the raised
 * exceptions, and whether the smoothing spline follows the newly imported data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/regressorpoints.h"
#include "numerics/math2.h"
#include "platform/sysutils.h"

namespace vrk {
namespace {

using testsupport::Enter;
using testsupport::Points;

// ---- ASC files -------------------------------------------------------------------------------

class RegressorFiles : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The folder name joins the run's random seed and the current test's name, so each test gets
    // its own folder and TearDown can remove it with everything in it.
    dir_ = std::filesystem::temp_directory_path() /
           ("vrk_regressor_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::string Write(const std::string& name, const std::string& text) const
  {
    // Binary mode keeps "\r\n" and "\n" exactly as given. The temporary stream is flushed and
    // closed at the end of this statement, before the path is handed to ImportASC.
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }

  std::string Read(const std::string& name) const
  {
    // Binary mode keeps the CRLF line ends visible to the exact comparisons.
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir_;
};

TEST_F(RegressorFiles, ExportThenImportRestoresEveryPointToTheExportedDecimals)
{
  TRegressor out(nullptr);
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> uniform(-1000, 1000);
  for (int i = 0; i < 1500; ++i)
    out.EnterStatValue(uniform(rng), uniform(rng));
  // An x of 1e25 shows that large values survive too. The x tolerance below grows with the value,
  // so for this point it is about 1e10, while 5e-7 is half of the sixth exported decimal.
  out.EnterStatValue(1e25, -2.25);
  out.ExportAsASC(Path("points.asc"), "random points", 6);

  TRegressor in(nullptr);
  // A point entered before the import shows that the import replaces the store: NumData must then
  // equal the exported count, not one more.
  in.EnterStatValue(42, 42);
  ASSERT_EQ(in.ImportASC(Path("points.asc")), 0);
  ASSERT_EQ(in.NumData(), out.NumData());
  for (int i = 1; i <= out.NumData(); ++i) {
    ASSERT_NEAR(in.DataX(i), out.DataX(i), std::fabs(out.DataX(i)) * 1e-15 + 5e-7) << i;
    ASSERT_NEAR(in.DataY(i), out.DataY(i), 5e-7) << i;
  }
  double k1 = 0, d1 = 0, r1 = 0, k2 = 0, d2 = 0, r2 = 0;
  out.CalcLinFit(k1, d1, r1);
  in.CalcLinFit(k2, d2, r2);
  EXPECT_NEAR(k1, k2, 1e-12);
  EXPECT_NEAR(d1, d2, 1e-6);
  EXPECT_NEAR(r1, r2, 1e-9);

  // The exponent form keeps what fixed decimals would lose.
  TRegressor tiny(nullptr);
  tiny.EnterStatValue(1.5e-9, -3.5e12);
  tiny.ExportAsASC(Path("tiny.asc"), "", -2);
  // Reusing `in` means its 1501 points are replaced, so DataX(1) is the tiny point, which with
  // decimals -2 must come back bit for bit.
  ASSERT_EQ(in.ImportASC(Path("tiny.asc")), 0);
  EXPECT_EQ(in.DataX(1), 1.5e-9);
  EXPECT_EQ(in.DataY(1), -3.5e12);
}

TEST_F(RegressorFiles, ExportWritesTheHeaderAndTheAskedDecimals)
{
  TRegressor reg(nullptr);
  Enter(reg, {{1.5, -2}, {0.1, 3.25}});
  // The title's line break becomes a space, rows are tab separated with three decimals, and every
  // line ends in CRLF.
  reg.ExportAsASC(Path("a.asc"), "two\nlines", 3);
  EXPECT_EQ(Read("a.asc"),
            "two lines\r\n"
            "2\t;nr. of columns\r\n"
            "2\t;nr. of rows\r\n"
            "FALSE TRUE FALSE\t;row attributes, column names, row names\r\n"
            "x   y\r\n"
            "1.500\t-2.000\r\n"
            "0.100\t3.250\r\n");
  // An empty title gives a default first line naming the written file. With 0 decimals, 1.5
  // becomes 2, 0.1 becomes 0 and 3.25 becomes 3.
  reg.ExportAsASC(Path("b.asc"), "", 0);
  const std::string text = Read("b.asc");
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            "Exported by VRK TRegressor component: " + Path("b.asc"));
  // The caller's decimals hold even where they round (halves to even).
  EXPECT_NE(text.find("\r\n2\t-2\r\n0\t3\r\n"), std::string::npos) << text;
  reg.ExportAsASC(Path("c.asc"), "c", 1);
  EXPECT_NE(Read("c.asc").find("\r\n1.5\t-2.0\r\n0.1\t3.2\r\n"), std::string::npos) << Read("c.asc");
}

TEST_F(RegressorFiles, AnEmptyRegressorMakesARoundTrip)
{
  TRegressor reg(nullptr);
  // Exporting a store without points and importing that file over two points returns 0 and leaves
  // no points.
  reg.ExportAsASC(Path("empty.asc"), "nothing", 2);
  Enter(reg, {{1, 1}, {2, 2}});
  EXPECT_EQ(reg.ImportASC(Path("empty.asc")), 0);
  EXPECT_EQ(reg.NumData(), 0);
}

TEST_F(RegressorFiles, ImportReadsNamesAttributesAndBothLineEnds)
{
  TRegressor reg(nullptr);
  // Lowercase flags are accepted. With row attributes and row names on, each row holds a number, a
  // name (quoted if it contains spaces), then x and y. The second row's y sits on the next line,
  // so values are read regardless of line ends.
  const std::string file = Write("full.asc",
                                 "comment\n2\n3\ntrue  TRUE true\n\"the x\" y\n"
                                 "1 \"first row\" 1.5 2\n"
                                 "2 second\t-3e2\r\n4E-1\r\n"
                                 "7 third 5 6\n");
  ASSERT_EQ(reg.ImportASC(file), 0);
  ASSERT_EQ(reg.NumData(), 3);
  EXPECT_EQ(reg.DataX(1), 1.5);
  EXPECT_EQ(reg.DataY(2), 0.4);
  EXPECT_EQ(reg.DataX(2), -300);
  EXPECT_EQ(reg.DataY(3), 6);
}

TEST_F(RegressorFiles, ImportReportsFaultyFilesByItsResult)
{
  struct Case {
    const char* name;
    std::string text;
    int result;
    bool inBody;
  };
  // Shared header for the body cases: 2 columns, 2 rows, column names only.
  const std::string header = "c\n2\n2\nFALSE TRUE FALSE\nx y\n";
  const Case cases[] = {
      {"columns unreadable", "c\nabc\n2\nFALSE FALSE FALSE\n1 2\n", 255, false},
      {"rows unreadable", "c\n2\nx\nFALSE FALSE FALSE\n1 2\n", 254, false},
      {"negative rows", "c\n2\n-4\nFALSE FALSE FALSE\n1 2\n", 254, false},
      {"a flag that is neither", "c\n2\n1\nTRUE FALSE MAYBE\n1 2\n", 253, false},
      {"variable types", "c\n2\n1\nFALSE FALSE FALSE TRUE\n1 2\n", -7, false},
      {"a value that is no number", header + "1 2\n3 abc\n", 250, true},
      {"a missing value", header + "1 2\n3 NAN\n", 250, true},
      {"an infinite value", header + "1 2\n3 inf\n", 250, true},
      {"fewer rows than announced", header + "1 2\n", 250, true},
      {"a row attribute that is no number", "c\n2\n1\nTRUE FALSE FALSE\nx 1 2\n", 251, true},
  };
  for (const Case& c : cases) {
    TRegressor reg(nullptr);
    // Two points entered first let the NumData check tell whether the import touched the store.
    Enter(reg, {{5, 5}, {6, 6}});
    EXPECT_EQ(reg.ImportASC(Write("bad.asc", c.text)), c.result) << c.name;
    if (c.inBody)
      EXPECT_EQ(reg.NumData(), 0) << c.name;  // a failed body leaves the regressor empty
    else
      EXPECT_EQ(reg.NumData(), 2) << c.name;  // a refused header leaves it alone
  }
}

TEST_F(RegressorFiles, ImportRaisesForAnotherNumberOfColumns)
{
  TRegressor reg(nullptr);
  try {
    // A column count other than 2 raises instead of returning a result code.
    reg.ImportASC(Write("three.asc", "c\n3\n1\nFALSE FALSE FALSE\n1 2 3\n"));
    FAIL() << "no exception";
  } catch (const EVRKMath2Error& e) {
    EXPECT_EQ(e.Message(), "TRegressor.ImportASC: number of columns must be 2 (is actually 3).");
  }
}

TEST_F(RegressorFiles, FileSystemErrorsRaiseTheInputOutputError)
{
  TRegressor reg(nullptr);
  // A missing file and a missing folder both raise EInOutError instead of returning a code.
  EXPECT_THROW(reg.ImportASC(Path("missing.asc")), EInOutError);
  EXPECT_THROW(reg.ExportAsASC(Path("no/such/folder/out.asc"), "", 2), EInOutError);
}

TEST_F(RegressorFiles, ImportRebuildsTheSpline)
{
  TRegressor reg(nullptr);
  Enter(reg, {{0, 0}, {1, 1}, {2, 0}});
  // With smoothing factor 0 the spline meets the middle point: 1 before the import and 5 after it,
  // so the import must rebuild the spline from the new points.
  reg.SetSmoothingFactor(0);
  double r2 = 0;
  bool valid = false;
  EXPECT_NEAR(reg.SmoothedSpline(1, r2, valid), 1, 1e-12);
  ASSERT_EQ(reg.ImportASC(Write("s.asc", "c\n2\n3\nFALSE FALSE FALSE\n0 0\n1 5\n2 0\n")), 0);
  EXPECT_NEAR(reg.SmoothedSpline(1, r2, valid), 5, 1e-12);
}

}  // namespace
}  // namespace vrk
