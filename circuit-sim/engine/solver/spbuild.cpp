// Sparse package: translation of external numbers, element access and creation, row
// linking, clearing, scaling, products and the zero-diagonal preorder.

#include <cmath>
#include <cstring>

#include "spdefs.h"

// Writes through row or column 0 (ground) land in this one element, which spZeroMatrix clears on
// every load.
SparseElement* spTrashElement(SparseMatrix* m) { return &m->TrashCan; }

// Maps one external number to its internal number, handing out the next internal number
// on first use (rows and columns share one counter).
static void mapOne(SparseMatrix* m, int ext) {
  // A number mapped on both sides needs nothing. When only one side is mapped, nothing changes
  // either.
  if (m->ExtToIntRowMap[ext] != -1 && m->ExtToIntColMap[ext] != -1) return;
  if (m->ExtToIntRowMap[ext] == -1 && m->ExtToIntColMap[ext] == -1) {
    // Rows and columns share one counter, so an external number gets the same internal row and
    // column. For example, externals 5 then 2 on an empty map become internal 1 and 2.
    int internal = ++m->CurrentSize;
    // The first Size numbers fit without growth. Beyond them, spGrowMatrix enlarges the internal
    // tables and raises Size.
    if (internal > m->Size) spGrowMatrix(m, internal);
    if (m->Error == spNO_MEMORY) return;
    m->ExtToIntRowMap[ext] = internal;
    m->ExtToIntColMap[ext] = internal;
    m->IntToExtRowMap[internal] = ext;
    m->IntToExtColMap[internal] = ext;
  }
}

void spMapIndices(SparseMatrix* m, int* row, int* col) {
  // Both maps are sized by the larger of the two numbers, so either lookup stays in range.
  int ext = *row > *col ? *row : *col;
  if (ext > m->AllocatedExtSize) {
    int old = m->AllocatedExtSize;
    // Growth is at least half again: with 6 allocated, a request for 10 gives 10 and a request for
    // 7 gives 9. New entries are set to -1 (unmapped).
    int grown = ext > old * 3 / 2 ? ext : old * 3 / 2;
    int* r = static_cast<int*>(realloc(m->ExtToIntRowMap, sizeof(int) * (grown + 1)));
    if (!r) {
      m->Error = spNO_MEMORY;
      return;
    }
    m->ExtToIntRowMap = r;
    int* c = static_cast<int*>(realloc(m->ExtToIntColMap, sizeof(int) * (grown + 1)));
    if (!c) {
      m->Error = spNO_MEMORY;
      return;
    }
    m->ExtToIntColMap = c;
    for (int i = old + 1; i <= grown; i++) m->ExtToIntRowMap[i] = m->ExtToIntColMap[i] = -1;
    m->AllocatedExtSize = grown;
  }
  if (ext > m->ExtSize) m->ExtSize = ext;
  // The row is mapped and replaced by its internal number before the column. When both are the
  // same external number, the second mapOne returns at once.
  mapOne(m, *row);
  if (m->Error == spNO_MEMORY) return;
  *row = m->ExtToIntRowMap[*row];
  mapOne(m, *col);
  if (m->Error == spNO_MEMORY) return;
  *col = m->ExtToIntColMap[*col];
}

// PLACE must be the link in the column list where the new row keeps rows ascending. An element
// counts as a fill-in only once rows are linked; before that, every element is an original. Adding
// an original after linking sets NeedsOrdering, since the kept pivot order does not cover it.
SparseElement* spMakeElement(SparseMatrix* m, int row, int col, SparseElement** place, bool fillin) {
  SparseElement* e;
  if (m->RowsLinked && fillin) {
    e = spTakeFillin(m);
    if (!e) return nullptr;
    m->Fillins++;
  } else {
    e = spTakeElement(m);
    if (!e) return nullptr;
    m->OriginalElements++;
    if (m->RowsLinked) m->NeedsOrdering = 1;
  }
  e->Real = 0.0;
  e->Imag = 0.0;
  e->Row = row;
  e->Col = col;
  e->IsFillin = m->RowsLinked && fillin;
  e->NextInRow = nullptr;
  // The newest element at a diagonal position becomes that index's diagonal.
  if (row == col) m->Diag[row] = e;
  e->NextInCol = *place;
  *place = e;
  // Row lists exist only after spLinkRows. Before that, only the column link is made here.
  if (m->RowsLinked) {
    // While ordering, start after the row's eliminated part (all of it lies left of COL).
    SparseElement* settled = (m->Ordering && m->SettledInRow) ? m->SettledInRow[row] : nullptr;
    SparseElement** rp = (settled && settled->Col < col) ? &settled->NextInRow : &m->FirstInRow[row];
    while (*rp && (*rp)->Col < col) rp = &(*rp)->NextInRow;
    // Inserting before the first element with a larger column keeps the row sorted by column.
    e->NextInRow = *rp;
    *rp = e;
  }
  // Elements counts originals and fill-ins alike.
  m->Elements++;
  return e;
}

// Columns are sorted by row, so the walk stops at the first row not below ROW. PLACE then points
// at the link where a missing element belongs.
SparseElement* spFindInColumn(SparseMatrix* m, SparseElement** place, int row, int col, bool create) {
  while (*place && (*place)->Row < row) place = &(*place)->NextInCol;
  if (*place && (*place)->Row == row) return *place;
  if (!create) return nullptr;
  return spMakeElement(m, row, col, place, false);
}

static SparseElement* elementAt(SparseMatrix* m, int row, int col, bool create) {
  // Row or column 0 is ground and needs no mapping and no element.
  if (row == 0 || col == 0) return &m->TrashCan;
  // Mapping runs even when CREATE is false, so a lookup of unseen external numbers still gives
  // them internal numbers.
  spMapIndices(m, &row, &col);
  if (m->Error == spNO_MEMORY) return nullptr;
  // The diagonal table answers diagonal requests without walking the column.
  if (row == col && m->Diag[row]) return m->Diag[row];
  return spFindInColumn(m, &m->FirstInCol[col], row, col, create);
}

SparseElement* spElementAt(SparseMatrix* m, int row, int col) {
  spASSERT(IS_SPARSE(m) && row >= 0 && col >= 0, "spbuild");
  return elementAt(m, row, col, true);
}

SparseElement* spLookupElement(SparseMatrix* m, int row, int col) {
  spASSERT(IS_SPARSE(m) && row >= 0 && col >= 0, "spbuild");
  return elementAt(m, row, col, false);
}

// Error, factor state and singular position are reset for the new load. Factored is cleared here,
// and both factor entry points assert that it is clear.
void spZeroMatrix(SparseMatrix* m) {
  spASSERT(IS_SPARSE(m), "spbuild");
  m->Error = spOKAY;
  m->Factored = 0;
  m->CompiledValid = 0;
  m->CompiledComplexValid = 0;
  m->ElementsStale = 0;
  m->SingularCol = 0;
  m->SingularRow = 0;
  // Imaginary parts are cleared while the matrix or the previous load is complex. Values left by a
  // complex load are therefore removed once before real loads stop touching them.
  bool both = m->Complex || m->PreviousMatrixWasComplex;
  if (m->CElem && !m->NeedsOrdering) {
    // Only the originals carry loaded values: the compiled factorisation starts its fill-ins
    // at zero, and whatever else reads them clears them first (spCleanFillins).
    SparseElement* const* elem = m->CElem;
    const int* orig = m->COrig;
    for (int i = 0, n = m->COrigCount; i < n; i++) {
      elem[orig[i]]->Real = 0.0;
      if (both) elem[orig[i]]->Imag = 0.0;
    }
    // Fill-ins keep their old factors until spCleanFillins clears them; each reader in this file
    // calls it first.
    m->FillinsDirty = 1;
  } else {
    // Without a compiled structure, every element in every column is cleared.
    for (int i = m->Size; i > 0; i--) {
      for (SparseElement* e = m->FirstInCol[i]; e; e = e->NextInCol) {
        e->Real = 0.0;
        if (both) e->Imag = 0.0;
      }
    }
  }
  m->TrashCan.Real = 0.0;
  m->TrashCan.Imag = 0.0;
  // Recording the kind now lets the next zeroing know whether imaginary parts need clearing.
  m->PreviousMatrixWasComplex = m->Complex;
}

// The flag is dropped first, so the clearing runs once per zeroing. Only compiled fill-ins are
// touched, and both parts are cleared together.
void spCleanFillins(SparseMatrix* m) {
  if (!m->FillinsDirty) return;
  m->FillinsDirty = 0;
  if (!m->CElem) return;
  for (int k = 0, n = m->CompiledNnz; k < n; k++)
    if (m->CElem[k]->IsFillin) m->CElem[k]->Real = m->CElem[k]->Imag = 0.0;
}

// Rows are rebuilt from the columns. Columns are walked from last to first and each element is
// pushed at its row's head, so every row ends up sorted by column. Col is rewritten from the list
// position, which renumbers elements whose column list was moved by swapTwinColumns.
void spLinkRows(SparseMatrix* m) {
  for (int i = 1; i <= m->Size; i++) m->FirstInRow[i] = nullptr;
  for (int col = m->Size; col >= 1; col--) {
    for (SparseElement* e = m->FirstInCol[col]; e; e = e->NextInCol) {
      e->Col = col;
      e->NextInRow = m->FirstInRow[e->Row];
      m->FirstInRow[e->Row] = e;
    }
  }
  // Once rows are linked, spPreorderZeroDiagonals does nothing and new elements also join rows in
  // spMakeElement.
  m->RowsLinked = 1;
}

// Both parts are scaled whether or not the matrix is complex.
void spScaleAll(SparseMatrix* m, double constant) {
  spCleanFillins(m);
  for (int i = 1; i <= m->Size; i++) {
    for (SparseElement* e = m->FirstInCol[i]; e; e = e->NextInCol) {
      e->Real *= constant;
      e->Imag *= constant;
    }
  }
}

// Vectors are indexed by external number. The input is gathered into Intermediate by internal
// column, so internal column 2 mapped to external 5 takes input[5]. Each row is summed along its
// row list, and the sum is stored at the row's external number. Complex input is held as pairs at
// 2i and 2i+1.
void spMatVec(SparseMatrix* m, double* result, const double* input, double* iresult, const double* iinput) {
  spASSERT(IS_SPARSE(m) && !m->Factored, "spbuild");
  spCleanFillins(m);
  // Row sums need row lists, which are built here on first use.
  if (!m->RowsLinked) spLinkRows(m);
  if (!m->InternalVectorsAllocated) spAllocWorkVectors(m);
  double* w = m->Intermediate;
  int n = m->Size;
  if (!m->Complex) {
    for (int i = n; i > 0; i--) w[i] = input[m->IntToExtColMap[i]];
    for (int i = n; i > 0; i--) {
      double sum = 0.0;
      for (SparseElement* e = m->FirstInRow[i]; e; e = e->NextInRow) sum += e->Real * w[e->Col];
      result[m->IntToExtRowMap[i]] = sum;
    }
  } else {
    for (int i = n; i > 0; i--) {
      w[2 * i] = input[m->IntToExtColMap[i]];
      w[2 * i + 1] = iinput[m->IntToExtColMap[i]];
    }
    for (int i = n; i > 0; i--) {
      double sr = 0.0, si = 0.0;
      for (SparseElement* e = m->FirstInRow[i]; e; e = e->NextInRow) {
        double xr = w[2 * e->Col], xi = w[2 * e->Col + 1];
        sr += e->Real * xr - e->Imag * xi;
        si += e->Real * xi + e->Imag * xr;
      }
      result[m->IntToExtRowMap[i]] = sr;
      iresult[m->IntToExtRowMap[i]] = si;
    }
  }
}

// The transpose sums down columns, so no row lists are needed. The input is gathered by internal
// row, and results land at external column numbers.
void spMatVecTransposed(SparseMatrix* m, double* result, const double* input, double* iresult,
                        const double* iinput) {
  spASSERT(IS_SPARSE(m) && !m->Factored, "spbuild");
  spCleanFillins(m);
  if (!m->InternalVectorsAllocated) spAllocWorkVectors(m);
  double* w = m->Intermediate;
  int n = m->Size;
  if (!m->Complex) {
    for (int i = n; i > 0; i--) w[i] = input[m->IntToExtRowMap[i]];
    for (int i = n; i > 0; i--) {
      double sum = 0.0;
      for (SparseElement* e = m->FirstInCol[i]; e; e = e->NextInCol) sum += e->Real * w[e->Row];
      result[m->IntToExtColMap[i]] = sum;
    }
  } else {
    for (int i = n; i > 0; i--) {
      w[2 * i] = input[m->IntToExtRowMap[i]];
      w[2 * i + 1] = iinput[m->IntToExtRowMap[i]];
    }
    for (int i = n; i > 0; i--) {
      double sr = 0.0, si = 0.0;
      for (SparseElement* e = m->FirstInCol[i]; e; e = e->NextInCol) {
        double xr = w[2 * e->Row], xi = w[2 * e->Row + 1];
        sr += e->Real * xr - e->Imag * xi;
        si += e->Real * xi + e->Imag * xr;
      }
      result[m->IntToExtColMap[i]] = sr;
      iresult[m->IntToExtColMap[i]] = si;
    }
  }
}

// ---- zero-diagonal preorder --------------------------------------------------------------

static bool isUnit(double v) { return v == 1.0 || v == -1.0; }

// Counts the twins of column COL: an element of the column with value +-1 in row k whose
// transposed partner (column k, row COL) is also +-1. Returns the count and the first pair.
static int countTwins(SparseMatrix* m, int col, SparseElement** twin1, SparseElement** twin2) {
  int twins = 0;
  *twin1 = *twin2 = nullptr;
  for (SparseElement* a = m->FirstInCol[col]; a; a = a->NextInCol) {
    if (!isUnit(a->Real)) continue;
    int row = a->Row;
    for (SparseElement* b = m->FirstInCol[row]; b; b = b->NextInCol) {
      // The partner column is sorted by row, so rows below COL are skipped and the first element
      // at or past COL decides the case. It counts only when it sits exactly at row COL with value
      // +-1.
      if (b->Row < col) continue;
      if (b->Row == col && isUnit(b->Real)) {
        // Only the first pair is kept. Callers use it when the count is 1 or to break a deadlock.
        if (++twins == 1) {
          *twin1 = a;
          *twin2 = b;
        }
      }
      break;
    }
  }
  return twins;
}

// Exchanging the column lists of col1 and col2 puts twin1 on the diagonal of col1 and twin2 on
// that of col2. Only the twins' Col is updated here; spLinkRows renumbers the rest. Each exchange
// flips the interchange parity.
static void swapTwinColumns(SparseMatrix* m, SparseElement* twin1, SparseElement* twin2) {
  int col1 = twin1->Row;  // twin1 sits in column col2 and row col1
  int col2 = twin2->Row;
  SparseElement* t = m->FirstInCol[col1];
  m->FirstInCol[col1] = m->FirstInCol[col2];
  m->FirstInCol[col2] = t;
  int ext = m->IntToExtColMap[col1];
  m->IntToExtColMap[col1] = m->IntToExtColMap[col2];
  m->IntToExtColMap[col2] = ext;
  m->ExtToIntColMap[m->IntToExtColMap[col2]] = col2;
  m->ExtToIntColMap[m->IntToExtColMap[col1]] = col1;
  m->Diag[col1] = twin1;
  m->Diag[col2] = twin2;
  twin1->Col = col1;
  twin2->Col = col2;
  m->NumberOfInterchangesIsOdd = !m->NumberOfInterchangesIsOdd;
}

void spPreorderZeroDiagonals(SparseMatrix* m) {
  spASSERT(IS_VALID(m) && !m->Factored, "spbuild");
  // Once rows are linked, a column swap would leave the row lists stale, so the preorder runs only
  // before linking.
  if (m->RowsLinked) return;
  m->Reordered = 1;
  int start = 1;
  bool anotherPass;
  do {
    anotherPass = false;
    bool swapped = false;
    int nextStart = 0;
    // A column with exactly one twin is swapped at once. One with several is deferred, and the
    // next pass restarts at the first such column, since later swaps may leave it with only one.
    for (int j = start; j <= m->Size; j++) {
      if (m->Diag[j]) continue;
      SparseElement *t1, *t2;
      int twins = countTwins(m, j, &t1, &t2);
      if (twins == 1) {
        swapTwinColumns(m, t1, t2);
        swapped = true;
      } else if (twins > 1 && !anotherPass) {
        anotherPass = true;
        nextStart = j;
      }
    }
    if (anotherPass) {
      start = nextStart;
      if (!swapped) {
        // Break the deadlock: swap the first column still lacking a diagonal with the
        // twin of its first pair.
        for (int j = start; j <= m->Size; j++) {
          if (m->Diag[j]) continue;
          SparseElement *t1, *t2;
          if (countTwins(m, j, &t1, &t2) > 0) {
            swapTwinColumns(m, t1, t2);
            break;
          }
        }
      }
    }
  } while (anotherPass && start <= m->Size);
}

// ---- column and row operations ---------------------------------------------------------------

int spInternalColumn(SparseMatrix* m, int extCol) {
  // Out-of-range numbers give -1, and so does an unmapped number in range, while 0 gives 0.
  // Callers therefore accept only positive results.
  if (extCol <= 0 || extCol > m->AllocatedExtSize) return -1;
  return m->ExtToIntColMap[extCol];
}

int spZeroColumn(SparseMatrix* m, int col) {
  spCleanFillins(m);
  int c = spInternalColumn(m, col);
  if (c > 0)
    for (SparseElement* e = m->FirstInCol[c]; e; e = e->NextInCol) e->Real = e->Imag = 0.0;
  return m->Error;
}

// Both columns are sorted by row, so PLACE only moves forward through DEST while SRC is walked
// once. A row missing in DEST is created as an original element.
int spAddColumn(SparseMatrix* m, int dest, int src) {
  spCleanFillins(m);
  int d = spInternalColumn(m, dest), s = spInternalColumn(m, src);
  if (d <= 0 || s <= 0) return m->Error;
  SparseElement** place = &m->FirstInCol[d];
  for (SparseElement* e = m->FirstInCol[s]; e; e = e->NextInCol) {
    while (*place && (*place)->Row < e->Row) place = &(*place)->NextInCol;
    SparseElement* t = (*place && (*place)->Row == e->Row) ? *place : spMakeElement(m, e->Row, d, place, false);
    if (!t) return m->Error;
    t->Real += e->Real;
    t->Imag += e->Imag;
  }
  return m->Error;
}

// ROW is external. Rows that are unknown or out of range leave the matrix untouched.
int spClearRow(SparseMatrix* m, int row) {
  spCleanFillins(m);
  if (row <= 0 || row > m->AllocatedExtSize) return m->Error;
  int r = m->ExtToIntRowMap[row];
  if (r <= 0) return m->Error;
  // Clearing a row needs the row lists, which are built here if absent.
  if (!m->RowsLinked) spLinkRows(m);
  bool both = m->Complex || m->PreviousMatrixWasComplex;
  for (SparseElement* e = m->FirstInRow[r]; e; e = e->NextInRow) {
    e->Real = 0.0;
    if (both) e->Imag = 0.0;
  }
  return m->Error;
}

// Only existing diagonals change, and only their real part; a missing diagonal is not created.
void spAddToDiagonals(SparseMatrix* m, double value) {
  for (int i = m->Size; i > 0; i--)
    if (m->Diag[i]) m->Diag[i]->Real += value;
}
