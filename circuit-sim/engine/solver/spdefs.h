#pragma once
// Inside of the Sparse package: the matrix record and the helpers its files share.

#include <cstdio>
#include <cstdlib>

#include "spmatrix.h"

struct SparseMatrix {
  double AbsThreshold;
  int AllocatedSize;
  int AllocatedExtSize;
  int Complex;
  int CurrentSize;
  SparseElement** Diag;
  int* DoCmplxDirect;
  int* DoRealDirect;
  int Elements;
  int Error;
  int ExtSize;
  int* ExtToIntColMap;
  int* ExtToIntRowMap;
  int Factored;
  int Fillins;
  SparseElement** FirstInCol;
  SparseElement** FirstInRow;
  unsigned ID;
  double* Intermediate;  // 2*(size+1) doubles
  int InternalVectorsAllocated;
  int* IntToExtColMap;
  int* IntToExtRowMap;
  int* MarkowitzRow;
  int* MarkowitzCol;
  long* MarkowitzProd;
  int NeedsOrdering;
  int NumberOfInterchangesIsOdd;
  int OriginalElements;
  int Partitioned;
  int PreviousMatrixWasComplex;
  double RelThreshold;
  int Reordered;
  int RowsLinked;
  int SingularCol;
  int SingularRow;
  int Singletons;
  int Size;
  SparseElement TrashCan;

  // Blocks owned by the matrix (element and fill-in pools, tables), freed together.
  void** Blocks;
  int BlockCount;
  int BlockCapacity;
  SparseElement* NextAvailElement;
  int ElementsRemaining;
  SparseElement* NextAvailFillin;
  int FillinsRemaining;
  // Scratch of the indirect quick factorisation: element address per row.
  SparseElement** DestPtrs;
  // True while spOrderFactor is searching (fill-ins then update the Markowitz counts).
  int Ordering;
  // While ordering: the last element of each column (row) that lies in an eliminated row
  // (column); the active part of the line follows it.
  SparseElement** SettledInCol;
  SparseElement** SettledInRow;
  // While ordering: per row, the mark of the column last scattered and its element there.
  long* OrderingTags;
  long OrderingTagCount;
  SparseElement** OrderingScratch;  // one column's active part, sorted for the full search
  struct SparseProductOrder* ProductOrder;  // active indices by Markowitz product
  // Work of the last ordering: element visits, and multiply-adds of its elimination.
  long OrderingVisits;
  long OrderingOps;

  // The factor structure compiled after each ordering: every element column by column in
  // internal order (rows ascending), so the quick refactorisation and the solve run over
  // contiguous arrays instead of chasing list links.
  int CompiledNnz;
  SparseElement** CElem;  // element of each position
  int* CRow;              // internal row of each position
  int* CColStart;         // first position of each column (size + 2 entries)
  int* CDiag;             // position of each column's diagonal
  double* CVal;           // values while factoring; the real factors while CompiledValid
  int CompiledValid;
  double* CValC;          // complex values (pairs) while factoring; complex factors while valid
  int CompiledComplexValid;
  int* COrig;             // positions of the original (non fill-in) elements
  int COrigCount;
  int FillinsDirty;       // fill-ins still hold old factors (the compiled clear skips them)
  int ElementsStale;      // factors not yet written back to the elements: 1 real (CVal), 2 complex (CValC)
};

// Writes compiled factors back to the elements when they are stale.
void spSyncFactors(SparseMatrix* m);
// Clears the fill-ins the compiled clear left alone, before anything reads them.
void spCleanFillins(SparseMatrix* m);

// Builds the compiled structure (after an ordering); frees it with FREE set.
void spCompile(SparseMatrix* m);
void spFreeCompiled(SparseMatrix* m);

constexpr long LARGEST_LONG = 2147483647L;

inline bool IS_SPARSE(const SparseMatrix* m) { return m != nullptr && m->ID == SPARSE_ID; }
inline bool IS_VALID(const SparseMatrix* m) { return IS_SPARSE(m) && m->Error >= 0 && m->Error <= 100; }
inline bool IS_FACTORED(const SparseMatrix* m) { return m->Factored && !m->NeedsOrdering; }

// The consistency check: reports the condition and source, then aborts.
[[noreturn]] void spAssertFail(const char* cond, const char* source, int line);
#define spASSERT(cond, source)                         \
  do {                                                 \
    if (!(cond)) spAssertFail(#cond, source, __LINE__); \
  } while (0)

inline double ELEMENT_MAG(const SparseElement* e) {
  return (e->Real < 0 ? -e->Real : e->Real) + (e->Imag < 0 ? -e->Imag : e->Imag);
}

// Shared internal steps.
void* spTrackBlock(SparseMatrix* m, void* block);
SparseElement* spTakeElement(SparseMatrix* m);
SparseElement* spTakeFillin(SparseMatrix* m);
void spGrowMatrix(SparseMatrix* m, int newSize);
void spMapIndices(SparseMatrix* m, int* row, int* col);
SparseElement* spMakeElement(SparseMatrix* m, int row, int col, SparseElement** place, bool fillin);
SparseElement* spFindInColumn(SparseMatrix* m, SparseElement** place, int row, int col, bool create);
void spAllocWorkVectors(SparseMatrix* m);
void spMessage(const char* format, ...);
