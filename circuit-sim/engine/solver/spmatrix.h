#pragma once
// The Sparse package: a square real or complex matrix stored as orthogonal linked lists
// (every element sits in one column list and, once rows are linked, in one row list),
// addressed by external row and column numbers (the circuit's equation numbers) that the
// matrix translates to internal numbers of its own, so that pivoting can exchange rows and
// columns without the caller noticing. Markowitz ordering with threshold pivoting, a quick
// refactorisation that reuses the pivot order, solves, determinant and output.

#include <cstdio>

struct SparseMatrix;

// An element. Devices write through the address of `Real` (the imaginary part follows).
struct SparseElement {
  double Real;
  double Imag;
  int Row;  // internal row
  int Col;  // internal column
  SparseElement* NextInRow;
  SparseElement* NextInCol;
  SparseElement* PrevInRow;  // backward links, kept only while ordering
  SparseElement* PrevInCol;
  int IsFillin;  // made by elimination (devices never write it)
};

constexpr unsigned SPARSE_ID = 0x772773;

enum : int { spOKAY = 0, spNO_MEMORY = 8, spPANIC = 101, spSINGULAR = 102 };
enum : int { spDEFAULT_PARTITION = 0, spDIRECT_PARTITION = 1, spINDIRECT_PARTITION = 2, spAUTO_PARTITION = 3 };

SparseMatrix* spMatrixNew(int size, int complex, int* error);
void spMatrixFree(SparseMatrix* m);
int spErrorCode(SparseMatrix* m);
void spSingularLocation(SparseMatrix* m, int* row, int* col);
int spMatrixSize(SparseMatrix* m, int external);
void spUseReal(SparseMatrix* m);
void spUseComplex(SparseMatrix* m);
int spFillCount(SparseMatrix* m);
int spElementTotal(SparseMatrix* m);
int spOriginalTotal(SparseMatrix* m);
// Work of the last ordering: element visits and multiply-adds of its elimination.
void spOrderingWork(SparseMatrix* m, long* visits, long* ops);
bool spIsComplexNow(SparseMatrix* m);
bool spIsFactored(SparseMatrix* m);

SparseElement* spElementAt(SparseMatrix* m, int row, int col);
SparseElement* spLookupElement(SparseMatrix* m, int row, int col);
SparseElement* spTrashElement(SparseMatrix* m);
void spZeroMatrix(SparseMatrix* m);
void spLinkRows(SparseMatrix* m);
void spScaleAll(SparseMatrix* m, double constant);
void spMatVec(SparseMatrix* m, double* result, const double* input, double* iresult, const double* iinput);
void spMatVecTransposed(SparseMatrix* m, double* result, const double* input, double* iresult,
                        const double* iinput);
void spPreorderZeroDiagonals(SparseMatrix* m);
void spPrintError(SparseMatrix* m, FILE* stream, const char* originator);

int spOrderFactor(SparseMatrix* m, double* rhs, double relThreshold, double absThreshold, int diagPivoting);
int spQuickFactor(SparseMatrix* m);
void spPartitionOnce(SparseMatrix* m, int mode);

void spSolveSystem(SparseMatrix* m, double* rhs, double* solution, double* irhs, double* isolution);
void spSolveWithTranspose(SparseMatrix* m, double* rhs, double* solution, double* irhs, double* isolution);
void spComputeDeterminant(SparseMatrix* m, int* exponent, double* mantissa, double* imantissa);

void spPrintMatrix(SparseMatrix* m, int reordered, int data, int header);
int spWriteMatrix(SparseMatrix* m, const char* file, const char* label, int reordered, int data, int header);
int spWriteVector(SparseMatrix* m, const char* file, const double* rhs, const double* irhs);
int spWriteStats(SparseMatrix* m, const char* file, const char* label);

// Engine column and row operations (pole-zero analysis).
int spZeroColumn(SparseMatrix* m, int col);
int spAddColumn(SparseMatrix* m, int dest, int src);
int spClearRow(SparseMatrix* m, int row);
// Adds VALUE to every internal diagonal element that exists.
void spAddToDiagonals(SparseMatrix* m, double value);
// Internal column of an external column number (-1 when unused).
int spInternalColumn(SparseMatrix* m, int extCol);
