#pragma once
// Reading an SD file and finding each record's smallest set of smallest
// rings, ours and the peer toolkit's (without its chemistry sanitising), as
// the SD benchmarks time them.

#include <GraphMol/FileParsers/MolSupplier.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/ROMol.h>

#include <memory>
#include <string>

#include "chem/cstruct.h"
#include "platform/textfile.h"

namespace chembench {

struct TCounts {
  int records = 0, refused = 0, rings = 0;
};

inline TCounts OursReadSDAndRings(const std::string& path)
{
  vrk::TextFile f(path);
  f.Reset();
  vrk::TCTab table(nullptr);
  vrk::TPropRec props;
  vrk::RingListType rings;
  TCounts c;
  for (vrk::TCTab::TSDResult r; (r = table.ReadFromMDLSDFile(f, props)) != vrk::TCTab::TSDResult::End;) {
    if (r == vrk::TCTab::TSDResult::Refused) {
      ++c.refused;
      continue;
    }
    ++c.records;
    c.rings += table.FindSSSR(rings);
  }
  return c;
}

inline TCounts PeerReadSDAndRings(const std::string& path)
{
  RDKit::SDMolSupplier supplier(path, /*sanitize=*/false, /*removeHs=*/false);
  TCounts c;
  while (!supplier.atEnd()) {
    std::unique_ptr<RDKit::ROMol> mol(supplier.next());
    if (!mol) {
      ++c.refused;
      continue;
    }
    ++c.records;
    RDKit::VECT_INT_VECT rings;
    c.rings += RDKit::MolOps::symmetrizeSSSR(*mol, rings);
  }
  return c;
}

}  // namespace chembench
