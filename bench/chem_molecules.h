#pragma once

// 10^4 distinct drug-like molecules of up to 150 atoms, made at benchmark
// time by the peer toolkit from a fixed seed: ring systems, chains and
// functional groups (charged ones among them) joined at random, half of the
// molecules with their hydrogens stored as atoms as public databases give
// them, laid out in 2-D and written as an SD file of V2000 records; and 100
// large molecules of 500 to 1000 atoms (LargeSDFile).

#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/FileParsers/MolWriters.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/SanitException.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include "bench_util.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace chembench {

constexpr int kMolecules = 10000;
constexpr unsigned kMaxMoleculeAtoms = 150;

inline std::vector<std::unique_ptr<RDKit::ROMol>> Blocks()
{
  static const char* const kSmiles[] = {
      "c1ccccc1", "c1ccncc1", "C1CCNCC1", "C1CCOCC1", "C1CC1", "c1ccc2ccccc2c1", "c1cnc[nH]1", "c1ccsc1",
      "C1CCCCC1", "C1CCNC1", "c1ccc2[nH]ccc2c1", "c1cc2ccccc2o1", "O=C1CCCN1", "C(=O)O", "C(=O)N", "C(=O)OC",
      "N", "O", "Cl", "F", "Br", "I", "C", "CC", "CCC", "CC(C)C", "C(F)(F)F", "S(=O)(=O)N", "OC", "C#N",
      "[N+](=O)[O-]", "C(=O)[O-]", "[NH3+]", "C=C", "NC(=O)N", "P(=O)(O)O", "S", "C=O", "[Si](C)(C)C", "N=N"};
  std::vector<std::unique_ptr<RDKit::ROMol>> blocks;
  for (const char* s : kSmiles)
    blocks.emplace_back(RDKit::SmilesToMol(s));
  return blocks;
}

// An atom of mol that still carries a hydrogen to give up for a bond, or -1.
inline int FreeAtom(const RDKit::ROMol& mol, std::mt19937& rng)
{
  std::vector<int> free;
  for (const RDKit::Atom* a : mol.atoms())
    if (a->getTotalNumHs() > 0)
      free.push_back(static_cast<int>(a->getIdx()));
  if (free.empty())
    return -1;
  return free[std::uniform_int_distribution<std::size_t>(0, free.size() - 1)(rng)];
}

// One molecule, or null when the blocks joined break a valence rule.
inline std::unique_ptr<RDKit::RWMol> TryMolecule(const std::vector<std::unique_ptr<RDKit::ROMol>>& blocks,
                                                 std::mt19937& rng)
{
  auto mol = std::make_unique<RDKit::RWMol>();
  const unsigned heavy = std::uniform_int_distribution<unsigned>(6, 70)(rng);
  std::uniform_int_distribution<std::size_t> pick(0, blocks.size() - 1);
  while (mol->getNumAtoms() < heavy) {
    const RDKit::ROMol& block = *blocks[pick(rng)];
    if (mol->getNumAtoms() == 0) {
      mol->insertMol(block);
      mol->updatePropertyCache(false);
      continue;
    }
    const int at = FreeAtom(*mol, rng), to = FreeAtom(block, rng);
    if (at < 0)
      break;
    if (to < 0)
      continue;
    const unsigned offset = mol->getNumAtoms();
    mol->insertMol(block);
    mol->addBond(static_cast<unsigned>(at), offset + static_cast<unsigned>(to), RDKit::Bond::SINGLE);
    mol->updatePropertyCache(false);
  }
  try {
    RDKit::MolOps::sanitizeMol(*mol);
  } catch (const RDKit::MolSanitizeException&) {
    return nullptr;
  }
  if (std::uniform_int_distribution<int>(0, 1)(rng) == 1) {
    auto withH = std::make_unique<RDKit::RWMol>(*mol);
    RDKit::MolOps::addHs(*withH);
    if (withH->getNumAtoms() <= kMaxMoleculeAtoms)
      mol = std::move(withH);
  }
  RDDepict::compute2DCoords(*mol);
  return mol;
}

inline std::unique_ptr<RDKit::RWMol> Molecule(const std::vector<std::unique_ptr<RDKit::ROMol>>& blocks, std::mt19937& rng)
{
  for (;;)
    if (auto mol = TryMolecule(blocks, rng))
      return mol;
}

// The SD file, written once per process and removed by RemoveSDFile, or once
// per run of bench/rounds.py (InputFile).
inline const std::string& SDFile()
{
  static const std::string path = InputFile("vrk_bench_molecules.sdf", [](const std::string& file) {
    const auto blocks = Blocks();
    std::mt19937 rng(20261213);
    RDKit::SDWriter writer(file);
    for (int i = 0; i < kMolecules; ++i) {
      auto mol = Molecule(blocks, rng);
      mol->setProp("_Name", "molecule " + std::to_string(i + 1));
      writer.write(*mol);
    }
    writer.close();
  });
  return path;
}

inline void RemoveSDFile() { RemoveInput(SDFile()); }

// ---- Large molecules ----------------------------------------------------------------------

constexpr int kLargeMolecules = 100;

// A patch of fused hexagons, columns x rows, as lattice points; every atom
// carbon, the rings' bonds single (a saturated flake: the same rings).
inline std::unique_ptr<RDKit::RWMol> HexagonFlake(int columns, int rows)
{
  auto mol = std::make_unique<RDKit::RWMol>();
  auto conf = new RDKit::Conformer();
  std::vector<std::pair<std::pair<long, long>, unsigned>> index;
  auto atom = [&](double x, double y) {
    const std::pair<long, long> key{std::lround(x * 1000), std::lround(y * 1000)};
    for (const auto& [k, i] : index)
      if (k == key)
        return i;
    const unsigned i = mol->addAtom(new RDKit::Atom(6), false, true);
    conf->setAtomPos(i, RDGeom::Point3D(x, y, 0));
    index.push_back({key, i});
    return i;
  };
  const double h = std::sqrt(3.0) / 2;
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      const double cx = 1.5 * c, cy = 2 * h * r + (c % 2 ? h : 0);
      unsigned ring[6];
      for (int k = 0; k < 6; ++k)
        ring[k] = atom(cx + std::cos(M_PI * k / 3), cy + std::sin(M_PI * k / 3));
      for (int k = 0; k < 6; ++k)
        if (!mol->getBondBetweenAtoms(ring[k], ring[(k + 1) % 6]))
          mol->addBond(ring[k], ring[(k + 1) % 6], RDKit::Bond::SINGLE);
    }
  conf->resize(mol->getNumAtoms());
  mol->addConformer(conf, true);
  return mol;
}

// 100 molecules of 500 to 1000 atoms: graphene-like flakes of fused rings,
// and chains of the drug-like blocks with many small ring systems, each
// with a plain layout (the ring search does not read it).
inline const std::string& LargeSDFile()
{
  static const std::string path = InputFile("vrk_bench_large.sdf", [](const std::string& file) {
    const auto blocks = Blocks();
    std::mt19937 rng(20261214);
    RDKit::SDWriter writer(file);
    writer.setKekulize(false);  // the joins need not keep every ring kekulisable: aromatic bonds as type 4
    for (int i = 0; i < kLargeMolecules; ++i) {
      std::unique_ptr<RDKit::RWMol> mol;
      if (i % 2 == 0) {
        // Columns and rows for 500..1000 atoms: about 2 (c + 1)(r + 1) atoms.
        for (;;) {
          const int columns = std::uniform_int_distribution<int>(10, 30)(rng);
          const int rows = std::uniform_int_distribution<int>(8, 25)(rng);
          const int estimate = 2 * (columns + 1) * (rows + 1);
          if (estimate >= 520 && estimate <= 980) {
            mol = HexagonFlake(columns, rows);
            break;
          }
        }
      } else {
        const unsigned want = std::uniform_int_distribution<unsigned>(500, 1000)(rng);
        mol = std::make_unique<RDKit::RWMol>();
        while (mol->getNumAtoms() < want) {
          auto part = Molecule(blocks, rng);
          if (mol->getNumAtoms() + part->getNumAtoms() > 1000)
            break;
          const unsigned offset = mol->getNumAtoms();
          mol->insertMol(*part);
          if (offset > 0)
            mol->addBond(offset - 1, offset, RDKit::Bond::SINGLE);
        }
        auto conf = new RDKit::Conformer(mol->getNumAtoms());
        for (unsigned a = 0; a < mol->getNumAtoms(); ++a)
          conf->setAtomPos(a, RDGeom::Point3D(1.5 * (a % 40), 1.5 * (a / 40), 0));
        mol->clearConformers();
        mol->addConformer(conf, true);
      }
      mol->setProp("_Name", "large " + std::to_string(i + 1));
      writer.write(*mol);
    }
    writer.close();
  });
  return path;
}

inline void RemoveLargeSDFile() { RemoveInput(LargeSDFile()); }

// Median milliseconds of ours and of the peer over rounds that alternate
// between the two, so that both meet the same state of the machine.
template <typename F, typename G>
std::pair<double, double> MedianInterleavedMs(F&& ours, G&& peer, int rounds = 7)
{
  std::vector<double> a, b;
  auto ms = [](auto&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  for (int i = 0; i < rounds; ++i) {
    a.push_back(ms(ours));
    b.push_back(ms(peer));
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return {a[a.size() / 2], b[b.size() / 2]};
}

}  // namespace chembench
