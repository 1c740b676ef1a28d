#pragma once

// TCTab: one molecular structure as a connection table that grows as atoms
// are added (up to kMaxAtoms), each atom with up to 10 bonds; editing,
// geometry, comparison, merging, the readers of structure files, and ring
// perception.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chem/cdata.h"
#include "chem/cform.h"
#include "platform/classes.h"

namespace vrk {

class TextFile;
class TStream;

// Neighbour numbers are 16-bit; V2000 files hold 999 atoms, V3000 files more.
constexpr int kMaxAtoms = 32767;
constexpr int kMaxConn = 10;
constexpr int kMaxProps = 20;
// What the ring search may hold for one ring system: many times what the
// ring systems of a 999-atom table need.
constexpr std::size_t kMaxRingSearchBytes = std::size_t{8} << 20;

// One atom. Arrays are one-based (index 0 unused). The isotope mass is 16-bit:
// the nominal masses of the heaviest elements pass 255.
struct CTElem {
  // Atomic number.
  std::uint8_t AtNum = 0;
  // Isotope mass, 0 for the natural mixture.
  std::uint16_t AtWeight = 0;
  std::uint8_t AtFlag = 0;  // free marker; join label; the ring search uses it
  std::uint8_t Attrib = 0;  // structural attribute bits (CalcAttributes)
  // Charge in units of the elementary charge.
  std::int8_t Charge = 0;
  // Radical state.
  std::uint8_t Radical = 0;  // as a molfile's "M  RAD" gives it: 1 singlet, 2 doublet, 3 triplet
  std::uint8_t IsoFlag = 0;  // kIsoLabelled, kIsoSymbol
  std::array<std::uint16_t, kMaxConn + 1> ConnTo{};  // neighbour atom numbers, 0 = free
  std::array<std::uint8_t, kMaxConn + 1> TypConn{};  // 1 single, 2 double, 3 triple, 4 aromatic
  std::array<float, 4> Coords{};                     // x, y, z at 1..3
  std::uint32_t DisplayWord = 0x80000000u;           // bit 31: no colour of its own
};

// Resets an atom to its defaults.
void ClearCTElem(CTElem& elem);

// The bits of CTElem::IsoFlag. kIsoLabelled marks an isotope label of the
// element's nominal mass ("[12C]"), which the mass alone cannot tell from
// the natural element (any other mass is a label by itself); a hydrogen of
// mass 2 or 3 with kIsoSymbol is written "D" or "T", as its file had it.
constexpr std::uint8_t kIsoLabelled = 0x01;
constexpr std::uint8_t kIsoSymbol = 0x02;

// Kinds of bonds and groups that FragmentCount counts.
enum FrgType : std::uint8_t {
  NSglBnd, NCCSgl, NDblBnd, NCCDbl, NTrplBnd, NCCTrpl, NAroBnd, NBranch, XCnt, COOH,
  COO, NO2, AnyCO, AroCl, AroBr, AnyOH, PhOH, NH2, NHR, NR2,
  NCON, CN, CONR2, CHO, COX, AnySO, OCH3, NO, NNH2
};

// Unit of the atom coordinates.
enum CoordUnitType : std::uint8_t { cuUnknown, cuPixel, cuNanoM, cuPicoM, cuAngstrom };
// What a substructure search compares: the skeleton, atoms, bonds, or both.
enum SSSMode : std::uint8_t { smSkeleton, smAtoms, smBonds, smAtomAndBonds };

// Atom numbers of one ring in path order, Atoms[1..Count]; Add grows the ring.
struct RingType {
  // Atoms in the ring.
  std::int32_t Count = 0;
  // The ring's atoms, 1..Count.
  std::vector<std::uint16_t> Atoms = std::vector<std::uint16_t>(1);
  // Empties the ring.
  void Clear()
  {
    Count = 0;
    Atoms.assign(1, 0);
  }
  // Appends atom a.
  void Add(int a)
  {
    Atoms.resize(static_cast<std::size_t>(++Count) + 1);
    Atoms[Count] = static_cast<std::uint16_t>(a);
  }
};

// Rings found in a structure, Rings[1..Count]; Add grows the list.
struct RingListType {
  // Number of rings.
  std::int32_t Count = 0;
  // The rings, 1..Count.
  std::vector<RingType> Rings = std::vector<RingType>(1);
  // Empties the list.
  void Clear()
  {
    Count = 0;
    Rings.resize(1);
  }
  // Appends a ring.
  void Add(RingType ring)
  {
    Rings.resize(static_cast<std::size_t>(++Count) + 1);
    Rings[Count] = std::move(ring);
  }
};

// A list of atom numbers, Atoms[1..Count]; Add grows the list.
struct AtListType {
  // Number of atoms listed.
  std::int32_t Count = 0;
  // The atoms, 1..Count.
  std::vector<std::int32_t> Atoms = std::vector<std::int32_t>(1);
  // Empties the list.
  void Clear()
  {
    Count = 0;
    Atoms.assign(1, 0);
  }
  // Appends atom a.
  void Add(int a)
  {
    Atoms.resize(static_cast<std::size_t>(++Count) + 1);
    Atoms[Count] = a;
  }
};

// Data items of an SD record; an empty name marks a free entry.
struct TPropEntry {
  std::string Name;  // at most 15 characters
  // The value of the item.
  double Value = 0;
};
// The data fields of one SD file record, by name.
struct TPropRec {
  std::array<TPropEntry, kMaxProps + 1> Entries{};  // 1..20
};

// The bits of CTElem::Attrib that CalcAttributes sets.
constexpr std::uint8_t kAttrChain = 0x01;
constexpr std::uint8_t kAttrOtherRing = 0x02;
constexpr std::uint8_t kAttrRing5 = 0x04;
constexpr std::uint8_t kAttrRing6 = 0x08;
constexpr std::uint8_t kAttrBranch = 0x10;
constexpr std::uint8_t kAttrRing = 0x20;
constexpr std::uint8_t kAttrEnd = 0x40;
constexpr std::uint8_t kAttrMultiRing = 0x80;

// A connection table: atoms with element, position, charge and isotope, and the bonds between
// them; read from and written to molfiles and SD files, searched for substructures and rings.
class TCTab : public TComponent {
public:
  // An empty table owned by owner, which deletes it; ClassName gives "TCTab".
  explicit TCTab(TComponent* owner);
  std::string ClassName() const override { return "TCTab"; }

  // Fired after a change of the atoms, the bonds or the name.
  TNotifyEvent OnChange;

  // Number of atoms.
  int NAtoms() const { return nAtoms_; }
  // Name of the structure.
  const std::string& StrucName() const { return strucName_; }
  void SetStrucName(const std::string& name) { strucName_ = name; }
  // Unit of the coordinates.
  CoordUnitType CoordUnit() const { return coordUnit_; }
  void SetCoordUnit(CoordUnitType unit) { coordUnit_ = unit; }
  // The CAS number formatted; "0-00-0" when there is none.
  std::string CASNr() const;
  // Stores the number only when the text is a valid formatted CAS number;
  // OnChange fires in every case.
  void SetCASNr(const std::string& text);
  TCASNr CASNumber() const { return casNr_; }
  static bool CheckCASNr(TCASNr n) { return vrk::CheckCASNr(n); }

  // ---- Atoms: readers give 0 out of range, writers ignore it and fire OnChange
  // Atomic number of atom a.
  int GetAtNum(int a) const;
  void SetAtNum(int a, int z);  // z in 1..103 only
  // Isotope mass of atom a, 0 for the natural mixture.
  int GetAtWeight(int a) const;
  void SetAtWeight(int a, int mass);
  // Free marker byte of atom a.
  int GetAtFlag(int a) const;
  void SetAtFlag(int a, int flag);
  // Attribute bits of atom a (kAttr...).
  int GetAttrib(int a) const;
  void SetAttrib(int a, int value);
  // Charge of atom a.
  int GetCharge(int a) const;
  void SetCharge(int a, int charge);
  // Radical state of atom a (1 singlet, 2 doublet, 3 triplet).
  int GetRadical(int a) const;
  void SetRadical(int a, int radical);
  // Isotope flags of atom a (kIsoLabelled, kIsoSymbol).
  int GetIsoFlag(int a) const;
  void SetIsoFlag(int a, int flag);
  // Whether atom a carries an isotope label: a mass other than the nominal
  // one, or the labelled flag.
  bool IsLabelledIsotope(int a) const;
  // Neighbour k of atom a, 0 for none.
  int GetConnTo(int a, int k) const;
  void SetConnTo(int a, int k, int b);
  // Type of bond k of atom a (1 single, 2 double, 3 triple, 4 aromatic).
  int GetTypConn(int a, int k) const;
  void SetTypConn(int a, int k, int t);
  // Coordinate k (1 x, 2 y, 3 z) of atom a.
  double GetCoords(int a, int k) const;
  void SetCoords(int a, int k, float v);
  // Everything of atom a as one record.
  CTElem GetAtomEntries(int a) const;
  void SetAtomEntries(int a, const CTElem& elem);

  // ---- Bonds -----------------------------------------------------------------
  // Number of bonds of atom a.
  int GetNBonds(int a) const;
  // The largest bond count, and in a the first atom that has it.
  int MaxNBonds(int& a) const;
  // The bond type from a to b, 0 when they are not bonded.
  int CheckConnect(int a, int b) const;
  // Number of atoms of atomic number z.
  int AtomCount(int z) const;
  // Whether an atom has no bond.
  bool ContainsUnconnectedAtom() const;

  // ---- Editing (none of these fires OnChange unless it says so) ----------
  // False when the table is full. The new atom's bonds enter its own list only.
  bool AddAtom(const CTElem& elem);
  // Enters b with type t into a's list only (a full list is left alone).
  void EnterConn(int a, int b, int t);
  // t > 0 bonds a and b both ways; t = 0 removes the bond, true when one was there.
  bool MakeConnection(int a, int b, int t);
  void MakeSymmetricConnections();
  // Removes the atom; its neighbours are bonded to one another instead, and
  // the last atom takes its number.
  void DeleteAtom(int a);
  // Removes every hydrogen atom and its bonds.
  void RemoveHydrogen();
  void Clear();  // fires OnChange
  // Clears every atom's attribute bits.
  void ClearAttributes();
  void CopyFrom(const TCTab& source);  // fires OnChange
  // Merges frag by join labels (AtFlag): a labelled atom of frag becomes this
  // table's atom of the same label, the others are appended. False, with
  // nothing changed, when the result would pass kMaxAtoms atoms.
  bool JoinFragment(const TCTab& frag);
  // Appends frag's atoms and bonds each old labelled atom to the new atoms of
  // the same label; nothing happens when the result would pass kMaxAtoms atoms.
  void LinkFragment(const TCTab& frag);
  // Strips chain atoms until only ring systems and their links remain.
  int StripfromChains();
  // The next atom with one bond from a on.
  int FindNextEndAtom(int a) const;

  // ---- Geometry --------------------------------------------------------------
  // Whether the atoms have coordinates.
  bool GetCoordsPresent() const;
  void SetCoordsPresent(bool present);
  // Centre of the atoms' coordinates.
  void CalcMolCenter(double& x, double& y, double& z) const;
  // The x-y box and centre of the atoms; the result is the mean bond length
  // in the x-y plane (0 without bonds).
  double CalcMolExtents(double& minX, double& minY, double& maxX, double& maxY, double& centerX,
                        double& centerY) const;
  // The first atom in the box around (x, y, z), 0 when none.
  int FindAtomInBox(double x, double y, double z, double dx, double dy, double dz) const;
  // The atom nearest to (x, y, z) and its distance.
  void FindClosestAtom(double x, double y, double z, int& atom, double& dist) const;
  // Turns the x-y coordinates onto their principal axes.
  void RotateWithPCA();

  // Bit set of differences (0 equal): 1 NAtoms, 2 name (ignoring case), 4
  // unit, 8 CAS number, 16 AtNum, 32 AtWeight or IsoFlag, 64 AtFlag, 128 Attrib, 256
  // Charge, 512 x, 1024 y, 2048 z, 4096 ConnTo, 8192 TypConn, 16384 Radical.
  int CompareWith(const TCTab& other) const;

  // ---- Readers ---------------------------------------------------------------
  // Every reader parses into a separate table and takes it only when the
  // whole record was read and is sound; on false the table is untouched.
  // Consecutive calls continue where the previous one stopped. The MDL
  // readers take V2000 blocks with their properties block up to "M  END"
  // and V3000 connection tables; a symbol the element table does not know
  // (a query atom: "A", "Q", "R#", "*") reads as atomic number 0.
  bool ReadFromMDLCTabFile(TextFile& f);
  bool ReadFromMDLCTabStream(TStream& stream);
  bool ReadFromMDLMolFile(TextFile& f);
  bool ReadFromMDLMolStream(TStream& stream);
  // One SD record up to and including its "$$$$" line, which is always
  // consumed, so that a bad record does not stop the next: a loop runs until
  // End and may list the Refused records by SDRecordNumber and ReadError.
  // The data items are cleared unless a record was read.
  enum class TSDResult : std::uint8_t { Read, Refused, End };
  // Reads the next record of an SD file with its data fields.
  TSDResult ReadFromMDLSDFile(TextFile& f, TPropRec& props);
  // The number of the record the last SD read took or refused, counted from
  // the first record this table read from that file.
  int SDRecordNumber() const { return sdRecord_; }
  // Why the last read of a molfile, block or SD record refused it ("line 5:
  // ..."); empty after one that succeeded.
  const std::string& ReadError() const { return readError_; }
  bool ReadFromClearTextFile(TextFile& f);
  bool ReadConnTabBody(TextFile& f);
  bool ReadFromClearTextFileCTABG(TextFile& f);

  // ---- Writers ---------------------------------------------------------------
  // An MDL connection-table block that the block readers read back: V2000
  // with "M  CHG", "M  RAD" and "M  ISO" lines where needed, or V3000 past
  // 999 atoms or bonds. A value V2000's columns cannot hold (a coordinate
  // outside -9999.9999..99999.9999 or not finite, an isotope mass above 999,
  // a charge below -99) raises, with nothing written: the file writers
  // EInOutError, the stream writers EWriteError. Control bytes of the header
  // lines are written as blanks.
  void WriteToMDLCTabFile(TextFile& f) const;
  void WriteToMDLCTabStream(TStream& stream) const;
  // Header lines: the name, then s1 with n and s2, then s3.
  void WriteToMDLMolFile(TextFile& f, std::string& s1, const std::string& s2, int n, const std::string& s3) const;
  void WriteToMDLMolStream(TStream& stream, std::string& s1, const std::string& s2, int n,
                           const std::string& s3) const;
  // The "CONTAB" clear-text format that ReadFromClearTextFile reads back;
  // EInOutError, with nothing written, for a coordinate that is not finite.
  void WriteToClearTextFile(TextFile& f) const;
  // Atom number, symbol, neighbour count and neighbours per line, after a
  // line with n and the atom count.
  void WriteToMolConnXFile(int n, TextFile& f) const;

  // ---- Rings and attributes --------------------------------------------------
  // Independent rings: bonds - atoms + fragments.
  int RingsInMolecule() const;
  // The shortest rings through atom, all of one size; AtFlag is used as a
  // visited mark and left 0.
  int FindShortestRings(int atom, RingListType& list);
  // The smallest set of smallest rings: a minimum cycle basis, as many rings
  // as RingsInMolecule, each in path order from the atom it was found from,
  // shortest first. A ring system whose search would need more than
  // kMaxRingSearchBytes (a dense cage, a lattice of thousands of atoms)
  // raises EOutOfMemory, with the list empty and the table unchanged.
  int FindSSSR(RingListType& list);
  // Whether ring lies in list.
  static bool RingInRingList(const RingType& ring, const RingListType& list);
  // Sets the attribute bits of every atom; returns the number of rings.
  int CalcAttributes();
  // Connected parts of the structure (0 for an empty table).
  int CountFragments() const;

  // ---- Hydrogens, formula and fragments -------------------------------------
  // Hydrogens on atom a from the valence table, stored hydrogen neighbours
  // included; never negative; 0 for a hydrogen atom.
  int NrHAtoms(int a) const;
  // Number of hydrogens the atoms' valences leave to add.
  int CalcMissingH() const;
  // Average molecular weight.
  double CalcChemMolWeight() const;
  // C, H, N, O, S, P, F, Cl, Br, I, then the other species as they come;
  // false (formula untouched) beyond 20 species.
  bool CalcMolecularFormula(TFormulaRec& formula) const;
  // Number of bonds or groups of a kind.
  int FragmentCount(FrgType kind) const;
  // The atom-centred fragment code: the centre in bits 0-3, each neighbour
  // entry (4 x its code + bond type mod 4) in 6 bits from bit 4 up, largest
  // first; -1 for an element outside the fragment table, -2 beyond 4 bonds.
  int FragmentCode(int a, int& secondSphere) const;
  static std::string FragmentStr(int code);

  // ---- Substructure search and templates ------------------------------------
  // At least as many atoms in all and of every element as sub has.
  bool SumForContained(const TCTab& sub) const;
  // Whether sub occurs in this table: every sub atom paired with its own
  // structure atom of the same element, at least as many bonds and (when
  // sub's attributes are set) the same attribute bits, every sub bond with a
  // bond of the structure (of the same type when checkBondTypes). map (index
  // atom number - 1) marks the structure atoms of the match with 1.
  bool SearchSubStruc(const TCTab& sub, std::vector<std::uint8_t>& map, bool checkBondTypes) const;
  // Atoms of element atNum (or not of -atNum), of nBonds bonds (or not of
  // -nBonds), whose bonds supply the listed types (each entry its own bond).
  void MatchAtomTemplate(int atNum, int nBonds, const std::array<std::uint8_t, kMaxConn>& bondTypes,
                         AtListType& list) const;

protected:
  // Fires OnChange.
  void Changed();

private:
  friend struct TCTabReader;
  bool ValidAtom(int a) const { return a >= 1 && a <= nAtoms_; }
  using TAtomCoords = std::vector<std::array<double, 4>>;
  // What the block readers make of the coordinates read for atoms 1..n.
  static TAtomCoords NormalisedCoordinates(int n, const TAtomCoords& coords);
  void NormaliseCoordinates(const TAtomCoords& coords);
  std::vector<std::array<std::string, 4>> CoordinateTexts() const;
  std::string MDLBlock() const;
  std::string V3000Block() const;
  void TakeFrom(const TCTab& source);
  // Takes a whole parsed table, display words included, and fires OnChange.
  void Replace(const TCTab& parsed);

  int nAtoms_ = 0;
  std::string strucName_;
  TCASNr casNr_ = 0;
  CoordUnitType coordUnit_ = cuUnknown;
  std::vector<CTElem> atoms_ = std::vector<CTElem>(1);  // 1..nAtoms_
  const TextFile* sdFile_ = nullptr;
  std::string sdFileName_;
  int sdRecord_ = 0;
  std::string readError_;
};

}  // namespace vrk
