// The solver matrix interface over both solvers: the same systems solved on Sparse and on
// KLU agree with a dense reference, gaps in the equation numbering, complex and transposed
// solves, the KLU binding table, empty matrices and failures.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <tuple>
#include <vector>

#include "cktdefs.h"
#include "klu_extra.h"
#include "smpdefs.h"
#include "spmatrix.h"

namespace {

using cplx = std::complex<double>;

// Owns one SMPmatrix for a test: the solver choice and the KLU growth factor are written into the
// zero-initialised struct before SMPcreate is called with size 0, and SMPfree runs when the object
// leaves scope, so a matrix is released even when an ASSERT ends the test early.
struct Matrix {
  explicit Matrix(bool klu) {
    m.CKTkluMODE = klu ? 1 : 0;
    m.CKTkluMemGrowFactor = 1.2;
    EXPECT_EQ(SMPcreate(&m, 0), 0);
  }
  ~Matrix() { SMPfree(&m); }
  SMPmatrix m{};
};

// Dense Gaussian elimination with partial pivoting (the reference).
std::vector<cplx> denseSolve(std::vector<std::vector<cplx>> a, std::vector<cplx> b) {
  // Takes the matrix and right-hand side by value, so the eliminations and row swaps below work on
  // copies and the caller's dense reference stays intact for later comparisons.
  size_t n = b.size();
  for (size_t k = 0; k < n; k++) {
    // Partial pivoting: for column k the row with the largest magnitude at or below k is swapped
    // into place, and the same swap is applied to b so the equations stay paired.
    size_t p = k;
    for (size_t i = k + 1; i < n; i++)
      if (std::abs(a[i][k]) > std::abs(a[p][k])) p = i;
    std::swap(a[k], a[p]);
    std::swap(b[k], b[p]);
    for (size_t i = k + 1; i < n; i++) {
      cplx f = a[i][k] / a[k][k];
      for (size_t j = k; j < n; j++) a[i][j] -= f * a[k][j];
      b[i] -= f * b[k];
    }
  }
  std::vector<cplx> x(n);
  // Back substitution counts down with an unsigned index; the test i-- > 0 visits n-1 down to 0
  // and stops, where i >= 0 would never be false for size_t.
  for (size_t i = n; i-- > 0;) {
    cplx s = b[i];
    for (size_t j = i + 1; j < n; j++) s -= a[i][j] * x[j];
    x[i] = s / a[i][i];
  }
  return x;
}

struct Pos {
  int row, col;
};

// A random sparse pattern with a dominant diagonal; positions are 1-based equation numbers
// taken from EQS (so gaps can be made).
std::vector<Pos> randomPattern(std::mt19937& rng, const std::vector<int>& eqs, int extra) {
  // Every equation in EQS gets its diagonal first, so each used equation has an entry; the extra
  // positions are drawn at random and may repeat a diagonal or an earlier pair, which makes the
  // tests also load one position through several handles.
  std::vector<Pos> pat;
  for (int e : eqs) pat.push_back({e, e});
  std::uniform_int_distribution<size_t> pick(0, eqs.size() - 1);
  for (int k = 0; k < extra; k++) pat.push_back({eqs[pick(rng)], eqs[pick(rng)]});
  return pat;
}

class BothSolvers : public ::testing::TestWithParam<bool> {};

TEST_P(BothSolvers, RandomRealSystemsMatchDenseReference) {
  bool klu = GetParam();
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  for (int trial = 0; trial < 20; trial++) {
    int n = 5 + trial * 3;
    std::vector<int> eqs;
    for (int i = 1; i <= n; i++) eqs.push_back(i);
    auto pat = randomPattern(rng, eqs, 3 * n);
    Matrix M(klu);
    std::vector<double*> handles;
    // Handles are requested before any solver-specific step; a repeated position yields its own
    // handle, and the loads below use += so repeats add up the same way the dense reference does.
    for (const Pos& p : pat) handles.push_back(SMPgetElement(&M.m, p.row, p.col));
    if (klu) {
      KLUmatrix* k = SMPcompressKLU(&M.m);
      // In KLU mode the handles from SMPgetElement are replaced by those SMPbindLookup returns
      // after compression (false selects a real binding), and only the replaced handles are
      // written below.
      for (double*& h : handles) h = SMPbindLookup(&M.m, h, false);
      // Every equation 1..n has a diagonal entry in the pattern, so the compressed KLU system must
      // have exactly n equations.
      ASSERT_EQ(k->KLUn, n);
    }
    ASSERT_EQ(SMPstructurePreorder(&M.m), 0);
    // Two loads: full factorisation, then refactorisation with new values.
    for (int pass = 0; pass < 2; pass++) {
      std::vector<std::vector<cplx>> dense(n, std::vector<cplx>(n));
      SMPzeroReal(&M.m);
      for (size_t k = 0; k < pat.size(); k++) {
        // Diagonal entries get 10 plus a value in [-1, 1) while off-diagonals stay within [-1, 1),
        // keeping the pivots large; a diagonal position drawn again among the extras gets another
        // 10 added.
        double v = pat[k].row == pat[k].col ? 10.0 + val(rng) : val(rng);
        *handles[k] += v;
        dense[pat[k].row - 1][pat[k].col - 1] += v;
      }
      // The vector is indexed by equation number: slot 0 stays zero and slots 1..n carry b, which
      // the solve overwrites in place with x.
      std::vector<double> rhs(n + 2, 0.0);
      std::vector<cplx> b(n);
      for (int i = 1; i <= n; i++) b[i - 1] = rhs[i] = val(rng);
      // Pass 0 orders and factors; pass 1 refactors on the kept ordering with new values. The
      // final argument is the diagonal addition checked in DiagonalGminAddedOnlyWhenFlagged, zero
      // here.
      int err = pass == 0 ? SMPfactorReal(&M.m, 1e-13, 1e-3, 0.0) : SMPrefactorReal(&M.m, 1e-13, 0.0);
      ASSERT_EQ(err, 0);
      ASSERT_EQ(SMPsolveReal(&M.m, rhs.data(), nullptr), 0);
      auto x = denseSolve(dense, b);
      for (int i = 1; i <= n; i++) EXPECT_NEAR(rhs[i], x[i - 1].real(), 1e-10) << "trial " << trial << " eq " << i;
    }
  }
}

TEST_P(BothSolvers, RandomComplexSystemsAndTransposedMatchDenseReference) {
  bool klu = GetParam();
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  for (int trial = 0; trial < 10; trial++) {
    // Sizes run 4, 6, ..., 22 over the ten trials.
    int n = 4 + trial * 2;
    std::vector<int> eqs;
    for (int i = 1; i <= n; i++) eqs.push_back(i);
    auto pat = randomPattern(rng, eqs, 2 * n);
    Matrix M(klu);
    std::vector<double*> handles;
    for (const Pos& p : pat) handles.push_back(SMPgetElement(&M.m, p.row, p.col));
    if (klu) {
      SMPcompressKLU(&M.m);
      // The complex binding (true) returns a handle to a real/imaginary pair, written below as
      // handles[k][0] and handles[k][1].
      for (double*& h : handles) h = SMPbindLookup(&M.m, h, true);
      SMPsetKLUcomplex(&M.m, true);
    }
    ASSERT_EQ(SMPstructurePreorder(&M.m), 0);
    std::vector<std::vector<cplx>> dense(n, std::vector<cplx>(n));
    SMPzeroComplex(&M.m);
    for (size_t k = 0; k < pat.size(); k++) {
      // Diagonals get a real part of 5 plus a value in [-1, 1), off-diagonals stay within [-1, 1),
      // and every imaginary part is within [-1, 1).
      cplx v(pat[k].row == pat[k].col ? 5.0 + val(rng) : val(rng), val(rng));
      handles[k][0] += v.real();
      handles[k][1] += v.imag();
      dense[pat[k].row - 1][pat[k].col - 1] += v;
    }
    int sign = 0;
    ASSERT_EQ(SMPfactorComplex(&M.m, 1e-13, 1e-3, &sign), 0);
    std::vector<double> re(n + 2, 0.0), im(n + 2, 0.0), ret, imt;
    std::vector<cplx> b(n);
    for (int i = 1; i <= n; i++) {
      b[i - 1] = cplx(val(rng), val(rng));
      re[i] = b[i - 1].real();
      im[i] = b[i - 1].imag();
    }
    // Copies of the right-hand side are taken before the solve, because SMPsolveComplex overwrites
    // re and im with the solution and the transposed solve needs the original b.
    ret = re;
    imt = im;
    ASSERT_EQ(SMPsolveComplex(&M.m, re.data(), im.data(), nullptr, nullptr), 0);
    auto x = denseSolve(dense, b);
    for (int i = 1; i <= n; i++) {
      EXPECT_NEAR(re[i], x[i - 1].real(), 1e-10);
      EXPECT_NEAR(im[i], x[i - 1].imag(), 1e-10);
    }
    // The transposed system (no conjugation).
    std::vector<std::vector<cplx>> denseT(n, std::vector<cplx>(n));
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) denseT[i][j] = dense[j][i];
    ASSERT_EQ(SMPsolveComplexTransposed(&M.m, ret.data(), imt.data(), nullptr, nullptr), 0);
    auto xt = denseSolve(denseT, b);
    for (int i = 1; i <= n; i++) {
      EXPECT_NEAR(ret[i], xt[i - 1].real(), 1e-10) << (klu ? "KLU" : "Sparse") << " transposed";
      EXPECT_NEAR(imt[i], xt[i - 1].imag(), 1e-10);
    }
    // New values on the same structure: the complex refactorisation path.
    SMPzeroComplex(&M.m);
    for (auto& rowv : dense)
      for (auto& x : rowv) x = 0;
    for (size_t k = 0; k < pat.size(); k++) {
      // Diagonals now use 4 instead of 5, so the refactorisation works on values that differ from
      // the first factorisation.
      cplx v(pat[k].row == pat[k].col ? 4.0 + val(rng) : val(rng), val(rng));
      handles[k][0] += v.real();
      handles[k][1] += v.imag();
      dense[pat[k].row - 1][pat[k].col - 1] += v;
    }
    ASSERT_EQ(SMPrefactorComplex(&M.m, 1e-13), 0);
    std::vector<double> re2(n + 2, 0.0), im2(n + 2, 0.0);
    for (int i = 1; i <= n; i++) {
      re2[i] = b[i - 1].real();
      im2[i] = b[i - 1].imag();
    }
    ASSERT_EQ(SMPsolveComplex(&M.m, re2.data(), im2.data(), nullptr, nullptr), 0);
    auto x2 = denseSolve(dense, b);
    for (int i = 1; i <= n; i++) {
      EXPECT_NEAR(re2[i], x2[i - 1].real(), 1e-10) << (klu ? "KLU" : "Sparse") << " refactored";
      EXPECT_NEAR(im2[i], x2[i - 1].imag(), 1e-10);
    }
  }
}

TEST_P(BothSolvers, GapInEquationNumbersSolvesCorrectly) {
  bool klu = GetParam();
  // Equations 1, 2 and 5 are used; 3 and 4 never appear.
  Matrix M(klu);
  // The 3 x 3 system [[3,-1,0],[-1,4,1],[0,1,2]] is placed on equations 1, 2 and 5, with equation
  // 5 standing in for the third row and column.
  std::vector<Pos> pat = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 5}, {5, 2}, {5, 5}};
  std::vector<double> vals = {3, -1, -1, 4, 1, 1, 2};
  std::vector<double*> h;
  for (const Pos& p : pat) h.push_back(SMPgetElement(&M.m, p.row, p.col));
  if (klu) {
    SMPcompressKLU(&M.m);
    for (double*& e : h) e = SMPbindLookup(&M.m, e, false);
    // KLU counts only the equations that appear, so the gaps at 3 and 4 leave it with 3.
    EXPECT_EQ(M.m.SMPkluMatrix->KLUn, 3);
  }
  // The size follows the highest equation number used, so it is at least 5 even though only three
  // equations exist.
  EXPECT_GE(SMPsize(&M.m), 5);
  ASSERT_EQ(SMPstructurePreorder(&M.m), 0);
  SMPzeroReal(&M.m);
  for (size_t k = 0; k < h.size(); k++) *h[k] += vals[k];
  ASSERT_EQ(SMPfactorReal(&M.m, 1e-13, 1e-3, 0), 0);
  // The vector is sized by SMPsize, not by the three equations, so that index 5 is valid.
  std::vector<double> rhs(SMPsize(&M.m) + 2, 0.0);
  rhs[1] = 1;
  rhs[2] = 2;
  rhs[5] = 3;
  rhs[3] = rhs[4] = 77;  // not equations: KLU leaves them cleared
  ASSERT_EQ(SMPsolveReal(&M.m, rhs.data(), nullptr), 0);
  std::vector<std::vector<cplx>> dense = {{3, -1, 0}, {-1, 4, 1}, {0, 1, 2}};
  auto x = denseSolve(dense, {1, 2, 3});
  EXPECT_NEAR(rhs[1], x[0].real(), 1e-12);
  EXPECT_NEAR(rhs[2], x[1].real(), 1e-12);
  EXPECT_NEAR(rhs[5], x[2].real(), 1e-12);
  if (klu) {
    EXPECT_EQ(rhs[3], 0.0);
    EXPECT_EQ(rhs[4], 0.0);
  }
}

TEST_P(BothSolvers, GapInEquationNumbersComplexSolve) {
  bool klu = GetParam();
  Matrix M(klu);
  std::vector<Pos> pat = {{1, 1}, {1, 4}, {4, 1}, {4, 4}};
  std::vector<double*> h;
  for (const Pos& p : pat) h.push_back(SMPgetElement(&M.m, p.row, p.col));
  if (klu) {
    SMPcompressKLU(&M.m);
    for (double*& e : h) e = SMPbindLookup(&M.m, e, true);
    SMPsetKLUcomplex(&M.m, true);
  }
  ASSERT_EQ(SMPstructurePreorder(&M.m), 0);
  SMPzeroComplex(&M.m);
  // [[2, j],[j, 2]] x = [1, 0] -> x = [2/5, -j/5]
  h[0][0] = 2;
  h[1][1] = 1;
  h[2][1] = 1;
  h[3][0] = 2;
  // A null sign pointer is accepted here, unlike the earlier complex test which passes an int.
  ASSERT_EQ(SMPfactorComplex(&M.m, 1e-13, 1e-3, nullptr), 0);
  std::vector<double> re(SMPsize(&M.m) + 2, 0.0), im(re.size(), 0.0);
  re[1] = 1;
  ASSERT_EQ(SMPsolveComplex(&M.m, re.data(), im.data(), nullptr, nullptr), 0);
  EXPECT_NEAR(re[1], 0.4, 1e-15);
  EXPECT_NEAR(im[1], 0.0, 1e-15);
  EXPECT_NEAR(re[4], 0.0, 1e-15);
  EXPECT_NEAR(im[4], -0.2, 1e-15);
}

TEST_P(BothSolvers, SingularFactorisationAnswers102) {
  bool klu = GetParam();
  Matrix M(klu);
  double* a = SMPgetElement(&M.m, 1, 1);
  double* b = SMPgetElement(&M.m, 1, 2);
  double* c = SMPgetElement(&M.m, 2, 1);
  double* d = SMPgetElement(&M.m, 2, 2);
  if (klu) {
    SMPcompressKLU(&M.m);
    a = SMPbindLookup(&M.m, a, false);
    b = SMPbindLookup(&M.m, b, false);
    c = SMPbindLookup(&M.m, c, false);
    d = SMPbindLookup(&M.m, d, false);
  }
  ASSERT_EQ(SMPstructurePreorder(&M.m), 0);
  SMPzeroReal(&M.m);
  *a = 1;
  *b = 2;
  *c = 2;
  *d = 4;
  // The second row is twice the first, so [[1,2],[2,4]] has rank 1 and the factorisation must fail
  // with E_SINGULAR.
  EXPECT_EQ(SMPfactorReal(&M.m, 1e-13, 1e-3, 0), E_SINGULAR);
  int col = -1, row = -1;
  // The location is returned through col then row, and both must be real equation numbers, not 0
  // or the -1 they start at.
  SMPsingularAt(&M.m, &col, &row);
  EXPECT_GE(col, 1);
  EXPECT_GE(row, 1);
}

TEST_P(BothSolvers, TrashElementForGroundRequests) {
  bool klu = GetParam();
  Matrix M(klu);
  // Any request touching equation 0 (ground) returns the shared trash element, whether 0 is the
  // row or the column.
  double* t1 = SMPgetElement(&M.m, 0, 1);
  double* t2 = SMPgetElement(&M.m, 1, 0);
  double* e = SMPgetElement(&M.m, 1, 1);
  EXPECT_EQ(t1, t2);
  EXPECT_NE(t1, e);
  if (klu) {
    SMPcompressKLU(&M.m);
    // The ground requests add no position, so only (1,1) is stored.
    EXPECT_EQ(M.m.SMPkluMatrix->KLUnz, 1);
    e = SMPbindLookup(&M.m, e, false);
  }
  SMPzeroReal(&M.m);
  *t1 += 5;
  *e = 2;
  ASSERT_EQ(SMPstructurePreorder(&M.m), 0);
  ASSERT_EQ(SMPfactorReal(&M.m, 1e-13, 1e-3, 0), 0);
  std::vector<double> rhs = {0, 4, 0};
  ASSERT_EQ(SMPsolveReal(&M.m, rhs.data(), nullptr), 0);
  EXPECT_DOUBLE_EQ(rhs[1], 2.0);
}

TEST_P(BothSolvers, DeterminantBase2) {
  bool klu = GetParam();
  Matrix M(klu);
  double* a = SMPgetElement(&M.m, 1, 1);
  double* d = SMPgetElement(&M.m, 2, 2);
  if (klu) {
    SMPcompressKLU(&M.m);
    a = SMPbindLookup(&M.m, a, false);
    d = SMPbindLookup(&M.m, d, false);
  }
  SMPstructurePreorder(&M.m);
  SMPzeroReal(&M.m);
  *a = 3;
  *d = 8;  // det 24 = 0.75 * 2^5
  ASSERT_EQ(SMPfactorReal(&M.m, 1e-13, 1e-3, 0), 0);
  SPcomplex det10;
  int p10 = 0;
  SMPdeterminant(&M.m, &det10, &p10);
  // SMPdeterminant gives a mantissa and a base-10 exponent, so the product rebuilds 24.
  EXPECT_NEAR(det10.real * std::pow(10.0, p10), 24.0, 1e-12);
  double mant[2];
  int p2 = 0;
  // The checks below require a mantissa of magnitude in [1, 2), so 24 must come back as 1.5 with a
  // base-2 exponent of 4.
  SMPdeterminantBase2(&M.m, mant, &p2);
  EXPECT_NEAR(std::ldexp(mant[0], p2), 24.0, 1e-9);
  EXPECT_GE(std::fabs(mant[0]), 1.0);
  EXPECT_LT(std::fabs(mant[0]), 2.0);
}

// Each BothSolvers test runs twice, named Sparse for the false parameter and KLU for the true one.
INSTANTIATE_TEST_SUITE_P(Solvers, BothSolvers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "KLU" : "Sparse"; });

TEST(KLU, SamePositionTwiceBindsToOneValue) {
  Matrix M(true);
  double* h1 = SMPgetElement(&M.m, 2, 3);
  double* h2 = SMPgetElement(&M.m, 2, 3);
  // Before compression, two requests for the same position return different pointers.
  EXPECT_NE(h1, h2);
  SMPgetElement(&M.m, 2, 2);
  SMPgetElement(&M.m, 3, 3);
  SMPcompressKLU(&M.m);
  // The duplicate (2,3) merges, leaving the three distinct positions (2,3), (2,2) and (3,3).
  EXPECT_EQ(M.m.SMPkluMatrix->KLUnz, 3);
  EXPECT_EQ(SMPbindLookup(&M.m, h1, false), SMPbindLookup(&M.m, h2, false));
  EXPECT_NE(SMPbindLookup(&M.m, h1, false), nullptr);
  // SMPfindElement in KLU mode returns the same bound value as the lookup, and returns nullptr for
  // a position never requested.
  EXPECT_EQ(SMPfindElement(&M.m, 2, 3, 0), SMPbindLookup(&M.m, h1, false));
  EXPECT_EQ(SMPfindElement(&M.m, 3, 2, 0), nullptr) << "KLU never creates a position";
}

TEST(KLU, EmptyMatrixPrintsAndSucceeds) {
  Matrix M(true);
  SMPcompressKLU(&M.m);
  testing::internal::CaptureStderr();
  // On an empty KLU matrix the preorder, factor and solve each print their own message to standard
  // error and still return 0, as all three checks here require.
  EXPECT_EQ(SMPstructurePreorder(&M.m), 0);
  EXPECT_EQ(SMPfactorReal(&M.m, 1e-13, 1e-3, 0), 0);
  double rhs[2] = {0, 0};
  EXPECT_EQ(SMPsolveReal(&M.m, rhs, nullptr), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error (PreOrder): KLU Matrix is empty\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Error (Factor): KLU Matrix is empty\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Error (Solve): KLU Matrix is empty\n"), std::string::npos) << err;
}

TEST(KLU, SolveWithoutFactorisationIsAnError) {
  Matrix M(true);
  double* a = SMPgetElement(&M.m, 1, 1);
  SMPcompressKLU(&M.m);
  *SMPbindLookup(&M.m, a, false) = 1;
  SMPstructurePreorder(&M.m);
  double rhs[3] = {0, 1, 0};
  testing::internal::CaptureStderr();
  int err = SMPsolveReal(&M.m, rhs, nullptr);
  std::string text = testing::internal::GetCapturedStderr();
  EXPECT_NE(err, 0) << "a failed solve must not pass for a solution";
  EXPECT_NE(text.find("Error (Solve): KLUnumeric object is NULL. A problem occurred\n"), std::string::npos) << text;
}

TEST(KLU, DiagonalGminAddedOnlyWhenFlagged) {
  Matrix M(true);
  double* a = SMPgetElement(&M.m, 1, 1);
  SMPcompressKLU(&M.m);
  a = SMPbindLookup(&M.m, a, false);
  SMPstructurePreorder(&M.m);
  *a = 1.0;
  // With KLUdiagGmin cleared, a gmin of 0.5 passed to the factorisation leaves the stored diagonal
  // at 1.
  M.m.SMPkluMatrix->KLUdiagGmin = 0;
  SMPfactorReal(&M.m, 1e-13, 1e-3, 0.5);
  EXPECT_EQ(*a, 1.0);
  M.m.SMPkluMatrix->KLUdiagGmin = 1;
  // With the flag set, the refactorisation adds the 0.5 to the diagonal in place, so the bound
  // value reads 1.5 afterwards.
  SMPrefactorReal(&M.m, 1e-13, 0.5);
  EXPECT_EQ(*a, 1.5);
}

TEST(KLU, PrintMatrixGoesToStandardError) {
  Matrix M(true);
  double* a = SMPgetElement(&M.m, 1, 1);
  double* b = SMPgetElement(&M.m, 2, 1);
  SMPcompressKLU(&M.m);
  *SMPbindLookup(&M.m, a, false) = 1.5;
  *SMPbindLookup(&M.m, b, false) = -2;
  testing::internal::CaptureStderr();
  // The file name is passed, but only the text on standard error is checked: one tab-separated
  // Row, Col, Value line per stored entry.
  SMPprintMatrix(&M.m, "ignored-file.txt");
  std::string text = testing::internal::GetCapturedStderr();
  EXPECT_EQ(text, "Row: 1\tCol: 1\tValue: 1.5\nRow: 2\tCol: 1\tValue: -2\n");
}

TEST(KLUextra, ConversionScalingAndProduct) {
  // Columns: 0 -> rows {0, 2}, 1 -> none, 2 -> row 1.
  int ap[] = {0, 2, 2, 3};
  int ai[] = {0, 2, 1};
  double ax[] = {1, 2, 3};
  int rp[4], rj[3];
  double rx[3];
  klu_common c;
  klu_defaults(&c);
  // Converted to rows, row 0 has column 0 (value 1), row 1 has column 2 (value 3) and row 2 has
  // column 0 (value 2), giving one entry per row.
  ASSERT_EQ(klu_csc_to_csr(ap, ai, ax, rp, rj, rx, 3, 3, &c), 1);
  EXPECT_EQ(std::vector<int>(rp, rp + 4), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(std::vector<int>(rj, rj + 3), (std::vector<int>{0, 2, 0}));
  int map[] = {0, 1, 2};
  double x[] = {1, 1, 1}, y[3];
  // With identity maps and x all ones, each y[i] is the sum of row i: 1, 3 and 2.
  ASSERT_EQ(klu_csr_matvec(rp, rj, rx, y, x, map, map, 3, &c), 1);
  EXPECT_EQ(y[0], 1);
  EXPECT_EQ(y[1], 3);
  EXPECT_EQ(y[2], 2);
  // Scaling by 0.0 zeroes every value.
  ASSERT_EQ(klu_scale_values(ap, ax, 3, &c, 0.0), 1);
  EXPECT_EQ(ax[0] + ax[1] + ax[2], 0.0);
  // A null value array fails with 0 and sets the status to KLU_INVALID; a null common block also
  // fails with 0.
  EXPECT_EQ(klu_scale_values(ap, nullptr, 3, &c, 1.0), 0);
  EXPECT_EQ(c.status, KLU_INVALID);
  EXPECT_EQ(klu_scale_values(ap, ax, 3, nullptr, 1.0), 0);
}

}  // namespace

namespace {

// The matrix of an N x N resistor grid with a voltage source branch at one corner and a load
// at the other, factored on one solver (scaled by 1.5 for a refactorisation on the second
// pass); returns the solution of a 1 V source.
struct GridRun {
  std::vector<double> solution;
  long visits = 0, ops = 0;  // work of the Sparse ordering
};

// Builds the grid, factors it on the chosen solver, refactors with every value scaled by 1.5, and
// returns the solution of that second pass together with the Sparse ordering work from the first
// pass.
GridRun solveGrid(int n, bool klu) {
  GridRun out;
  Matrix M(klu);
  std::vector<double*> h;
  std::vector<double> v;
  // Grid nodes are numbered row by row from 1, so node (r, c) is equation r * n + c + 1 and the
  // last node is n * n.
  auto id = [n](int r, int c) { return r * n + c + 1; };
  // Stamps a conductance g between equations a and b: +g on both diagonals and -g on both
  // off-diagonals, keeping one handle and one value per stamped entry.
  auto stamp = [&](int a, int b, double g) {
    for (auto [r, c, s] : {std::tuple{a, a, 1.0}, {b, b, 1.0}, {a, b, -1.0}, {b, a, -1.0}}) {
      h.push_back(SMPgetElement(&M.m, r, c));
      v.push_back(s * g);
    }
  };
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++) {
      // Horizontal conductances cycle through 1..7 and vertical ones through 1..5, so the values
      // vary across the grid.
      if (c + 1 < n) stamp(id(r, c), id(r, c + 1), 1.0 + (r * 3 + c) % 7);
      if (r + 1 < n) stamp(id(r, c), id(r + 1, c), 1.0 + (r + 2 * c) % 5);
    }
  // The voltage source gets its own branch equation after the n * n node equations, coupled to
  // node 1 by the two unit stamps below.
  int br = n * n + 1;
  h.push_back(SMPgetElement(&M.m, 1, br));
  v.push_back(1.0);
  h.push_back(SMPgetElement(&M.m, br, 1));
  v.push_back(1.0);
  h.push_back(SMPgetElement(&M.m, n * n, n * n));  // a load at the far corner
  v.push_back(0.5);
  if (klu) {
    SMPcompressKLU(&M.m);
    for (double*& e : h) e = SMPbindLookup(&M.m, e, false);
  }
  EXPECT_EQ(SMPstructurePreorder(&M.m), 0);
  for (int pass = 0; pass < 2; pass++) {
    SMPzeroReal(&M.m);
    // On pass 1 every stamp, including the source's unit entries, is scaled by 1.5; the branch row
    // then reads 1.5 v1 = 1, so v1 = 1 / 1.5.
    for (size_t k = 0; k < h.size(); k++) *h[k] += v[k] * (pass ? 1.5 : 1.0);
    int err = pass == 0 ? SMPfactorReal(&M.m, 1e-13, 1e-3, 0) : SMPrefactorReal(&M.m, 1e-13, 0);
    EXPECT_EQ(err, 0);
    // The ordering work is read only for Sparse and only after the first factorisation, the one
    // that chooses the ordering.
    if (pass == 0 && !klu) spOrderingWork(M.m.SPmatrix, &out.visits, &out.ops);
    std::vector<double> rhs(br + 2, 0.0);
    // The only source term is the 1 V on the branch equation.
    rhs[br] = 1.0;
    EXPECT_EQ(SMPsolveReal(&M.m, rhs.data(), nullptr), 0);
    if (pass == 1) out.solution = rhs;
  }
  return out;
}

// Markowitz ordering with many row and column exchanges; both solvers must agree, before
// and after a refactorisation.
TEST(BothSolversGrid, GridSolutionsAgree) {
  const int n = 25;
  // A 25 x 25 grid gives 626 equations.
  GridRun sparse = solveGrid(n, false), klu = solveGrid(n, true);
  for (int i = 1; i <= n * n + 1; i++) EXPECT_NEAR(sparse.solution[i], klu.solution[i], 1e-12) << "equation " << i;
  // From the scaled branch row, node 1 must sit at 2/3 V on both solvers.
  EXPECT_NEAR(sparse.solution[1], 1.0 / 1.5, 1e-12) << "the source stamps were scaled by 1.5";
}

// Large grids: the same node voltages from both solvers, and an ordering whose element
// visits per pivot stay within a fixed multiple of its arithmetic (the exchanges and the
// search for fill-ins must not walk whole lines).
TEST(BothSolversGrid, LargeGridsAgreeAndOrderingWorkTracksTheFill) {
  for (int n : {50, 100, 200}) {
    GridRun sparse = solveGrid(n, false), klu = solveGrid(n, true);
    ASSERT_EQ(sparse.solution.size(), klu.solution.size());
    for (int i = 1; i <= n * n + 1; i++)
      ASSERT_NEAR(sparse.solution[i], klu.solution[i], 1e-9) << "grid " << n << ", equation " << i;
    // Each of the n * n + 1 equations takes one pivot, so the work totals are divided by it for a
    // per-pivot figure.
    const double pivots = n * n + 1.0;
    const double visitsPerPivot = sparse.visits / pivots, opsPerPivot = sparse.ops / pivots;
    // The visit count may exceed six times the multiply-adds only by a fixed 200 per pivot, so it
    // must grow with the arithmetic and not with the grid size.
    EXPECT_LT(visitsPerPivot, 6.0 * opsPerPivot + 200.0)
        << "grid " << n << ": " << visitsPerPivot << " element visits and " << opsPerPivot
        << " multiply-adds per pivot";
  }
}

}  // namespace
