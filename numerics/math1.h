#pragma once

// Plain numeric routines: tick spacing, SI prefixes, sorting, signs, random
// numbers, angles. The hexadecimal text and scanner and the number scanners of
// the base services are offered here too under their own names.

#include <cstdint>
#include <span>
#include <string>

#include "base/streams.h"  // ScanDecimal, ScanFPNum
#include "base/stringl.h"  // Hex, ScanHex
#include "base/vrkbase.h"

namespace vrk {

// Nice ticks for the range a..b split into about n intervals: step is 1, 2 or
// 5 times a power of ten and carries the direction of the range; first is the
// first multiple of step at or beyond a. n = 0 asks for a step of one unit.
void CalcTickSpacing(long double a, long double b, int n, long double& first, long double& step,
                     int& minor);

// value with an SI prefix letter (a f p n u m k M G T) and |digits|
// significant digits; digits <= -2 puts the letter in place of the point.
std::string FormatSIPrefix(double value, int digits);

// Raises EMathError for x <= 0.
double Log10(double x);
// The largest integer not above x.
std::int32_t FloorInt(double x);
// 1 for x >= 0, else -1.
int SignOf(double x);

// Swaps a and b.
void ExChange(std::int32_t& a, std::int32_t& b);
void ExChange(double& a, double& b);
void ExChange(long double& a, long double& b);

// Comb sort in place. Each pass advances ProcStat and reports it to
// MathFeedBackProc when one is assigned.
void SortArray(std::span<double> data, bool ascending);
void SortArray(std::span<std::int32_t> data, bool ascending);

// Inserts value into the sorted array of fixed length, dropping its last
// element; returns the zero-based position, or -1 when value does not fit in
// (or equals an element and allowEqual is false).
int SortIntoArray(std::span<double> data, double value, bool ascending, bool allowEqual);
// Moves data[index..] up by one (dropping the last) and stores value at index;
// an index beyond the last does nothing.
void InsertIntoArray(std::span<std::int32_t> data, int value, int index);

// Normally distributed, mean 0, standard deviation 1.
double GaussRandom();
// True with probability p.
bool BRandom(double p);

// Angle of the point (x, y) in radians, in [0, 2 pi].
double PolarAngle(double x, double y);

// Angle in degrees as text, the decimals applying to the last part shown:
// dfDeg 12.50°, dfDegMin 12°30', dfDegMinSec 12°30'00", dfNumeric 12.50.
std::string DegreeToStr(double angle, TDegreeFormat format, int decimals);

}  // namespace vrk
