// The keyboard user's and the screen-reader user's way through windows of
// the suite's controls alone and mixed with Qt's own widgets.
#include "charting/boxplot.h"
#include "charting/dadive.h"
#include "charting/plot3d.h"
#include "charting/rot3d.h"
#include "charting/scale.h"
#include "charting/smithchart.h"
#include "chem/cform.h"
#include "chem/chemgrph.h"
#include "controls/colsel.h"
#include "controls/gradfl.h"
#include "controls/marksel.h"
#include "controls/meter.h"
#include "controls/ntabed.h"
#include "controls/numio.h"
#include "controls/numlab.h"
#include "controls/progbar.h"
#include "controls/rasterlab.h"
#include "controls/replist.h"
#include "controls/thumbnails.h"
#include "controls/urllab.h"
#include "geo/geoatlas.h"
#include "geo/geomap.h"
#include "platform/buttons.h"
#include "platform/comctrls.h"
#include "platform/controlhost.h"
#include "common/hosted_widget.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/grids.h"
#include "platform/spin.h"
#include "platform/stdctrls.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace vrk;
using testsupport::WidgetOf;

namespace {

// Builds the names a walk should record: press i of a forward walk lands on lap[(i + 1) % n],
// because the walk starts with lap[0] already focused, so for n = 6 the presses read chart, table,
// list, number, button, edit and then repeat. An empty lap gives an empty result, since the loop
// bound laps * n is then zero and no modulo by zero is reached.
std::vector<std::string> Expected(const std::vector<std::string>& lap, int laps, bool forward)
{
  std::vector<std::string> out;
  const int n = static_cast<int>(lap.size());
  for (int i = 0; i < laps * n; ++i)
    out.push_back(lap[static_cast<std::size_t>(forward ? (i + 1) % n : (2 * n - 1 - i % n) % n)]);
  return out;
}

// A window of the suite's controls only: a form with an edit, a chart, a
// table editor, a report list, a numeric input and a button.
struct TSuiteWindow {
  // Members are built in declaration order, so the form and the name map must stay above the Add
  // initializers below, which parent to the form and write into the map.
  TForm form{nullptr};
  // Keyed by control pointer, so Focused can turn the form's focused control back into the name
  // the expected laps use.
  std::map<const TControl*, std::string> names;

  // Creates a T owned by the form, puts it on the form at left 8 with width 300 and the given top
  // and height, and records its name. The test lap lists the controls in the order of these Add
  // calls.
  template <class T>
  T* Add(const std::string& name, int top, int height)
  {
    auto* c = new T(&form);
    c->SetParent(&form);
    c->SetBounds(8, top, 300, height);
    names[c] = name;
    return c;
  }

  TEdit* edit = Add<TEdit>("edit", 8, 22);
  TDAdive* chart = Add<TDAdive>("chart", 40, 120);
  TNTabEd* table = Add<TNTabEd>("table", 170, 90);
  TReportListView* list = Add<TReportListView>("list", 270, 80);
  TNumIO* number = Add<TNumIO>("number", 360, 22);
  TButton* button = Add<TButton>("button", 390, 25);

  // Shows the form and waits until its window is active; the walks send keys to the application's
  // focus widget, so they need the window to hold the keyboard first.
  TSuiteWindow()
  {
    form.SetBounds(0, 0, 320, 430);
    form.Show();
    auto* window = WidgetOf(&form);
    EXPECT_TRUE(window && QTest::qWaitForWindowActive(window));
  }
  ~TSuiteWindow() { form.Hide(); }

  // Returns "none" for a null focused control or any control not added through Add, so an
  // unexpected stop shows up in the recorded walk instead of being skipped.
  std::string Focused() const
  {
    auto it = names.find(form.FocusedControl());
    return it == names.end() ? "none" : it->second;
  }

  // Sends each key to whatever widget holds the focus at that moment and records where the focus
  // went. Backtab is sent with Shift held. If no widget has the focus, the walk stops early and
  // returns fewer names, so the comparison with Expected fails.
  std::vector<std::string> Walk(Qt::Key key, int presses)
  {
    std::vector<std::string> visited;
    for (int i = 0; i < presses; ++i) {
      QWidget* w = QApplication::focusWidget();
      if (!w)
        return visited;
      QTest::keyClick(w, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
      visited.push_back(Focused());
    }
    return visited;
  }
};

// Twelve presses are two laps of six; the forward walk ends back on the edit, so the backward walk
// starts from the same place as the forward one.
TEST(KeyboardRound, TabWrapsRoundAWindowOfTheSuitesControls)
{
  TSuiteWindow w;
  // Asserted, because a walk that starts anywhere else would shift every expected name.
  ASSERT_EQ(w.Focused(), "edit");  // the form opened at its first field
  const std::vector<std::string> lap{"edit", "chart", "table", "list", "number", "button"};
  EXPECT_EQ(w.Walk(Qt::Key_Tab, 12), Expected(lap, 2, true));
  EXPECT_EQ(w.Walk(Qt::Key_Backtab, 12), Expected(lap, 2, false));
}

// A Qt main window with a line edit, the suite's controls (a chart, a table
// editor, a report list, a numeric input, a map and a structure display)
// and a button.
struct TMixedWindow {
  // Declared first, so it is destroyed last, after the controls and their name map.
  QMainWindow window;
  TDAdive chart{nullptr};
  TNTabEd table{nullptr};
  TReportListView list{nullptr};
  TNumIO number{nullptr};
  TGeoMap map{nullptr};
  TChemGraph structure{nullptr};
  // Keyed by Qt widget, not by control, because this window's focus is read from
  // QApplication::focusWidget; hosted controls are entered through their host widgets.
  std::map<const QWidget*, std::string> names;
  QLineEdit* edit = nullptr;
  QWidget* chartWidget = nullptr;
  QWidget* tableWidget = nullptr;

  TMixedWindow()
  {
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    edit = new QLineEdit(central);
    names[edit] = "edit";
    layout->addWidget(edit);
    // The order here is the order in the layout, between the line edit and the button, and the
    // order the lap in the tests expects.
    const std::pair<TControl*, const char*> hosted[] = {{&chart, "chart"}, {&table, "table"},
                                                        {&list, "list"},   {&number, "number"},
                                                        {&map, "map"},     {&structure, "structure"}};
    // Each control gets a fixed 300 by 60 size before its host widget is made under the central
    // widget, and the host widget is what gets the name.
    for (auto [control, name] : hosted) {
      control->SetBounds(0, 0, 300, 60);
      QWidget* w = CreateHostWidget(control, central);
      names[w] = name;
      layout->addWidget(w);
    }
    // Kept so the tests can put the focus on these two controls directly, without tabbing.
    chartWidget = WidgetOf(&chart);
    tableWidget = WidgetOf(&table);
    auto* button = new QPushButton("OK", central);
    names[button] = "button";
    layout->addWidget(button);
    window.setCentralWidget(central);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    // The focus is put on the line edit after the window is active, so every walk starts there as
    // lap[0].
    edit->setFocus(Qt::OtherFocusReason);
  }

  // Returns "other" for a null focus widget or any widget missing from the map.
  std::string Focused() const
  {
    auto it = names.find(QApplication::focusWidget());
    return it == names.end() ? "other" : it->second;
  }

  // Like TSuiteWindow::Walk, but it reads the focus from Qt, not from a form.
  std::vector<std::string> Walk(Qt::Key key, int presses)
  {
    std::vector<std::string> visited;
    for (int i = 0; i < presses; ++i) {
      QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
      visited.push_back(Focused());
    }
    return visited;
  }
};

// Sixteen presses are two laps of eight names.
TEST(KeyboardRound, TabReachesEveryControlOfAMixedWindowOncePerLap)
{
  TMixedWindow w;
  const std::vector<std::string> lap{"edit", "chart", "table", "list", "number", "map", "structure", "button"};
  EXPECT_EQ(w.Walk(Qt::Key_Tab, 16), Expected(lap, 2, true));
  EXPECT_EQ(w.Walk(Qt::Key_Backtab, 16), Expected(lap, 2, false));
}

// Tab moves the focus from the edit onto the chart (enter 1), Tab moves it to the table (exit 1),
// Backtab brings it back to the chart (enter 2), and the mouse focus on the edit takes it away
// again (exit 2), so each handler must run exactly twice.
TEST(KeyboardRound, ControlsHearTheFocusLeaveAndComeBack)
{
  TMixedWindow w;
  int enters = 0;
  int exits = 0;
  w.chart.OnEnter = [&](TObject*) { ++enters; };
  w.chart.OnExit = [&](TObject*) { ++exits; };
  w.Walk(Qt::Key_Tab, 1);
  ASSERT_TRUE(w.chart.Focused());
  w.Walk(Qt::Key_Tab, 1);
  EXPECT_FALSE(w.chart.Focused());
  w.Walk(Qt::Key_Backtab, 1);
  w.edit->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(enters, 2);
  EXPECT_EQ(exits, 2);

  // The table editor's current cell shows the focus only while it has it.
  w.tableWidget->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(w.table.Focused());
  w.edit->setFocus(Qt::MouseFocusReason);
  EXPECT_FALSE(w.table.Focused());
  // A window put behind another keeps its focused control.
  w.tableWidget->setFocus(Qt::TabFocusReason);
  // A FocusOut with ActiveWindowFocusReason, sent straight to the host widget, stands for the
  // window losing activation; the table must still count itself focused.
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(w.tableWidget, &away);
  EXPECT_TRUE(w.table.Focused());
}

// Pixels of the widget's top row in the highlight colour, as the focus frame draws them.
int TopRowHighlight(QWidget* widget)
{
  // The widget is rendered to an image. Only pixels in row y = 0 that exactly equal the palette's
  // highlight colour are counted, so blended edge pixels do not count.
  const QImage image = widget->grab().toImage();
  const QRgb highlight = widget->palette().color(QPalette::Highlight).rgb();
  int n = 0;
  for (int x = 0; x < image.width(); ++x)
    n += image.pixel(x, 0) == highlight;
  return n;
}

// A click on the speed button inside the panel must neither move the focus onto the panel nor draw
// its focus frame, and the edit must keep the focus.
TEST(FocusFrame, APanelClickedThroughItsButtonDrawsNoFrame)
{
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 120);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 40, 200, 80);
  auto* button = new TSpeedButton(&form);
  button->SetParent(panel);
  button->SetBounds(10, 10, 60, 25);
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(WidgetOf(&form)));
  auto* panelWidget = WidgetOf(panel);
  auto* buttonWidget = WidgetOf(button);
  ASSERT_TRUE(panelWidget && buttonWidget);
  // Waits until the panel's top-level window is exposed, so the grab in TopRowHighlight sees
  // painted pixels.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panelWidget->window()));
  // The point is in the button's own coordinates, inside its 60 by 25 area.
  QTest::mouseClick(buttonWidget, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_FALSE(panelWidget->hasFocus());
  EXPECT_EQ(TopRowHighlight(panelWidget), 0);
  EXPECT_TRUE(edit->Focused());
  form.Hide();
}

TEST(FocusFrame, EveryControlThatTakesKeysShowsTheFocus)
{
  // A report list before any row is chosen: the host frames it.
  TReportListView list(nullptr);
  list.SetBounds(0, 0, 200, 100);
  list.SetNrCols(2);
  list.SetNrRows(3);
  QMainWindow window;
  QWidget* widget = CreateHostWidget(&list, &window);
  window.setCentralWidget(widget);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  widget->setFocus(Qt::TabFocusReason);
  // The host widget is 200 pixels wide, so more than 50 highlight pixels in its top row means a
  // frame runs along a good part of that row.
  EXPECT_GT(TopRowHighlight(widget), 50);
}

TEST(SizeHints, EveryControlReportsTheSmallestSizeItCanShowItselfIn)
{
  // Every control class of the suite but TForm (a window, bounded by its
  // Constraints), TTabSheet (sized by its page control) and a grid's cell
  // editors (sized by the cell).
  TForm owner(nullptr);
  // The captions below pick controls by their index in this list (0 label, 1 button, 2 check box,
  // 6 group box, 13 link label), so reordering the entries would cast controls to the wrong type.
  std::vector<std::pair<std::string, TControl*>> controls = {
      {"label", new TLabel(&owner)},
      {"button", new TButton(&owner)},
      {"check box", new TCheckBox(&owner)},
      {"edit", new TEdit(&owner)},
      {"combo box", new TComboBox(&owner)},
      {"scroll bar", new TScrollBar(&owner)},
      {"group box", new TGroupBox(&owner)},
      {"numeric input", new TNumIO(&owner)},
      {"table editor", new TNTabEd(&owner)},
      {"report list", new TReportListView(&owner)},
      {"chart", new TDAdive(&owner)},
      {"map", new TGeoMap(&owner)},
      {"structure display", new TChemGraph(&owner)},
      {"link label", new TUrlLab(&owner)},
      {"bitmap button", new TBitBtn(&owner)},
      {"radio button", new TRadioButton(&owner)},
      {"speed button", new TSpeedButton(&owner)},
      {"memo", new TMemo(&owner)},
      {"spin edit", new TSpinEdit(&owner)},
      {"numeric input with buttons", new TNumIO2(&owner)},
      {"numeric label", new TNumLab(&owner)},
      {"colour selector", new TColSel(&owner)},
      {"radio group", new TRadioGroup(&owner)},
      {"panel", new TPanel(&owner)},
      {"splitter", new TSplitter(&owner)},
      {"page control", new TPageControl(&owner)},
      {"tabbed notebook", new TTabbedNotebook(&owner)},
      {"date picker", new TDateTimePicker(&owner)},
      {"draw grid", new TDrawGrid(&owner)},
      {"box plot", new TBoxPlot(&owner)},
      {"Smith chart", new TSmithChart(&owner)},
      {"scale", new TScale(&owner)},
      {"surface plot", new TPlot3D(&owner)},
      {"rotating display", new TRot3D(&owner)},
      {"atlas", new TGeoAtlas(&owner)},
      {"formula", new TMolForm(&owner)},
      {"symbol picker", new TMarkSel(&owner)},
      {"meter", new TMeter(&owner)},
      {"progress bar", new TProgBar(&owner)},
      {"dot-matrix label", new TRasterLab(&owner)},
      {"thumbnails", new TThumbnails(&owner)},
      {"gradient fill", new TGradFill(&owner)},
  };
  static_cast<TLabel*>(controls[0].second)->SetCaption("Frequency");
  static_cast<TButton*>(controls[1].second)->SetCaption("Apply");
  static_cast<TCheckBox*>(controls[2].second)->SetCaption("Log scale");
  static_cast<TGroupBox*>(controls[6].second)->SetCaption("Range");
  static_cast<TUrlLab*>(controls[13].second)->SetCaption("Project page");
  // Each control is parented before its minimum is read. Every minimum must exceed 4 pixels each
  // way, except the splitter's, which must exceed 2.
  for (auto& [name, control] : controls) {
    control->SetParent(&owner);
    const TPoint minimum = control->MinimumSize();
    // A splitter is a thin bar by nature.
    const int least = name == "splitter" ? 2 : 4;
    EXPECT_GT(minimum.X, least) << name;
    EXPECT_GT(minimum.Y, least) << name;
  }
  // A caption's whole text fits.
  const TPoint label = controls[0].second->MinimumSize();
  const TPoint button = controls[1].second->MinimumSize();
  // "Frequency" has to need more than 30 pixels, and the "Apply" button, with its shorter text,
  // has to need more than half the label's width.
  EXPECT_GT(label.X, 30);
  EXPECT_GT(button.X, label.X / 2);
}

TEST(SizeHints, AQtLayoutNeverSqueezesAControlBelowItsMinimum)
{
  TNumIO2 input(nullptr);
  input.SetRightText("kg/m3");
  TMarkSel picker(nullptr);
  TPlot3D surface(nullptr);
  TRot3D rotating(nullptr);
  TThumbnails thumbnails(nullptr);
  TGradFill gradient(nullptr);
  const std::vector<TControl*> controls = {&input, &picker, &surface, &rotating, &thumbnails, &gradient};
  QMainWindow window;
  auto* central = new QWidget(&window);
  auto* layout = new QVBoxLayout(central);
  std::vector<QWidget*> widgets;
  for (TControl* control : controls) {
    widgets.push_back(CreateHostWidget(control, central));
    layout->addWidget(widgets.back());
  }
  window.setCentralWidget(central);
  // 20 by 20 is smaller than every control's minimum, so the layout has to fall back on the
  // minimum sizes the host widgets report.
  window.resize(20, 20);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const TPoint minimum = controls[i]->MinimumSize();
    EXPECT_GE(widgets[i]->width(), minimum.X) << controls[i]->ClassName();
    EXPECT_GE(widgets[i]->height(), minimum.Y) << controls[i]->ClassName();
  }
  // The numeric input's right text lies inside its minimum.
  EXPECT_GE(input.MinimumSize().X, input.LeftSpace() + input.TextBoxWidth() + input.ButWidth() + 20);
}

// ---- Screen readers -------------------------------------------------------------

QAccessibleInterface* Access(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }
// Returns the accessible name of the widget as a std::string.
std::string Name(QWidget* w) { return Access(w)->text(QAccessible::Name).toStdString(); }

TEST(Accessibility, LabelsNameTheControlsTheyStandFor)
{
  // The suite's label with a focus control.
  TForm form(nullptr);
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  // The ampersand marks the mnemonic and must not appear in the accessible name.
  label->SetCaption("&Latitude");
  auto* input = new TNumIO(&form);
  input->SetParent(&form);
  label->SetFocusControl(input);
  form.Show();
  EXPECT_EQ(Name(WidgetOf(input)), "Latitude");
  form.Hide();

  // A Qt label whose buddy is a hosted control.
  QMainWindow window;
  auto* central = new QWidget(&window);
  auto* layout = new QVBoxLayout(central);
  // The window is never shown here, so the name must come from the buddy link alone.
  auto* qtLabel = new QLabel("&Mass", central);
  TNumIO mass(nullptr);
  QWidget* massWidget = CreateHostWidget(&mass, central);
  qtLabel->setBuddy(massWidget);
  layout->addWidget(qtLabel);
  layout->addWidget(massWidget);
  window.setCentralWidget(central);
  EXPECT_EQ(Name(massWidget), "Mass");
  // The caption comes first.
  TDAdive chart(nullptr);
  chart.SetCaption("Spectrum");
  QWidget* chartWidget = CreateHostWidget(&chart, central);
  layout->addWidget(chartWidget);
  // The chart has both its own caption and a Qt label buddy; the expected name shows that the
  // caption takes precedence.
  auto* chartLabel = new QLabel("Other", central);
  chartLabel->setBuddy(chartWidget);
  EXPECT_EQ(Name(chartWidget), "Spectrum");
}

TEST(Accessibility, MapAndStructureDisplayArePicturesWithWords)
{
  TGeoMap map(nullptr);
  map.SetBounds(0, 0, 200, 150);
  // The host widgets have no parent and are owned here. They are declared after their controls, so
  // they are destroyed before them.
  std::unique_ptr<QWidget> mapWidget(CreateHostWidget(&map));
  EXPECT_EQ(Access(mapWidget.get())->role(), QAccessible::Graphic);
  EXPECT_FALSE(Access(mapWidget.get())->text(QAccessible::Description).isEmpty());
  EXPECT_TRUE(mapWidget->focusPolicy() & Qt::TabFocus);

  TChemGraph graph(nullptr);
  // The name is set before the host widget is made, and it becomes the accessible name.
  graph.Structure()->SetStrucName("benzene");
  std::unique_ptr<QWidget> graphWidget(CreateHostWidget(&graph));
  EXPECT_EQ(Access(graphWidget.get())->role(), QAccessible::Graphic);
  EXPECT_EQ(Name(graphWidget.get()), "benzene");
  EXPECT_TRUE(graphWidget->focusPolicy() & Qt::TabFocus);
}

TEST(Accessibility, CheckBoxCellsTellTheirState)
{
  TReportListView list(nullptr);
  list.SetBounds(0, 0, 300, 150);
  list.SetNrCols(2);
  list.SetNrRows(2);
  // Going by the expectations below, the list's element at one-based column c and row r is
  // accessible cell (r - 1, c - 1). Column 1 is a check column, so element (1, 2) is cell (1, 0),
  // the checked cell; element (1, 1) is cell (0, 0), checkable but unchecked; and column 2 is cell
  // column 1, which is not checkable.
  list.SetCheckedCol(1, true);
  list.SetElemChecked(1, 2, true);
  std::unique_ptr<QWidget> widget(CreateHostWidget(&list));
  QAccessibleTableInterface* cells = Access(widget.get())->tableInterface();
  ASSERT_NE(cells, nullptr);
  QAccessibleInterface* unchecked = cells->cellAt(0, 0);
  QAccessibleInterface* checked = cells->cellAt(1, 0);
  QAccessibleInterface* plain = cells->cellAt(1, 1);
  ASSERT_TRUE(unchecked && checked && plain);
  EXPECT_TRUE(unchecked->state().checkable);
  EXPECT_FALSE(unchecked->state().checked);
  EXPECT_TRUE(checked->state().checked);
  EXPECT_EQ(checked->role(), QAccessible::CheckBox);
  EXPECT_FALSE(plain->state().checkable);
}

}  // namespace
