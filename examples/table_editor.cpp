// The table editor: a data table of numbers with named columns and rows.
// Typing edits a cell only with goEditing among the grid options; Tab moves
// between cells only with goTabs, and otherwise on to the next widget.
#include <controls/ntabed.h>
#include <platform/controlhost.h>
#include <platform/platforminit.h>

#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  vrk::InitPlatform(argc, argv);

  vrk::TNTabEd table(nullptr);
  table.SetBounds(0, 0, 520, 260);
  table.SetOptions(table.Options() | vrk::goEditing);
  table.SetNrOfColumns(3);
  table.SetNrOfRows(5);
  const char* names[] = {"length", "width", "area"};
  for (int c = 1; c <= 3; ++c)  // columns and rows count from 1
    table.SetColName(c, names[c - 1]);
  for (int r = 1; r <= 5; ++r) {
    table.SetRowName(r, "plate " + std::to_string(r));
    table.SetElem(1, r, 10.0 + r);
    table.SetElem(2, r, 4.0 + 0.5 * r);
    table.SetElem(3, r, table.Elem(1, r) * table.Elem(2, r));
  }
  // An edited length or width updates the area.
  table.OnChange = [&table](vrk::TObject*) {
    for (int r = 1; r <= table.NrOfRows(); ++r)
      table.SetElem(3, r, table.Elem(1, r) * table.Elem(2, r));
  };
  std::printf("area of plate 2: %s\n", table.CellText(3, 2).c_str());

  QMainWindow window;
  window.setWindowTitle("Table editor");
  window.setCentralWidget(vrk::CreateHostWidget(&table, &window));
  window.show();
  if (argc == 3 && std::strcmp(argv[1], "--save") == 0) {
    QApplication::processEvents();
    table.ControlBitmap()->SaveToFile(argv[2]);
    return 0;
  }
  return app.exec();
}
