#pragma once

// Universal numeric constants in the extended type, and a table of ln(n!).

#include <limits>

namespace vrk {

// Mathematical constants: e, 1/e, lg 2, lg 5, lg e, lg pi, ln 10, ln 2, ln pi, pi/2, pi^2, 1/pi, sqrt 2, sqrt(2 pi), 1/sqrt(2 pi), the golden ratio.
inline constexpr long double uc_e = 2.7182818284590452354L;
inline constexpr long double uc_etom1 = 0.36787944117144232160L;
inline constexpr long double uc_lg2 = 0.30102999566398119521L;
inline constexpr long double uc_lg5 = 0.69897000433601880479L;
inline constexpr long double uc_lge = 0.43429448190325182765L;
inline constexpr long double uc_lgPi = 0.49714987269413385435L;
inline constexpr long double uc_ln10 = 2.3025850929940456840L;
inline constexpr long double uc_ln2 = 0.69314718055994530942L;
inline constexpr long double uc_lnPi = 1.1447298858494001741L;
inline constexpr long double uc_PiH = 1.5707963267948966192L;
inline constexpr long double uc_PiSqr = 9.8696044010893586188L;
inline constexpr long double uc_Pitom1 = 0.31830988618379067154L;
inline constexpr long double uc_sqrt2 = 1.4142135623730950488L;
inline constexpr long double uc_sqrt2pi = 2.5066282746310005024L;
inline constexpr long double uc_sqrt2pitom1 = 0.39894228040143267794L;
inline constexpr long double uc_GoldenR = 1.6180339887498948482L;

// Limits of the 6-byte real, single, double and extended types.
inline constexpr long double uc_MinReal = 2.9e-39L;
inline constexpr long double uc_MaxReal = 1.7e38L;
inline constexpr long double uc_MinSingle = 1.5e-45L;
inline constexpr long double uc_MaxSingle = 3.4e38L;
inline constexpr long double uc_MinDouble = 5.0e-324L;
inline constexpr long double uc_MaxDouble = 1.7e308L;
inline constexpr long double uc_MinExtended = std::numeric_limits<long double>::denorm_min();
inline constexpr long double uc_MaxExtended = 1.1e4932L;

// Natural logarithms of those limits.
inline constexpr long double uc_lnMinReal = -88.736107889775L;
inline constexpr long double uc_lnMaxReal = 88.028861784836L;
inline constexpr long double uc_lnMinSingle = -103.210864076624L;
inline constexpr long double uc_lnMaxSingle = 88.722008965396L;
inline constexpr long double uc_lnMinDouble = -744.428132217637L;
inline constexpr long double uc_lnMaxDouble = 709.726836893228L;
inline constexpr long double uc_lnMinExtended = -11398.817861568059L;
inline constexpr long double uc_lnMaxExtended = 11356.444988826437L;

// ln(n!) for n = 0..1000, with 15 significant digits.
extern const double uc_LnFactorial[1001];

}  // namespace vrk
