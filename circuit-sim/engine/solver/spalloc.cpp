// Sparse package: creation and release of a matrix, its element pools, table growth,
// the simple queries and the error report.

#include <cstdarg>
#include <cstring>

#include "frontend_services.h"
#include "spdefs.h"

// stdout is flushed first so that normal output written before the failure is not lost or left
// after the message. abort then ends the process without returning, and it need not flush streams
// itself.
[[noreturn]] void spAssertFail(const char* cond, const char* source, int line) {
  fflush(stdout);
  fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", cond, source, line);
  fflush(stderr);
  abort();
}

void spMessage(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  fe_vprintf(stderr, format, ap);
  va_end(ap);
}

// Records a block for release with the matrix; a null block marks the matrix out of memory.
void* spTrackBlock(SparseMatrix* m, void* block) {
  // A null block, as from a failed calloc, is passed straight back with the error set, so callers
  // need only test the returned pointer.
  if (!block) {
    m->Error = spNO_MEMORY;
    return nullptr;
  }
  // The list of owned blocks doubles when full, starting at 32 entries: 32, then 64, then 128.
  if (m->BlockCount == m->BlockCapacity) {
    int cap = m->BlockCapacity ? m->BlockCapacity * 2 : 32;
    void** nb = static_cast<void**>(realloc(m->Blocks, sizeof(void*) * cap));
    // realloc leaves the old list intact on failure. The new block cannot be recorded, so it is
    // freed here rather than kept, and null is returned as for a failed allocation.
    if (!nb) {
      free(block);
      m->Error = spNO_MEMORY;
      return nullptr;
    }
    m->Blocks = nb;
    m->BlockCapacity = cap;
  }
  // From here the matrix owns the block, and spMatrixFree releases every recorded block in one
  // loop.
  m->Blocks[m->BlockCount++] = block;
  return block;
}

// calloc zeroes the pool, so every element starts with null links and zero values until
// spMakeElement sets them.
static SparseElement* newPool(SparseMatrix* m, int count) {
  return static_cast<SparseElement*>(spTrackBlock(m, calloc(count, sizeof(SparseElement))));
}

// Elements are handed out one by one from the current pool and are never returned singly; they are
// released only with the whole matrix. When the pool is used up, a fresh pool of 31 is tracked and
// taken from.
SparseElement* spTakeElement(SparseMatrix* m) {
  if (m->ElementsRemaining == 0) {
    SparseElement* pool = newPool(m, 31);
    if (!pool) return nullptr;
    m->NextAvailElement = pool;
    m->ElementsRemaining = 31;
  }
  m->ElementsRemaining--;
  return m->NextAvailElement++;
}

// The fill-in pool is sized once in spMatrixNew and never refilled. Once it runs out, fill-ins
// come from the ordinary element pools.
SparseElement* spTakeFillin(SparseMatrix* m) {
  if (m->FillinsRemaining == 0) return spTakeElement(m);
  m->FillinsRemaining--;
  return m->NextAvailFillin++;
}

// On failure the array pointer is left untouched and false is returned. The added entries are
// uninitialised, so callers must set them, as spGrowMatrix does for the indices above the old
// size.
template <typename T>
static bool growArray(T*& a, int oldCount, int newCount) {
  T* n = static_cast<T*>(realloc(a, sizeof(T) * newCount));
  if (!n) return false;
  a = n;
  (void)oldCount;
  return true;
}

// Negative sizes are refused with spPANIC. Tables are allocated for at least 6 numbers: size 2
// gives alloc 6 and tables of 7 entries, because numbering starts at 1 and index 0 stands for
// ground.
SparseMatrix* spMatrixNew(int size, int complex, int* error) {
  *error = spOKAY;
  if (size < 0) {
    *error = spPANIC;
    return nullptr;
  }
  // calloc zeroes every field, so tables not yet allocated are null pointers; spMatrixFree relies
  // on this when creation fails halfway.
  SparseMatrix* m = static_cast<SparseMatrix*>(calloc(1, sizeof(SparseMatrix)));
  if (!m) {
    *error = spNO_MEMORY;
    return nullptr;
  }
  int alloc = size > 6 ? size : 6;
  // ID is set before any table is allocated, so the IS_SPARSE check in spMatrixFree passes on the
  // failure paths below.
  m->ID = SPARSE_ID;
  m->Complex = complex;
  m->PreviousMatrixWasComplex = complex;
  m->Size = size;
  m->ExtSize = size;
  m->AllocatedSize = alloc;
  m->AllocatedExtSize = alloc;
  m->RelThreshold = 0.001;
  m->AbsThreshold = 0.0;
  m->NeedsOrdering = 1;

  m->Diag = static_cast<SparseElement**>(calloc(alloc + 1, sizeof(SparseElement*)));
  m->FirstInCol = static_cast<SparseElement**>(calloc(alloc + 1, sizeof(SparseElement*)));
  m->FirstInRow = static_cast<SparseElement**>(calloc(alloc + 1, sizeof(SparseElement*)));
  m->IntToExtColMap = static_cast<int*>(malloc(sizeof(int) * (alloc + 1)));
  m->IntToExtRowMap = static_cast<int*>(malloc(sizeof(int) * (alloc + 1)));
  m->ExtToIntColMap = static_cast<int*>(malloc(sizeof(int) * (alloc + 1)));
  m->ExtToIntRowMap = static_cast<int*>(malloc(sizeof(int) * (alloc + 1)));
  if (!m->Diag || !m->FirstInCol || !m->FirstInRow || !m->IntToExtColMap || !m->IntToExtRowMap ||
      !m->ExtToIntColMap || !m->ExtToIntRowMap) {
    *error = spNO_MEMORY;
    spMatrixFree(m);
    return nullptr;
  }
  // The internal-to-external maps start as identity. The external-to-internal entries start at -1,
  // meaning the number has no internal number yet; mapOne assigns one on first use.
  for (int i = 0; i <= alloc; i++) {
    m->IntToExtColMap[i] = i;
    m->IntToExtRowMap[i] = i;
    m->ExtToIntColMap[i] = -1;
    m->ExtToIntRowMap[i] = -1;
  }
  // External 0 keeps internal 0, so ground never takes an internal number.
  m->ExtToIntColMap[0] = 0;
  m->ExtToIntRowMap[0] = 0;

  // The first pools hold 6 elements and 4 fill-ins per allocated number, so alloc 6 gives 36 and
  // 24. A failed pool leaves its count at 0 and sets spNO_MEMORY through spTrackBlock, which is
  // tested just below.
  m->NextAvailElement = newPool(m, 6 * alloc);
  m->ElementsRemaining = m->NextAvailElement ? 6 * alloc : 0;
  m->NextAvailFillin = newPool(m, 4 * alloc);
  m->FillinsRemaining = m->NextAvailFillin ? 4 * alloc : 0;
  if (m->Error == spNO_MEMORY) {
    *error = spNO_MEMORY;
    spMatrixFree(m);
    return nullptr;
  }
  return m;
}

// The tables, work vectors, ordering scratch and compiled structure are released first. The
// element pools go with the tracked blocks, so no element list needs walking.
void spMatrixFree(SparseMatrix* m) {
  spASSERT(IS_SPARSE(m), "spalloc");
  free(m->Diag);
  free(m->FirstInCol);
  free(m->FirstInRow);
  free(m->IntToExtColMap);
  free(m->IntToExtRowMap);
  free(m->ExtToIntColMap);
  free(m->ExtToIntRowMap);
  free(m->MarkowitzRow);
  free(m->MarkowitzCol);
  free(m->MarkowitzProd);
  free(m->DoCmplxDirect);
  free(m->DoRealDirect);
  free(m->Intermediate);
  free(m->DestPtrs);
  free(m->SettledInCol);
  free(m->SettledInRow);
  free(m->OrderingTags);
  free(m->OrderingScratch);
  spFreeCompiled(m);
  for (int i = 0; i < m->BlockCount; i++) free(m->Blocks[i]);
  free(m->Blocks);
  m->ID = 0;
  free(m);
}

int spErrorCode(SparseMatrix* m) {
  // A null matrix, as returned by a failed spMatrixNew, reads as out of memory.
  if (!m) return spNO_MEMORY;
  spASSERT(m->ID == SPARSE_ID, "spalloc");
  return m->Error;
}

void spSingularLocation(SparseMatrix* m, int* row, int* col) {
  spASSERT(IS_SPARSE(m), "spalloc");
  // Row and column are the external numbers recorded when the singularity was found; both are 0
  // for any other error state.
  if (m->Error == spSINGULAR) {
    *row = m->SingularRow;
    *col = m->SingularCol;
  } else {
    *row = 0;
    *col = 0;
  }
}

int spMatrixSize(SparseMatrix* m, int external) {
  spASSERT(IS_SPARSE(m), "spalloc");
  // ExtSize is the largest external number seen, while Size is the count of internal numbers.
  return external ? m->ExtSize : m->Size;
}

void spUseReal(SparseMatrix* m) {
  spASSERT(IS_SPARSE(m), "spalloc");
  m->Complex = 0;
}
void spUseComplex(SparseMatrix* m) {
  spASSERT(IS_SPARSE(m), "spalloc");
  m->Complex = 1;
}
bool spIsComplexNow(SparseMatrix* m) { return m->Complex != 0; }
// A matrix marked factored that still needs an ordering does not count as factored.
bool spIsFactored(SparseMatrix* m) { return IS_FACTORED(m); }

int spFillCount(SparseMatrix* m) {
  spASSERT(IS_SPARSE(m), "spalloc");
  return m->Fillins;
}
int spElementTotal(SparseMatrix* m) {
  spASSERT(IS_SPARSE(m), "spalloc");
  return m->Elements;
}
void spOrderingWork(SparseMatrix* m, long* visits, long* ops) {
  spASSERT(IS_SPARSE(m), "spalloc");
  *visits = m->OrderingVisits;
  *ops = m->OrderingOps;
}

int spOriginalTotal(SparseMatrix* m) {
  spASSERT(IS_SPARSE(m), "spalloc");
  return m->OriginalElements;
}

// Grows the internal tables to hold NEWSIZE internal numbers.
void spGrowMatrix(SparseMatrix* m, int newSize) {
  int oldAlloc = m->AllocatedSize;
  m->Size = newSize;
  // Size is updated even when the tables are already big enough.
  if (newSize <= oldAlloc) return;
  // Growth is at least half again the old size: alloc 6 asked for 7 gives 9, and asked for 20
  // gives 20. Only the internal tables grow here; the external-to-internal maps grow in
  // spMapIndices.
  int alloc = newSize > oldAlloc * 3 / 2 ? newSize : oldAlloc * 3 / 2;
  m->AllocatedSize = alloc;
  if (!growArray(m->IntToExtColMap, oldAlloc + 1, alloc + 1) ||
      !growArray(m->IntToExtRowMap, oldAlloc + 1, alloc + 1) || !growArray(m->Diag, oldAlloc + 1, alloc + 1) ||
      !growArray(m->FirstInCol, oldAlloc + 1, alloc + 1) || !growArray(m->FirstInRow, oldAlloc + 1, alloc + 1)) {
    m->Error = spNO_MEMORY;
    return;
  }
  // The Markowitz tables, the direct flags and the work vector are rebuilt on demand.
  free(m->MarkowitzRow);
  free(m->MarkowitzCol);
  free(m->MarkowitzProd);
  free(m->DoRealDirect);
  free(m->DoCmplxDirect);
  free(m->Intermediate);
  free(m->DestPtrs);
  // The pointers are nulled and the flag cleared so that spAllocWorkVectors, which allocates only
  // null vectors, rebuilds them at the new AllocatedSize.
  m->MarkowitzRow = m->MarkowitzCol = nullptr;
  m->MarkowitzProd = nullptr;
  m->DoRealDirect = m->DoCmplxDirect = nullptr;
  m->Intermediate = nullptr;
  m->DestPtrs = nullptr;
  m->InternalVectorsAllocated = 0;
  // New slots get identity maps and empty lists, since growArray leaves them uninitialised.
  for (int i = oldAlloc + 1; i <= alloc; i++) {
    m->IntToExtColMap[i] = i;
    m->IntToExtRowMap[i] = i;
    m->Diag[i] = nullptr;
    m->FirstInCol[i] = nullptr;
    m->FirstInRow[i] = nullptr;
  }
}

// Only vectors still null are allocated, all sized from AllocatedSize. MarkowitzProd has n+2
// entries because the diagonal search keeps a copy of the step's product at index n+1.
// Intermediate holds a real and an imaginary part per index.
void spAllocWorkVectors(SparseMatrix* m) {
  int n = m->AllocatedSize;
  if (!m->MarkowitzRow) m->MarkowitzRow = static_cast<int*>(malloc(sizeof(int) * (n + 1)));
  if (!m->MarkowitzCol) m->MarkowitzCol = static_cast<int*>(malloc(sizeof(int) * (n + 1)));
  if (!m->MarkowitzProd) m->MarkowitzProd = static_cast<long*>(malloc(sizeof(long) * (n + 2)));
  if (!m->DoRealDirect) m->DoRealDirect = static_cast<int*>(calloc(n + 1, sizeof(int)));
  if (!m->DoCmplxDirect) m->DoCmplxDirect = static_cast<int*>(calloc(n + 1, sizeof(int)));
  if (!m->Intermediate) m->Intermediate = static_cast<double*>(calloc(2 * (n + 1), sizeof(double)));
  if (!m->DestPtrs) m->DestPtrs = static_cast<SparseElement**>(calloc(n + 1, sizeof(SparseElement*)));
  // On any failure the flag stays 0, so a later call retries just the vectors still missing.
  if (!m->MarkowitzRow || !m->MarkowitzCol || !m->MarkowitzProd || !m->DoRealDirect || !m->DoCmplxDirect ||
      !m->Intermediate || !m->DestPtrs)
    m->Error = spNO_MEMORY;
  else
    m->InternalVectorsAllocated = 1;
}

// A null matrix prints the out-of-memory warning, and a matrix with no error prints nothing. A
// null originator gives the prefix "sparse"; an empty one gives no prefix.
void spPrintError(SparseMatrix* m, FILE* stream, const char* originator) {
  if (m) {
    spASSERT(m->ID == SPARSE_ID, "spalloc");
    if (m->Error == spOKAY) return;
  }
  if (!originator)
    fprintf(stream, "%s: ", "sparse");
  else if (originator[0] != '\0')
    fprintf(stream, "%s: ", originator);
  if (!m || m->Error == spNO_MEMORY) {
    fprintf(stream, "warning, ");
    fprintf(stream, "insufficient memory available.\n");
    return;
  }
  // Codes above 100 are the fatal ones, matching IS_VALID, which accepts only 0 to 100.
  if (m->Error > 100) {
    fprintf(stream, "fatal error, ");
    if (m->Error == spPANIC)
      fprintf(stream, "Sparse called improperly.\n");
    else if (m->Error == spSINGULAR)
      fprintf(stream, "singular matrix detected at row %d and column %d.\n", m->SingularRow, m->SingularCol);
  }
}
