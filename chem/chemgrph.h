#pragma once

// TChemGraph: a control that owns a connection table and draws it as a
// two-dimensional structure diagram, fitted into the control, with atom
// labels, hydrogen counts, charges and per-atom colours; it reports the atom
// nearest to the mouse and finds rings and chains near a point.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/vrkbase.h"
#include "chem/cstruct.h"
#include "platform/controls.h"
#include "platform/graphics.h"

namespace vrk {

enum TCGDispMode : std::uint8_t { dmSkeleton, dmHeteroOnly, dmAllAtoms, dmNumbers };

// x and y in structure coordinates; dist is the drawn (x-y) distance to the closest atom.
using TMoveOverStructEvent =
    std::function<void(TObject* sender, int closestAtom, double dist, TShiftState shift, double rMousePosX,
                       double rMousePosY)>;

// A structure diagram of the connection table it owns (Structure), fitted into the control with
// atom labels, charges and colours; OnMoveOverStruct reports the atom under the mouse.
class TChemGraph : public TGraphicControl {
public:
  enum TDirection : std::uint8_t { diLeft, diTop, diRight, diBottom };

  explicit TChemGraph(TComponent* owner);
  ~TChemGraph() override;
  std::string ClassName() const override { return "TChemGraph"; }
  TAccessibleRole AccessibleRole() const override { return arGraphic; }
  std::string CaptionForAccessibility() const override;
  TPoint MinimumSize() const override;
  // The structure's name and molecular formula.
  std::string AccessibleDescription() const override;

  TCTab* Structure() const { return structure_.get(); }

  TColor ColorBkg() const { return colorBkg_; }
  void SetColorBakG(TColor value);
  TColorScheme ColorScheme() const { return colorScheme_; }
  void SetColorScheme(TColorScheme value);
  TColor ColorStructure() const { return colorStructure_; }
  void SetMolColor(TColor value);
  TCGDispMode DisplayMode() const { return displayMode_; }
  void SetDispMode(TCGDispMode value);
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // The longest mean bond the fit draws, in pixels; 0 fills the control.
  int MaxBondLeng() const { return maxBondLeng_; }
  void SetMaxbondleng(int value);
  bool SuppressPaint() const { return suppressPaint_; }
  void SetSuppressPaint(bool value);
  // Draws with the stored coordinates as pixels, y up from the lower edge.
  bool DrawAsIs() const { return drawAsIs_; }
  void SetDrawAsIs(bool value);

  void StructureHasChanged(TObject* sender);
  // The atom's own colour (bits 0-25 of its display word); 0 for no atom.
  void SetAtColor(int a, TColor color);
  TColor GetAtColor(int a) const;
  // 1 bold, 2 inverse, 4 italic.
  void SetVisAttrib(int a, int v);
  int GetVisAttrib(int a) const;
  void SetClipBoundary(TDirection dir, int value);
  int GetClipBoundary(TDirection dir) const;

  // The label of atom a: symbol, hydrogens and charge ("NH3+", "OH"); returns its length.
  int ConstructElemSymb(int a, std::string& text) const;
  void DrawMolRaw(TCGDispMode mode, double scale, double offsetX, double offsetY, bool useClip, TCanvas& canvas);
  void DrawConnections(int a, bool once, TCGDispMode mode, double scale, double offsetX, double offsetY, bool useClip,
                       TCanvas& canvas);
  void DispElemSymb(int a, TCGDispMode mode, double scale, double offsetX, double offsetY, bool useClip,
                    TCanvas& canvas);
  // The structure fitted into the box (screen rows, top above bottom) on any
  // canvas, with room for the labels of its edge atoms.
  void ShowMoleculeInABox(TCanvas& canvas, TCGDispMode mode, int left, int bottom, int right, int top,
                          int bondLength);

  void FindRingNextToCursor(float x, float y, RingType& ring);
  // The chain of two-bonded atoms nearest to (x, y), from its end of smaller x.
  int FindChainNexttoCursor(float x, float y, AtListType& list) const;
  // A random search for a layout with bonds near length l and atoms apart.
  void OptimizeMolShape(double l);

  void MoveOverStruct(int closestAtom, double dist, TShiftState shift, double x, double y);
  TMoveOverStructEvent OnMoveOverStruct;

  // The transform of the last drawing, y pointing up as in molfiles: screen
  // x = structure x * scale + offset x, screen y = offset y - structure y * scale.
  // DrawMolRaw and its steps take the same scale and offsets.
  double DrawScale() const { return scale_; }
  double DrawOffsetX() const { return offsetX_; }
  double DrawOffsetY() const { return offsetY_; }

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
           double& ox, double& oy) const;
  int LabelGap(int a, TCGDispMode mode) const;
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
};

}  // namespace vrk
