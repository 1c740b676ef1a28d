#pragma once

// An atlas of calibrated maps: a list of registered calibration files, one
// of which an embedded map control shows, a drop-down list to pick a map, a
// zoom mode that moves to a finer or coarser map covering a clicked place,
// and outlines of the other registered maps on the one shown.

#include <array>
#include <string>

#include "geo/geomap.h"
#include "platform/buttons.h"
#include "platform/controls.h"
#include "platform/extctrls.h"
#include "platform/stdctrls.h"

namespace vrk {

// One map of an atlas: its calibration file and what it covers.
struct TMapDefinition {
  std::string FileName;  // the calibration file, as registered
  // Title of the map.
  std::string Caption;
  double Resolution = 0;  // metres per pixel
  // Positions of the map's corners.
  TCoords Corners{};
};

// Most maps an atlas registers.
inline constexpr int kMaxAtlasMaps = 200;
// Cursors of the zoom and the pan tool.
inline constexpr TCursor crAtlasZoom = 1000;
inline constexpr TCursor crAtlasHand = 1001;

// An atlas of calibrated maps: a map control showing one of the registered maps, a list to pick
// another, and zooming to a finer or coarser map of a clicked place.
class TGeoAtlas : public TCustomControl {
public:
  // An empty atlas with its map, list and tool buttons, owned by owner, which deletes it.
  explicit TGeoAtlas(TComponent* owner);
  ~TGeoAtlas() override;
  std::string ClassName() const override { return "TGeoAtlas"; }
  // Smallest size: a small piece of the atlas.
  TPoint MinimumSize() const override;

  // Whether the panel with the tool buttons and the map list is shown.
  bool CmdPanelVisible() const { return GetCPnlVis(); }
  // Whether the panel is shown, under its second name.
  bool GetCPnlVis() const;
  void SetCPnlVis(bool value);
  // Colour of the outlines of the other maps drawn over the shown one.
  TColor MapOutlineColor() const { return mapOutlineColor_; }
  void SetMapOLColor(TColor value);
  // Whether those outlines are drawn.
  bool MapOutlineVisible() const { return mapOutlineVisible_; }
  void SetMapOLVisible(bool value);
  // Percent by which a map must be finer to be zoomed in to.
  double MinResDiff() const { return minResDiff_; }
  void SetMinResDiff(double value) { minResDiff_ = value; }

  // Fired after a click on the zoom button, on the pointer button, and after another map is picked from the list.
  TNotifyEvent OnZoomButClick;
  TNotifyEvent OnPointerButClick;
  TNotifyEvent OnCBoxMapsChange;

  // False (nothing changed) for a file without a calibration or with the
  // list full.
  bool RegisterMap(const std::string& fileName);
  // Drops map index (1-based) from the atlas.
  void UnregisterMap(int index);
  // Shows map index; false when it cannot be loaded.
  bool SelectMap(int index);
  // The definition of map index; empty outside 1..NumMaps.
  TMapDefinition GetMapDef(int index) const;
  // Number of registered maps.
  int NumMaps() const { return numMaps_; }
  // Index of the map shown, 0 for none.
  int SelectedMap() const { return selected_; }
  // Shows the coarsest map holding the position that is finer than resolution by MinResDiff percent, centred on it; false when none.
  bool ZoomIn(double lat, double lon, double resolution);
  // Shows the finest map holding the position that is coarser than resolution, centred on it; false when none.
  bool ZoomOut(double lat, double lon, double resolution);

  // The parts: the map control, the tool buttons and the map list.
  TGeoMap* Map() const { return map_; }
  // The zoom tool button.
  TSpeedButton* ZoomButton() const { return zoomBut_; }
  // The pointer tool button.
  TSpeedButton* PointerButton() const { return pointBut_; }
  // The list of maps.
  TComboBox* MapList() const { return cboxMaps_; }

  // Handlers of the parts' events, public so that a program can drive them.
  void FSBZoomClick(TObject* sender);
  // Handler of the pointer button.
  void FSBPointClick(TObject* sender);
  // Handler of the map list.
  void CBoxMapsChange(TObject* sender);
  // Handlers of the map control's events.
  void FGeoMapMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void FGeoMapMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void FGeoMapMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void FGeoMapClick(TObject* sender);
  void FGeoMapDblClick(TObject* sender);
  void FGeoMapDataRendered(TObject* sender, TCanvas& canvas);
  void FGeoMapImgRequest(TObject* sender, std::string& fileName);

private:
  void FillMapList();
  void ButtonClicked(const TNotifyEvent& event);

  TPanel* cmdPanel_;
  TSpeedButton* pointBut_;
  TSpeedButton* zoomBut_;
  TComboBox* cboxMaps_;
  TGeoMap* map_;
  std::array<TMapDefinition, kMaxAtlasMaps> maps_{};
  int numMaps_ = 0;
  int selected_ = 0;
  TColor mapOutlineColor_ = static_cast<TColor>(0xFF0000);
  bool mapOutlineVisible_ = true;
  double minResDiff_ = 10.0;
};

}  // namespace vrk
