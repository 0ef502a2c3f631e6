// The KLU branch of the solver matrix interface: element requests are recorded during
// device set-up, compressed once into column arrays (closing gaps in the equation
// numbering), bound to the devices, then factored and solved by the KLU library.

#include <klu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "alloc.h"
#include "cktdefs.h"
#include "enghooks.h"
#include "klu_extra.h"
#include "smp_klu.h"

namespace smpklu {
namespace {

// Request cells are handed out from blocks of this many doubles. A block is never resized or
// moved, so each handle stays a distinct, valid address until destroy.
constexpr int CELLS_PER_BLOCK = 1024;

// KLUmatrix keeps the KLU objects as void pointers; these casts restore their library types.
klu_common* common(KLUmatrix* k) { return static_cast<klu_common*>(k->KLUcommon); }
klu_symbolic* symbolic(KLUmatrix* k) { return static_cast<klu_symbolic*>(k->KLUsymbolic); }
klu_numeric* numeric(KLUmatrix* k) { return static_cast<klu_numeric*>(k->KLUnumeric); }

// A purely digital circuit: the current circuit has event-driven nodes and no analog
// equations. The solver then has nothing to do.
bool eventOnly(KLUmatrix* k) {
  // Only an empty analog matrix qualifies. The event-node hook is optional, and without it the
  // answer is false.
  if (k->KLUn != 0 || !ENGcurrentCircuit || !ENGhook.evt_node_count) return false;
  return ENGhook.evt_node_count(ENGcurrentCircuit) > 0;
}

// Prints only in debug mode. KLU's 0-based singular column is shown 1-based.
void printSingular(const char* what, KLUmatrix* k) {
  if (!ENGcvdebug()) return;
  ENGprintf(stderr, "Warning (%s): KLU Matrix is SINGULAR\n", what);
  ENGprintf(stderr, "  Numerical Rank: %d\n", common(k)->numerical_rank);
  ENGprintf(stderr, "  Singular Node: %d\n", common(k)->singular_col + 1);
}

// Frees only the arrays that compress builds and nulls each pointer, so compress can run again and
// destroy can follow. The KLU objects, pending requests and request cells are left alone.
void freeArrays(KLUmatrix* k) {
  tfree(k->KLUcolPtr);
  tfree(k->KLUrowIdx);
  tfree(k->KLUvalues);
  tfree(k->KLUvaluesComplex);
  tfree(k->KLUwork);
  tfree(k->KLUworkComplex);
  tfree(k->KLUbind);
  tfree(k->KLUindexMap);
  tfree(k->KLUdiag);
  tfree(k->KLUextToInt);
  k->KLUcolPtr = k->KLUrowIdx = nullptr;
  k->KLUvalues = k->KLUvaluesComplex = k->KLUwork = k->KLUworkComplex = nullptr;
  k->KLUbind = nullptr;
  k->KLUindexMap = k->KLUextToInt = nullptr;
  k->KLUdiag = nullptr;
}

void addDiagGmin(KLUmatrix* k, double gmin) {
  // Adds through KLUdiag straight into the loaded real values, so it must run after the load and
  // before factoring. Equations without a diagonal position are skipped. The whole pass is off
  // unless bit 0 of KLUdiagGmin is set.
  if (!(k->KLUdiagGmin & 1) || gmin == 0.0) return;
  for (int i = 0; i < k->KLUn; i++)
    if (k->KLUdiag[i]) *k->KLUdiag[i] += gmin;
}

}  // namespace

int create(SMPmatrix* m, int size) {
  KLUmatrix* k = TMALLOC(KLUmatrix, 1);
  klu_common* c = TMALLOC(klu_common, 1);
  klu_defaults(c);
  c->memgrow = m->CKTkluMemGrowFactor;
  k->KLUcommon = c;
  // KLUn starts as the requested size and is replaced by the compressed count in compress. The
  // trash holds two doubles, so a complex pair written to row or column 0 still fits.
  k->KLUn = size;
  k->KLUtrash = TMALLOC(double, 2);
  m->SMPkluMatrix = k;
  return 0;
}

void destroy(SMPmatrix* m) {
  KLUmatrix* k = m->SMPkluMatrix;
  if (!k) return;
  // The numeric and symbolic objects are released through the common object, so the common is
  // freed only after them.
  klu_common* c = common(k);
  if (k->KLUnumeric) {
    klu_numeric* n = numeric(k);
    klu_free_numeric(&n, c);
  }
  if (k->KLUsymbolic) {
    klu_symbolic* s = symbolic(k);
    klu_free_symbolic(&s, c);
  }
  freeArrays(k);
  for (SMPkluRequest* r = k->KLUpending; r;) {
    SMPkluRequest* next = r->next;
    tfree(r);
    r = next;
  }
  for (int i = 0; i < k->KLUcellBlockCount; i++) tfree(k->KLUcellBlocks[i]);
  tfree(k->KLUcellBlocks);
  tfree(k->KLUtrash);
  tfree(c);
  tfree(k);
  m->SMPkluMatrix = nullptr;
}

double* request(SMPmatrix* m, int row, int col) {
  KLUmatrix* k = m->SMPkluMatrix;
  // Every call, even for a position already requested, gets a fresh cell and a new pending record;
  // compress merges the duplicates later. Rows and columns are stored 0-based.
  if (row <= 0 || col <= 0) return k->KLUtrash;
  if (k->KLUcellsLeft == 0) {
    k->KLUcellBlocks = TREALLOC(void*, k->KLUcellBlocks, k->KLUcellBlockCount + 1);
    k->KLUcellBlocks[k->KLUcellBlockCount++] = TMALLOC(double, CELLS_PER_BLOCK);
    k->KLUcellsLeft = CELLS_PER_BLOCK;
  }
  // The next unused cell is the block start plus the cells already used: with 1021 cells left, it
  // is at offset 3.
  double* cell = static_cast<double*>(k->KLUcellBlocks[k->KLUcellBlockCount - 1]) + (CELLS_PER_BLOCK - k->KLUcellsLeft);
  k->KLUcellsLeft--;
  SMPkluRequest* r = TMALLOC(SMPkluRequest, 1);
  r->row = row - 1;
  r->col = col - 1;
  r->handle = cell;
  r->next = k->KLUpending;
  k->KLUpending = r;
  k->KLUpendingCount++;
  return cell;
}

// Turns the pending list into compressed column storage. Records are sorted by column, then row;
// equation numbers are closed up; equal positions share one value; and each request handle is
// bound to that value.
KLUmatrix* compress(SMPmatrix* m) {
  KLUmatrix* k = m->SMPkluMatrix;
  freeArrays(k);
  k->KLUmatrixIsComplex = 0;
  // With no requests the matrix becomes empty: KLUn is 0 and KLUcolPtr is a one-int array.
  if (k->KLUpendingCount == 0) {
    k->KLUn = 0;
    k->KLUnPlusOne = 0;
    k->KLUnz = 0;
    k->KLUextSize = 0;
    k->KLUcolPtr = TMALLOC(int, 1);
    return k;
  }
  struct Rec {
    int row, col;
    double* handle;
    int pos;
  };
  std::vector<Rec> recs;
  recs.reserve(k->KLUpendingCount);
  for (SMPkluRequest* r = k->KLUpending; r;) {
    recs.push_back({r->row, r->col, r->handle, 0});
    SMPkluRequest* next = r->next;
    tfree(r);
    r = next;
  }
  k->KLUpending = nullptr;
  k->KLUpendingCount = 0;
  // newNum grows with the original number, so renumbering keeps this order and equal positions end
  // up adjacent.
  std::sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) {
    if (a.col != b.col) return static_cast<unsigned>(a.col) < static_cast<unsigned>(b.col);
    return static_cast<unsigned>(a.row) < static_cast<unsigned>(b.row);
  });

  // One numbering for rows and columns, gaps closed: every equation that occurs as a row
  // or a column, in ascending order.
  int maxNum = 0;
  for (const Rec& r : recs) maxNum = std::max({maxNum, r.row, r.col});
  std::vector<int> newNum(maxNum + 1, -1);
  // Marks every number that occurs. Unused numbers stay -1 and get no compressed equation.
  for (const Rec& r : recs) newNum[r.row] = newNum[r.col] = 0;
  int n = 0;
  // Example: used 0-based numbers 0, 2 and 5 get 0, 1 and 2, so n is 3.
  for (int i = 0; i <= maxNum; i++)
    if (newNum[i] == 0) newNum[i] = n++;
  k->KLUindexMap = TMALLOC(int, n + 1);
  k->KLUextSize = maxNum + 1;
  k->KLUextToInt = TMALLOC(int, maxNum + 2);
  // Continuing the example, KLUindexMap[1..3] becomes 1, 3 and 6, and KLUextToInt[1], [3] and [6]
  // become 1, 2 and 3. Both maps are 1-based on each side.
  for (int i = 0; i <= maxNum; i++)
    if (newNum[i] >= 0) {
      k->KLUindexMap[newNum[i] + 1] = i + 1;
      k->KLUextToInt[i + 1] = newNum[i] + 1;
    }
  for (Rec& r : recs) {
    r.row = newNum[r.row];
    r.col = newNum[r.col];
  }
  int pos = 0;
  // Adjacent equal (row, col) pairs share a position. Records (0,0), (0,0), (2,0) get positions 0,
  // 0 and 1, so nz is 2 and both handles of the first position bind to one value.
  for (size_t i = 0; i < recs.size(); i++) {
    if (i > 0 && (recs[i].row != recs[i - 1].row || recs[i].col != recs[i - 1].col)) pos++;
    recs[i].pos = pos;
  }
  int nz = pos + 1;
  k->KLUn = n;
  k->KLUnPlusOne = n + 1;
  k->KLUnz = nz;
  k->KLUdiag = TMALLOC(double*, n);
  k->KLUcolPtr = TMALLOC(int, n + 1);
  k->KLUrowIdx = TMALLOC(int, nz);
  k->KLUbind = TMALLOC(BindStruct, recs.size());
  k->KLUvalues = TMALLOC(double, nz);
  k->KLUvaluesComplex = TMALLOC(double, 2 * nz);
  k->KLUwork = TMALLOC(double, n);
  k->KLUworkComplex = TMALLOC(double, 2 * n);
  std::vector<int> colOfPos(nz);
  for (size_t i = 0; i < recs.size(); i++) {
    const Rec& r = recs[i];
    k->KLUrowIdx[r.pos] = r.row;
    colOfPos[r.pos] = r.col;
    // There is one binding entry per request, not per position, so several handles can point at
    // the same value.
    k->KLUbind[i] = {r.handle, &k->KLUvalues[r.pos], &k->KLUvaluesComplex[2 * r.pos]};
    // Only diagonal positions are recorded in KLUdiag, for the gmin pass.
    if (r.row == r.col) k->KLUdiag[r.row] = &k->KLUvalues[r.pos];
  }
  // Column starts; a column without positions repeats the next start.
  int p = nz;
  k->KLUcolPtr[n] = nz;
  // Walking columns from the last down, p stops at the first position of column j. Example: n 3
  // with colOfPos [0,0,2] gives KLUcolPtr [0,2,2,3], where the empty column 1 repeats column 2's
  // start.
  for (int j = n - 1; j >= 0; j--) {
    while (p > 0 && colOfPos[p - 1] >= j) p--;
    k->KLUcolPtr[j] = p;
  }
  k->KLUbindCount = static_cast<int>(recs.size());
  // Sorted with SMPbindCompare so that SMPbindLookup can binary-search by handle.
  std::qsort(k->KLUbind, recs.size(), sizeof(BindStruct), SMPbindCompare);
  return k;
}

double* find(SMPmatrix* m, int row, int col) {
  KLUmatrix* k = m->SMPkluMatrix;
  // Translates original numbers to compressed ones and scans the column's positions. The result is
  // the complex pair while bit 0 of KLUmatrixIsComplex is set, otherwise the real value. It is
  // null for ground, out-of-range or absent positions, and before compression.
  if (col < 1 || row < 1 || !k->KLUcolPtr || col > k->KLUextSize || row > k->KLUextSize) return nullptr;
  int c = k->KLUextToInt[col] - 1, r = k->KLUextToInt[row] - 1;
  if (c < 0 || r < 0) return nullptr;
  for (int p = k->KLUcolPtr[c]; p < k->KLUcolPtr[c + 1]; p++)
    if (k->KLUrowIdx[p] == r)
      return (k->KLUmatrixIsComplex & 1) ? &k->KLUvaluesComplex[2 * p] : &k->KLUvalues[p];
  return nullptr;
}

void zeroReal(SMPmatrix* m) {
  KLUmatrix* k = m->SMPkluMatrix;
  if (k->KLUnz) std::memset(k->KLUvalues, 0, sizeof(double) * k->KLUnz);
  // Also clears the trash, so values stamped into row or column 0 do not build up between loads.
  k->KLUtrash[0] = k->KLUtrash[1] = 0.0;
}

void zeroComplex(SMPmatrix* m) {
  KLUmatrix* k = m->SMPkluMatrix;
  if (k->KLUnz) std::memset(k->KLUvaluesComplex, 0, sizeof(double) * 2 * k->KLUnz);
  k->KLUtrash[0] = k->KLUtrash[1] = 0.0;
}

int preorder(SMPmatrix* m) {
  KLUmatrix* k = m->SMPkluMatrix;
  // Runs KLU's symbolic analysis on the compressed pattern, so compress must have run. An earlier
  // symbolic object is freed first. An empty matrix is reported but returns 0; only a failed
  // analysis returns 1.
  if (eventOnly(k)) return 0;
  if (k->KLUn == 0) {
    common(k)->status = KLU_EMPTY_MATRIX;
    ENGprintf(stderr, "Error (PreOrder): KLU Matrix is empty\n");
    return 0;
  }
  if (k->KLUsymbolic) {
    klu_symbolic* s = symbolic(k);
    klu_free_symbolic(&s, common(k));
  }
  k->KLUsymbolic = klu_analyze(k->KLUn, k->KLUcolPtr, k->KLUrowIdx, common(k));
  if (k->KLUsymbolic) return 0;
  ENGprintf(stderr, "Error (PreOrder): KLUsymbolic object is NULL. A problem occurred\n");
  return 1;
}

// Full factorisation, with pivRel as KLU's pivot tolerance. Any earlier numeric object is
// discarded first, so a failed call leaves none. It returns 0 on success or an empty matrix,
// E_SINGULAR on a singular status, and 1 otherwise, including when preorder produced no symbolic
// object.
static int factorCommon(SMPmatrix* m, double pivRel, bool complexValues) {
  KLUmatrix* k = m->SMPkluMatrix;
  const char* what = complexValues ? "Factor Complex" : "Factor";
  if (k->KLUn == 0) {
    common(k)->status = KLU_EMPTY_MATRIX;
    ENGprintf(stderr, "Error (%s): KLU Matrix is empty\n", what);
    return 0;
  }
  klu_common* c = common(k);
  c->tol = pivRel;
  if (k->KLUnumeric) {
    klu_numeric* n = numeric(k);
    klu_free_numeric(&n, c);
    k->KLUnumeric = nullptr;
  }
  if (!k->KLUsymbolic) {
    ENGprintf(stderr, "Error (%s): KLUnumeric object is NULL. A problem occurred\n", what);
    ENGprintf(stderr, "Error (%s): KLUsymbolic object is NULL. A problem occurred\n", what);
    return 1;
  }
  k->KLUnumeric = complexValues ? klu_z_factor(k->KLUcolPtr, k->KLUrowIdx, k->KLUvaluesComplex, symbolic(k), c)
                                : klu_factor(k->KLUcolPtr, k->KLUrowIdx, k->KLUvalues, symbolic(k), c);
  if (c->status == KLU_OK && k->KLUnumeric) return 0;
  if (c->status == KLU_SINGULAR) {
    printSingular(what, k);
    return E_SINGULAR;
  }
  if (!k->KLUnumeric) ENGprintf(stderr, "Error (%s): KLUnumeric object is NULL. A problem occurred\n", what);
  return 1;
}

int factorReal(SMPmatrix* m, double pivRel, double gmin) {
  KLUmatrix* k = m->SMPkluMatrix;
  if (eventOnly(k)) return 0;
  // gmin is added before factoring, so the factors include it.
  addDiagGmin(k, gmin);
  return factorCommon(m, pivRel, false);
}

int factorComplex(SMPmatrix* m, double pivRel) {
  if (eventOnly(m->SMPkluMatrix)) return 0;
  return factorCommon(m, pivRel, true);
}

// Reuses the pivot order of the last full factorisation, so one must have succeeded. klu_refactor
// returns nonzero on success, and both that and an OK status are needed to return 0.
static int refactorCommon(SMPmatrix* m, bool complexValues) {
  KLUmatrix* k = m->SMPkluMatrix;
  const char* what = complexValues ? "ReFactor Complex" : "ReFactor";
  klu_common* c = common(k);
  if (!c) {
    ENGprintf(stderr, "Error (%s): KLUcommon object is NULL. A problem occurred\n", what);
    return 0;
  }
  if (k->KLUn == 0) {
    c->status = KLU_EMPTY_MATRIX;
    ENGprintf(stderr, "Error (%s): KLU Matrix is empty\n", what);
    return 0;
  }
  if (!k->KLUnumeric || !k->KLUsymbolic) {
    ENGprintf(stderr, "Error (%s): KLUnumeric object is NULL. A problem occurred\n", what);
    return 1;
  }
  int ok = complexValues ? klu_z_refactor(k->KLUcolPtr, k->KLUrowIdx, k->KLUvaluesComplex, symbolic(k), numeric(k), c)
                         : klu_refactor(k->KLUcolPtr, k->KLUrowIdx, k->KLUvalues, symbolic(k), numeric(k), c);
  if (ok && c->status == KLU_OK) return 0;
  if (c->status == KLU_SINGULAR) {
    printSingular(what, k);
    return E_SINGULAR;
  }
  return 1;
}

int refactorReal(SMPmatrix* m, double gmin) {
  KLUmatrix* k = m->SMPkluMatrix;
  if (eventOnly(k)) return 0;
  addDiagGmin(k, gmin);
  return refactorCommon(m, false);
}

int refactorComplex(SMPmatrix* m) {
  if (eventOnly(m->SMPkluMatrix)) return 0;
  return refactorCommon(m, true);
}

// Shared failure report of the solves: E_SINGULAR on a singular status, otherwise 1 after naming
// any missing object.
static int reportSolveFailure(KLUmatrix* k) {
  klu_common* c = common(k);
  if (c->status == KLU_SINGULAR) {
    printSingular("Solve", k);
    return E_SINGULAR;
  }
  if (!k->KLUnumeric) ENGprintf(stderr, "Error (Solve): KLUnumeric object is NULL. A problem occurred\n");
  if (!k->KLUsymbolic) ENGprintf(stderr, "Error (Solve): KLUsymbolic object is NULL. A problem occurred\n");
  return 1;
}

int solveReal(SMPmatrix* m, double* rhs) {
  KLUmatrix* k = m->SMPkluMatrix;
  if (eventOnly(k)) return 0;
  int n = k->KLUn;
  if (n == 0) {
    ENGprintf(stderr, "Error (Solve): KLU Matrix is empty\n");
    return 0;
  }
  // Gathers rhs from original numbers into KLUwork, solves there, then scatters back. Example:
  // with KLUindexMap [_,1,3,6], KLUwork gets rhs[1], rhs[3] and rhs[6]; afterwards rhs[0], rhs[2],
  // rhs[4] and rhs[5] are 0. rhs must hold KLUextSize+1 doubles.
  for (int i = 1; i <= n; i++) k->KLUwork[i - 1] = rhs[k->KLUindexMap[i]];
  if (!k->KLUnumeric || !k->KLUsymbolic || !klu_solve(symbolic(k), numeric(k), n, 1, k->KLUwork, common(k)))
    return reportSolveFailure(k);
  // Every entry up to the largest equation number is written: gap equations get 0.
  std::memset(rhs, 0, sizeof(double) * (k->KLUextSize + 1));
  for (int i = 1; i <= n; i++) rhs[k->KLUindexMap[i]] = k->KLUwork[i - 1];
  return 0;
}

int solveComplex(SMPmatrix* m, double* rhs, double* irhs, bool transposed) {
  KLUmatrix* k = m->SMPkluMatrix;
  if (eventOnly(k)) return 0;
  int n = k->KLUn;
  if (n == 0) {
    ENGprintf(stderr, "Error (Solve): KLU Matrix is empty\n");
    return 0;
  }
  double* w = k->KLUworkComplex;
  // Same gather and scatter as the real solve, with each value an interleaved real and imaginary
  // pair.
  for (int i = 1; i <= n; i++) {
    w[2 * (i - 1)] = rhs[k->KLUindexMap[i]];
    w[2 * (i - 1) + 1] = irhs[k->KLUindexMap[i]];
  }
  int ok = 0;
  // transposed selects klu_z_tsolve, whose 0 argument asks for the plain transpose, not the
  // conjugate.
  if (k->KLUnumeric && k->KLUsymbolic)
    ok = transposed ? klu_z_tsolve(symbolic(k), numeric(k), n, 1, w, 0, common(k))
                    : klu_z_solve(symbolic(k), numeric(k), n, 1, w, common(k));
  if (!ok) return reportSolveFailure(k);
  std::memset(rhs, 0, sizeof(double) * (k->KLUextSize + 1));
  std::memset(irhs, 0, sizeof(double) * (k->KLUextSize + 1));
  for (int i = 1; i <= n; i++) {
    rhs[k->KLUindexMap[i]] = w[2 * (i - 1)];
    irhs[k->KLUindexMap[i]] = w[2 * (i - 1) + 1];
  }
  return 0;
}

int size(SMPmatrix* m) {
  // The largest equation number that has a position: vectors are indexed by original
  // numbers, so they must reach it even when the numbering has gaps.
  KLUmatrix* k = m->SMPkluMatrix;
  return k->KLUextSize > k->KLUn ? k->KLUextSize : k->KLUn;
}

void singularAt(SMPmatrix* m, int* col, int* row) {
  KLUmatrix* k = m->SMPkluMatrix;
  if (k->KLUnz > 0) {
    // KLU's singular_col is a 0-based compressed column. An in-range one is mapped back to its
    // original equation; any other value is only shifted by one. With no positions, both outputs
    // are 0.
    int c = common(k)->singular_col;
    int eq = (c >= 0 && c < k->KLUn) ? k->KLUindexMap[c + 1] : c + 1;
    *col = *row = eq;
  } else {
    *col = *row = 0;
  }
}

// Finds the parity from the permutation's cycles: a cycle of length L is L-1 swaps. [1,2,0] is one
// 3-cycle and even, giving 0; [1,0,2] has one 2-cycle, giving 1.
static int permutationParity(const int* p, int n) {
  std::vector<char> seen(n, 0);
  int parity = 0;
  for (int i = 0; i < n; i++) {
    if (seen[i]) continue;
    int len = 0;
    for (int j = i; !seen[j]; j = p[j]) {
      seen[j] = 1;
      len++;
    }
    parity ^= (len - 1) & 1;
  }
  return parity;
}

int determinant(SMPmatrix* m, SPcomplex* mantissa, int* exponent10) {
  KLUmatrix* k = m->SMPkluMatrix;
  int n = k->KLUn;
  *exponent10 = 0;
  mantissa->real = 1.0;
  mantissa->imag = 0.0;
  // An empty matrix gives 1 and an unfactored one gives 0, both with exponent 0. The factors are
  // read from the current numeric object in the current mode.
  if (n == 0 || !k->KLUnumeric) {
    mantissa->real = n == 0 ? 1.0 : 0.0;
    return 0;
  }
  bool cplx = k->KLUmatrixIsComplex & 1;
  std::vector<double> ur(n), ui(n, 0.0), rs(n);
  std::vector<int> pnum(n), q(n);
  if (cplx)
    klu_z_get_det_factors(numeric(k), symbolic(k), ur.data(), ui.data(), pnum.data(), q.data(), rs.data(), common(k));
  else
    klu_get_det_factors(numeric(k), symbolic(k), ur.data(), pnum.data(), q.data(), rs.data(), common(k));
  // det(A) = sign(P) sign(Q) prod(Rs) prod(diag U): the rows of A are divided by Rs.
  double dr = 1.0, di = 0.0;
  int e = 0;
  // Each step multiplies in one factor and rescales the magnitude to near 1, carrying powers of
  // ten in e, so long products neither overflow nor underflow. Example: factors 250 then 40 give
  // 2.5 with e 2, then 1 with e 4, that is 10000. A zero product stops the loop.
  for (int i = 0; i < n; i++) {
    double fr = ur[i] * rs[i], fi = ui[i] * rs[i];
    double nr = dr * fr - di * fi, ni = dr * fi + di * fr;
    dr = nr;
    di = ni;
    double mag = std::max(std::fabs(dr), std::fabs(di));
    if (mag == 0.0) break;
    int ex = static_cast<int>(std::floor(std::log10(mag)));
    double s = std::pow(10.0, -ex);
    dr *= s;
    di *= s;
    e += ex;
  }
  double mag = std::max(std::fabs(dr), std::fabs(di));
  // floor(log10) can be off by one through rounding, so these loops bring the magnitude into
  // [1,10). A zero determinant gets exponent 0.
  if (mag != 0.0) {
    while (mag >= 10.0) {
      dr /= 10.0;
      di /= 10.0;
      mag /= 10.0;
      e++;
    }
    while (mag < 1.0) {
      dr *= 10.0;
      di *= 10.0;
      mag *= 10.0;
      e--;
    }
  } else {
    e = 0;
  }
  if (permutationParity(pnum.data(), n) ^ permutationParity(q.data(), n)) {
    dr = -dr;
    di = -di;
  }
  mantissa->real = dr;
  mantissa->imag = di;
  *exponent10 = e;
  return 0;
}

int zeroColumn(SMPmatrix* m, int col) {
  KLUmatrix* k = m->SMPkluMatrix;
  if (col < 1 || col > k->KLUextSize) return 0;
  int c = k->KLUextToInt[col] - 1;
  if (c < 0) return 0;
  // Clears only the complex pairs of the column, and returns 0 whether or not the column exists.
  for (int p = k->KLUcolPtr[c]; p < k->KLUcolPtr[c + 1]; p++) k->KLUvaluesComplex[2 * p] = k->KLUvaluesComplex[2 * p + 1] = 0.0;
  return 0;
}

void scale(SMPmatrix* m, double constant) {
  KLUmatrix* k = m->SMPkluMatrix;
  if (k->KLUn == 0) return;
  // Scales whichever value array the complex flag selects and leaves the other as it was.
  if (k->KLUmatrixIsComplex & 1)
    klu_z_scale_values(k->KLUcolPtr, k->KLUvaluesComplex, k->KLUn, common(k), constant);
  else
    klu_scale_values(k->KLUcolPtr, k->KLUvalues, k->KLUn, common(k), constant);
}

void matVec(SMPmatrix* m, double* result, double* source, double* iresult, double* isource) {
  KLUmatrix* k = m->SMPkluMatrix;
  int n = k->KLUn;
  if (n == 0) return;
  // The column arrays are converted to row form in temporaries on every call. The index map is
  // passed for both rows and columns, so result and source stay in original numbering.
  std::vector<int> rp(n + 1), rj(k->KLUnz);
  const int* map = k->KLUindexMap + 1;  // compressed 0-based -> original equation
  if (k->KLUmatrixIsComplex & 1) {
    std::vector<double> rx(2 * k->KLUnz);
    klu_z_csc_to_csr(k->KLUcolPtr, k->KLUrowIdx, k->KLUvaluesComplex, rp.data(), rj.data(), rx.data(), n, k->KLUnz,
                     common(k));
    klu_z_csr_matvec(rp.data(), rj.data(), rx.data(), result, source, iresult, isource, map, map, n, common(k));
  } else {
    std::vector<double> rx(k->KLUnz);
    klu_csc_to_csr(k->KLUcolPtr, k->KLUrowIdx, k->KLUvalues, rp.data(), rj.data(), rx.data(), n, k->KLUnz, common(k));
    klu_csr_matvec(rp.data(), rj.data(), rx.data(), result, source, map, map, n, common(k));
  }
}

void print(SMPmatrix* m) {
  KLUmatrix* k = m->SMPkluMatrix;
  if (k->KLUmatrixIsComplex & 1)
    klu_z_print_csc(k->KLUcolPtr, k->KLUrowIdx, k->KLUvaluesComplex, k->KLUn, k->KLUindexMap, k->KLUindexMap);
  else
    klu_print_csc(k->KLUcolPtr, k->KLUrowIdx, k->KLUvalues, k->KLUn, k->KLUindexMap, k->KLUindexMap);
}

// Counts positions after duplicate requests were merged, not requests.
int originalCount(SMPmatrix* m) { return m->SMPkluMatrix->KLUnz; }

int totalCount(SMPmatrix* m) {
  KLUmatrix* k = m->SMPkluMatrix;
  // Sums the nonzeros of the L and U factors; the count is 0 before a numeric factorisation
  // exists.
  if (!k->KLUnumeric) return 0;
  klu_numeric* n = numeric(k);
  return n->lnz + n->unz;
}

int fillinCount(SMPmatrix* m) {
  KLUmatrix* k = m->SMPkluMatrix;
  if (!k->KLUnumeric) return 0;
  // Example: 40 factor nonzeros over 30 positions give 10 fill-ins.
  return totalCount(m) - k->KLUnz;
}

}  // namespace smpklu
