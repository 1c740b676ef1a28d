#pragma once

// TChemGraph: a control that owns a connection table and draws it as a
// two-dimensional structure diagram, fitted into the control, with atom
// labels, hydrogen counts, charges and per-atom colours; it reports the atom
// nearest to the mouse and finds rings and chains near a point.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/vrkbase.h"
#include "chem/cstruct.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

// What the diagram labels: a skeleton, hetero atoms only, all atoms, or atom numbers.
enum TCGDispMode : std::uint8_t { dmSkeleton, dmHeteroOnly, dmAllAtoms, dmNumbers };

// x and y in structure coordinates; dist is the drawn (x-y) distance to the closest atom.
using TMoveOverStructEvent =
    std::function<void(TObject* sender, int closestAtom, double dist, TShiftState shift, double rMousePosX,
                       double rMousePosY)>;

// A structure diagram of the connection table it owns (Structure), fitted into the control with
// atom labels, charges and colours; OnMoveOverStruct reports the atom under the mouse.
class TChemGraph : public TGraphicControl {
public:
  // Sides of the drawing area.
  enum TDirection : std::uint8_t { diLeft, diTop, diRight, diBottom };

  // An empty diagram owned by owner, which deletes it.
  explicit TChemGraph(TComponent* owner);
  ~TChemGraph() override;
  std::string ClassName() const override { return "TChemGraph"; }
  TAccessibleRole AccessibleRole() const override { return arGraphic; }
  std::string CaptionForAccessibility() const override;
  TPoint MinimumSize() const override;
  // The structure's name and molecular formula.
  std::string AccessibleDescription() const override;

  // The structure shown (owned); changing it repaints.
  TCTab* Structure() const { return structure_.get(); }

  // Background colour.
  TColor ColorBkg() const { return colorBkg_; }
  // Sets ColorBkg.
  void SetColorBakG(TColor value);
  // Colour scheme of the control's parts.
  TColorScheme ColorScheme() const { return colorScheme_; }
  void SetColorScheme(TColorScheme value);
  // Colour of bonds and labels.
  TColor ColorStructure() const { return colorStructure_; }
  // Sets ColorStructure.
  void SetMolColor(TColor value);
  // What the diagram labels.
  TCGDispMode DisplayMode() const { return displayMode_; }
  // Sets DisplayMode.
  void SetDispMode(TCGDispMode value);
  // Frame of the control.
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // The longest mean bond the fit draws, in pixels; 0 fills the control.
  int MaxBondLeng() const { return maxBondLeng_; }
  // Sets MaxBondLeng.
  void SetMaxbondleng(int value);
  // While on, changes do not repaint.
  bool SuppressPaint() const { return suppressPaint_; }
  void SetSuppressPaint(bool value);
  // Draws with the stored coordinates as pixels, y up from the lower edge.
  bool DrawAsIs() const { return drawAsIs_; }
  void SetDrawAsIs(bool value);

  // Repaints after the structure changed.
  void StructureHasChanged(TObject* sender);
  // The atom's own colour (bits 0-25 of its display word); 0 for no atom.
  void SetAtColor(int a, TColor color);
  TColor GetAtColor(int a) const;
  // 1 bold, 2 inverse, 4 italic.
  void SetVisAttrib(int a, int v);
  int GetVisAttrib(int a) const;
  // Margin kept free at a side of the drawing area, in pixels.
  void SetClipBoundary(TDirection dir, int value);
  int GetClipBoundary(TDirection dir) const;

  // The label of atom a: symbol, hydrogens and charge ("NH3+", "OH"); returns its length.
  int ConstructElemSymb(int a, std::string& text) const;
  // The label drawn for atom a, in parts: a labelled isotope's mass number
  // (a left superscript; none for "D" and "T"), the symbol with its
  // hydrogens, and the charge with its magnitude ("+", "2+", "3-") and a
  // radical's dots (a right superscript). Under SimpleLabels the body is
  // ConstructElemSymb's text and the superscripts are empty.
  struct TAtomLabel {
    std::string mass;    ///< left superscript: the mass number of a labelled isotope
    std::string body;    ///< the symbol with its hydrogens
    std::string charge;  ///< right superscript: the charge and a radical's dots
  };
  // The parts of atom a's label, as described above.
  TAtomLabel AtomLabel(int a) const;
  // Labels by ConstructElemSymb's rule alone, and unbonded fragments drawn
  // where their coordinates put them (off: isotopes, every charge and
  // radicals are labelled, and the fragments of a salt stand apart).
  bool SimpleLabels() const { return simpleLabels_; }
  void SetSimpleLabels(bool value);
  // Draw the structure, the bonds of atom a, and the label of atom a onto canvas.
  void DrawMolRaw(TCGDispMode mode, double scale, double offsetX, double offsetY, bool useClip, TCanvas& canvas);
  void DrawConnections(int a, bool once, TCGDispMode mode, double scale, double offsetX, double offsetY, bool useClip,
                       TCanvas& canvas);
  // Draws the label of atom a onto canvas.
  void DispElemSymb(int a, TCGDispMode mode, double scale, double offsetX, double offsetY, bool useClip,
                    TCanvas& canvas);
  // The structure fitted into the box (screen rows, top above bottom) on any
  // canvas, with room for the labels of its edge atoms.
  void ShowMoleculeInABox(TCanvas& canvas, TCGDispMode mode, int left, int bottom, int right, int top,
                          int bondLength);

  // The ring nearest to (x, y), in structure coordinates.
  void FindRingNextToCursor(float x, float y, RingType& ring);
  // The chain of two-bonded atoms nearest to (x, y), from its end of smaller x.
  int FindChainNexttoCursor(float x, float y, AtListType& list) const;
  // A random search for a layout with bonds near length l and atoms apart.
  void OptimizeMolShape(double l);

  // Fires OnMoveOverStruct.
  void MoveOverStruct(int closestAtom, double dist, TShiftState shift, double x, double y);
  // Fired on mouse moves with the atom nearest to the mouse.
  TMoveOverStructEvent OnMoveOverStruct;

  // The transform of the last drawing, y pointing up as in molfiles: screen
  // x = structure x * scale + offset x, screen y = offset y - structure y * scale.
  // DrawMolRaw and its steps take the same scale and offsets.
  double DrawScale() const { return scale_; }
  double DrawOffsetX() const { return offsetX_; }
  double DrawOffsetY() const { return offsetY_; }
  // How far the last fitted drawing moved atom a along x, in structure
  // units: an unbonded fragment stands at least a bond length clear of the
  // others' atoms and labels. Screen x adds it to the structure x.
  double DrawShiftX(int a) const;

  // Antialiased bonds and atom labels (off: every pixel follows the exact rules).
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool value);

protected:
  void Paint() override;
  // The structure drawn straight onto the figure's canvas, as paths and text.
  void PaintFigure(TCanvas& canvas) override;
  void MouseMove(TShiftState shift, int x, int y) override;

private:
  void DrawPicture(TCanvas& canvas);
  void Redraw();
  void DrawFrame(TCanvas& c) const;
  bool HasLabel(int a, TCGDispMode mode) const;
  void Fit(TCanvas& canvas, TCGDispMode mode, int left, int top, int right, int bottom, int bondLimit, double& scale,
           double& ox, double& oy);
  int LabelGap(int a, TCGDispMode mode) const;
  // The box of atom a's label around its point, in pixels at the canvas's font.
  struct TLabelBox {
    double left, right, top, bottom;
  };
  TLabelBox LabelBox(TCanvas& canvas, int a, TCGDispMode mode) const;
  std::string LabelText(int a, TCGDispMode mode) const;
  double X(int a) const;
  double Score(double l) const;

  std::unique_ptr<TCTab> structure_;
  TColor colorBkg_ = clBtnFace;
  TColor colorStructure_ = 0x000080;
  TColor bevelBlack_ = clBlack;
  TColor bevelDark_ = clGray;
  TColor bevelLight_ = clWhite;
  TColorScheme colorScheme_ = csBWG;
  double scale_ = 1.0;
  double offsetX_ = 0;
  double offsetY_ = 0;
  int maxBondLeng_ = 30;
  TFrameStyle frameStyle_ = fsRaised;
  int clip_[4] = {0, 0, 800, 600};
  TCGDispMode displayMode_ = dmHeteroOnly;
  bool suppressPaint_ = true;
  bool smooth_ = false;
  bool drawAsIs_ = false;
  bool simpleLabels_ = false;
  std::vector<double> shiftX_;  // per atom, of the last fit
};

}  // namespace vrk
