// The report list: rows of text cells under column headings, sortable, with
// a column of check boxes; CopyToClipBoard hands a range on as text.
#include <controls/replist.h>
#include <platform/controlhost.h>
#include <platform/platforminit.h>

#include <QApplication>
#include <QMainWindow>

#include <cstring>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  vrk::InitPlatform(argc, argv);

  vrk::TReportListView list(nullptr);
  list.SetBounds(0, 0, 480, 240);
  list.SetNrCols(3);
  list.SetNrRows(4);
  list.SetColName(1, "sample");  // columns and rows count from 1
  list.SetColName(2, "result");
  list.SetColName(3, "checked");
  list.SetCheckedCol(3, true);
  const char* samples[][2] = {{"B-7", "positive"}, {"A-2", "negative"}, {"C-1", "negative"}, {"A-9", "positive"}};
  for (int r = 1; r <= 4; ++r) {
    list.SetElem(1, r, samples[r - 1][0]);
    list.SetElem(2, r, samples[r - 1][1]);
    list.SetElemChecked(3, r, r % 2 == 1);
  }
  list.Sort(1, 2, true);  // by sample, ties by result

  QMainWindow window;
  window.setWindowTitle("Report list");
  window.setCentralWidget(vrk::CreateHostWidget(&list, &window));
  window.show();
  if (argc == 3 && std::strcmp(argv[1], "--save") == 0) {
    QApplication::processEvents();
    list.ControlBitmap()->SaveToFile(argv[2]);
    return list.GetElem(1, 1) == "A-2" ? 0 : 1;
  }
  return app.exec();
}
