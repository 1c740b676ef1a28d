#pragma once

// The structure files written by make_fixtures.py with a public toolkit, and
// the counts that toolkit gave for them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "chem/cstruct.h"
#include "platform/classes.h"
#include "platform/textfile.h"

namespace chemtest {

// Beside the tests' data folder, which need not exist: the path is built, not resolved.
inline std::string FixtureDir()
{
  return (std::filesystem::path(VRK_TEST_DATA_DIR).parent_path() / "chem" / "fixtures").string() + "/";
}

inline std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Expected {
  std::string name;
  int atoms = 0, bonds = 0, fragments = 0, rings = 0, sssr = 0;
  std::string ringSizes;  // "5,6" ascending, "-" for none
};

inline std::vector<Expected> ExpectedCounts()
{
  std::vector<Expected> list;
  std::ifstream in(FixtureDir() + "expected.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream s(line);
    Expected e;
    s >> e.name >> e.atoms >> e.bonds >> e.fragments >> e.rings >> e.sssr >> e.ringSizes;
    list.push_back(e);
  }
  return list;
}

// A file in the test's own temporary folder, removed with it.
class TempFile {
public:
  explicit TempFile(const std::string& content)
  {
    static int counter = 0;
    path_ = (std::filesystem::temp_directory_path() /
             ("vrk_chem_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".txt"))
                .string();
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

inline bool ReadMolFile(vrk::TCTab& t, const std::string& path)
{
  vrk::TextFile f(path);
  f.Reset();
  return t.ReadFromMDLMolFile(f);
}

inline int BondCount(const vrk::TCTab& t)
{
  int ends = 0;
  for (int a = 1; a <= t.NAtoms(); ++a)
    ends += t.GetNBonds(a);
  return ends / 2;
}

}  // namespace chemtest
