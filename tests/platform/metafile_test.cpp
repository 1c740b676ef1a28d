/*
 * Checks TMetafileCanvas, which records canvas drawing calls as EMF records. Each test draws,
 * calls SaveToBytes, splits the bytes into records with Records, and reads fields through the
 * libUEMF record structures. The tests cover coordinates in device pixels, the header's totals,
 * pens, brushes and fonts created only on change, ROP2 records following the pen mode, mapping and
 * clipping, pixels read back from the canvas, and saving to files. The last test also renders the
 * saved file with external converters when they are installed and compares the result with a
 * bitmap drawn the same way.
 */
#include "platform/metafile.h"
#include "platform/sysutils.h"

#include <gtest/gtest.h>
#include <uemf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/emf_raster.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

// One record of a written file: its type and its bytes.
struct Record {
  // Taken from the record's iType field.
  std::uint32_t type = 0;
  std::vector<std::uint8_t> bytes;
  template <class T>
  const T& As() const
  {
    // Reinterprets the record's bytes in place. It is meaningful only when T matches type and
    // bytes holds at least sizeof(T).
    return *reinterpret_cast<const T*>(bytes.data());
  }
};

// Walks the file record by record, stepping by each record's nSize. It stops at a size smaller
// than a record header or a record that would run past the end, so a cut-off file yields only its
// whole records.
std::vector<Record> Records(const std::vector<std::uint8_t>& file)
{
  std::vector<Record> out;
  // The loop condition guarantees a full U_EMR header remains before it is copied out.
  for (std::size_t at = 0; at + sizeof(U_EMR) <= file.size();) {
    U_EMR emr;
    // Copies the header out with memcpy rather than casting, so the read does not depend on the
    // record's offset in the buffer.
    std::memcpy(&emr, file.data() + at, sizeof emr);
    if (emr.nSize < sizeof(U_EMR) || at + emr.nSize > file.size())
      break;
    out.push_back({emr.iType, std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(at),
                                                         file.begin() + static_cast<std::ptrdiff_t>(at + emr.nSize))});
    at += emr.nSize;
  }
  return out;
}

int CountOf(const std::vector<Record>& records, std::uint32_t type)
{
  int n = 0;
  for (const Record& r : records)
    n += r.type == type ? 1 : 0;
  return n;
}

// The last record that draws (not one that selects or sets something).
const Record& LastDrawing(const std::vector<Record>& records)
{
  // Record types that only create, select, delete or set state, plus EOF. None of them draws
  // anything.
  static const std::uint32_t settings[] = {U_EMR_EOF,          U_EMR_CREATEPEN,      U_EMR_CREATEBRUSHINDIRECT,
                                           U_EMR_SELECTOBJECT, U_EMR_DELETEOBJECT,   U_EMR_EXTCREATEFONTINDIRECTW,
                                           U_EMR_SETBKMODE,    U_EMR_SETBKCOLOR,     U_EMR_SETTEXTCOLOR,
                                           U_EMR_SETROP2,      U_EMR_INTERSECTCLIPRECT, U_EMR_EXTSELECTCLIPRGN};
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    if (std::find(std::begin(settings), std::end(settings), it->type) == std::end(settings))
      return *it;
  // Reached when every record is one of the settings. records must not be empty here.
  return records.front();
}

// Rebuilds a TColor from the red, green and blue bytes of an EMF colour reference.
TColor FromColorRef(const U_COLORREF& c) { return RGB(c.Red, c.Green, c.Blue); }

TEST(TMetafileCanvas, EachDrawingCallLeavesItsRecordInDevicePixels)
{
  // A 4-by-3 source picture for the CopyRect and StretchDraw cases.
  TBitmap picture(4, 3);
  struct Case {
    const char* what;
    std::function<void(TCanvas&)> draw;
    std::uint32_t type;
    std::function<void(const Record&)> check;
  };
  const Case cases[] = {
      {"polyline", [](TCanvas& c) { c.Polyline({{1, 2}, {30, 40}, {50, 2}}); }, U_EMR_POLYLINE,
       [](const Record& r) {
         const auto& p = r.As<U_EMRPOLYLINE>();
         ASSERT_EQ(p.cptl, 3u);
         EXPECT_EQ(p.aptl[1].x, 30);
         EXPECT_EQ(p.aptl[1].y, 40);
       }},
      {"line", [](TCanvas& c) { c.MoveTo(3, 4); c.LineTo(9, 4); }, U_EMR_POLYLINE,
       [](const Record& r) {
         const auto& p = r.As<U_EMRPOLYLINE>();
         ASSERT_EQ(p.cptl, 2u);
         EXPECT_EQ(p.aptl[0].x, 3);
         EXPECT_EQ(p.aptl[1].x, 9);
       }},
      {"polygon", [](TCanvas& c) { c.Polygon({{1, 1}, {20, 1}, {10, 15}}); }, U_EMR_POLYGON,
       [](const Record& r) { EXPECT_EQ(r.As<U_EMRPOLYGON>().cptl, 3u); }},
      {"rectangle", [](TCanvas& c) { c.Rectangle(5, 6, 20, 30); }, U_EMR_RECTANGLE,
       [](const Record& r) {
         const U_RECTL& b = r.As<U_EMRRECTANGLE>().rclBox;
         EXPECT_EQ(b.left, 5);
         EXPECT_EQ(b.top, 6);
         EXPECT_EQ(b.right, 20);
         EXPECT_EQ(b.bottom, 30);
       }},
      {"ellipse", [](TCanvas& c) { c.Ellipse(Rect(2, 3, 12, 9)); }, U_EMR_ELLIPSE,
       [](const Record& r) { EXPECT_EQ(r.As<U_EMRELLIPSE>().rclBox.right, 12); }},
      {"fill", [](TCanvas& c) { c.FillRect(Rect(4, 5, 14, 25)); }, U_EMR_POLYGON,
       [](const Record& r) {
         // FillRect is recorded as a four-point polygon. The third point is the far corner (14,
         // 25).
         const auto& p = r.As<U_EMRPOLYGON>();
         ASSERT_EQ(p.cptl, 4u);
         EXPECT_EQ(p.aptl[2].x, 14);
         EXPECT_EQ(p.aptl[2].y, 25);
       }},
      {"frame", [](TCanvas& c) { c.FrameRect(Rect(4, 5, 14, 25)); }, U_EMR_RECTANGLE, nullptr},
      {"round rectangle", [](TCanvas& c) { c.RoundRect(0, 0, 20, 20, 6, 6); }, U_EMR_ROUNDRECT, nullptr},
      {"arc", [](TCanvas& c) { c.Arc(0, 0, 20, 20, 20, 10, 0, 10); }, U_EMR_ARC, nullptr},
      {"pie", [](TCanvas& c) { c.Pie(0, 0, 20, 20, 20, 10, 0, 10); }, U_EMR_PIE, nullptr},
      {"chord", [](TCanvas& c) { c.Chord(0, 0, 20, 20, 20, 10, 0, 10); }, U_EMR_CHORD, nullptr},
      {"invert", [](TCanvas& c) { c.InvertRect(Rect(1, 1, 5, 5)); }, U_EMR_INVERTRGN, nullptr},
      {"pixel", [](TCanvas& c) { c.SetPixels(7, 8, clRed); }, U_EMR_SETPIXELV,
       [](const Record& r) {
         const auto& p = r.As<U_EMRSETPIXELV>();
         EXPECT_EQ(p.ptlPixel.x, 7);
         EXPECT_EQ(p.ptlPixel.y, 8);
         EXPECT_EQ(FromColorRef(p.crColor), clRed);
       }},
      {"text", [](TCanvas& c) { c.TextOut(11, 12, "A\xC3\xA9\xE2\x82\xAC"); }, U_EMR_EXTTEXTOUTW,
       [](const Record& r) {
         const auto& t = r.As<U_EMREXTTEXTOUTW>();
         EXPECT_EQ(t.emrtext.ptlReference.x, 11);
         EXPECT_EQ(t.emrtext.ptlReference.y, 12);
         ASSERT_EQ(t.emrtext.nChars, 3u);
         // offString counts from the start of the record. The UTF-8 text "A", "é", "€" becomes
         // three UTF-16 units.
         const auto* units = reinterpret_cast<const std::uint16_t*>(r.bytes.data() + t.emrtext.offString);
         EXPECT_EQ(units[0], u'A');
         EXPECT_EQ(units[1], u'\u00e9');
         EXPECT_EQ(units[2], u'\u20ac');
       }},
      {"text in a box", [](TCanvas& c) { c.TextRect(Rect(5, 5, 40, 20), 6, 6, "ab"); }, U_EMR_EXTTEXTOUTW,
       [](const Record& r) {
         const auto& t = r.As<U_EMREXTTEXTOUTW>();
         EXPECT_EQ(t.emrtext.fOptions, static_cast<std::uint32_t>(U_ETO_CLIPPED | U_ETO_OPAQUE));
         // The clipping rectangle follows the text header.
         U_RECTL box;
         // Copied with memcpy because the rectangle sits right after the fixed text structure, not
         // inside it.
         std::memcpy(&box, r.bytes.data() + sizeof(U_EMREXTTEXTOUTW), sizeof box);
         EXPECT_EQ(box.right, 40);
       }},
      {"empty box", [](TCanvas& c) { c.TextRect(Rect(5, 5, 40, 20), 6, 6, ""); }, U_EMR_EXTTEXTOUTW,
       [](const Record& r) { EXPECT_EQ(r.As<U_EMREXTTEXTOUTW>().emrtext.nChars, 0u); }},
      {"transparent picture",
       [&](TCanvas& c) {
         TBitmap sprite(3, 3);
         sprite.SetTransparent(true);
         c.Draw(1, 2, &sprite);
       },
       U_EMR_TRANSPARENTBLT, [](const Record& r) { EXPECT_EQ(r.As<U_EMRTRANSPARENTBLT>().Dest.y, 2); }},
      {"copied rectangle", [&](TCanvas& c) { c.CopyRect(Rect(0, 0, 2, 2), *picture.Canvas(), Rect(1, 1, 3, 3)); },
       U_EMR_STRETCHDIBITS, [](const Record& r) { EXPECT_EQ(r.As<U_EMRSTRETCHDIBITS>().Src.x, 1); }},
      {"picture", [&](TCanvas& c) { c.StretchDraw(Rect(10, 10, 18, 16), &picture); }, U_EMR_STRETCHDIBITS,
       [](const Record& r) {
         // The destination width is 18 - 10 = 8. The source width is the picture's full 4 pixels.
         const auto& s = r.As<U_EMRSTRETCHDIBITS>();
         EXPECT_EQ(s.Dest.x, 10);
         EXPECT_EQ(s.cDest.x, 8);
         EXPECT_EQ(s.cSrc.x, 4);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A fresh 60-by-50 canvas for each case, so the last drawing record belongs to that case
    // alone.
    TMetafileCanvas canvas(60, 50);
    k.draw(canvas);
    const std::vector<Record> records = Records(canvas.SaveToBytes());
    const Record& drawn = LastDrawing(records);
    EXPECT_EQ(drawn.type, k.type);
    // The check runs only when the type matched, so As never reads a record as the wrong
    // structure.
    if (k.check && drawn.type == k.type)
      k.check(drawn);
  }
}

TEST(TMetafileCanvas, HeaderCountsTheFileAndFramesThePicture)
{
  TMetafileCanvas canvas(200, 100);
  canvas.Rectangle(0, 0, 10, 10);
  canvas.TextOut(5, 5, "x");
  const std::vector<std::uint8_t> file = canvas.SaveToBytes();
  const std::vector<Record> records = Records(file);
  ASSERT_GE(records.size(), 3u);
  ASSERT_EQ(records.front().type, static_cast<std::uint32_t>(U_EMR_HEADER));
  EXPECT_EQ(records.back().type, static_cast<std::uint32_t>(U_EMR_EOF));
  const auto& h = records.front().As<U_EMRHEADER>();
  EXPECT_EQ(h.dSignature, static_cast<std::uint32_t>(U_ENHMETA_SIGNATURE));
  EXPECT_EQ(h.nBytes, file.size());
  EXPECT_EQ(h.nRecords, records.size());
  // RecordCount does not count the header and EOF records, hence the + 2.
  EXPECT_EQ(h.nRecords, static_cast<std::uint32_t>(canvas.RecordCount() + 2));
  // The bounds are inclusive pixel edges, so a 200-by-100 picture ends at 199 and 99.
  EXPECT_EQ(h.rclBounds.right, 199);
  EXPECT_EQ(h.rclBounds.bottom, 99);
  // 200 pixels at 96 per inch in hundredths of a millimetre.
  EXPECT_EQ(h.rclFrame.right, 200 * 2540 / 96);
  EXPECT_GE(h.nHandles, 3u);  // pen, brush, font and the reserved handle 0
  // Saving again gives the same file: saving does not end the recording.
  EXPECT_EQ(canvas.SaveToBytes(), file);
}

TEST(TMetafileCanvas, PensBrushesAndFontsAreMadeOnlyWhenTheyChange)
{
  TMetafileCanvas canvas(50, 50);
  canvas.Pen()->SetColor(clBlue);
  // The pen stays blue across all three lines, so only one pen is created for them.
  for (int i = 0; i < 3; ++i)
    canvas.Polyline({{0, i}, {10, i}});
  canvas.Pen()->SetColor(clRed);
  canvas.Polyline({{0, 5}, {10, 5}});
  // bsClear selects the stock null brush, as the loop below checks.
  canvas.Brush()->SetStyle(bsClear);
  canvas.Rectangle(0, 0, 5, 5);
  // "a" and "b" share one font. Only the bold style creates the second font.
  canvas.TextOut(0, 0, "a");
  canvas.TextOut(0, 10, "b");
  canvas.Font()->SetStyle(fsBold);
  canvas.TextOut(0, 20, "c");
  const std::vector<Record> records = Records(canvas.SaveToBytes());
  ASSERT_EQ(CountOf(records, U_EMR_CREATEPEN), 2);
  std::vector<TColor> penColours;
  for (const Record& r : records)
    if (r.type == U_EMR_CREATEPEN)
      penColours.push_back(FromColorRef(r.As<U_EMRCREATEPEN>().lopn.lopnColor));
  EXPECT_EQ(penColours, (std::vector<TColor>{clBlue, clRed}));
  // The two DELETEOBJECT records come from replacing the blue pen with the red one and the first
  // font with the bold one.
  EXPECT_EQ(CountOf(records, U_EMR_DELETEOBJECT), 2);  // the blue pen, the first font
  EXPECT_EQ(CountOf(records, U_EMR_EXTCREATEFONTINDIRECTW), 2);
  bool nullBrush = false;
  for (const Record& r : records)
    nullBrush = nullBrush || (r.type == U_EMR_SELECTOBJECT && r.As<U_EMRSELECTOBJECT>().ihObject == U_NULL_BRUSH);
  EXPECT_TRUE(nullBrush);
}

TEST(TMetafileCanvas, LinesFollowThePenModeAndFillsDoNot)
{
  TMetafileCanvas canvas(20, 20);
  canvas.Pen()->SetMode(pmXor);
  canvas.Polyline({{0, 7}, {10, 7}});
  canvas.FillRect(Rect(0, 0, 3, 3));
  canvas.Ellipse(0, 0, 5, 5);
  std::vector<std::uint32_t> rops;
  for (const Record& r : Records(canvas.SaveToBytes()))
    if (r.type == U_EMR_SETROP2)
      rops.push_back(r.As<U_EMRSETROP2>().iMode);
  // XOR for the line, copy for the fill, XOR again for the ellipse's outline. A mode is written
  // each time the needed mode changes.
  EXPECT_EQ(rops, (std::vector<std::uint32_t>{U_R2_XORPEN, U_R2_COPYPEN, U_R2_XORPEN}));
}

TEST(TMetafileCanvas, MappingAndClipComeOutInDevicePixels)
{
  TMetafileCanvas canvas(400, 400);
  canvas.SetMapMode(TCanvas::mmIsotropic);
  // A 96 window extent on a 192 viewport scales by 2, and the viewport origin adds (10, 20). So
  // (30, 5) lands at (10 + 60, 20 + 10) = (70, 30).
  canvas.SetWindowExt(96, 96);
  canvas.SetViewportExt(192, 192);
  canvas.SetViewportOrg(10, 20);
  canvas.SetClipRect(Rect(0, 0, 50, 40));
  canvas.Polyline({{0, 0}, {30, 5}});
  canvas.ResetMapping();
  canvas.ResetClip();
  canvas.Polyline({{0, 0}, {1, 1}});
  const std::vector<Record> records = Records(canvas.SaveToBytes());
  std::vector<const Record*> lines, clips;
  for (const Record& r : records) {
    if (r.type == U_EMR_POLYLINE)
      lines.push_back(&r);
    if (r.type == U_EMR_INTERSECTCLIPRECT || r.type == U_EMR_EXTSELECTCLIPRGN)
      clips.push_back(&r);
  }
  ASSERT_EQ(lines.size(), 2u);
  const auto& first = lines[0]->As<U_EMRPOLYLINE>();
  EXPECT_EQ(first.aptl[0].x, 10);
  EXPECT_EQ(first.aptl[0].y, 20);
  EXPECT_EQ(first.aptl[1].x, 70);
  EXPECT_EQ(first.aptl[1].y, 30);
  const auto& createPen = *std::find_if(records.begin(), records.end(), [](const Record& r) {
    return r.type == U_EMR_CREATEPEN;
  });
  EXPECT_EQ(createPen.As<U_EMRCREATEPEN>().lopn.lopnWidth.x, 2);  // a one-pixel pen scaled twice
  ASSERT_EQ(clips.size(), 2u);
  ASSERT_EQ(clips[0]->type, static_cast<std::uint32_t>(U_EMR_INTERSECTCLIPRECT));
  // The clip (0, 0, 50, 40) maps the same way, to (10, 20, 110, 100).
  const U_RECTL& clip = clips[0]->As<U_EMRINTERSECTCLIPRECT>().rclClip;
  EXPECT_EQ(clip.left, 10);
  EXPECT_EQ(clip.top, 20);
  EXPECT_EQ(clip.right, 110);
  EXPECT_EQ(clip.bottom, 100);
  // Lifting the clip selects the whole picture again.
  EXPECT_EQ(clips[1]->type, static_cast<std::uint32_t>(U_EMR_EXTSELECTCLIPRGN));
  // The pointer difference shows that the clip reset was written before the second line was drawn.
  EXPECT_LT(clips[1] - &records.front(), lines[1] - &records.front());
}

TEST(TMetafileCanvas, DrawsItsOwnPictureAsABitmapCanvasDoes)
{
  TMetafileCanvas canvas(30, 20);
  TBitmap bitmap(30, 20);
  for (TCanvas* c : {static_cast<TCanvas*>(&canvas), bitmap.Canvas()}) {
    c->Brush()->SetColor(clYellow);
    c->Pen()->SetColor(clNavy);
    c->Ellipse(2, 2, 20, 15);
    c->TextOut(1, 1, "Ab");
  }
  EXPECT_EQ(canvas.Width(), 30);
  EXPECT_EQ(canvas.TextWidth("Ab"), bitmap.Canvas()->TextWidth("Ab"));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(canvas.Pixels(x, y), bitmap.Canvas()->Pixels(x, y)) << x << "," << y;
}

class MetafileFiles : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The process id in the name keeps parallel runs of the test program out of each other's
    // directory. remove_all clears anything left by an earlier run.
    dir_ = fs::temp_directory_path() / ("vrk_metafile_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(MetafileFiles, SavingReplacesAFileWholeAndFailsCleanly)
{
  TMetafileCanvas canvas(20, 20);
  canvas.Rectangle(1, 1, 10, 10);
  const std::string file = Path("pic.emf");
  {
    std::ofstream old(file, std::ios::binary);
    // The old file is far longer than the picture, so an exact match after saving shows the file
    // was replaced, not overwritten in part.
    old << std::string(100000, 'x');
  }
  canvas.SaveToFile(file);
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, canvas.SaveToBytes());
  // A missing parent directory makes saving throw. The count below then finds only pic.emf in the
  // directory.
  EXPECT_THROW(canvas.SaveToFile(Path("missing/pic.emf")), EFCreateError);
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
    ++files;
  EXPECT_EQ(files, 1);
}

// The converters draw thin lines half a pixel aside of the canvas's pixel
// rules, so geometry is compared within two pixels; colours must agree.
TEST_F(MetafileFiles, ConvertedFileShowsWhatTheCanvasDrew)
{
  // Skipped, not failed, when the external converters are absent.
  if (!testing_emf::ConvertersPresent())
    GTEST_SKIP() << "emf2svg-conv or rsvg-convert is not installed";
  auto scene = [](TCanvas& c) {
    c.Brush()->SetColor(0xF0E0D0);
    // Covers the whole picture with the background colour that Cover is given below.
    c.FillRect(Rect(0, 0, 121, 91));
    c.Pen()->SetColor(clMaroon);
    c.Brush()->SetColor(0xC0FFC0);
    c.Polygon({{10, 10}, {60, 12}, {40, 50}});
    c.Pen()->SetColor(clBlue);
    c.MoveTo(5, 80);
    c.LineTo(115, 60);
    c.Polyline({{70, 10}, {110, 10}, {110, 40}});
    c.Pen()->SetColor(clGreen);
    c.Brush()->SetColor(clRed);
    c.Rectangle(70, 50, 90, 70);
    c.Brush()->SetStyle(bsClear);
    c.Ellipse(92, 45, 112, 65);
  };
  TMetafileCanvas canvas(121, 91);
  TBitmap bitmap(121, 91);
  scene(canvas);
  scene(*bitmap.Canvas());
  const std::string file = Path("scene.emf");
  canvas.SaveToFile(file);
  TBitmap rendered;
  ASSERT_TRUE(testing_emf::RenderEmf(file, rendered));
  // Lets the rendered picture be up to two pixels smaller than 121 by 91 in each direction.
  EXPECT_GE(rendered.Width(), 119);
  EXPECT_GE(rendered.Height(), 89);
  const TColor background = 0xF0E0D0;
  // Compared both ways, so neither picture may show drawing the other lacks. drawn above 1500
  // makes sure the scene drew enough to judge.
  const auto there = testing_emf::Cover(bitmap, rendered, background, 2);
  const auto back = testing_emf::Cover(rendered, bitmap, background, 2);
  EXPECT_GT(there.drawn, 1500);
  EXPECT_GE(there.Fraction(), 0.99) << there.matched << " of " << there.drawn;
  EXPECT_GE(back.Fraction(), 0.99) << back.matched << " of " << back.drawn;
}

}  // namespace
}  // namespace vrk
