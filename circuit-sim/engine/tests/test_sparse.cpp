// The Sparse package on hand-checkable matrices: solves, pivoting and reordering,
// singular matrices, the zero-diagonal preorder, determinant, transposed and complex
// solves, and the print and file formats.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <fstream>
#include <sstream>
#include <vector>

#include "spdefs.h"
#include "spmatrix.h"
#include "testkit.h"

namespace {

struct Entry {
  int row, col;
  double value;
};

// Creates a growable real or complex matrix and adds each entry's value with +=, so a repeated
// position sums its values.
SparseMatrix* build(const std::vector<Entry>& entries, int complex = 0) {
  int err = 0;
  SparseMatrix* m = spMatrixNew(0, complex, &err);
  EXPECT_EQ(err, 0);
  for (const Entry& e : entries) spElementAt(m, e.row, e.col)->Real += e.value;
  return m;
}

// Reloads values on an existing matrix: spZeroMatrix clears every value first, then the entries
// are summed in again.
void load(SparseMatrix* m, const std::vector<Entry>& entries) {
  spZeroMatrix(m);
  for (const Entry& e : entries) spElementAt(m, e.row, e.col)->Real += e.value;
}

// [[4,1,0],[1,3,1],[0,1,2]] x = [1,2,3] -> exact solution computed by hand.
const std::vector<Entry> kTridiag = {{1, 1, 4}, {1, 2, 1}, {2, 1, 1}, {2, 2, 3}, {2, 3, 1}, {3, 2, 1}, {3, 3, 2}};

TEST(Sparse, SolvesTridiagonalSystem) {
  SparseMatrix* m = build(kTridiag);
  // The factorisation is asked to order and factor in one call; the solve below then writes x over
  // b in place.
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0.0, 1), 0);
  std::vector<double> b = {0, 1, 2, 3};
  spSolveSystem(m, b.data(), b.data(), nullptr, nullptr);
  // 4x+y=1, x+3y+z=2, y+2z=3 -> x = 2/9, y = 1/9, z = 13/9
  double r1 = 4 * b[1] + b[2] - 1, r2 = b[1] + 3 * b[2] + b[3] - 2, r3 = b[2] + 2 * b[3] - 3;
  EXPECT_NEAR(r1, 0, 1e-14);
  EXPECT_NEAR(r2, 0, 1e-14);
  EXPECT_NEAR(r3, 0, 1e-14);
  EXPECT_NEAR(b[1], 2.0 / 9, 1e-14);
  EXPECT_NEAR(b[2], 1.0 / 9, 1e-14);
  EXPECT_NEAR(b[3], 13.0 / 9, 1e-14);
  spMatrixFree(m);
}

TEST(Sparse, QuickFactorReusesOrderAndAgreesWithFullFactor) {
  SparseMatrix* m = build(kTridiag);
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0.0, 1), 0);
  // New values, same structure: the quick path must give the same answer as a fresh order.
  std::vector<Entry> scaled = kTridiag;
  for (Entry& e : scaled) e.value *= 2;
  load(m, scaled);
  ASSERT_EQ(spQuickFactor(m), 0);
  std::vector<double> b = {0, 1, 2, 3};
  // Doubling every entry halves the solution: 1/9, 1/18 and 13/18.
  spSolveSystem(m, b.data(), b.data(), nullptr, nullptr);
  EXPECT_NEAR(b[1], 1.0 / 9, 1e-14);
  EXPECT_NEAR(b[2], 1.0 / 18, 1e-14);
  EXPECT_NEAR(b[3], 13.0 / 18, 1e-14);
  // A tridiagonal matrix factored in this order needs no fill-ins.
  EXPECT_EQ(spFillCount(m), 0);
  spMatrixFree(m);
}

TEST(Sparse, PivotsAwayFromZeroDiagonal) {
  // [[0,1],[1,0]] needs an off-diagonal pivot.
  SparseMatrix* m = build({{1, 2, 1}, {2, 1, 1}});
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0.0, 1), 0);
  std::vector<double> b = {0, 5, 7};
  spSolveSystem(m, b.data(), b.data(), nullptr, nullptr);
  EXPECT_DOUBLE_EQ(b[1], 7);
  EXPECT_DOUBLE_EQ(b[2], 5);
  int exp = 0;
  double mant = 0;
  spComputeDeterminant(m, &exp, &mant, nullptr);
  // One row or column exchange makes the determinant of [[0,1],[1,0]] come out as -1.
  EXPECT_DOUBLE_EQ(mant * std::pow(10.0, exp), -1.0) << "one exchange flips the sign";
  spMatrixFree(m);
}

TEST(Sparse, ThresholdPivotingPrefersLargeElement) {
  // A tiny diagonal with a large element below it must not be used as pivot.
  SparseMatrix* m = build({{1, 1, 1e-10}, {1, 2, 1}, {2, 1, 1}, {2, 2, 1}});
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0.0, 1), 0);
  std::vector<double> b = {0, 1, 2};
  spSolveSystem(m, b.data(), b.data(), nullptr, nullptr);
  // x + y = 2, 1e-10 x + y = 1 -> x = 1/(1-1e-10), y = 1 - 1e-10 x
  EXPECT_NEAR(b[1], 1.0 / (1 - 1e-10), 1e-12);
  EXPECT_NEAR(b[2], 1 - 1e-10 / (1 - 1e-10), 1e-12);
  spMatrixFree(m);
}

TEST(Sparse, ReorderAfterPivotBecomesTooSmall) {
  SparseMatrix* m = build({{1, 1, 2}, {1, 2, 1}, {2, 1, 1}, {2, 2, 2}});
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0.0, 1), 0);
  // Same structure, first diagonal now tiny: the reuse path rejects it and reorders.
  load(m, {{1, 1, 1e-12}, {1, 2, 1}, {2, 1, 1}, {2, 2, 2}});
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0.0, 1), 0);
  std::vector<double> b = {0, 1, 1};
  spSolveSystem(m, b.data(), b.data(), nullptr, nullptr);
  double r1 = 1e-12 * b[1] + b[2] - 1, r2 = b[1] + 2 * b[2] - 1;
  EXPECT_NEAR(r1, 0, 1e-12);
  EXPECT_NEAR(r2, 0, 1e-12);
  spMatrixFree(m);
}

TEST(Sparse, SingularMatrixReportsLocation) {
  SparseMatrix* m = build({{1, 1, 1}, {1, 2, 1}, {2, 1, 1}, {2, 2, 1}});
  EXPECT_EQ(spOrderFactor(m, nullptr, 0.001, 0.0, 1), spSINGULAR);
  int row = 0, col = 0;
  spSingularLocation(m, &row, &col);
  EXPECT_GT(row, 0);
  EXPECT_GT(col, 0);
  std::string text;
  {
    char* buf = nullptr;
    size_t len = 0;
    // spPrintError writes to a FILE, so it is captured in memory; fclose flushes the stream before
    // the buffer is read, and the buffer is freed afterwards.
    FILE* f = open_memstream(&buf, &len);
    spPrintError(m, f, nullptr);
    fclose(f);
    text = buf;
    free(buf);
  }
  EXPECT_NE(text.find("sparse: fatal error, singular matrix detected at row"), std::string::npos) << text;
  spMatrixFree(m);
}

TEST(Sparse, QuickFactorOfZeroPivotIsSingular) {
  SparseMatrix* m = build({{1, 1, 1}, {2, 2, 1}});
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0.0, 1), 0);
  load(m, {{1, 1, 1}, {2, 2, 0}});
  // An exact zero pivot on the quick path is reported as spSINGULAR.
  EXPECT_EQ(spQuickFactor(m), spSINGULAR);
  // A tiny but nonzero pivot passes the quick path.
  load(m, {{1, 1, 1}, {2, 2, 1e-300}});
  // The quick path accepts 1e-300 here, although a full ordering with a 0.001 threshold is not
  // involved.
  EXPECT_EQ(spQuickFactor(m), 0);
  spMatrixFree(m);
}

TEST(Sparse, TrashElementForGround) {
  SparseMatrix* m = build({{1, 1, 1}});
  SparseElement* t = spElementAt(m, 0, 1);
  EXPECT_EQ(t, spTrashElement(m));
  t->Real += 99;
  // The trash element is not counted, so the total stays at the one real element.
  EXPECT_EQ(spElementTotal(m), 1);
  spZeroMatrix(m);
  // spZeroMatrix clears the trash element as well, removing the 99 written to it.
  EXPECT_EQ(spTrashElement(m)->Real, 0.0);
  spMatrixFree(m);
}

TEST(Sparse, ExternalNumbersOutOfOrderAndGrowth) {
  int err = 0;
  SparseMatrix* m = spMatrixNew(3, 0, &err);
  // A requested size of 3 allocates room for 6 internal and 6 external numbers.
  EXPECT_EQ(m->AllocatedSize, 6);
  EXPECT_EQ(m->AllocatedExtSize, 6);
  spElementAt(m, 10, 10)->Real = 2;
  EXPECT_EQ(m->AllocatedExtSize, 10) << "max(10, 9)";
  // Internal numbers are handed out in order of first use, not by external value.
  EXPECT_EQ(m->ExtToIntRowMap[10], 1) << "first number used gets internal 1";
  spElementAt(m, 5, 5)->Real = 4;
  spElementAt(m, 10, 5)->Real = 1;
  spElementAt(m, 3, 3)->Real = 1;  // the third internal number the size asked for
  // Asking for the external size reports the largest external number used, 10.
  EXPECT_EQ(spMatrixSize(m, 1), 10);
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0, 1), 0);
  std::vector<double> b(11, 0.0);
  b[10] = 2;
  b[5] = 4;
  b[3] = 1;
  spSolveSystem(m, b.data(), b.data(), nullptr, nullptr);
  // Equation 5 reads 4 x5 = 4, so x5 = 1; equation 10 reads 2 x10 + x5 = 2, so x10 = 0.5.
  EXPECT_DOUBLE_EQ(b[5], 1.0);
  EXPECT_DOUBLE_EQ(b[10], 0.5);
  spMatrixFree(m);
}

TEST(Sparse, PreorderSwapsVoltageSourceTwins) {
  // MNA of a voltage source V=3 on node 1 with a 1-ohm resistor: [[1,1],[1,0]]; the
  // branch column has no diagonal.
  SparseMatrix* m = build({{1, 1, 1}, {1, 2, 1}, {2, 1, 1}});
  // Before the preorder the branch column 2 has no diagonal element.
  EXPECT_EQ(m->Diag[2], nullptr);
  spPreorderZeroDiagonals(m);
  EXPECT_NE(m->Diag[1], nullptr);
  EXPECT_NE(m->Diag[2], nullptr);
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0, 1), 0);
  std::vector<double> b = {0, 0, 3};
  spSolveSystem(m, b.data(), b.data(), nullptr, nullptr);
  // Row 2 gives x1 = 3 and row 1 gives x1 + x2 = 0, so x2 = -3.
  EXPECT_DOUBLE_EQ(b[1], 3.0);
  EXPECT_DOUBLE_EQ(b[2], -3.0);
  spMatrixFree(m);
}

TEST(Sparse, PreorderLeavesFactoredMatrixAlone) {
  SparseMatrix* m = build({{1, 1, 1}, {1, 2, 1}, {2, 1, 1}});
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0, 1), 0);
  load(m, {{1, 1, 1}, {1, 2, 1}, {2, 1, 1}});
  // After a factorisation the preorder must leave the diagonal pointers as they are.
  SparseElement* d1 = m->Diag[1];
  SparseElement* d2 = m->Diag[2];
  spPreorderZeroDiagonals(m);
  EXPECT_EQ(m->Diag[1], d1);
  EXPECT_EQ(m->Diag[2], d2);
  spMatrixFree(m);
}

TEST(Sparse, DeterminantOfDiagonalAndSingular) {
  SparseMatrix* m = build({{1, 1, 2}, {2, 2, 5}});
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0, 1), 0);
  int exp = 0;
  double mant = 0;
  spComputeDeterminant(m, &exp, &mant, nullptr);
  // det = 2 * 5 = 10, reported as mantissa 1 with base-10 exponent 1.
  EXPECT_DOUBLE_EQ(mant, 1.0);
  EXPECT_EQ(exp, 1);
  spMatrixFree(m);

  m = build({{1, 1, 1}, {1, 2, 2}, {2, 1, 2}, {2, 2, 4}});
  EXPECT_EQ(spOrderFactor(m, nullptr, 0.001, 0, 1), spSINGULAR);
  // The flags are set by hand so that spComputeDeterminant runs on the failed factorisation.
  m->Factored = 1;  // the determinant of a failed factorisation is 0
  m->NeedsOrdering = 0;
  spComputeDeterminant(m, &exp, &mant, nullptr);
  EXPECT_EQ(mant, 0.0);
  EXPECT_EQ(exp, 0);
  spMatrixFree(m);
}

TEST(Sparse, TransposedSolveOfNonsymmetricMatrix) {
  std::vector<Entry> a = {{1, 1, 2}, {1, 2, 1}, {2, 2, 3}};
  SparseMatrix* m = build(a);
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0, 1), 0);
  std::vector<double> b = {0, 1, 1}, bt = {0, 1, 1};
  spSolveSystem(m, b.data(), b.data(), nullptr, nullptr);
  spSolveWithTranspose(m, bt.data(), bt.data(), nullptr, nullptr);
  // A x = b: 2x + y = 1, 3y = 1 -> y = 1/3, x = 1/3. A^T x = b: 2x = 1, x + 3y = 1 -> x=1/2, y=1/6.
  EXPECT_NEAR(b[1], 1.0 / 3, 1e-15);
  EXPECT_NEAR(b[2], 1.0 / 3, 1e-15);
  EXPECT_NEAR(bt[1], 0.5, 1e-15);
  EXPECT_NEAR(bt[2], 1.0 / 6, 1e-15);
  spMatrixFree(m);
}

TEST(Sparse, ComplexSolveAndRefactor) {
  int err = 0;
  SparseMatrix* m = spMatrixNew(0, 1, &err);
  // [[1+j, 2],[0, 1-j]] x = [3+j, 2]
  SparseElement* a11 = spElementAt(m, 1, 1);
  SparseElement* a12 = spElementAt(m, 1, 2);
  SparseElement* a22 = spElementAt(m, 2, 2);
  for (int pass = 0; pass < 2; pass++) {
    spZeroMatrix(m);
    a11->Real = 1;
    a11->Imag = 1;
    a12->Real = 2;
    a22->Real = 1;
    a22->Imag = -1;
    ASSERT_EQ(pass == 0 ? spOrderFactor(m, nullptr, 0.001, 0, 1) : spQuickFactor(m), 0);
    std::vector<double> br = {0, 3, 2}, bi = {0, 1, 0};
    spSolveSystem(m, br.data(), br.data(), bi.data(), bi.data());
    // x2 = 2/(1-j) = 1+j; x1 = (3+j - 2(1+j))/(1+j) = (1-j)/(1+j) = -j
    EXPECT_NEAR(br[2], 1, 1e-15);
    EXPECT_NEAR(bi[2], 1, 1e-15);
    EXPECT_NEAR(br[1], 0, 1e-15);
    EXPECT_NEAR(bi[1], -1, 1e-15);
  }
  spMatrixFree(m);
}

TEST(Sparse, MatrixVectorProducts) {
  SparseMatrix* m = build({{1, 1, 2}, {1, 2, 1}, {2, 2, 3}});
  // x[0] is unused; A = [[2,1],[0,3]] and x = [1,2] give A x = [4,6] and the transposed product
  // [2,7].
  std::vector<double> x = {0, 1, 2}, y(3), yt(3);
  spMatVec(m, y.data(), x.data(), nullptr, nullptr);
  spMatVecTransposed(m, yt.data(), x.data(), nullptr, nullptr);
  EXPECT_EQ(y[1], 4);
  EXPECT_EQ(y[2], 6);
  EXPECT_EQ(yt[1], 2);
  EXPECT_EQ(yt[2], 7);
  spMatrixFree(m);
}

// Runs f and returns whatever it printed to standard output.
std::string captureStdout(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

TEST(Sparse, PrintMatrixFormat) {
  std::vector<Entry> entries;
  // A 10 x 10 diagonal with values 1..10 plus 0.5 at (1,10): 11 stored elements out of 100, which
  // the summary reports as 11.00% density.
  for (int i = 1; i <= 10; i++) entries.push_back({i, i, static_cast<double>(i)});
  entries.push_back({1, 10, 0.5});
  SparseMatrix* m = build(entries);
  // The printout is split into blocks of columns, seven then three here, and zero positions appear
  // as "...".
  std::string out = captureStdout([&] { spPrintMatrix(m, 0, 1, 1); });
  EXPECT_EQ(out.rfind("MATRIX SUMMARY\n\nSize of matrix = 10 x 10.\n\nMatrix before factorization:\n", 0), 0u) << out;
  // Two blocks: columns 1..7 then 8..10.
  EXPECT_NE(out.find("    " "         1         2         3         4         5         6         7\n\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("    " "         8         9        10\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("   1         1       ...       ...       ...       ...       ...       ...\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("\nLargest element in matrix = 10.\nSmallest element in matrix = 0.5.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nDensity = 11.00%.\nNumber of originals = 11.\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Number of fill-ins"), std::string::npos) << "not shown before ordering";
  spMatrixFree(m);
}

TEST(Sparse, WriteMatrixAndVectorFiles) {
  testkit::TempDir dir;
  SparseMatrix* m = build({{1, 1, 2}, {2, 1, -1}, {2, 2, 0.25}});
  std::string path = dir.path() + "/m.txt";
  ASSERT_EQ(spWriteMatrix(m, path.c_str(), "Circuit Matrix", 0, 1, 1), 1);
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  // The file holds the title, then the size and type, then one tab-separated row, column, value
  // line per element, closed by a 0 0 0.0 line.
  EXPECT_EQ(ss.str(), "Circuit Matrix\n2\treal\n1\t1\t2\n2\t1\t-1\n2\t2\t0.25\n0\t0\t0.0\n");
  std::vector<double> rhs = {0, 1.5, -2};
  std::string out = captureStdout([&] { spWriteVector(m, nullptr, rhs.data(), nullptr); });
  // The vector is written from index 1 onward, one value per line.
  EXPECT_EQ(out, "1.5\n-2\n");
  // A path in a directory that does not exist makes spWriteMatrix return 0.
  EXPECT_EQ(spWriteMatrix(m, (dir.path() + "/no/such/dir/m.txt").c_str(), "x", 0, 1, 1), 0);
  spMatrixFree(m);
}

TEST(Sparse, FillinsAreClearAfterCompiledRefactor) {
  // A 6 x 6 grid Laplacian: any ordering makes fill-ins, and the refactor path leaves them
  // holding old factors until something reads them.
  std::vector<Entry> a;
  const int side = 6, n = side * side;
  // Node (r, c) is equation r * side + c + 1, and the couplings differ in each direction, so the
  // matrix is not symmetric.
  auto id = [](int r, int c) { return r * side + c + 1; };
  for (int r = 0; r < side; r++)
    for (int c = 0; c < side; c++) {
      a.push_back({id(r, c), id(r, c), 4.5});
      if (c + 1 < side) {
        a.push_back({id(r, c), id(r, c + 1), -1.0});
        a.push_back({id(r, c + 1), id(r, c), -1.2});
      }
      if (r + 1 < side) {
        a.push_back({id(r, c), id(r + 1, c), -0.9});
        a.push_back({id(r + 1, c), id(r, c), -1.1});
      }
    }
  SparseMatrix* m = build(a);
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0, 1), 0);
  // The same values are loaded again and refactored on the quick path, which keeps the ordering
  // and its fill-ins.
  load(m, a);
  ASSERT_EQ(spQuickFactor(m), 0);
  // A product of the freshly loaded matrix must not see old factors in the fill-ins.
  load(m, a);
  std::vector<double> x(n + 1, 1.0), y(n + 1, 0.0), ref(n + 1, 0.0);
  // Index 0 is not an equation; with x all ones at 1..n, each y[i] must equal the sum of row i's
  // loaded entries.
  x[0] = 0;
  spMatVec(m, y.data(), x.data(), nullptr, nullptr);
  // These row sums serve as the reference product and also as a right-hand side whose exact
  // solution is all ones.
  for (const Entry& e : a) ref[e.row] += e.value;
  for (int i = 1; i <= n; i++) EXPECT_NEAR(y[i], ref[i], 1e-12) << "row " << i;
  // A full factorisation reusing the order must also start from clean fill-ins.
  ASSERT_EQ(spOrderFactor(m, nullptr, 0.001, 0, 1), 0);
  std::vector<double> b2 = ref;
  spSolveSystem(m, b2.data(), b2.data(), nullptr, nullptr);
  for (int i = 1; i <= n; i++) EXPECT_NEAR(b2[i], 1.0, 1e-12) << "x" << i;
  // The ordering makes fill-ins on this grid, so the fill-in checks above do run over real fill-in
  // elements.
  EXPECT_GT(spFillCount(m), 0);
  spMatrixFree(m);
}

}  // namespace
