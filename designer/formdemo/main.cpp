// A form made in Qt Designer from the suite's widgets (formdemo.ui, compiled
// by uic): the button draws into the chart and fills the table.
#include "designer/controlwidgets.h"
#include "ui_formdemo.h"

#include "charting/dadive.h"
#include "controls/ntabed.h"
#include "platform/platforminit.h"

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  vrk::InitPlatform(argc, argv);
  QMainWindow window;
  Ui::FormDemo form;
  form.setupUi(&window);

  auto* chart = form.chart->ControlAs<vrk::TDAdive>();
  auto* table = form.table->ControlAs<vrk::TNTabEd>();
  QObject::connect(form.drawButton, &QPushButton::clicked, [&] {
    chart->SetRange(1, 0, -1, 10, 1);
    chart->ClearItems();
    chart->MoveTo(0, 1);
    for (int i = 1; i <= table->NrOfRows(); ++i) {
      const double t = 10.0 * i / table->NrOfRows();
      const double y = std::exp(-0.3 * t) * std::cos(2 * t);
      chart->DrawTo(t, y);
      table->SetElem(1, i, t);
      table->SetElem(2, i, y);
    }
    chart->ShowItems();
    table->Invalidate();
  });
  // "--trace-focus" prints each widget that takes the keyboard focus.
  if (argc > 1 && std::strcmp(argv[1], "--trace-focus") == 0)
    QObject::connect(&app, &QApplication::focusChanged, [](QWidget*, QWidget* now) {
      for (QWidget* w = now; w; w = w->parentWidget())
        if (!w->objectName().isEmpty()) {
          std::printf("focus: %s\n", qPrintable(w->objectName()));
          std::fflush(stdout);
          return;
        }
    });
  window.show();
  // "--check" draws once and ends, as the build's check runs it.
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) {
    form.drawButton->click();
    QApplication::processEvents();
    return std::abs(table->Elem(1, table->NrOfRows()) - 10) < 1e-9 && form.meter->Control() ? 0 : 1;
  }
  return app.exec();
}
