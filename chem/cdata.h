#pragma once

// Element data for atomic numbers 1..103, CAS registry numbers and a
// size-only packing of chemical names. Every routine is a plain lookup over
// constant tables; numbers outside the table give an empty string or 0.

#include <cstdint>
#include <string>
#include <string_view>

namespace vrk {

// Highest atomic number the tables hold.
constexpr int kMaxElement = 103;

// The element's symbol ("C"); empty outside 1..103.
std::string CElemSymb(int z);
// The stored lower-case name, spelled as the table has always spelled it.
std::string CElemName(int z);
// The first element whose symbol equals symbol exactly (case-sensitive); 0 when none.
int AtomicNumber(std::string_view symbol);

// The nominal mass of the element's most abundant isotope (12 for carbon).
int IntAtWeight(int z);
// The exact mass of that isotope (15.994915 for oxygen).
double ExactAtWeight(int z);
// The average atomic weight of the natural element, from the table of
// atomic weights of 1961 (carbon 12.01115, sulfur 32.064, lithium 6.939),
// which later tables have revised in the third to fifth decimal; isotopes
// are not considered. 0 marks an element without an average weight.
double ChemAtWeight(int z);
// In angstrom (the table holds hundredths); 0 outside 1..53
// and for the elements the table leaves at 0.
double VDWRadius(int z);
int NumOuterElectrons(int z);
std::string ShortElectronConfig(int z);
// The short form with a leading noble-gas core written out.
std::string FullElectronConfig(int z);
// 0-based column (0..17) and row (0..8) in the periodic layout; both 0 outside 1..103.
void PerSysCoord(int z, int& column, int& row);

// CAS registry numbers have up to ten digits, beyond 32 bits.
using TCASNr = std::int64_t;
// Whether the last decimal digit is the check digit of the rest; negative
// numbers are never valid.
bool CheckCASNr(TCASNr number);
// digits-two digits-check digit ("7732-18-5", 50 gives "0-05-0"); empty for
// a negative number.
std::string FormatCASNr(TCASNr number);
// Parses a formatted number (blanks around it allowed) and checks it. A text
// of the wrong shape, or whose digits do not make a number, leaves number
// unchanged and gives false; otherwise number takes the digits and the
// result is the check.
bool ConvertStrToCASNr(std::string_view text, TCASNr& number);

// Lower-cases the name and replaces the fixed name fragments by single bytes
// 128..255; the result is a byte string, not UTF-8.
std::string CompressChemName(std::string_view name);
// Expands every byte 128..255 into its fragment.
std::string DeCompressChemName(std::string_view packed);

}  // namespace vrk
