#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "geo/geomap.h"

namespace vrk::test {

// A map control named "Map1" and a folder of the test's own, named after the test and removed
// afterwards, so that tests running side by side never share files.
class MapFixture : public ::testing::Test {
protected:
  explicit MapFixture(std::string folderPrefix) : prefix_(std::move(folderPrefix)) {}
  void SetUp() override
  {
    dir = std::filesystem::temp_directory_path() /
          (prefix_ + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    map = std::make_unique<TGeoMap>(nullptr);
    map->SetName("Map1");
  }
  void TearDown() override
  {
    map.reset();
    std::filesystem::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  std::filesystem::path dir;
  std::unique_ptr<TGeoMap> map;

private:
  std::string prefix_;
};

}  // namespace vrk::test
