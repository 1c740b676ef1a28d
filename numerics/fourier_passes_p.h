// The self-sorting passes of the transform, written once for every
// instruction set: fourier.cpp includes this file inside the namespace of
// each set, which first provides
//   V, Tw, kWidth       a register of kWidth complex values; a twiddle ready
//                       to multiply one
//   Load, Store, LoadTw, TwProduct (of two twiddles in memory), Add, Sub,
//                       AddI (u + iv), SubI (u - iv), Mul (by a twiddle),
//                       MulW8 (by e^{+i pi/4}), MulW83 (by e^{+3i pi/4}),
//                       Mul of two registers (line by line), StoreRows (the
//                       R lines of kWidth transforms of the first pass, each
//                       transform's lines together)
//   VRK_PASS            the attribute of functions that use them.
// No include guard: it is meant to be included more than once.

// DFTs of R values in registers, in place, outputs in natural order,
// exponent +2 pi i rk/R.
template <int R>
VRK_PASS inline void Dft(V* v);

template <>
VRK_PASS inline void Dft<2>(V* v) {
  const V d = Sub(v[0], v[1]);
  v[0] = Add(v[0], v[1]);
  v[1] = d;
}

template <>
VRK_PASS inline void Dft<4>(V* v) {
  const V s02 = Add(v[0], v[2]), d02 = Sub(v[0], v[2]);
  const V s13 = Add(v[1], v[3]), d13 = Sub(v[1], v[3]);
  v[0] = Add(s02, s13);
  v[2] = Sub(s02, s13);
  v[1] = AddI(d02, d13);
  v[3] = SubI(d02, d13);
}

// Radix 2 on top of two radix-4 halves: the even lines are the DFT of the
// sums, the odd ones that of the differences turned by e^{+i pi r/4}.
template <>
VRK_PASS inline void Dft<8>(V* v) {
  V a[4], b[4];
  for (int r = 0; r < 4; ++r) {
    a[r] = Add(v[r], v[r + 4]);
    b[r] = Sub(v[r], v[r + 4]);
  }
  Dft<4>(a);
  const V b1 = MulW8(b[1]), b3 = MulW83(b[3]);
  const V s02 = AddI(b[0], b[2]), d02 = SubI(b[0], b[2]);
  const V s13 = Add(b1, b3), d13 = Sub(b1, b3);
  v[0] = a[0];
  v[2] = a[1];
  v[4] = a[2];
  v[6] = a[3];
  v[1] = Add(s02, s13);
  v[5] = Sub(s02, s13);
  v[3] = AddI(d02, d13);
  v[7] = SubI(d02, d13);
}

// One pass over a sequence that holds s interleaved transforms of length
// L = R m: element q + s(p + rm) of x goes with its R - 1 partners into
// element q + s(Rp + k) of y, turned by e^{+2 pi i kp/L}. For p = g block + b
// that is the product of w's fine value (k - 1) block + b and, past the
// first group, of its coarse value (k - 1) m/block + g that follows them.
// q steps by kWidth, so s is a multiple of it. With m = 1 there are no
// twiddles and x may be y.
template <int R>
VRK_PASS void Pass(const double* x, double* y, int s, int m, int block, const double* w) {
  const std::ptrdiff_t in = 2 * static_cast<std::ptrdiff_t>(s) * m;
  const std::ptrdiff_t out = 2 * static_cast<std::ptrdiff_t>(s);
  const int groups = m / block;
  int blockBits = 0;
  while ((1 << blockBits) < block) ++blockBits;
  const double* coarse = w + 2 * static_cast<std::ptrdiff_t>(R - 1) * block;
  // p = 0 turns by 1.
  for (int q = 0; q < s; q += kWidth) {
    V v[R];
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r) v[r] = Load(x + 2 * q + r * in);
    Dft<R>(v);
#pragma GCC unroll 16
    for (int k = 0; k < R; ++k) Store(y + 2 * q + k * out, v[k]);
  }
  for (int p = 1; p < m; ++p) {
    const int g = p >> blockBits, b = p & (block - 1);
    Tw t[R];
#pragma GCC unroll 16
    for (int k = 1; k < R; ++k) {
      const double* fine = w + 2 * (static_cast<std::ptrdiff_t>(k - 1) * block + b);
      const double* rough = coarse + 2 * (static_cast<std::ptrdiff_t>(k - 1) * groups + g);
      t[k] = g == 0 ? LoadTw(fine) : TwProduct(fine, rough);
    }
    const double* xp = x + 2 * static_cast<std::ptrdiff_t>(s) * p;
    double* yp = y + 2 * static_cast<std::ptrdiff_t>(s) * R * p;
    for (int q = 0; q < s; q += kWidth) {
      V v[R];
#pragma GCC unroll 16
      for (int r = 0; r < R; ++r) v[r] = Load(xp + 2 * q + r * in);
      Dft<R>(v);
      Store(yp + 2 * q, v[0]);
#pragma GCC unroll 16
      for (int k = 1; k < R; ++k) Store(yp + 2 * q + k * out, Mul(v[k], t[k]));
    }
  }
}

// The first pass (s = 1, m > 1): the lanes of a register hold kWidth
// neighbouring transforms p, whose twiddles lie side by side in the fine
// table, turned by that of the group of p past the first group.
template <int R, bool kTurnGroup>
VRK_PASS inline void FirstBlock(const double* x, double* y, int m, int block, int p0,
                                const double* w, const Tw* groupTurn) {
  const std::ptrdiff_t in = 2 * static_cast<std::ptrdiff_t>(m);
  for (int b = 0; b < block; b += kWidth) {
    const int p = p0 + b;
    V v[R];
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r) v[r] = Load(x + 2 * p + r * in);
    Dft<R>(v);
#pragma GCC unroll 16
    for (int k = 1; k < R; ++k) {
      V t = Load(w + 2 * ((k - 1) * block + b));
      if constexpr (kTurnGroup) t = Mul(t, groupTurn[k]);
      v[k] = Mul(v[k], t);
    }
    StoreRows<R>(y + 2 * static_cast<std::ptrdiff_t>(R) * p, v);
  }
}

template <int R>
VRK_PASS void First(const double* x, double* y, int m, int block, const double* w) {
  const int groups = m / block;
  const double* coarse = w + 2 * (R - 1) * block;
  FirstBlock<R, false>(x, y, m, block, 0, w, nullptr);
  for (int g = 1; g < groups; ++g) {
    Tw turn[R];
#pragma GCC unroll 16
    for (int k = 1; k < R; ++k) turn[k] = LoadTw(coarse + 2 * ((k - 1) * groups + g));
    FirstBlock<R, true>(x, y, m, block, g * block, w, turn);
  }
}

template <int R>
VRK_PASS void RunPass(const FftPass& pass, const double* tw, const double* x, double* y) {
  // A first pass narrower than a register comes only at sizes below 16,
  // which the vector kernels leave to the plain one.
  if constexpr (R >= kWidth) {
    if (pass.s == 1 && pass.m > 1) return First<R>(x, y, pass.m, pass.block, tw + pass.twiddles);
  }
  Pass<R>(x, y, pass.s, pass.m, pass.block, tw + pass.twiddles);
}

VRK_PASS inline void AnyPass(const FftPass& pass, const double* tw, const double* x, double* y) {
  switch (pass.radix) {
    case 2:
      return RunPass<2>(pass, tw, x, y);
    case 4:
      return RunPass<4>(pass, tw, x, y);
    default:
      return RunPass<8>(pass, tw, x, y);
  }
}

// The end of the four-step transform's column step: line k1 of the `width`
// interleaved transforms in x, those of columns c + b, turned by
// e^{+2 pi i (c + b) k1/n}, to y in the same order. The turn of c k1 is the
// product of a fine and a coarse turn of n, and multiplies those of b k1 for
// each b, held line by line in `lines`.
VRK_PASS void TurnColumns(const double* x, double* y, int n1, int width, std::int64_t c,
                          int fineBits, const double* fine, const double* lines) {
  const double* coarse = fine + (std::ptrdiff_t{2} << fineBits);
  const std::int64_t fineMask = (std::int64_t{1} << fineBits) - 1;
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(n1) * width;
  for (std::ptrdiff_t at = 0, k1 = 0; at < count; at += width, ++k1) {
    const std::int64_t j = c * k1;
    const Tw t = TwProduct(fine + 2 * (j & fineMask), coarse + 2 * (j >> fineBits));
    for (std::ptrdiff_t i = at; i < at + width; i += kWidth)
      Store(y + 2 * i, Mul(Load(x + 2 * i), Mul(Load(lines + 2 * i), t)));
  }
}
