// Map images that must not open: files that would make the reader follow
// another file or the network, numbers that would move the map, and places
// off the earth. Each is refused with the file and the reason, and the map
// shown before stays.

#include "geo/geomap.h"
#include "geo/georaster_p.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/errormessage.h"
#include "geomap_fixture.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

const fs::path kInputData = fs::path(VRK_TEST_DATA_DIR) / "georef";

// A server on the loopback that counts who knocked, to prove nobody did.
class Listener {
public:
  Listener()
  {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 4);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  bool Knocked() const
  {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 200) > 0;
  }

private:
  int fd_ = -1;
  int port_ = 0;
};

class UnsafeMapImages : public test::MapFixture {
protected:
  UnsafeMapImages() : MapFixture("vrk_unsafe_") {}
  void SetUp() override
  {
    MapFixture::SetUp();
    Copy("utm.tif", "shown.tif");
    ASSERT_TRUE(map->LoadGeoMapImage(Path("shown.tif")));
    before = map->CalibData();
  }
  void Copy(const std::string& fixture, const std::string& as) const
  {
    fs::copy_file(kInputData / fixture, dir / as, fs::copy_options::overwrite_existing);
  }
  void Write(const std::string& name, const std::string& text) const
  {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // Loads name and expects the refusal message to start with message.
  void ExpectRefused(const std::string& name, const std::string& message)
  {
    SCOPED_TRACE(name);
    const std::string text = test::Message([&] { map->LoadGeoMapImage(Path(name)); });
    EXPECT_EQ(text.rfind("Component \"Map1\": " + message, 0), 0u) << text;
    EXPECT_EQ(map->MapImgName(), Path("shown.tif"));
    EXPECT_TRUE(map->CalibData() == before);
    EXPECT_EQ(map->MapWidth(), 240);
  }

  TCalibData before;
};

TEST_F(UnsafeMapImages, OnlyTheNamedFormatsOpen)
{
  const std::string notAnImage = "it is no TIFF, PNG, JPEG, JPEG 2000 or BMP image";
  // A text grid GDAL would read as a calibrated raster.
  Write("grid.png", "ncols 4\nnrows 3\nxllcorner 5\nyllcorner 45\ncellsize 1\n1 2 3 4\n5 6 7 8\n9 10 11 12\n");
  ExpectRefused("grid.png", "cannot read map image \"" + Path("grid.png") + "\": " + notAnImage);
  // A VRT that would read another file.
  Copy("equirect.tif", "elsewhere.tif");
  Write("indirect.tif", "<VRTDataset rasterXSize=\"240\" rasterYSize=\"180\"><VRTRasterBand dataType=\"Byte\" band=\"1\">"
                        "<SimpleSource><SourceFilename relativeToVRT=\"1\">elsewhere.tif</SourceFilename>"
                        "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n");
  ExpectRefused("indirect.tif", "cannot read map image \"" + Path("indirect.tif") + "\": " + notAnImage);
  // A WMS description that would connect to a server.
  const Listener server;
  Write("remote.tif", "<GDAL_WMS><Service name=\"WMS\"><Version>1.1.1</Version><ServerUrl>" + server.Url("/wms") +
                          "</ServerUrl><Layers>x</Layers></Service><DataWindow><UpperLeftX>-180</UpperLeftX>"
                          "<UpperLeftY>90</UpperLeftY><LowerRightX>180</LowerRightX><LowerRightY>-90</LowerRightY>"
                          "<SizeX>400</SizeX><SizeY>200</SizeY></DataWindow></GDAL_WMS>\n");
  ExpectRefused("remote.tif", "cannot read map image \"" + Path("remote.tif") + "\": " + notAnImage);
  EXPECT_FALSE(server.Knocked());
  // Nothing in it, or less than its header promises.
  Write("empty.tif", "");
  ExpectRefused("empty.tif", "cannot read map image \"" + Path("empty.tif") + "\": the file is empty");
  std::ifstream whole(kInputData / "lcc.tif", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  Write("cut.tif", bytes.substr(0, bytes.size() * 2 / 3));
  ExpectRefused("cut.tif", "cannot read map image \"" + Path("cut.tif") + "\": the file is damaged or incomplete");
}

TEST_F(UnsafeMapImages, ImagesOverThePixelLimitAreRefusedByName)
{
  // Refused from the header, before any rows are decoded.
  const struct {
    const char* file;
    const char* size;
  } cases[] = {{"strips.tif", "300 x 2000"}, {"strips.png", "300 x 2000"}, {"lcc.jp2", "240 x 180"}};
  map->SetMaxMapPixels(40000);
  for (const auto& c : cases) {
    Copy(c.file, c.file);
    ExpectRefused(c.file, std::string("Cannot use map image, maximum of 40000 pixels exceeded (size of map is ") +
                              c.size + "): \"" + Path(c.file) + "\"");
  }
}

TEST_F(UnsafeMapImages, ImagesCutShortAreRefusedByName)
{
  // Cut after their headers, so that the reading fails partway, on the
  // threads that decode the strips where the format has them.
  for (const char* name : {"strips.tif", "strips.png", "lcc.jp2"}) {
    std::ifstream whole(kInputData / name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    const std::string cut = std::string("cut") + fs::path(name).extension().string();
    Write(cut, bytes.substr(0, bytes.size() / 2));
    ExpectRefused(cut, "cannot read map image \"" + Path(cut) + "\": the file is damaged or incomplete");
  }
}

TEST_F(UnsafeMapImages, ACoordinateSystemIsReadFromTheProjFileItself)
{
  const Listener server;
  const struct {
    const char* name;
    std::string prj;
  } cases[] = {
      {"url", server.Url("/utm.prj")},
      {"path", (kInputData / "utm.prj").string()},
      {"file", "file://" + (kInputData / "utm.prj").string()},
  };
  for (const auto& c : cases) {
    const std::string base = c.name;
    Copy("utm.jpg", base + ".jpg");
    Copy("utm.jgw", base + ".jgw");
    Write(base + ".prj", c.prj);
    ExpectRefused(base + ".jpg", "the coordinate system in \"" + Path(base + ".prj") + "\" is not known");
  }
  EXPECT_FALSE(server.Knocked());
  // The same system written out opens.
  Copy("utm.jpg", "inline.jpg");
  Copy("utm.jgw", "inline.jgw");
  Copy("utm.prj", "inline.prj");
  EXPECT_TRUE(map->LoadGeoMapImage(Path("inline.jpg")));
}

TEST_F(UnsafeMapImages, PlacesOffTheEarthAndHalfNumbersAreRefused)
{
  // A world file in degrees with a geographic ".prj" that puts the map at latitude 872.
  Copy("degrees.png", "north.png");
  Write("north.pgw", "0.0166666667\n0\n0\n-0.0166666667\n5.0083333333\n872.0\n");
  std::ofstream(dir / "north.prj") << "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                                      "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
  ExpectRefused("north.png", "the georeference of \"" + Path("north.prj") + "\" places pixel (0, 0) nowhere on the earth");
  // Numbers cut short would be read as something else.
  const struct {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"expo", "5e\n0\n0\n-5\n1\n1\n", "line 1 is no number: \"5e\""},
      {"comma", "0,5\n0\n0\n-0.5\n1\n1\n", "line 1 is no number: \"0,5\""},
      {"unit", "0.5\n0\n0\n-0.5\n8 E\n47\n", "line 5 is no number: \"8 E\""},
      {"sign", "0.5\n0\n0\n-0.5\n8\n47e+\n", "line 6 is no number: \"47e+\""},
  };
  for (const auto& c : cases) {
    Copy("degrees.png", std::string(c.name) + ".png");
    Write(std::string(c.name) + ".pgw", c.text);
    ExpectRefused(std::string(c.name) + ".png", "world file \"" + Path(std::string(c.name) + ".pgw") + "\": " + c.message);
  }
}

}  // namespace
}  // namespace vrk
