#include "chem/chemgrph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "chem_fixtures.h"

using namespace vrk;
using namespace chemtest;

namespace {

TColor Pixel(TControl& c, int x, int y) { return c.ControlBitmap()->Canvas()->Pixels(x, y); }

// Pixels of colour in the box of half-size r around (x, y).
int CountColour(TControl& c, int x, int y, int r, TColor colour)
{
  int n = 0;
  for (int j = y - r; j <= y + r; ++j)
    for (int i = x - r; i <= x + r; ++i)
      n += Pixel(c, i, j) == colour;
  return n;
}

int NotBackground(TChemGraph& g, int x, int y, int r)
{
  return (2 * r + 1) * (2 * r + 1) - CountColour(g, x, y, r, g.ColorBkg());
}

struct Graph {
  TChemGraph g{nullptr};
  explicit Graph(const std::string& molfile = "")
  {
    g.SetColorBakG(clWhite);
    if (!molfile.empty()) {
      EXPECT_TRUE(ReadMolFile(*g.Structure(), FixtureDir() + molfile));
    }
    g.Repaint();
  }
  int X(int a) const
  {
    return static_cast<int>(
        std::lround((g.Structure()->GetCoords(a, 1) + g.DrawShiftX(a)) * g.DrawScale() + g.DrawOffsetX()));
  }
  int Y(int a) const { return static_cast<int>(std::lround(g.DrawOffsetY() - g.Structure()->GetCoords(a, 2) * g.DrawScale())); }
};

TEST(ChemGraph, ANewControlShowsItsFrameAndANotice)
{
  TChemGraph g(nullptr);
  g.Repaint();
  EXPECT_EQ(g.Width(), 300);
  EXPECT_EQ(g.Height(), 200);
  EXPECT_EQ(g.ColorStructure(), 0x000080);
  EXPECT_EQ(g.FrameStyle(), fsRaised);
  EXPECT_EQ(g.MaxBondLeng(), 30);
  EXPECT_EQ(g.DisplayMode(), dmHeteroOnly);  // an acid or an amine does not look like a hydrocarbon
  EXPECT_EQ(Pixel(g, 1, 1), clWhite);                          // raised: light upper left
  EXPECT_EQ(Pixel(g, g.Width() - 1, g.Height() - 1), clBlack);  // and black lower right
  EXPECT_GT(CountColour(g, 150, 100, 12, g.ColorStructure()), 10);  // the notice's letters
  EXPECT_EQ(CountColour(g, 40, 40, 10, g.ColorStructure()), 0);
}

TEST(ChemGraph, LabelsByRule)
{
  TChemGraph g(nullptr);
  TCTab& t = *g.Structure();
  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "sub/ethanol.mol"));
  std::string text;
  EXPECT_EQ(g.ConstructElemSymb(3, text), 2);
  EXPECT_EQ(text, "OH");
  EXPECT_EQ(g.ConstructElemSymb(1, text), 1);
  EXPECT_EQ(text, "C");
  t.SetAtNum(3, 7);
  t.SetCharge(3, 1);
  g.ConstructElemSymb(3, text);
  EXPECT_EQ(text, "NH3+");
  struct Case {
    int z, charge, bondType;
    const char* label;
  };
  const Case cases[] = {{7, 0, 2, "NH"}, {7, 0, 3, "N"}, {8, 0, 2, "O"}, {8, -1, 1, "O-"}, {16, 1, 1, "SH2+"},
                        {6, -1, 1, "C-"}, {11, 1, 1, "Na+"}, {6, 2, 1, "C"}};
  for (const Case& c : cases) {
    t.SetAtNum(3, c.z);
    t.SetCharge(3, c.charge);
    t.MakeConnection(2, 3, c.bondType);
    g.ConstructElemSymb(3, text);
    EXPECT_EQ(text, c.label) << c.z << " " << c.charge << " " << c.bondType;
  }
  EXPECT_EQ(g.ConstructElemSymb(9, text), 0);
}

TEST(ChemGraph, DisplayModesDrawLabelsWhereTheyBelong)
{
  Graph e("sub/ethanol.mol");  // C1 C2 O3
  auto ink = [&](TCGDispMode mode, int a) {
    e.g.SetDispMode(mode);
    e.g.Repaint();
    return NotBackground(e.g, e.X(a), e.Y(a), 4);
  };
  const int skeletonO = ink(dmSkeleton, 3), skeletonC = ink(dmSkeleton, 1);
  EXPECT_GT(ink(dmHeteroOnly, 3), skeletonO + 8);  // "OH"
  EXPECT_EQ(ink(dmHeteroOnly, 1), skeletonC);       // no C
  EXPECT_GT(ink(dmAllAtoms, 1), skeletonC + 8);     // "C"
  EXPECT_GT(ink(dmNumbers, 1), skeletonC + 4);      // "1"
  // The bond stops short of a label and reaches an unlabelled atom.
  e.g.SetDispMode(dmHeteroOnly);
  e.g.Repaint();
  EXPECT_GT(NotBackground(e.g, e.X(1), e.Y(1), 1), 0);
}

TEST(ChemGraph, AtomColoursAndInverseLabels)
{
  Graph e("sub/ethanol.mol");
  e.g.SetDispMode(dmHeteroOnly);
  e.g.SetAtColor(3, clRed);
  EXPECT_EQ(e.g.GetAtColor(3), clRed);
  EXPECT_GT(CountColour(e.g, e.X(3), e.Y(3), 8, clRed), 5);
  EXPECT_EQ(CountColour(e.g, e.X(3), e.Y(3), 8, e.g.ColorStructure()), 0);
  e.g.SetVisAttrib(3, 2);
  EXPECT_EQ(e.g.GetVisAttrib(3), 2);
  EXPECT_EQ(e.g.GetAtColor(3), clRed);
  EXPECT_GT(CountColour(e.g, e.X(3), e.Y(3), 3, clRed), 20);  // a solid box behind the letters
  EXPECT_GT(CountColour(e.g, e.X(3), e.Y(3), 6, clWhite), 3);  // the letters in the background colour
  EXPECT_EQ(e.g.GetAtColor(0), 0);
  EXPECT_EQ(e.g.GetVisAttrib(4), 0);
}

TEST(ChemGraph, BondsBySpecies)
{
  TChemGraph g(nullptr);
  g.SetColorBakG(clWhite);
  g.SetDrawAsIs(true);
  TCTab& t = *g.Structure();
  struct Case {
    int type;
    std::vector<int> inkRows, emptyRows;  // offsets from the axis at the bond's middle
  };
  const Case cases[] = {
      {1, {0}, {-2, 2}},
      {2, {-2, 2}, {0}},
      {3, {-3, 0, 3}, {-2, 2}},
  };
  for (const Case& c : cases) {
    t.Clear();
    CTElem e;
    e.AtNum = 6;
    e.Coords = {0, 50, 100, 0};
    t.AddAtom(e);
    e.Coords = {0, 250, 100, 0};
    t.AddAtom(e);
    t.MakeConnection(1, 2, c.type);
    g.Repaint();
    for (int dy : c.inkRows)
      EXPECT_EQ(Pixel(g, 150, 100 + dy), g.ColorStructure()) << c.type << " " << dy;
    for (int dy : c.emptyRows)
      EXPECT_EQ(Pixel(g, 150, 100 + dy), clWhite) << c.type << " " << dy;
  }
  // An aromatic bond is dashed: ink and gaps along the axis.
  t.MakeConnection(1, 2, 4);
  g.Repaint();
  const int inked = CountColour(g, 150, 100, 0, g.ColorStructure());
  int along = 0;
  for (int x = 60; x < 240; ++x)
    along += Pixel(g, x, 100) == g.ColorStructure();
  EXPECT_GT(along, 30);
  EXPECT_LT(along, 170);
  (void)inked;
}

TEST(ChemGraph, ClippedDrawingKeepsBondsAndLabelsInside)
{
  TChemGraph g(nullptr);
  TCTab& t = *g.Structure();
  CTElem e;
  e.AtNum = 8;
  e.Coords = {0, 20, 100, 0};
  t.AddAtom(e);
  e.Coords = {0, 280, 100, 0};
  t.AddAtom(e);
  t.MakeConnection(1, 2, 1);
  g.SetClipBoundary(TChemGraph::diLeft, 50);
  g.SetClipBoundary(TChemGraph::diRight, 250);
  TBitmap b(300, 200);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(Rect(0, 0, 300, 200));
  g.DrawMolRaw(dmAllAtoms, 1, 0, 200, true, *b.Canvas());  // y up: row 200 - y
  int outside = 0, inside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      (x < 54 || x > 246 ? outside : inside) += b.Canvas()->Pixels(x, y) != clWhite;
  EXPECT_EQ(outside, 0);  // the labels lie outside the clip and are left out
  EXPECT_GT(inside, 100);
}

TEST(ChemGraph, FittingHonoursTheLongestBond)
{
  Graph e("naphthalene.mol");
  double minX, minY, maxX, maxY, cx, cy;
  const double m = e.g.Structure()->CalcMolExtents(minX, minY, maxX, maxY, cx, cy);
  EXPECT_NEAR(m * e.g.DrawScale(), 30, 1e-9);
  e.g.SetMaxbondleng(0);
  const double fill = std::min(284 / (maxX - minX), 184 / (maxY - minY));
  EXPECT_NEAR(e.g.DrawScale(), fill, 1e-9);
  EXPECT_GT(m * e.g.DrawScale(), 30);
  // Centred on the control.
  EXPECT_NEAR((minX + maxX) / 2 * e.g.DrawScale() + e.g.DrawOffsetX(), 150, 1e-6);
}

TEST(ChemGraph, TheMouseReportsTheNearestDrawnAtom)
{
  Graph e("sub/toluene.mol");
  int atom = -1;
  double dist = -1, rx = 0, ry = 0;
  e.g.OnMoveOverStruct = [&](TObject*, int closest, double d, TShiftState, double x, double y) {
    atom = closest;
    dist = d;
    rx = x;
    ry = y;
  };
  e.g.HandleMouseMove(0, e.X(4), e.Y(4));
  EXPECT_EQ(atom, 4);
  EXPECT_LT(dist, 1 / e.g.DrawScale());
  EXPECT_NEAR(rx, e.g.Structure()->GetCoords(4, 1), 1 / e.g.DrawScale());
  EXPECT_NEAR(ry, e.g.Structure()->GetCoords(4, 2), 1 / e.g.DrawScale());
  // Depth does not hide an atom drawn under the pointer.
  e.g.Structure()->SetCoords(4, 3, 5000);
  e.g.HandleMouseMove(0, e.X(4), e.Y(4));
  EXPECT_EQ(atom, 4);
}

TEST(ChemGraph, RingsAndChainsNearAPoint)
{
  TChemGraph g(nullptr);
  TCTab& t = *g.Structure();
  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "naphthalene.mol"));
  // The middle of the ring of atoms whose mean x is the smallest.
  RingListType rings;
  ASSERT_EQ(t.FindSSSR(rings), 2);
  for (int r = 1; r <= 2; ++r) {
    double x = 0, y = 0;
    for (int i = 1; i <= 6; ++i) {
      x += t.GetCoords(rings.Rings[r].Atoms[i], 1) / 6;
      y += t.GetCoords(rings.Rings[r].Atoms[i], 2) / 6;
    }
    RingType found;
    g.FindRingNextToCursor(static_cast<float>(x), static_cast<float>(y), found);
    ASSERT_EQ(found.Count, 6);
    RingListType one;
    one.Add(rings.Rings[r]);
    EXPECT_TRUE(TCTab::RingInRingList(found, one)) << r;
  }

  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "sub/pentane.mol"));
  AtListType chain;
  EXPECT_EQ(g.FindChainNexttoCursor(static_cast<float>(t.GetCoords(3, 1)), static_cast<float>(t.GetCoords(3, 2)), chain), 5);
  EXPECT_LE(t.GetCoords(chain.Atoms[1], 1), t.GetCoords(chain.Atoms[5], 1));
  // A ring of two-bonded atoms has no end: the walk stops when it comes round.
  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "sub/cyclohexane.mol"));
  EXPECT_EQ(g.FindChainNexttoCursor(0, 0, chain), 6);
}

TEST(ChemGraph, LayoutImprovementBringsBondsToTheirLength)
{
  TChemGraph g(nullptr);
  TCTab& t = *g.Structure();
  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "sub/butane.mol"));
  // Squash it: all bonds far too long.
  for (int a = 1; a <= 4; ++a)
    t.SetCoords(a, 1, static_cast<float>(a * 400));
  auto spread = [&] {
    double worst = 0;
    for (int a = 1; a < 4; ++a)
      worst = std::max(worst, std::fabs(std::hypot(t.GetCoords(a + 1, 1) - t.GetCoords(a, 1),
                                                   t.GetCoords(a + 1, 2) - t.GetCoords(a, 2)) - 30));
    return worst;
  };
  const double before = spread();
  int changes = 0;
  const auto handler = t.OnChange;
  t.OnChange = [&](TObject* s) {
    ++changes;
    handler(s);
  };
  g.OptimizeMolShape(30);
  EXPECT_LT(spread(), before);
  EXPECT_GT(changes, 0);
}

TEST(ChemGraph, DrawingIntoABoxOnAnyCanvas)
{
  TChemGraph g(nullptr);
  ASSERT_TRUE(ReadMolFile(*g.Structure(), FixtureDir() + "caffeine.mol"));
  TBitmap b(400, 300);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(Rect(0, 0, 400, 300));
  g.ShowMoleculeInABox(*b.Canvas(), dmHeteroOnly, 200, 300, 400, 100, 0);
  int outside = 0, inside = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      (x < 200 || y < 100 ? outside : inside) += b.Canvas()->Pixels(x, y) != clWhite;  // labels too stay inside
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 200);
}

// Rows of the pixels of one colour, and their mean.
double MeanRow(TControl& c, TColor colour, int& n)
{
  double sum = 0;
  n = 0;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      if (Pixel(c, x, y) == colour) {
        sum += y;
        ++n;
      }
  return n > 0 ? sum / n : 0;
}

TEST(ChemGraph, MolfileYPointsUpOnTheScreenAndUnderTheMouse)
{
  // The toolkit's glycine: the atom the file puts highest is drawn on top.
  Graph e("real/glycine_zwitterion.mol");
  TCTab& t = *e.g.Structure();
  int top = 1, bottom = 1;
  for (int a = 1; a <= t.NAtoms(); ++a) {
    top = t.GetCoords(a, 2) > t.GetCoords(top, 2) ? a : top;
    bottom = t.GetCoords(a, 2) < t.GetCoords(bottom, 2) ? a : bottom;
  }
  ASSERT_GT(t.GetCoords(top, 2), t.GetCoords(bottom, 2) + 100);
  e.g.SetDispMode(dmAllAtoms);
  e.g.SetAtColor(top, clRed);
  e.g.SetAtColor(bottom, clBlue);
  int reds = 0, blues = 0;
  const double redRow = MeanRow(e.g, clRed, reds), blueRow = MeanRow(e.g, clBlue, blues);
  ASSERT_GT(reds, 5);
  ASSERT_GT(blues, 5);
  EXPECT_LT(redRow + 20, blueRow);
  // The pointer over the upper label finds the upper atom.
  int atom = 0;
  e.g.OnMoveOverStruct = [&](TObject*, int closest, double, TShiftState, double, double) { atom = closest; };
  e.g.HandleMouseMove(0, e.X(top), static_cast<int>(std::lround(redRow)));
  EXPECT_EQ(atom, top);
}

// Pixels of the structure's colour within margin pixels of the control's edges.
int InkAtTheEdges(TChemGraph& g, int margin)
{
  int n = 0;
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x)
      if ((x < margin || y < margin || x >= g.Width() - margin || y >= g.Height() - margin) &&
          Pixel(g, x, y) == g.ColorStructure())
        ++n;
  return n;
}

TEST(ChemGraph, TheFitLeavesRoomForTheLabelsOfEdgeAtoms)
{
  struct Case {
    const char* file;
    int maxBond;
  };
  for (const Case& c : {Case{"real/ethanol_18o.mol", 0}, Case{"real/glycine_zwitterion.mol", 0},
                        Case{"real/sodium_acetate.mol", 0}, Case{"real/ammonium_chloride.mol", 30},
                        Case{"real/calcium_chloride.mol", 30}, Case{"real/ammonium_chloride.mol", 0}}) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.maxBond));
    Graph e(c.file);
    e.g.SetMaxbondleng(c.maxBond);
    e.g.Repaint();
    EXPECT_EQ(InkAtTheEdges(e.g, 7), 0);
    // Centred: the ink's box has its middle at the control's.
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < e.g.Height(); ++y)
      for (int x = 0; x < e.g.Width(); ++x)
        if (Pixel(e.g, x, y) == e.g.ColorStructure()) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
    ASSERT_GE(maxX, 0);
    EXPECT_NEAR((minX + maxX) / 2.0, 150, 4);
    EXPECT_NEAR((minY + maxY) / 2.0, 100, 4);
  }
}

TEST(ChemGraph, ASaltWithoutBondsSitsTogetherInTheMiddle)
{
  // NH4+ and Cl- as the toolkit lays them out: with the bond-length limit the
  // ions stand a bond length apart, not at the control's two edges.
  Graph e("real/ammonium_chloride.mol");
  ASSERT_EQ(e.g.Structure()->NAtoms(), 2);
  EXPECT_EQ(e.g.DisplayMode(), dmHeteroOnly);
  EXPECT_LT(std::abs(e.X(1) - e.X(2)), 100);
  EXPECT_NEAR((e.X(1) + e.X(2)) / 2.0, 150, 30);
}

// ---- Isotopes, charges, radicals and salts ---------------------------------------------

// A molfile of CD3-OH as a file names its deuterium: "D".
const char* const kMethanolD3 =
    "methanol-d3\n\n\n  5  4  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.5000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -1.5000    0.0000    0.0000 D   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.0000    1.5000    0.0000 D   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.0000   -1.5000    0.0000 D   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n  1  3  1  0\n  1  4  1  0\n  1  5  1  0\nM  END\n";

bool ReadMolViaFile(TCTab& t, const std::string& text)
{
  TempFile file(text);
  return ReadMolFile(t, file.Path());
}

// An iron(III) ion beside three chloride ions, as a salt file lays them out: a bond length apart.
void IronChloride(TCTab& t)
{
  t.Clear();
  CTElem e;
  e.AtNum = 26;
  e.Charge = 3;
  t.AddAtom(e);
  for (int i = 0; i < 3; ++i) {
    CTElem cl;
    cl.AtNum = 17;
    cl.Charge = -1;
    cl.Coords = {0, static_cast<float>(i - 1), -1.0f, 0};
    t.AddAtom(cl);
  }
}

struct LabelCase {
  const char* what;
  const char* file;  // a fixture, "" for CD3-OH, "Fe" for iron(III) chloride
  int atom;
  const char* mass;
  const char* body;
  const char* charge;
  const char* simple;  // the older rule's label
};

const LabelCase kLabelCases[] = {
    {"13C", "real/methanol_13c.mol", 1, "13", "C", "", "C"},
    {"18O", "real/ethanol_18o.mol", 3, "18", "OH", "", "OH"},
    {"235U", "real/uranium_hexafluoride_235.mol", 2, "235", "U", "", "U"},
    {"2H as the file gives it", "real/heavy_water.mol", 1, "2", "H", "", "H"},
    {"D as the file names it", "", 3, "", "D", "", "H"},
    {"Ca2+", "real/calcium_chloride.mol", 1, "", "Ca", "2+", "Ca"},
    {"Cl-", "real/calcium_chloride.mol", 2, "", "Cl", "-", "Cl-"},
    {"Fe3+", "Fe", 1, "", "Fe", "3+", "Fe"},
    {"NH4+", "real/ammonium_chloride.mol", 1, "", "NH4", "+", "NH4+"},
    {"a doublet radical", "real/methyl_radical.mol", 1, "", "C", "\u2022", "C"},
    {"a triplet", "real/methylene_triplet.mol", 1, "", "C", "\u2022\u2022", "C"},
};

void LoadCase(TChemGraph& g, const LabelCase& c)
{
  if (std::string(c.file).empty())
    ASSERT_TRUE(ReadMolViaFile(*g.Structure(), kMethanolD3));
  else if (std::string(c.file) == "Fe")
    IronChloride(*g.Structure());
  else
    ASSERT_TRUE(ReadMolFile(*g.Structure(), FixtureDir() + c.file));
}

TEST(ChemGraph, LabelsOfIsotopesChargesAndRadicals)
{
  for (const LabelCase& c : kLabelCases) {
    SCOPED_TRACE(c.what);
    TChemGraph g(nullptr);
    LoadCase(g, c);
    const TChemGraph::TAtomLabel label = g.AtomLabel(c.atom);
    EXPECT_EQ(label.mass, c.mass);
    EXPECT_EQ(label.body, c.body);
    EXPECT_EQ(label.charge, c.charge);
    EXPECT_FALSE(g.SimpleLabels());
    g.SetSimpleLabels(true);
    const TChemGraph::TAtomLabel simple = g.AtomLabel(c.atom);
    EXPECT_EQ(simple.mass + simple.body + simple.charge, c.simple);
  }
}

// The texts of the control's SVG figure with their positions, in the order drawn.
struct SvgText {
  double x, y;
  std::string text;
};

std::vector<SvgText> SvgTexts(TChemGraph& g)
{
  const std::string path = TempFile("").Path() + ".svg";
  g.SaveToSvg(path);
  const std::string svg = ReadAll(path);
  std::filesystem::remove(path);
  std::vector<SvgText> texts;
  // Each text in a group of its own, moved to its place: the base line's left end.
  const std::regex text(
      R"re(transform="matrix\(1,0,0,1,([-0-9.]+),([-0-9.]+)\)"[^>]*>\s*<text[^>]*\sx="([-0-9.]+)"[^>]*\sy="([-0-9.]+)"[^>]*>([^<]*)</text>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
    texts.push_back({std::stod((*it)[1]) + std::stod((*it)[3]), std::stod((*it)[2]) + std::stod((*it)[4]), (*it)[5]});
  return texts;
}

// Drawn at ratio 1 and 2: the mass number stands left of its symbol and
// higher, the charge right of it and higher; the older rule draws neither.
TEST(ChemGraph, SuperscriptsStandBesideTheirLabelsAtBothRatios)
{
  for (const LabelCase& c : kLabelCases) {
    SCOPED_TRACE(c.what);
    for (const double ratio : {1.0, 2.0}) {
      TChemGraph g(nullptr);
      g.SetColorBakG(clWhite);
      g.ControlBitmap()->SetDevicePixelRatio(ratio);
      LoadCase(g, c);
      g.Repaint();
      const std::vector<SvgText> texts = SvgTexts(g);
      const double x = (g.Structure()->GetCoords(c.atom, 1) + g.DrawShiftX(c.atom)) * g.DrawScale() + g.DrawOffsetX();
      const double y = g.DrawOffsetY() - g.Structure()->GetCoords(c.atom, 2) * g.DrawScale();
      // The text nearest the atom's point.
      const auto find = [&](const std::string& text) {
        const SvgText* found = nullptr;
        for (const SvgText& t : texts)
          if (t.text == text && (!found || std::hypot(t.x - x, t.y - y) < std::hypot(found->x - x, found->y - y)))
            found = &t;
        return found;
      };
      const SvgText* body = find(c.body);
      ASSERT_NE(body, nullptr) << texts.size();
      if (*c.mass) {
        const SvgText* mass = find(c.mass);
        ASSERT_NE(mass, nullptr);
        EXPECT_LT(mass->x, body->x);
        EXPECT_LT(mass->y, body->y);
      }
      if (*c.charge) {
        const SvgText* charge = find(c.charge);
        ASSERT_NE(charge, nullptr);
        EXPECT_GT(charge->x, body->x);
        EXPECT_LT(charge->y, body->y);
      }
      // The superscripts add ink beside the label that the older rule leaves blank.
      const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
      const int labelled = NotBackground(g, px, py, 14);
      g.SetSimpleLabels(true);
      const int simple = NotBackground(g, px, py, 14);
      if (*c.mass) {
        EXPECT_GT(labelled, simple + 3) << ratio;
      }
    }
  }
}

// The ink of a drawing in columns: runs of columns with ink, between the
// frame's margins; runs less than 10 pixels apart (the letters of one label) are one.
std::vector<std::pair<int, int>> InkColumns(TChemGraph& g)
{
  std::vector<std::pair<int, int>> runs;
  for (int x = 8; x < g.Width() - 8; ++x) {
    bool ink = false;
    for (int y = 8; y < g.Height() - 8 && !ink; ++y)
      ink = Pixel(g, x, y) != g.ColorBkg();
    if (!ink)
      continue;
    if (!runs.empty() && runs.back().second >= x - 10)
      runs.back().second = x;
    else
      runs.push_back({x, x});
  }
  return runs;
}

// The ions of a salt stand at least a bond length apart, their labels
// untouched by one another's, at ratio 1 and 2; by the older rule NH4+ and
// Cl- nearly touch.
TEST(ChemGraph, TheIonsOfASaltStandABondLengthApart)
{
  struct Case {
    const char* what;
    const char* file;
    int ions;
  };
  for (const Case& c : {Case{"NH4Cl", "real/ammonium_chloride.mol", 2}, Case{"CaCl2", "real/calcium_chloride.mol", 3},
                        Case{"FeCl3", "Fe", 4}, Case{"sodium acetate", "real/sodium_acetate.mol", 2}}) {
    SCOPED_TRACE(c.what);
    for (const double ratio : {1.0, 2.0}) {
      TChemGraph g(nullptr);
      g.SetColorBakG(clWhite);
      g.ControlBitmap()->SetDevicePixelRatio(ratio);
      if (std::string(c.file) == "Fe")
        IronChloride(*g.Structure());
      else
        ASSERT_TRUE(ReadMolFile(*g.Structure(), FixtureDir() + c.file));
      g.Repaint();
      const auto runs = InkColumns(g);
      ASSERT_EQ(static_cast<int>(runs.size()), c.ions) << ratio;
      // A bond length: the longest the fit draws, or the acetate's own.
      const double bond = std::string(c.file).find("acetate") != std::string::npos ? 1.5 * g.DrawScale() : 30;
      for (std::size_t i = 1; i < runs.size(); ++i)
        EXPECT_GE(runs[i].first - runs[i - 1].second, bond - 1) << ratio << " gap " << i;
    }
  }
  TChemGraph g(nullptr);
  g.SetColorBakG(clWhite);
  ASSERT_TRUE(ReadMolFile(*g.Structure(), FixtureDir() + "real/ammonium_chloride.mol"));
  g.SetSimpleLabels(true);
  g.Repaint();
  const auto runs = InkColumns(g);
  EXPECT_EQ(runs.size(), 1u);
}

TEST(ChemGraph, SettersAndSuppressedPainting)
{
  TChemGraph g(nullptr);
  g.SetColorScheme(csSystem);
  EXPECT_EQ(g.ColorScheme(), csSystem);
  g.SetClipBoundary(TChemGraph::diRight, 500);
  EXPECT_EQ(g.GetClipBoundary(TChemGraph::diRight), 500);
  EXPECT_EQ(g.GetClipBoundary(TChemGraph::diBottom), 600);
  g.SetColorBakG(clWhite);
  g.SetSuppressPaint(true);
  g.SetColorBakG(clYellow);
  g.Repaint();
  EXPECT_NE(Pixel(g, 100, 100), clYellow);
  g.SetSuppressPaint(false);
  EXPECT_EQ(Pixel(g, 100, 100), clYellow);
}

}  // namespace

namespace {

// RMS distance, in device pixels, between each device column's ink centre
// and the true centre line of a sloping single bond drawn as it lies.
double BondError(double ratio, bool smooth)
{
  TChemGraph g(nullptr);
  g.SetBounds(0, 0, 300, 200);
  g.SetColorBakG(clWhite);
  g.SetDrawAsIs(true);
  g.SetSmooth(smooth);
  g.ControlBitmap()->SetDevicePixelRatio(ratio);
  TCTab& t = *g.Structure();
  CTElem e;
  e.AtNum = 6;
  e.Coords = {0, 30, 60.3, 0};
  t.AddAtom(e);
  e.Coords = {0, 270, 131.9, 0};
  t.AddAtom(e);
  t.MakeConnection(1, 2, 1);
  g.Repaint();
  const TBitmap& bmp = *g.ControlBitmap();
  const auto line = [](double x) { return 200 - (60.3 + (x - 30) * (131.9 - 60.3) / 240); };
  double sum = 0;
  int n = 0;
  for (int col = static_cast<int>(40 * ratio); col < static_cast<int>(260 * ratio); ++col) {
    double ink = 0, moment = 0;
    for (int row = static_cast<int>(5 * ratio); row < static_cast<int>(195 * ratio); ++row) {
      const std::uint8_t* px = bmp.ScanLine(row) + 4 * col;
      const double w = (765.0 - px[0] - px[1] - px[2]) / 765.0;
      ink += w;
      moment += w * (row + 0.5);
    }
    if (ink == 0)
      continue;
    const double x = (col + 0.5 - ratio / 2) / ratio;
    sum += std::pow(moment / ink - (line(x) * ratio + ratio / 2), 2);
    ++n;
  }
  EXPECT_GT(n, 200 * ratio);
  return n > 0 ? std::sqrt(sum / n) : 1e9;
}

}  // namespace

// With Smooth a bond runs along its true centre line at any ratio.
TEST(ChemGraph, SmoothBondsLieOnTheirTrueCentreLine)
{
  for (const double ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    EXPECT_LT(BondError(ratio, true), 0.1);
  }
  EXPECT_GT(BondError(1.0, false), 0.15);
}
