// The solver matrix interface: every operation tests the matrix's mode and runs the KLU
// branch (smp_klu.cpp) or the Sparse branch (here). The rest of the engine never looks
// inside either solver.

#include <cmath>
#include <cstdlib>

#include "alloc.h"
#include "ifsim.h"
#include "smp_klu.h"
#include "smpdefs.h"
#include "spdefs.h"

// The mode is read from m, so CKTkluMODE and, for KLU, CKTkluMemGrowFactor must be set before this
// call. The Sparse branch returns the code spMatrixNew reports through its out-parameter.
int SMPcreate(SMPmatrix* m, int size) {
  if (SMPisKLU(m)) return smpklu::create(m, size);
  int error = 0;
  m->SPmatrix = spMatrixNew(size, 1, &error);
  return error;
}

// Clearing SPmatrix afterwards makes a second call on the same matrix do nothing, as the KLU
// branch also does.
void SMPfree(SMPmatrix* m) {
  if (SMPisKLU(m)) {
    smpklu::destroy(m);
    return;
  }
  if (m->SPmatrix) spMatrixFree(m->SPmatrix);
  m->SPmatrix = nullptr;
}

SMPelement* SMPgetElement(SMPmatrix* m, int row, int col) {
  if (SMPisKLU(m)) return smpklu::request(m, row, col);
  // Negative numbers are clamped to 0, so row -2 is looked up as row 0. The result is the
  // element's real value; in KLU mode it is instead a request cell that compression later binds.
  SparseElement* e = spElementAt(m->SPmatrix, row < 0 ? 0 : row, col < 0 ? 0 : col);
  return e ? &e->Real : nullptr;
}

KLUmatrix* SMPcompressKLU(SMPmatrix* m) { return SMPisKLU(m) ? smpklu::compress(m) : nullptr; }

SMPelement* SMPfindElement(SMPmatrix* m, int row, int col, int create) {
  if (SMPisKLU(m)) return smpklu::find(m, row, col);
  SparseMatrix* sp = m->SPmatrix;
  // Ground is never stored. A creating lookup gets the shared trash element, so device stamps
  // there are absorbed. A plain lookup gets null.
  if (row <= 0 || col <= 0) return create ? &sp->TrashCan.Real : nullptr;
  // Translate without handing out new numbers for a lookup that must not create.
  if (!create) {
    // A number beyond the allocated external size has no translation yet, so the element cannot
    // exist.
    if (row > sp->AllocatedExtSize || col > sp->AllocatedExtSize) return nullptr;
    int r = sp->ExtToIntRowMap[row], c = sp->ExtToIntColMap[col];
    // A map entry of 0 or less means the equation was never given an internal number.
    if (r <= 0 || c <= 0) return nullptr;
    // Diagonal elements are reached directly through Diag, which skips the column walk.
    if (r == c && sp->Diag[r]) return &sp->Diag[r]->Real;
    SparseElement* e = spFindInColumn(sp, &sp->FirstInCol[c], r, c, false);
    return e ? &e->Real : nullptr;
  }
  SparseElement* e = spElementAt(sp, row, col);
  return e ? &e->Real : nullptr;
}

void SMPzeroReal(SMPmatrix* m) {
  if (SMPisKLU(m))
    smpklu::zeroReal(m);
  else
    spZeroMatrix(m->SPmatrix);
}

void SMPzeroComplex(SMPmatrix* m) {
  if (SMPisKLU(m))
    smpklu::zeroComplex(m);
  else
    spZeroMatrix(m->SPmatrix);
}

int SMPstructurePreorder(SMPmatrix* m) {
  if (SMPisKLU(m)) return smpklu::preorder(m);
  spPreorderZeroDiagonals(m->SPmatrix);
  return spErrorCode(m->SPmatrix);
}

void SMPloadDiagGmin(SparseMatrix* sp, double gmin) {
  // Adding zero changes nothing, so the pass is skipped. The values are changed in place, so this
  // must run after the load and before factoring.
  if (gmin == 0.0) return;
  spAddToDiagonals(sp, gmin);
}

int SMPfactorReal(SMPmatrix* m, double pivAbs, double pivRel, double gmin) {
  // pivAbs is used only by the Sparse branch; KLU takes pivRel as its pivot tolerance. gmin goes
  // onto the diagonal before ordering, so the factors include it.
  if (SMPisKLU(m)) return smpklu::factorReal(m, pivRel, gmin);
  spUseReal(m->SPmatrix);
  SMPloadDiagGmin(m->SPmatrix, gmin);
  return spOrderFactor(m->SPmatrix, nullptr, pivRel, pivAbs, 1);
}

int SMPrefactorReal(SMPmatrix* m, double pivAbs, double gmin) {
  (void)pivAbs;
  // Refactoring reuses the pivot order of the last full factorisation, and neither branch uses
  // pivAbs.
  if (SMPisKLU(m)) return smpklu::refactorReal(m, gmin);
  spUseReal(m->SPmatrix);
  SMPloadDiagGmin(m->SPmatrix, gmin);
  return spQuickFactor(m->SPmatrix);
}

int SMPfactorComplex(SMPmatrix* m, double pivAbs, double pivRel, int* detSign) {
  if (SMPisKLU(m)) return smpklu::factorComplex(m, pivRel);
  // detSign is written only in the Sparse branch, always as 1; the KLU branch leaves it untouched.
  if (detSign) *detSign = 1;
  spUseComplex(m->SPmatrix);
  return spOrderFactor(m->SPmatrix, nullptr, pivRel, pivAbs, 1);
}

int SMPrefactorComplex(SMPmatrix* m, double pivAbs) {
  (void)pivAbs;
  if (SMPisKLU(m)) return smpklu::refactorComplex(m);
  spUseComplex(m->SPmatrix);
  return spQuickFactor(m->SPmatrix);
}

int SMPsolveReal(SMPmatrix* m, double* rhs, double* spare) {
  (void)spare;
  if (SMPisKLU(m)) return smpklu::solveReal(m, rhs);
  // rhs is both input and output and is overwritten with the solution. The Sparse branch always
  // returns 0.
  spSolveSystem(m->SPmatrix, rhs, rhs, nullptr, nullptr);
  return 0;
}

int SMPsolveComplex(SMPmatrix* m, double* rhs, double* irhs, double* spare, double* ispare) {
  (void)spare;
  (void)ispare;
  if (SMPisKLU(m)) return smpklu::solveComplex(m, rhs, irhs, false);
  spSolveSystem(m->SPmatrix, rhs, rhs, irhs, irhs);
  return 0;
}

int SMPsolveComplexTransposed(SMPmatrix* m, double* rhs, double* irhs, double* spare, double* ispare) {
  (void)spare;
  (void)ispare;
  if (SMPisKLU(m)) return smpklu::solveComplex(m, rhs, irhs, true);
  // The same in-place contract as the plain complex solve, but with the transposed matrix.
  spSolveWithTranspose(m->SPmatrix, rhs, rhs, irhs, irhs);
  return 0;
}

int SMPsize(SMPmatrix* m) {
  if (SMPisKLU(m)) return smpklu::size(m);
  return spMatrixSize(m->SPmatrix, 1);
}

void SMPsingularAt(SMPmatrix* m, int* col, int* row) {
  if (SMPisKLU(m)) {
    smpklu::singularAt(m, col, row);
    return;
  }
  spSingularLocation(m->SPmatrix, row, col);
}

int SMPdeterminant(SMPmatrix* m, SPcomplex* mantissa, int* exponent10) {
  if (SMPisKLU(m)) return smpklu::determinant(m, mantissa, exponent10);
  double re = 0.0, im = 0.0;
  // The determinant comes back as mantissa times 10 to exponent10. The imaginary part is forced to
  // 0 while the Sparse matrix is real.
  spComputeDeterminant(m->SPmatrix, exponent10, &re, &im);
  mantissa->real = re;
  mantissa->imag = spIsComplexNow(m->SPmatrix) ? im : 0.0;
  return spErrorCode(m->SPmatrix);
}

// Re-expresses the decimal determinant as mantissa times 2 to exponent2, keeping both mantissa
// parts near 1.
int SMPdeterminantBase2(SMPmatrix* m, double mantissa[2], int* exponent2) {
  SPcomplex d;
  int p = 0;
  int err = SMPdeterminant(m, &d, &p);
  // p*ln10/ln2 is the same power in base 2. Its integer part b goes to the exponent and the
  // fraction becomes the factor f. Example: d.real 2.5 and p 3 (that is, 2500) give a of about
  // 9.966, b 9, f = 1000/512 = 1.953125 and re 4.8828.
  double a = p * 2.302585092994046 / 0.6931471805599453;
  double b = std::trunc(a);
  double f = std::pow(2.0, a - b);
  double re = d.real * f, im = d.imag * f;
  double h = 0.0;
  // h is the larger binary exponent of re and im; logb ignores the sign, and -1e300 keeps a zero
  // part from winning. In the example, logb(4.8828) is 2, so exponent2 is 11 and mantissa[0] is
  // 1.2207; 1.2207*2048 = 2500.
  if (re != 0.0 || im != 0.0) {
    double hr = re != 0.0 ? std::logb(re) : -1e300;
    double hi = im != 0.0 ? std::logb(im) : -1e300;
    h = hr > hi ? hr : hi;
  }
  *exponent2 = static_cast<int>(h + b);
  int hs = static_cast<int>(h);
  mantissa[0] = std::ldexp(re, -hs);
  mantissa[1] = std::ldexp(im, -hs);
  // The KLU branch reports 0 here, whatever SMPdeterminant returned.
  return SMPisKLU(m) ? 0 : err;
}

int SMPzeroColumn(SMPmatrix* m, int col) {
  if (SMPisKLU(m)) return smpklu::zeroColumn(m, col);
  return spZeroColumn(m->SPmatrix, col);
}

int SMPaddColumn(SMPmatrix* m, int dest, int src) {
  // Column addition and row clearing exist only in Sparse mode; KLU matrices report E_UNSUPP.
  if (SMPisKLU(m)) return E_UNSUPP;
  return spAddColumn(m->SPmatrix, dest, src);
}

int SMPclearRow(SMPmatrix* m, int row) {
  if (SMPisKLU(m)) return E_UNSUPP;
  return spClearRow(m->SPmatrix, row);
}

void SMPscale(SMPmatrix* m, double constant) {
  if (SMPisKLU(m))
    smpklu::scale(m, constant);
  else
    spScaleAll(m->SPmatrix, constant);
}

void SMPmatrixVectorProduct(SMPmatrix* m, double* result, double* source, double* iresult, double* isource) {
  if (SMPisKLU(m))
    smpklu::matVec(m, result, source, iresult, isource);
  else
    spMatVec(m->SPmatrix, result, source, iresult, isource);
}

void SMPprintMatrix(SMPmatrix* m, const char* fileName) {
  if (SMPisKLU(m)) {
    smpklu::print(m);
    return;
  }
  if (fileName)
    spWriteMatrix(m->SPmatrix, fileName, "Circuit Matrix", 0, 1, 1);
  else
    spPrintMatrix(m->SPmatrix, 0, 1, 1);
}

void SMPprintVector(SMPmatrix* m, const char* fileName, double* rhs, double* irhs) {
  if (SMPisKLU(m)) return;
  spWriteVector(m->SPmatrix, fileName, rhs, irhs);
}

// Orders binding entries by the request handle's address read as an unsigned 64-bit number. The
// qsort in compression and the bsearch in SMPbindLookup both use it, so the search matches the
// sort order.
int SMPbindCompare(const void* a, const void* b) {
  auto ka = reinterpret_cast<uint64_t>(static_cast<const BindStruct*>(a)->CSC);
  auto kb = reinterpret_cast<uint64_t>(static_cast<const BindStruct*>(b)->CSC);
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

double* SMPbindLookup(SMPmatrix* m, const double* handle, bool complexValues) {
  // The result is null unless the matrix is KLU and compression has built the binding table.
  if (!SMPisKLU(m) || !m->SMPkluMatrix || !m->SMPkluMatrix->KLUbind) return nullptr;
  KLUmatrix* k = m->SMPkluMatrix;
  // Requests in row or column 0 all receive KLUtrash and are never recorded, so this handle is not
  // in the table and maps to itself.
  if (handle == k->KLUtrash) return k->KLUtrash;
  BindStruct key = {const_cast<double*>(handle), nullptr, nullptr};
  auto* hit = static_cast<BindStruct*>(bsearch(&key, k->KLUbind, k->KLUbindCount, sizeof(BindStruct), SMPbindCompare));
  if (!hit) return nullptr;
  return complexValues ? hit->CSC_Complex : hit->CSC_Real;
}

double* SMPbindRealToComplex(SMPmatrix* m, double* realAddr) {
  KLUmatrix* k = m->SMPkluMatrix;
  // Null, or an address outside the real value array, is passed back unchanged. Inside it, real
  // index i becomes complex pair 2i: KLUvalues+3 maps to KLUvaluesComplex+6.
  if (!k || !realAddr || realAddr < k->KLUvalues || realAddr >= k->KLUvalues + k->KLUnz) return realAddr;
  return k->KLUvaluesComplex + 2 * (realAddr - k->KLUvalues);
}

double* SMPbindComplexToReal(SMPmatrix* m, double* complexAddr) {
  KLUmatrix* k = m->SMPkluMatrix;
  if (!k || !complexAddr || complexAddr < k->KLUvaluesComplex || complexAddr >= k->KLUvaluesComplex + 2 * k->KLUnz)
    return complexAddr;
  // Integer division maps both halves of a pair to the same real value: offsets 6 and 7 both give
  // KLUvalues+3.
  return k->KLUvalues + (complexAddr - k->KLUvaluesComplex) / 2;
}

void SMPsetKLUcomplex(SMPmatrix* m, bool complexMode) {
  if (!SMPisKLU(m) || !m->SMPkluMatrix) return;
  // Only bit 0 changes; the other bits of the flag are kept.
  if (complexMode)
    m->SMPkluMatrix->KLUmatrixIsComplex |= 1;
  else
    m->SMPkluMatrix->KLUmatrixIsComplex &= static_cast<unsigned char>(~1u);
}

int SMPoriginalCount(SMPmatrix* m) {
  // A null matrix counts as 0. Sparse mode has no total count and reports 0.
  if (!m) return 0;
  return SMPisKLU(m) ? smpklu::originalCount(m) : spOriginalTotal(m->SPmatrix);
}
int SMPfillinCount(SMPmatrix* m) {
  if (!m) return 0;
  return SMPisKLU(m) ? smpklu::fillinCount(m) : spFillCount(m->SPmatrix);
}
int SMPtotalCount(SMPmatrix* m) {
  if (!m) return 0;
  return SMPisKLU(m) ? smpklu::totalCount(m) : 0;
}
