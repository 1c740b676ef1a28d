// A structure display beside its molecular formula: ethanol from a molfile
// held in the program, or the molfile named on the command line. A file that
// cannot be read raises an exception, which the program reports.
#include <chem/cform.h>
#include <chem/chemgrph.h>
#include <platform/classes.h>
#include <platform/controlhost.h>
#include <platform/platforminit.h>
#include <platform/textfile.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

const char* const kEthanol =
    "ethanol\n\n\n"
    "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.5981    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n"
    "  2  3  1  0\n"
    "M  END\n";

}  // namespace

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  vrk::InitPlatform(argc, argv);
  const bool save = argc == 3 && std::strcmp(argv[1], "--save") == 0;

  vrk::TChemGraph structure(nullptr);
  structure.SetBounds(0, 0, 320, 240);
  try {
    if (argc == 2) {
      vrk::TextFile file(argv[1]);
      file.Reset();
      structure.Structure()->ReadFromMDLMolFile(file);
    } else {
      vrk::TStringStream stream(kEthanol);
      structure.Structure()->ReadFromMDLMolStream(stream);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "structure_formula: %s\n", error.what());
    return 1;
  }

  // The formula display takes the structure's formula, the hydrogens the
  // molfile leaves implicit included.
  vrk::TMolForm formula(nullptr);
  formula.SetBounds(0, 0, 200, 40);
  vrk::TFormulaRec record;
  structure.Structure()->CalcMolecularFormula(record);
  std::string text;
  for (int i = 1; i <= record.NumAtoms; ++i)
    text += vrk::TMolForm::ChemElem(record.AtNum[i], record.AtWgt[i], record.AtCnt[i], 0);
  formula.SetMolFormula(text);
  std::printf("%s: %s, %.2f g/mol\n", structure.Structure()->StrucName().c_str(), text.c_str(),
              structure.Structure()->CalcChemMolWeight());

  QMainWindow window;
  window.setWindowTitle("Structure and formula");
  auto* central = new QWidget(&window);
  auto* layout = new QHBoxLayout(central);
  layout->addWidget(vrk::CreateHostWidget(&structure, central));
  layout->addWidget(vrk::CreateHostWidget(&formula, central));
  window.setCentralWidget(central);
  window.show();
  if (save) {
    QApplication::processEvents();
    structure.ControlBitmap()->SaveToFile(argv[2]);
    return text == "C2H6O" ? 0 : 1;
  }
  return app.exec();
}
