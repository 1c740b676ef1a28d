// A window for the screen-reader test: Qt's widgets and the suite's
// controls side by side. It shows itself, prints "ready", and on a line
// "go" from its standard input moves the focus to the table editor, moves
// the current cell, sets the scroll bar, and shows the page control's second
// page from its tabs, so that the test hears the events a screen reader
// hears. "quit" ends it.
#include "chem/chemgrph.h"
#include "controls/ntabed.h"
#include "controls/numio.h"
#include "controls/replist.h"
#include "geo/geomap.h"
#include "platform/comctrls.h"
#include "platform/controlhost.h"
#include "platform/platforminit.h"
#include "platform/stdctrls.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace vrk;

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  InitPlatform(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Screen reader check");
  auto* central = new QWidget(&window);
  auto* layout = new QVBoxLayout(central);
  auto add = [&](TControl& control, int height) {
    control.SetBounds(0, 0, 300, height);
    QWidget* w = CreateHostWidget(&control, central);
    layout->addWidget(w);
    return w;
  };

  auto* label = new QLabel("&Rate", central);
  layout->addWidget(label);
  TNumIO rate(nullptr);
  rate.SetLabValue(2.5);
  label->setBuddy(add(rate, 24));

  TNTabEd table(nullptr);
  table.SetNrOfColumns(2);
  table.SetNrOfRows(2);
  table.SetColName(1, "Mass");
  table.SetColName(2, "Charge");
  table.SetElem(1, 1, 12);
  QWidget* tableWidget = add(table, 90);

  TReportListView list(nullptr);
  list.SetNrCols(2);
  list.SetNrRows(2);
  list.SetColName(1, "Use");
  list.SetColName(2, "Sample");
  list.SetCheckedCol(1, true);
  list.SetElemChecked(1, 1, true);
  list.SetElem(2, 1, "B-7");
  add(list, 80);

  TScrollBar bar(nullptr);
  bar.SetParams(10, 0, 100);
  bar.SetAccessibleName("Level");
  add(bar, 17);

  TGeoMap map(nullptr);
  add(map, 80);

  TChemGraph structure(nullptr);
  structure.Structure()->SetStrucName("benzene");
  add(structure, 80);

  TPageControl pages(nullptr);
  for (const char* caption : {"Data Input", "Color Map"}) {
    auto* sheet = new TTabSheet(&pages);
    sheet->SetCaption(caption);
    sheet->SetPageControl(&pages);
  }
  QWidget* pagesWidget = add(pages, 60);

  layout->addWidget(new QPushButton("OK", central));
  window.setCentralWidget(central);
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window))
    std::fprintf(stderr, "window: not active\n");
  std::printf("ready\n");
  std::fflush(stdout);

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char line[64] = {};
    if (!std::fgets(line, sizeof line, stdin) || std::string(line).rfind("quit", 0) == 0) {
      app.quit();
      return;
    }
    tableWidget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tableWidget, Qt::Key_Right);
    bar.SetPosition(40);
    // A moment later, so that the reader has taken in the cell's focus
    // before the focus moves on.
    QTimer::singleShot(1000, [&] {
      pagesWidget->setFocus(Qt::TabFocusReason);
      QTest::keyClick(pagesWidget, Qt::Key_Right);
    });
    std::printf("done\n");
    std::fflush(stdout);
  });
  const int result = app.exec();
  ShutdownPlatform();
  return result;
}
