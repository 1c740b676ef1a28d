// A form made in Qt Designer from the suite's widgets, built outside the
// tree against the installed package: the form's properties reach the
// controls, and the table takes the numbers the program puts in.
#include "ui_form.h"

#include <charting/dadive.h>
#include <controls/ntabed.h>
#include <controls/numio.h>
#include <platform/platforminit.h>

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

int Fail(const std::string& what)
{
  std::fprintf(stderr, "vrk_outside_form: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  vrk::InitPlatform(argc, argv);
  QWidget window;
  Ui::OutsideForm form;
  form.setupUi(&window);
  window.show();
  QApplication::processEvents();

  auto* chart = form.chart->ControlAs<vrk::TDAdive>();
  auto* rate = form.rate->ControlAs<vrk::TNumIO>();
  auto* table = form.table->ControlAs<vrk::TNTabEd>();
  if (!chart || !rate || !table)
    return Fail("the form holds no controls");
  if (chart->Caption() != "Decay" || chart->Scale1X()->RangeHigh() != 10 || !chart->Smooth())
    return Fail("the chart's properties did not reach it");
  if (rate->RangeHigh() != 5 || std::abs(rate->GetLabValue() - 0.5) > 1e-9)
    return Fail("the numeric input's properties did not reach it");
  if (table->NrOfColumns() != 2 || table->NrOfRows() != 4)
    return Fail("the table editor's size did not reach it");
  for (int i = 1; i <= table->NrOfRows(); ++i)
    table->SetElem(1, i, std::exp(-rate->GetLabValue() * i));
  if (std::abs(table->Elem(1, 4) - std::exp(-2.0)) > 1e-12)
    return Fail("the table lost a number");
  std::printf("vrk_outside_form: the form's widgets work\n");
  return 0;
}
