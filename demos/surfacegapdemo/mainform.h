#pragma once

// A turning surface with a square block of cells left out through the
// plot's polygon event.

#include "charting/plot3d.h"
#include "platform/dialogs.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/menus.h"

namespace vrk {

class TForm1 : public TForm {
public:
  explicit TForm1(TComponent* owner);
  std::string ClassName() const override { return "TForm1"; }

  TPlot3D* Plot3D1;
  TTimer* Timer1;
  TPopupMenu* PopupMenu1;
  TMenuItem* SavePicture1;
  TSaveDialog* SaveDialog1;

  void FormCreate(TObject* sender);
  void Plot3D1BeforeRenderPolygon(TObject* sender, TCanvas*& canvas, bool& handled, int cellX, int cellY,
                                  const TQuad& quad, TColor& color);
  void Timer1Timer(TObject* sender);
};

}  // namespace vrk
