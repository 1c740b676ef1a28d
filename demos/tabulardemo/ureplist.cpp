/*
 * Builds the report-list window: a six-column list of 25 random customers, with controls on its
 * right for adding rows, unsorting, a check column, XML load and save, colours, row pattern and
 * grid lines. FormShow fills the rows and column formats, and most control handlers write one
 * setting straight into RL1. work_ tracks unsaved changes: list edits and check changes set the
 * modified flag, while showing, loading or saving clears it. Loading asks through work_ before it
 * replaces the list.
 */
#include "demos/tabulardemo/ureplist.h"
#include "demos/common/messages.h"

#include "base/filesys.h"
#include "platform/fileutils.h"
#include "platform/datetime.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// Each table has 20 entries, matching the Random(20) draws in SampleRow. kCountries is also listed
// in full by RL1RequestEditOptions, whose loop bound of 20 must follow its length.
constexpr const char* kFirstNames[20] = {"Anna", "Boris", "Clara", "David", "Elena", "Felix", "Greta",
                                         "Hugo", "Irene", "Jonas", "Karin", "Lukas", "Maria", "Niko",
                                         "Olga", "Paul", "Rosa", "Simon", "Tanja", "Viktor"};
constexpr const char* kSurnames[20] = {"Adler", "Berger", "Conrad", "Dorn", "Eckhart", "Fischer", "Gruber",
                                       "Hofmann", "Imhof", "Jansen", "Keller", "Lorenz", "Maier", "Novak",
                                       "Oswald", "Pichler", "Quandt", "Rieger", "Steiner", "Winter"};
constexpr const char* kCities[20] = {"Graz", "Lyon", "Porto", "Turin", "Ghent", "Aarhus", "Bergen",
                                     "Cork", "Delft", "Espoo", "Faro", "Genoa", "Hamar", "Innsbruck",
                                     "Kassel", "Leuven", "Malmo", "Nantes", "Oulu", "Pilsen"};
constexpr const char* kCountries[20] = {"Austria", "France", "Portugal", "Italy", "Belgium", "Denmark",
                                        "Norway", "Ireland", "Netherlands", "Finland", "Spain", "Greece",
                                        "Sweden", "Germany", "Poland", "Czechia", "Hungary", "Slovakia",
                                        "Croatia", "Slovenia"};

// Creates a control owned by the form and parented to it; unlike the shared helper, there is no
// separate parent argument.
template <class T>
T* Place(TForm& form, int left, int top, int width, int height)
{
  auto* control = new T(&form);
  control->SetParent(&form);
  control->SetBounds(left, top, width, height);
  return control;
}

// Every label gets a fixed 150 x 16 box; callers narrow it where a button shares the row.
TLabel* PlaceLabel(TForm& form, int left, int top, const std::string& caption)
{
  auto* label = Place<TLabel>(form, left, top, 150, 16);
  label->SetCaption(caption);
  return label;
}

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("Form1");
  SetCaption("Report List View");
  SetBorderStyle(bsDialog);
  SetClientWidth(838);
  SetClientHeight(503);
  SetConstraints({838, 503, 0, 0});
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-13);

  RL1 = Place<TReportListView>(*this, 8, 24, 665, 473);
  RL1->SetName("RL1");
  RL1->SetNrCols(6);
  // These 25 rows are the ones FormShow fills with sample data.
  RL1->SetNrRows(25);
  RL1->SetAutoAdvance(true);
  RL1->SetColor(clWhite);
  RL1->SetColorText(clBlack);
  RL1->SetColorBkgdNormal(clWhite);
  RL1->SetColorBkgdShaded(0xEAECE3);
  RL1->SetColorHigh(0xCC9966);
  RL1->SetColorHighText(clWhite);
  RL1->SetColorSelectedRow(0x94BAED);
  RL1->SetColorSelectedRowText(clNavy);
  RL1->SetColorSelectedCol(0xD1DDF1);
  RL1->SetColorSelectedColText(clMaroon);
  RL1->SetColorSelectedBoth(0x9AB5E0);
  RL1->SetColorSelectedBothText(clPurple);
  RL1->SetDefaultColWidth(64);
  RL1->SetDefRowHeight(18);
  RL1->Font()->SetName("Microsoft Sans Serif");
  RL1->Font()->SetHeight(-13);
  RL1->SetHighLightBold(true);
  RL1->SetRowSelectMode(2);
  RL1->SetRowColPattern(1);
  RL1->SetSortEnabled(true);
  RL1->SetOptions(goFixedVertLine | goFixedHorzLine | goDrawFocusSelected | goColSizing | goRowSelect |
                  goThumbTracking);
  // The widths are for columns 1 to 6, hence widths[c - 1].
  const int widths[6] = {56, 94, 95, 194, 100, 100};
  for (int c = 1; c <= 6; ++c)
    RL1->SetColWidths(c, widths[c - 1]);
  // Row 0 gets 20 pixels; the other rows keep the default height of 18.
  RL1->SetRowHeights(0, 20);

  Label5 = PlaceLabel(*this, 8, 6, "Double click or F2 to edit an entry");
  // The right-hand column starts at 681, 8 pixels past the list's right edge (8 + 665 = 673). At
  // 150 wide it ends at 831, inside the 838-pixel client width.
  constexpr int x = 681, w = 150;
  BButAddRow = Place<TButton>(*this, x, 24, w, 25);
  BButAddRow->SetCaption("Add 100 customers");
  BButUnsort = Place<TButton>(*this, x, 54, w, 25);
  BButUnsort->SetCaption("Unsort");
  SBCheckedCol1 = Place<TSpeedButton>(*this, x, 84, w, 25);
  SBCheckedCol1->SetCaption("Checked Column 1");
  SBCheckedCol1->SetGroupIndex(99);
  SBCheckedCol1->SetAllowAllUp(true);
  // The load and save buttons share the column's 150 pixels as 72 + 6 gap + 72.
  BButLoadXML = Place<TButton>(*this, x, 114, 72, 25);
  BButLoadXML->SetCaption("Load XML");
  ButStoreXML = Place<TButton>(*this, x + 78, 114, 72, 25);
  ButStoreXML->SetCaption("Save XML");

  Label1 = PlaceLabel(*this, x, 152, "Text Color");
  CSText = Place<TColSel>(*this, x, 170, w, 22);
  CSText->SetNumColors(20);
  CSText->SetSelColor(clNavy);
  // The selectors take the column's whole width, which the widest colour
  // name (clMoneyGreen) needs beside the colour bar in this font; the
  // dialog buttons sit at the end of the label above each.
  constexpr int dots = 20;
  Label2 = PlaceLabel(*this, x, 202, "Background Color 1");
  // 150 - 20 - 2 = 128, so the label ends 2 pixels short of its dialog button at x + 130.
  Label2->SetWidth(w - dots - 2);
  // Each button is placed before its selector, so Tab goes as the eye does.
  SpeedButton1 = Place<TSpeedButton>(*this, x + w - dots, 198, dots, 20);
  SpeedButton1->SetCaption("...");
  SpeedButton1->Font()->SetStyle(fsBold);
  CSBkg1 = Place<TColSel>(*this, x, 220, w, 22);
  CSBkg1->SetSelColor(clWhite);
  Label3 = PlaceLabel(*this, x, 252, "Background Color 2");
  Label3->SetWidth(w - dots - 2);
  SpeedButton2 = Place<TSpeedButton>(*this, x + w - dots, 248, dots, 20);
  SpeedButton2->SetCaption("...");
  SpeedButton2->Font()->SetStyle(fsBold);
  CSBkg2 = Place<TColSel>(*this, x, 270, w, 22);
  CSBkg2->SetSelColor(0xEAECE3);
  Label4 = PlaceLabel(*this, x, 302, "Background Pattern");
  SBarRowPat = Place<TScrollBar>(*this, x, 320, w, 17);
  // The pattern bar runs from 0 to 10 and starts at 1, the pattern set on the list above.
  SBarRowPat->SetParams(1, 0, 10);
  CBVertLines = Place<TCheckBox>(*this, x, 352, w, 20);
  CBVertLines->SetCaption("Vertical Lines");
  CBHorzLines = Place<TCheckBox>(*this, x, 376, w, 20);
  CBHorzLines->SetCaption("Horizontal Lines");
  BButExit = Place<TButton>(*this, x, 472, w, 25);
  BButExit->SetCaption("Exit");

  ColorDialog1 = new TColorDialog(this);
  OpenDialog1 = new TOpenDialog(this);
  SaveDialog1 = new TSaveDialog(this);

  OnShow = [this](TObject* s) { FormShow(s); };
  RL1->OnDblClick = [this](TObject* s) { RL1DblClick(s); };
  // F2 opens the row editor from the keyboard (Enter moves to the next row).
  RL1->OnKeyDown = [this](TObject* s, std::uint16_t& key, TShiftState shift) {
    // Only F2 without Shift, Ctrl or Alt opens the editor; other keys and combinations reach the
    // list unchanged.
    if (key != VK_F2 || shift != 0)
      return;
    // The key is cleared so it is not handled any further after the editor opens.
    key = 0;
    RL1DblClick(s);
  };
  BButAddRow->OnClick = [this](TObject* s) { BButAddRowClick(s); };
  BButUnsort->OnClick = [this](TObject* s) { BButUnsortClick(s); };
  SBCheckedCol1->OnClick = [this](TObject* s) { SBCheckedCol1Click(s); };
  BButLoadXML->OnClick = [this](TObject* s) { BButLoadXMLClick(s); };
  ButStoreXML->OnClick = [this](TObject* s) { ButStoreXMLClick(s); };
  CSText->OnChange = [this](TObject* s) { CSTextChange(s); };
  CSBkg1->OnChange = [this](TObject* s) { CSBkg1Change(s); };
  CSBkg2->OnChange = [this](TObject* s) { CSBkg2Change(s); };
  SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
  SBarRowPat->OnChange = [this](TObject* s) { SBarRowPatChange(s); };
  CBVertLines->OnClick = [this](TObject* s) { CBVertLinesClick(s); };
  CBHorzLines->OnClick = [this](TObject* s) { CBHorzLinesClick(s); };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  // Any cell change or check-box change marks the work as modified.
  RL1->OnChange = [this](TObject*) { work_.SetModified(true); };
  RL1->OnCheckedChange = [this](TObject*, bool, int, int) { work_.SetModified(true); };
  work_.AskBeforeClosing(*this);
  EndLoading();
}

void TForm1::SampleRow(int r)
{
  // Column 1 holds the row number and columns 2 to 5 random table entries.
  RL1->SetElem(1, r, IntToStr(r));
  RL1->SetElem(2, r, kFirstNames[Random(20)]);
  RL1->SetElem(3, r, kSurnames[Random(20)]);
  RL1->SetElem(4, r, kCities[Random(20)]);
  RL1->SetElem(5, r, kCountries[Random(20)]);
  // The year is drawn from 1990 upward. The day is kept between 1 and 28, so EncodeDate gets a day
  // that every month has.
  const int year = 1990 + Random(20), month = 1 + Random(12), day = 1 + Random(28);
  RL1->SetElem(6, r, FormatDateTime("yyyy-mm-dd", EncodeDate(year, month, day)));
}

void TForm1::FormShow(TObject*)
{
  // Painting stays off while the 150 cells are filled, then comes back once.
  RL1->SetSuppressPaint(true);
  const char* names[6] = {"Cust.No.", "First Name", "Last Name", "City", "Country", "Expiration Date"};
  for (int c = 1; c <= 6; ++c)
    RL1->SetColName(c, names[c - 1]);
  for (int r = 1; r <= RL1->NrOfRows(); ++r)
    SampleRow(r);
  RL1->SetSuppressPaint(false);
  // The selectors are synced to the list's actual colours so they start showing what is drawn.
  CSText->SetSelColor(RL1->ColorText());
  CSBkg1->SetSelColor(RL1->ColorBkgdNormal());
  CSBkg2->SetSelColor(RL1->ColorBkgdShaded());
  RL1->SetColumnFormat(1, "[i][60]0001");
  RL1->SetColumnFormat(5, "[l][200]$request$");
  RL1->SetColumnFormat(6, "[dyyyy-MM-dd][120]");
  // The sample rows and formats set above count as unmodified, so closing straight away does not
  // ask.
  work_.SetModified(false);
}

void TForm1::BButAddRowClick(TObject*)
{
  RL1->SetSuppressPaint(true);
  for (int i = 0; i < 100; ++i)
    SampleRow(RL1->AddRow());
  RL1->SetSuppressPaint(false);
}

void TForm1::BButUnsortClick(TObject*) { RL1->UnSort(); }

void TForm1::CSTextChange(TObject*) { RL1->SetColorText(CSText->GetSelColor()); }
void TForm1::CSBkg1Change(TObject*) { RL1->SetColorBkgdNormal(CSBkg1->GetSelColor()); }
void TForm1::CSBkg2Change(TObject*) { RL1->SetColorBkgdShaded(CSBkg2->GetSelColor()); }

void TForm1::SpeedButton1Click(TObject*)
{
  // The dialog opens at the selector's current colour. On OK both the selector and the list get
  // the new colour; on cancel nothing changes.
  ColorDialog1->SetColor(CSBkg1->GetSelColor());
  if (ColorDialog1->Execute()) {
    CSBkg1->SetSelColor(ColorDialog1->Color());
    RL1->SetColorBkgdNormal(ColorDialog1->Color());
  }
}

void TForm1::SpeedButton2Click(TObject*)
{
  ColorDialog1->SetColor(CSBkg2->GetSelColor());
  if (ColorDialog1->Execute()) {
    CSBkg2->SetSelColor(ColorDialog1->Color());
    RL1->SetColorBkgdShaded(ColorDialog1->Color());
  }
}

void TForm1::SBarRowPatChange(TObject*) { RL1->SetRowColPattern(SBarRowPat->Position()); }

void TForm1::CBVertLinesClick(TObject*)
{
  const TGridOptions o = RL1->Options();
  // Only the vertical-line bit is set or cleared; every other grid option is kept.
  RL1->SetOptions(CBVertLines->Checked() ? (o | goVertLine) : (o & ~goVertLine));
}

void TForm1::CBHorzLinesClick(TObject*)
{
  const TGridOptions o = RL1->Options();
  RL1->SetOptions(CBHorzLines->Checked() ? (o | goHorzLine) : (o & ~goHorzLine));
}

void TForm1::SBCheckedCol1Click(TObject*) { RL1->SetCheckedCol(1, SBCheckedCol1->Down()); }

void TForm1::ButStoreXMLClick(TObject*) { SaveList(); }

bool TForm1::SaveList()
{
  SaveDialog1->SetFilter("XML Files|*.xml");
  if (!SaveDialog1->Execute())
    return false;
  // The extension is forced to .xml: "list.txt" becomes "list.xml", and a bare "list" becomes
  // "list.xml" as well.
  const std::string name = StripExtension(SaveDialog1->FileName()) + ".xml";
  try {
    // A write failure shows the full path and the reason and returns false, leaving the modified
    // flag set. Only a completed save clears it and returns true.
    RL1->SaveAsXMLFile(name, "TestRepList");
  } catch (const EInOutError& e) {
    MessageDlg("The list could not be saved to \"" + ExpandFileName(name) + "\":\n" + ReasonOf(e), mtError,
               TMsgDlgButtons{mbOK});
    return false;
  }
  work_.SetModified(false);
  return true;
}

void TForm1::BButLoadXMLClick(TObject*)
{
  OpenDialog1->SetFilter("XML Files|*.xml");
  // The file is chosen before anything else. A cancelled dialog never asks about unsaved changes,
  // and declining that question leaves the current list in place.
  if (!OpenDialog1->Execute() || !work_.MayLose("loading another list"))
    return;
  if (!RL1->LoadFromXMLFile(OpenDialog1->FileName(), "")) {
    const TRLData& data = *RL1->Data();
    const std::string where = data.LoadErrorLine() > 0 ? "line " + IntToStr(data.LoadErrorLine()) + ": " : "";
    MessageDlg("The list could not be read from \"" + ExpandFileName(OpenDialog1->FileName()) + "\":\n" + where +
                   data.LoadErrorReason() + ".",
               mtError, TMsgDlgButtons{mbOK});
    return;
  }
  work_.SetModified(false);
  // The speed button is synced to the loaded list's check state for column 1.
  SBCheckedCol1->SetDown(RL1->GetCheckedCol(1));
}

void TForm1::RL1DblClick(TObject*)
{
  const int gridRow = RL1->Selection().Top;
  // The grid row becomes a data row by skipping the head rows. With one head row, grid row 1 gives
  // data row 1, and a click on the head row gives 0, which is rejected.
  const int row = gridRow - RL1->CountHeadRows() + 1;
  if (row < 1 || row > RL1->NrOfRows())
    return;
  const TRect cell = RL1->CellRect(1, gridRow);
  // The editor is placed 100 pixels right of the form's left edge and 70 below the selected row's
  // top, measured from the form's top.
  RL1->EditRowEntries(row, Left() + 100, Top() + cell.Top + 70);
}

void TForm1::BButExitClick(TObject*) { Close(); }

// Only column 5 is answered; for other columns format is left unchanged. Column 5 is the one whose
// format in FormShow carries $request$.
void TForm1::RL1RequestEditOptions(TObject*, int col, int, std::string& format)
{
  if (col != 5)
    return;
  format = "[l]";
  // The result is "[l]" followed by the 20 countries separated by "|", beginning
  // "[l]Austria|France|Portugal" with no bar after the last one.
  for (int i = 0; i < 20; ++i)
    format += std::string(i ? "|" : "") + kCountries[i];
}

}  // namespace vrk
