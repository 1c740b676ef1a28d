// A form made in Qt Designer from the suite's widgets (formdemo.ui, compiled
// by uic): the button draws into the chart and fills the table; File saves
// the chart as a figure.
#include "designer/controlwidgets.h"
#include "ui_formdemo.h"

#include "charting/dadive.h"
#include "controls/ntabed.h"
#include "platform/platforminit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

const char* const kFigureFilters[] = {"SVG Picture (*.svg)", "PDF Document (*.pdf)", "PNG Picture (*.png)"};

// Asks where to save the chart; the kind follows the extension, and a name
// without one takes that of the filter chosen.
void SaveChartWithDialog(QWidget* window, vrk::TControl& chart)
{
  QFileDialog dialog(window, "Save Chart");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  QStringList filters;
  for (const char* f : kFigureFilters)
    filters << f;
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix("svg");
  QObject::connect(&dialog, &QFileDialog::filterSelected, [&](const QString& filter) {
    dialog.setDefaultSuffix(filter.section("*.", 1).chopped(1));
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const std::string name = dialog.selectedFiles().first().toStdString();
  try {
    if (!chart.SaveFigure(name))
      chart.SaveToSvg(name + ".svg");
  } catch (const std::exception& e) {
    QMessageBox::warning(window, "Save Chart", QString::fromStdString(e.what()));
  }
}

// The checks the build runs: the window refuses to shrink below what shows
// every widget whole, and the menu's save writes each kind of figure.
bool Check(QMainWindow& window, Ui::FormDemo& form)
{
  bool ok = true;
  window.resize(1, 1);
  QApplication::processEvents();
  for (QWidget* w : {static_cast<QWidget*>(form.chart), static_cast<QWidget*>(form.table),
                     static_cast<QWidget*>(form.meter), static_cast<QWidget*>(form.drawButton),
                     static_cast<QWidget*>(form.seriesName)})
    if (w->width() < w->minimumSizeHint().width() || w->height() < w->minimumSizeHint().height()) {
      std::printf("%s cut to %dx%d, needs %dx%d\n", qPrintable(w->objectName()), w->width(), w->height(),
                  w->minimumSizeHint().width(), w->minimumSizeHint().height());
      ok = false;
    }
  const struct {
    const char* answer;
    const char* written;
    QByteArray start;
  } saves[] = {{"formdemo-check.pdf", "formdemo-check.pdf", "%PDF"},
               {"formdemo-check.png", "formdemo-check.png", "\x89PNG"},
               {"formdemo-check", "formdemo-check.svg", "<?xml"}};
  const QDir dir = QDir::temp();
  for (const auto& s : saves) {
    QFile::remove(dir.filePath(s.written));
    QTimer::singleShot(0, &window, [&] {
      auto* dialog = window.findChild<QFileDialog*>();
      if (!dialog)
        return;
      dialog->selectFile(dir.filePath(s.answer));
      static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    });
    form.actionSaveChart->trigger();
    QFile file(dir.filePath(s.written));
    if (!file.open(QIODevice::ReadOnly) || !file.read(s.start.size()).startsWith(s.start)) {
      std::printf("the menu's save wrote no %s\n", s.written);
      ok = false;
    }
    file.remove();
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  vrk::InitPlatform(argc, argv);
  QMainWindow window;
  Ui::FormDemo form;
  form.setupUi(&window);

  auto* chart = form.chart->ControlAs<vrk::TDAdive>();
  auto* table = form.table->ControlAs<vrk::TNTabEd>();
  chart->SetSmooth(true);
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
  QObject::connect(form.actionSaveChart, &QAction::triggered, [&] { SaveChartWithDialog(&window, *chart); });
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
  // "--check" draws once, runs the checks and ends, as the build's check runs it.
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) {
    form.drawButton->click();
    QApplication::processEvents();
    const bool drawn = std::abs(table->Elem(1, table->NrOfRows()) - 10) < 1e-9 && form.meter->Control();
    return drawn && Check(window, form) ? 0 : 1;
  }
  return app.exec();
}
