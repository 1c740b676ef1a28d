#pragma once
// The storage of a matrix and a vector, for NumPy views without a copy, and
// the samples of a transform, copied in and out whole. The classes keep it
// private and offer only element access; an explicit
// instantiation may name a private member, which is how the pointer to it is
// taken here, once. Replace by a public accessor when the classes offer one.
#include <vector>

#include "numerics/fourier.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"

namespace vrk::python {

template <class Tag, typename Tag::type Member>
struct StorageOf {
  friend typename Tag::type MemberOf(Tag) { return Member; }
};

struct MatrixStorage {
  using type = std::vector<double, TUnfilledAllocator<double>> TMatrix::*;
  friend type MemberOf(MatrixStorage);
};
struct VectorStorage {
  using type = std::vector<double> TVector::*;
  friend type MemberOf(VectorStorage);
};

struct FourierStorage {
  using type = detail::ZeroedDoubles TFastFourier::*;
  friend type MemberOf(FourierStorage);
};

template struct StorageOf<MatrixStorage, &TMatrix::data_>;
template struct StorageOf<FourierStorage, &TFastFourier::data_>;
template struct StorageOf<VectorStorage, &TVector::elems_>;

// Column after column, NrOfRows values each.
inline double* MatrixData(TMatrix& m) { return (m.*MemberOf(MatrixStorage{})).data(); }
inline double* VectorData(TVector& v) { return (v.*MemberOf(VectorStorage{})).data(); }
// Real and imaginary part of each element in turn: the samples before the
// transform, X_0 .. X_{N-1} after it.
inline double* FourierData(TFastFourier& f) { return (f.*MemberOf(FourierStorage{})).data(); }

}  // namespace vrk::python
