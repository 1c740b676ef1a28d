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
  std::string Caption;
  double Resolution = 0;  // metres per pixel
  TCoords Corners{};
};

inline constexpr int kMaxAtlasMaps = 200;
inline constexpr TCursor crAtlasZoom = 1000;
inline constexpr TCursor crAtlasHand = 1001;

// An atlas of calibrated maps: a map control showing one of the registered maps, a list to pick
// another, and zooming to a finer or coarser map of a clicked place.
class TGeoAtlas : public TCustomControl {
public:
  explicit TGeoAtlas(TComponent* owner);
  ~TGeoAtlas() override;
  std::string ClassName() const override { return "TGeoAtlas"; }

  bool CmdPanelVisible() const { return GetCPnlVis(); }
  bool GetCPnlVis() const;
  void SetCPnlVis(bool value);
  TColor MapOutlineColor() const { return mapOutlineColor_; }
  void SetMapOLColor(TColor value);
  bool MapOutlineVisible() const { return mapOutlineVisible_; }
  void SetMapOLVisible(bool value);
  // Percent by which a map must be finer to be zoomed in to.
  double MinResDiff() const { return minResDiff_; }
  void SetMinResDiff(double value) { minResDiff_ = value; }

  TNotifyEvent OnZoomButClick;
  TNotifyEvent OnPointerButClick;
  TNotifyEvent OnCBoxMapsChange;

  // False (nothing changed) for a file without a calibration or with the
  // list full.
  bool RegisterMap(const std::string& fileName);
  void UnregisterMap(int index);
  bool SelectMap(int index);
  TMapDefinition GetMapDef(int index) const;
  int NumMaps() const { return numMaps_; }
  int SelectedMap() const { return selected_; }
  bool ZoomIn(double lat, double lon, double resolution);
  bool ZoomOut(double lat, double lon, double resolution);

  TGeoMap* Map() const { return map_; }
  TSpeedButton* ZoomButton() const { return zoomBut_; }
  TSpeedButton* PointerButton() const { return pointBut_; }
  TComboBox* MapList() const { return cboxMaps_; }

  void FSBZoomClick(TObject* sender);
  void FSBPointClick(TObject* sender);
  void CBoxMapsChange(TObject* sender);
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
