#pragma once
// The solver matrix interface: the one door through which the engine, the analyses and
// the devices reach the circuit matrix. Behind it sit two direct solvers, our Sparse
// package (default) and the KLU library; each matrix works in exactly one of the two
// modes, fixed at creation. Equations are numbered 1..n; 0 is ground and never stored.

#include <cstdint>
#include <cstdio>

struct SparseMatrix;
struct SparseElement;

// A complex number as the solver and the pole-zero code pass it.
struct SPcomplex {
  double real;
  double imag;
};

// A device's handle of one matrix position is an `SMPelement*`: the address of the real
// value, with the imaginary value right after it.
using SMPelement = double;

// One entry of the KLU binding table: the handle handed out before compression and the
// addresses of the position's real value and complex pair.
struct BindStruct {
  double* CSC;          // request handle (the key, compared as an unsigned number)
  double* CSC_Real;     // real value of the position
  double* CSC_Complex;  // complex pair of the position
};

// A pending element request of the KLU side (kept until compression).
struct SMPkluRequest {
  int row;     // 0-based
  int col;     // 0-based
  double* handle;
  SMPkluRequest* next;
};

// The KLU side of a matrix.
struct KLUmatrix {
  void* KLUcommon;    // klu_common, owned
  void* KLUsymbolic;  // klu_symbolic, null until preordering
  void* KLUnumeric;   // klu_numeric, null until the first full factorisation
  int* KLUcolPtr;     // n+1 column starts
  int* KLUrowIdx;     // nz row indices, 0-based, ascending within each column
  double* KLUvalues;  // nz real values
  double* KLUvaluesComplex;  // 2*nz, real and imaginary side by side
  unsigned char KLUmatrixIsComplex;  // bit 0: complex mode (device handles point to the pairs)
  double* KLUwork;         // n doubles
  double* KLUworkComplex;  // 2n doubles, interleaved
  int KLUn;
  int KLUnPlusOne;  // entries of a solution vector the real solve clears; 0 when empty
  int KLUnz;
  BindStruct* KLUbind;  // sorted by key after compression
  int KLUbindCount;
  SMPkluRequest* KLUpending;  // newest first
  int* KLUindexMap;  // compressed equation i (1..n) -> original equation number; entry 0 unused
  int KLUpendingCount;
  double* KLUtrash;   // two doubles for requests in row or column 0
  double** KLUdiag;   // n addresses into KLUvalues (null without a diagonal position)
  unsigned char KLUdiagGmin;  // bit 0: the next real factorisation adds the diagonal gmin
  // Original equation number -> compressed equation number (0 when the equation has no
  // position); KLUextSize is the largest original number that has one.
  int* KLUextToInt;
  int KLUextSize;
  // Blocks holding the request cells; the cells stay valid until the matrix is freed, so a
  // request handle is never reused as the key of another request.
  void** KLUcellBlocks;
  int KLUcellBlockCount;
  int KLUcellsLeft;
};

struct SMPmatrix {
  SparseMatrix* SPmatrix;       // Sparse side, null in KLU mode
  KLUmatrix* SMPkluMatrix;      // KLU side, null in Sparse mode
  unsigned char CKTkluMODE;     // bit 0: KLU mode
  double CKTkluMemGrowFactor;
};

inline bool SMPisKLU(const SMPmatrix* m) { return (m->CKTkluMODE & 1) != 0; }

int SMPcreate(SMPmatrix* m, int size);
void SMPfree(SMPmatrix* m);
SMPelement* SMPgetElement(SMPmatrix* m, int row, int col);
KLUmatrix* SMPcompressKLU(SMPmatrix* m);
SMPelement* SMPfindElement(SMPmatrix* m, int row, int col, int create);
void SMPzeroReal(SMPmatrix* m);
void SMPzeroComplex(SMPmatrix* m);
int SMPstructurePreorder(SMPmatrix* m);
int SMPfactorReal(SMPmatrix* m, double pivAbs, double pivRel, double gmin);
int SMPrefactorReal(SMPmatrix* m, double pivAbs, double gmin);
int SMPfactorComplex(SMPmatrix* m, double pivAbs, double pivRel, int* detSign);
int SMPrefactorComplex(SMPmatrix* m, double pivAbs);
// The real solve reports failure as an error code (0 on success) so that a failed KLU
// solve is never taken for a solution.
int SMPsolveReal(SMPmatrix* m, double* rhs, double* spare);
int SMPsolveComplex(SMPmatrix* m, double* rhs, double* irhs, double* spare, double* ispare);
int SMPsolveComplexTransposed(SMPmatrix* m, double* rhs, double* irhs, double* spare, double* ispare);
int SMPsize(SMPmatrix* m);
void SMPsingularAt(SMPmatrix* m, int* col, int* row);
void SMPloadDiagGmin(SparseMatrix* sp, double gmin);
int SMPdeterminant(SMPmatrix* m, SPcomplex* mantissa, int* exponent10);
int SMPdeterminantBase2(SMPmatrix* m, double mantissa[2], int* exponent2);
int SMPzeroColumn(SMPmatrix* m, int col);
int SMPaddColumn(SMPmatrix* m, int dest, int src);
int SMPclearRow(SMPmatrix* m, int row);
void SMPscale(SMPmatrix* m, double constant);
void SMPmatrixVectorProduct(SMPmatrix* m, double* result, double* source, double* iresult, double* isource);
void SMPprintMatrix(SMPmatrix* m, const char* fileName);
void SMPprintVector(SMPmatrix* m, const char* fileName, double* rhs, double* irhs);
int SMPbindCompare(const void* a, const void* b);

// Device helpers for the KLU binding slots: the bound address of a request handle (real
// value, or complex pair with COMPLEX set); null when the handle is not in the table.
double* SMPbindLookup(SMPmatrix* m, const double* handle, bool complexValues);
// Rebinds a handle that points at a real value to the complex pair of the same position
// (and back with the other call). Returns the new address or the old one when unknown.
double* SMPbindRealToComplex(SMPmatrix* m, double* realAddr);
double* SMPbindComplexToReal(SMPmatrix* m, double* complexAddr);
// Switches the KLU side between its real and complex value arrays (the complex-mode flag).
void SMPsetKLUcomplex(SMPmatrix* m, bool complexMode);

// Statistics of the options question: original elements, fill-ins, total factor nonzeros.
int SMPoriginalCount(SMPmatrix* m);
int SMPfillinCount(SMPmatrix* m);
int SMPtotalCount(SMPmatrix* m);
