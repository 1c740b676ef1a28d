// Structures: molfiles, SD files read record by record (refused records
// yielded with their reason), V3000; formula, weights, hydrogens, rings,
// fragments, substructure search, writing, and the structure drawn as SVG or PNG.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "chem/cdata.h"
#include "chem/cform.h"
#include "chem/chemgrph.h"
#include "chem/cstruct.h"
#include "platform/classes.h"
#include "platform/textfile.h"
#include "python/bindings.h"

namespace vrk::python {

namespace {

using py::arg;

// Pairs a name that Python passes to Structure.count with the fragment kind handed to
// FragmentCount.
struct FragmentName {
  const char* name;
  FrgType kind;
};
// count looks names up here in order and takes the first match, so every name must be distinct.
// Its unknown-kind error lists the names in this same order.
constexpr FragmentName kFragments[] = {
    {"single bonds", NSglBnd},  {"C-C single", NCCSgl},  {"double bonds", NDblBnd}, {"C=C double", NCCDbl},
    {"triple bonds", NTrplBnd}, {"C#C triple", NCCTrpl}, {"aromatic bonds", NAroBnd}, {"branches", NBranch},
    {"halogens", XCnt},         {"COOH", COOH},          {"COO", COO},              {"NO2", NO2},
    {"CO", AnyCO},              {"aromatic Cl", AroCl},  {"aromatic Br", AroBr},    {"OH", AnyOH},
    {"phenolic OH", PhOH},      {"NH2", NH2},            {"NHR", NHR},              {"NR2", NR2},
    {"NCON", NCON},             {"CN", CN},              {"CONR2", CONR2},          {"CHO", CHO},
    {"COX", COX},               {"SO", AnySO},           {"OCH3", OCH3},            {"NO", NO},
    {"NNH2", NNH2}};

// CalcMolecularFormula fills a record whose elements run from index 1 to NumAtoms. Each element is
// formatted by ChemElem and the pieces are joined in the record's order. A record the call refuses
// becomes an ArgumentError, not an empty formula.
std::string Formula(const TCTab& t)
{
  TFormulaRec record;
  if (!t.CalcMolecularFormula(record))
    throw ArgumentError("structure: more than 20 elements, which a formula cannot hold");
  std::string text;
  for (int i = 1; i <= record.NumAtoms; ++i)
    text += TMolForm::ChemElem(record.AtNum[i], record.AtWgt[i], record.AtCnt[i], 0);
  return text;
}

// Fills the caller's TMolForm rather than making one, and returns it so a caller can chain a
// weight method straight onto the result. The weight lambdas keep f on their own stack for the
// length of that call.
TMolForm& FormulaOf(const TCTab& t, TMolForm& f)
{
  TFormulaRec record;
  if (!t.CalcMolecularFormula(record))
    throw ArgumentError("structure: more than 20 elements, which a formula cannot hold");
  f.SetNumAtoms(record.NumAtoms);
  for (int i = 1; i <= record.NumAtoms; ++i) {
    f.SetAtNum(i, record.AtNum[i]);
    f.SetAtWgt(i, record.AtWgt[i]);
    f.SetAtCnt(i, record.AtCnt[i]);
  }
  return f;
}

// PathText runs while the GIL is still held, because it reads a Python object. Only the file work
// below runs without the GIL.
std::unique_ptr<TCTab> FromMolfile(const py::handle& path)
{
  const std::string name = PathText(path);
  auto t = std::make_unique<TCTab>(nullptr);
  bool ok = false;
  {
    // The TextFile lives inside this block, so the file is closed and the GIL is taken back before
    // any FormatError is built. An EInOutError from Reset also leaves through this scope, which
    // takes the GIL back first.
    py::gil_scoped_release unlocked;
    TextFile f(name);
    f.Reset();
    ok = t->ReadFromMDLMolFile(f);
  }
  if (!ok)
    throw FormatError(name, t->ReadError().empty() ? "not a molfile" : t->ReadError());
  return t;
}

// Reads the same format as FromMolfile, but from a string through a stream. It keeps the GIL,
// since no file is involved, and its errors name "molblock" instead of a path.
std::unique_ptr<TCTab> FromMolblock(const std::string& text)
{
  auto t = std::make_unique<TCTab>(nullptr);
  TStringStream stream(text);
  if (!t->ReadFromMDLMolStream(stream))
    throw FormatError("molblock", t->ReadError().empty() ? "not a molfile" : t->ReadError());
  return t;
}

std::string Molblock(const TCTab& t, const std::string& program, const std::string& comment)
{
  TStringStream stream;
  std::string s1 = program;
  t.WriteToMDLMolStream(stream, s1, "", 0, comment);
  // The result is all the text the writer put into the in-memory stream.
  return stream.DataString();
}

void WriteMolfile(const TCTab& t, const py::handle& path)
{
  const std::string name = PathText(path);
  std::string s1;
  // Released after PathText, for the same reason as in FromMolfile.
  py::gil_scoped_release unlocked;
  TextFile f(name);
  // Rewrite sends the lines to a temporary file. If the writer throws, the TextFile is destroyed
  // without Close and the previous file on disk stays as it was.
  f.Rewrite();
  t.WriteToMDLMolFile(f, s1, "", 0, "");
  // Close is called explicitly because the destructor loses any error raised while closing. Only
  // here does the new content replace the old file.
  f.Close();
}

// The structure as a figure through a structure display of the asked size.
std::string Figure(const TCTab& t, int width, int height, const std::string& format, double scale)
{
  // Refused here before EnsurePlatform, so a bad size never starts Qt.
  if (width < 1 || height < 1 || width > 32768 || height > 32768)
    throw ArgumentError("width, height: each must be in 1..32768");
  // The Qt application object must exist before any control such as TChemGraph is made.
  EnsurePlatform();
  TChemGraph graph(nullptr);
  graph.SetBounds(0, 0, width, height);
  graph.SetColorBakG(clWhite);
  graph.SetFrameStyle(fsNone);
  graph.SetSmooth(true);
  graph.Structure()->CopyFrom(t);
  return ControlFigure(graph, format, scale);
}

// One record of an SD file: the structure, or the reason it was refused.
struct SDRecord {
  // Counts read and refused records alike, from 1; the end of the file is not counted.
  int number = 0;
  // Held through a shared_ptr, the same holder type Structure is bound with, so Python can share
  // the table with the record.
  std::shared_ptr<TCTab> structure;  // null when refused
  std::string error;
  // A Python object, so the record must be filled while the GIL is held.
  py::dict properties;
};

// Iterates over the records of an SD file, refused ones included.
class SDReader {
public:
  // name_ is declared before file_, so it is already set when file_(name_) runs; reordering the
  // two fields would name the file with an empty string. A file that cannot be opened makes Reset
  // raise from this constructor.
  explicit SDReader(const py::handle& path) : name_(PathText(path)), file_(name_)
  {
    py::gil_scoped_release unlocked;
    file_.Reset();
  }
  SDRecord Next()
  {
    // After the end has been seen the file is closed, so without this flag another call would read
    // a file not open for input and raise EInOutError instead of StopIteration.
    if (done_)
      throw py::stop_iteration();
    // Each record is read into a table of its own, which the record then keeps.
    auto t = std::make_shared<TCTab>(nullptr);
    // Filled per record while the GIL is released; it is read into the dict only after the GIL is
    // back.
    TPropRec props;
    TCTab::TSDResult result;
    {
      py::gil_scoped_release unlocked;
      result = t->ReadFromMDLSDFile(file_, props);
    }
    // Only the end of the file stops iteration; a refused record is still returned.
    if (result == TCTab::TSDResult::End) {
      done_ = true;
      file_.Close();
      throw py::stop_iteration();
    }
    SDRecord record;
    record.number = ++count_;
    // A read record takes over t. A refused one keeps only t's error message, and t is freed when
    // Next returns.
    if (result == TCTab::TSDResult::Read) {
      record.structure = std::move(t);
      // Slots are numbered 1..kMaxProps, and unnamed slots are skipped. Property values are copied
      // here, with the GIL held.
      for (int k = 1; k <= kMaxProps; ++k)
        if (!props.Entries[k].Name.empty())
          record.properties[py::str(props.Entries[k].Name)] = props.Entries[k].Value;
    } else {
      record.error = t->ReadError();
    }
    return record;
  }
  const std::string& FileName() const { return name_; }

private:
  std::string name_;
  TextFile file_;
  int count_ = 0;
  bool done_ = false;
};

// FindSSSR numbers rings and the atoms within each ring from 1. Both loops copy each ring in its
// stored order into a list of lists.
py::list Rings(TCTab& t)
{
  RingListType list;
  t.FindSSSR(list);
  py::list rings;
  for (int i = 1; i <= list.Count; ++i) {
    py::list ring;
    for (int a = 1; a <= list.Rings[i].Count; ++a)
      ring.append(list.Rings[i].Atoms[a]);
    rings.append(ring);
  }
  return rings;
}

// Example: for a structure of 5 atoms, 0 and 6 are both refused with "atom: 6 is not in 1..5".
// With no atoms at all, every number is refused.
void CheckAtom(const TCTab& t, int a)
{
  if (a < 1 || a > t.NAtoms())
    throw ArgumentError("atom: " + std::to_string(a) + " is not in 1.." + std::to_string(t.NAtoms()));
}

}  // namespace

void BindChemistry(py::module_& m)
{
  // The shared_ptr holder lets SDRecord.structure and Python share one table.
  py::class_<TCTab, std::shared_ptr<TCTab>>(m, "Structure",
      "A molecular structure as a connection table; atoms are numbered from 1 as in molfiles.")
      .def(py::init([] { return std::make_shared<TCTab>(nullptr); }), "An empty structure.")
      .def_static("from_molfile", [](const py::handle& p) { return std::shared_ptr<TCTab>(FromMolfile(p)); },
                  arg("path"), "Reads a molfile (V2000 or V3000); FormatError naming the file and line.")
      .def_static("from_molblock", [](const std::string& s) { return std::shared_ptr<TCTab>(FromMolblock(s)); },
                  arg("text"), "Reads a molfile held in a string.")
      .def_property("name", &TCTab::StrucName, &TCTab::SetStrucName, "The structure's name (a molfile's first line).")
      .def_property_readonly("n_atoms", &TCTab::NAtoms, "The number of atoms.")
      .def_property_readonly("cas_number", &TCTab::CASNr, "The CAS number, \"0-00-0\" when there is none.")
      .def_property_readonly("atomic_numbers", [](const TCTab& t) {
            // Atoms are numbered from 1 but the array from 0, hence the a - 1 index.
            py::array_t<std::int32_t> z(t.NAtoms());
            for (int a = 1; a <= t.NAtoms(); ++a)
              z.mutable_data()[a - 1] = t.GetAtNum(a);
            return z;
          }, "Atomic number of each atom (0 for a query atom).")
      .def_property_readonly("symbols", [](const TCTab& t) {
            std::vector<std::string> s;
            for (int a = 1; a <= t.NAtoms(); ++a)
              s.push_back(CElemSymb(t.GetAtNum(a)));
            return s;
          }, "The element symbol of each atom.")
      .def_property_readonly("charges", [](const TCTab& t) {
            py::array_t<std::int32_t> c(t.NAtoms());
            for (int a = 1; a <= t.NAtoms(); ++a)
              c.mutable_data()[a - 1] = t.GetCharge(a);
            return c;
          }, "The charge of each atom in units of the elementary charge.")
      .def_property_readonly("coordinates", [](const TCTab& t) {
            // Row-major (n_atoms, 3): atom a, axis k lands at (a-1)*3 + k-1. For example, atom 2's
            // z value goes to index 5.
            py::array_t<double> c({t.NAtoms(), 3});
            for (int a = 1; a <= t.NAtoms(); ++a)
              for (int k = 1; k <= 3; ++k)
                c.mutable_data()[(a - 1) * 3 + k - 1] = t.GetCoords(a, k);
            return c;
          }, "x, y, z of each atom, shape (n_atoms, 3).")
      .def_property_readonly("bonds", [](const TCTab& t) {
            py::list bonds;
            for (int a = 1; a <= t.NAtoms(); ++a)
              for (int k = 1; k <= kMaxConn; ++k) {
                const int b = t.GetConnTo(a, k);
                // A bond appears in both atoms' connection lists, so keeping only b > a reports it
                // once, from its lower-numbered atom. For example, bond 3–7 is taken at atom 3 and
                // skipped at atom 7.
                if (b > a)
                  bonds.append(py::make_tuple(a, b, t.GetTypConn(a, k)));
              }
            return bonds;
          }, "(atom, atom, type) of each bond, type 1 single, 2 double, 3 triple, 4 aromatic.")
      .def("formula", &Formula, "The molecular formula, hydrogens included: C, H, N, O, S, P, F, Cl, Br, I, "
                                "then the other elements.")
      .def("mol_weight", &TCTab::CalcChemMolWeight, "The molecular weight from the mean atomic weights.")
      .def("exact_weight", [](const TCTab& t) {
            // A local formula object that FormulaOf fills and that dies with the call.
            TMolForm f(nullptr);
            return FormulaOf(t, f).ExactMolWgt();
          }, "The monoisotopic weight of the formula.")
      .def("nominal_weight", [](const TCTab& t) {
            TMolForm f(nullptr);
            return FormulaOf(t, f).NominalMolWgt();
          }, "The nominal (integer) weight of the formula.")
      .def("hydrogens", [](const TCTab& t, int a) { CheckAtom(t, a); return t.NrHAtoms(a); }, arg("atom"),
           "Hydrogens on the atom from the valence table, stored hydrogen neighbours included.")
      .def("missing_hydrogens", &TCTab::CalcMissingH, "The hydrogens the table leaves implicit.")
      .def("ring_count", &TCTab::RingsInMolecule, "Independent rings: bonds - atoms + fragments.")
      .def("rings", &Rings, "The smallest set of smallest rings, each a list of atom numbers in path order.")
      .def("fragment_count", &TCTab::CountFragments, "Connected parts of the structure.")
      .def("count", [](const TCTab& t, const std::string& kind) {
            // The name must match exactly. An unknown name raises an ArgumentError listing every
            // known name, joined by ", ".
            for (const auto& f : kFragments)
              if (kind == f.name)
                return t.FragmentCount(f.kind);
            std::string known;
            for (const auto& f : kFragments)
              known += (known.empty() ? "" : ", ") + std::string(f.name);
            throw ArgumentError("kind: unknown bond or group \"" + kind + "\" (" + known + ")");
          }, arg("kind"), "Bonds or groups of one kind: \"double bonds\", \"COOH\", \"OH\", ...")
      .def("contains", [](const TCTab& t, const TCTab& sub, bool bondTypes) {
            // The search runs without the GIL. It touches only the two C++ tables and the local
            // map, which is then discarded.
            py::gil_scoped_release unlocked;
            std::vector<std::uint8_t> map;
            return t.SearchSubStruc(sub, map, bondTypes);
          }, arg("sub"), arg("bond_types") = true, "Whether sub occurs in this structure.")
      .def("match", [](const TCTab& t, const TCTab& sub, bool bondTypes) {
            std::vector<std::uint8_t> map;
            bool found = false;
            {
              py::gil_scoped_release unlocked;
              found = t.SearchSubStruc(sub, map, bondTypes);
            }
            std::vector<int> atoms;
            // map is indexed by atom number minus 1, and an entry of 1 marks a covered atom. For
            // example, map {0, 1, 1} gives atoms [2, 3]. When nothing is found the list stays
            // empty.
            if (found)
              for (std::size_t i = 0; i < map.size(); ++i)
                if (map[i] == 1)
                  atoms.push_back(static_cast<int>(i) + 1);
            return atoms;
          }, arg("sub"), arg("bond_types") = true,
          "The atoms of this structure that a match of sub covers; empty when sub does not occur.")
      .def("to_molblock", &Molblock, arg("program") = "vrk", arg("comment") = "",
           "The structure as a molfile (V3000 past 999 atoms or bonds).")
      .def("write_molfile", &WriteMolfile, arg("path"), "Writes the structure as a molfile.")
      .def("to_svg", [](const TCTab& t, int w, int h) { return Figure(t, w, h, "svg", 1); },
           arg("width") = 300, arg("height") = 200, "The structure diagram as SVG text.")
      .def("to_png", [](const TCTab& t, int w, int h, double scale) {
            return py::bytes(Figure(t, w, h, "png", scale));
          }, arg("width") = 300, arg("height") = 200, arg("scale") = 1.0, "The structure diagram as PNG bytes.")
      .def("to_pdf", [](const TCTab& t, int w, int h) { return py::bytes(Figure(t, w, h, "pdf", 1)); },
           arg("width") = 300, arg("height") = 200, "The structure diagram as PDF bytes.")
      .def("_repr_svg_", [](const TCTab& t) { return Figure(t, 300, 200, "svg", 1); },
           "The structure diagram as SVG, shown inline by Jupyter.")
      .def("__repr__", [](const TCTab& t) {
            return "<vrk.Structure \"" + t.StrucName() + "\", " + std::to_string(t.NAtoms()) + " atoms>";
          });

  py::class_<SDRecord>(m, "SDRecord", "One record of an SD file: its structure, or why it was refused.")
      .def_readonly("number", &SDRecord::number, "The record's number in the file, from 1.")
      .def_readonly("structure", &SDRecord::structure, "The structure; None when the record was refused.")
      .def_readonly("error", &SDRecord::error, "Why the record was refused (\"line 5: ...\"); empty when read.")
      .def_readonly("properties", &SDRecord::properties, "The data items the reader knows, by name.")
      .def_property_readonly("ok", [](const SDRecord& r) { return r.structure != nullptr; },
                             "Whether the record was read.")
      .def("__repr__", [](const SDRecord& r) {
            // A refused record has no structure and so no name; its error is shown instead.
            return r.structure ? "<vrk.SDRecord " + std::to_string(r.number) + " \"" + r.structure->StrucName() + "\">"
                               : "<vrk.SDRecord " + std::to_string(r.number) + " refused: " + r.error + ">";
          });

  py::class_<SDReader>(m, "SDReader", "The records of an SD file in order; a refused record does not stop it.")
      .def(py::init<const py::handle&>(), arg("path"), "Opens the SD file; OSError when it cannot be opened.")
      .def("__iter__", [](SDReader& r) -> SDReader& { return r; }, "The reader itself.")
      .def("__next__", &SDReader::Next, "The next record, read or refused.")
      .def_property_readonly("filename", &SDReader::FileName, "The name of the file read.");
  // The reader, and with it the open file, is made here; Python owns the returned object.
  m.def("read_sd", [](const py::handle& path) { return std::make_unique<SDReader>(path); }, arg("path"),
        "Iterates over the records of an SD file, yielding refused records with their reason.");
  m.def("element_symbol", &CElemSymb, arg("z"), "The symbol of element z.");
  m.def("atomic_weight", &ChemAtWeight, arg("z"), "The mean atomic weight of element z.");
}

}  // namespace vrk::python
