// Sparse package: Markowitz ordering with threshold pivoting (spOrderFactor) and the quick
// refactorisation that reuses the pivot order (spQuickFactor, the simulator's hot path).
//
// Factor format: below the diagonal the elements of L, on the diagonal the reciprocal of
// the pivot, right of the diagonal the elements of U divided by the pivot.

#include <cmath>
#include <utility>

#include "spdefs.h"

namespace {

struct Cplx {
  double r, i;
};

// Reciprocal of a complex number by Smith's method.
inline Cplx reciprocal(double re, double im) {
  Cplx out;
  if ((re >= 0 ? re : -re) >= (im >= 0 ? im : -im)) {
    double r = im / re;
    double d = re + r * im;
    out.r = 1.0 / d;
    out.i = -r / d;
  } else {
    double r = re / im;
    double d = im + r * re;
    out.r = r / d;
    out.i = -1.0 / d;
  }
  return out;
}

inline long product(int a, int b) {
  if (a > 32767 || b > 32767) {
    double p = static_cast<double>(a) * b;
    return p >= static_cast<double>(LARGEST_LONG) ? LARGEST_LONG : static_cast<long>(p);
  }
  return static_cast<long>(a) * b;
}

void setSingular(SparseMatrix* m, int step) {
  m->Error = spSINGULAR;
  m->SingularRow = m->IntToExtRowMap[step];
  m->SingularCol = m->IntToExtColMap[step];
}

// Largest magnitude in a column list from E on.
double largestFrom(const SparseElement* e) {
  double largest = 0.0;
  for (; e; e = e->NextInCol) {
    double mag = ELEMENT_MAG(e);
    if (mag > largest) largest = mag;
  }
  return largest;
}

// Largest magnitude in E's column among rows >= STEP, E's own row excluded.
double largestInColumnExcluding(const SparseMatrix* m, const SparseElement* e, int step) {
  double largest = 0.0;
  for (const SparseElement* p = m->FirstInCol[e->Col]; p; p = p->NextInCol) {
    if (p->Row < step || p->Row == e->Row) continue;
    double mag = ELEMENT_MAG(p);
    if (mag > largest) largest = mag;
  }
  return largest;
}

SparseElement* findInColumnByRow(SparseMatrix* m, int col, int row) {
  for (SparseElement* p = m->FirstInCol[col]; p; p = p->NextInCol) {
    if (p->Row == row) return p;
    if (p->Row > row) break;
  }
  return nullptr;
}

// Creates a fill-in at (row, col) at PLACE in the column; while ordering it updates the
// Markowitz counts.
SparseElement* makeFillin(SparseMatrix* m, int row, int col, SparseElement** place) {
  SparseElement* e = spMakeElement(m, row, col, place, true);
  if (!e) {
    m->Error = spNO_MEMORY;
    return nullptr;
  }
  if (m->Ordering) {
    m->MarkowitzRow[row]++;
    m->MarkowitzProd[row] = product(m->MarkowitzRow[row], m->MarkowitzCol[row]);
    if (m->MarkowitzRow[row] == 1 && m->MarkowitzCol[row] != 0) m->Singletons--;
    m->MarkowitzCol[col]++;
    m->MarkowitzProd[col] = product(m->MarkowitzCol[col], m->MarkowitzRow[col]);
    if (m->MarkowitzCol[col] == 1 && m->MarkowitzRow[col] != 0) m->Singletons--;
  }
  return e;
}

void eliminateReal(SparseMatrix* m, SparseElement* pivot) {
  if (pivot->Real == 0.0) {
    m->Error = spSINGULAR;
    m->SingularRow = m->IntToExtRowMap[pivot->Row];
    m->SingularCol = m->IntToExtColMap[pivot->Row];
    return;
  }
  pivot->Real = 1.0 / pivot->Real;
  for (SparseElement* up = pivot->NextInRow; up; up = up->NextInRow) {
    up->Real *= pivot->Real;
    double mult = up->Real;
    SparseElement** place = &up->NextInCol;
    for (SparseElement* lo = pivot->NextInCol; lo; lo = lo->NextInCol) {
      int row = lo->Row;
      while (*place && (*place)->Row < row) place = &(*place)->NextInCol;
      SparseElement* t = *place;
      if (!t || t->Row != row) {
        t = makeFillin(m, row, up->Col, place);
        if (!t) return;
      }
      t->Real -= mult * lo->Real;
      place = &t->NextInCol;
    }
  }
}

void eliminateComplex(SparseMatrix* m, SparseElement* pivot) {
  if (pivot->Real == 0.0 && pivot->Imag == 0.0) {
    m->Error = spSINGULAR;
    m->SingularRow = m->IntToExtRowMap[pivot->Row];
    m->SingularCol = m->IntToExtColMap[pivot->Row];
    return;
  }
  Cplx rp = reciprocal(pivot->Real, pivot->Imag);
  pivot->Real = rp.r;
  pivot->Imag = rp.i;
  for (SparseElement* up = pivot->NextInRow; up; up = up->NextInRow) {
    double ur = up->Real * rp.r - up->Imag * rp.i;
    double ui = up->Real * rp.i + up->Imag * rp.r;
    up->Real = ur;
    up->Imag = ui;
    SparseElement** place = &up->NextInCol;
    for (SparseElement* lo = pivot->NextInCol; lo; lo = lo->NextInCol) {
      int row = lo->Row;
      while (*place && (*place)->Row < row) place = &(*place)->NextInCol;
      SparseElement* t = *place;
      if (!t || t->Row != row) {
        t = makeFillin(m, row, up->Col, place);
        if (!t) return;
      }
      t->Real -= ur * lo->Real - ui * lo->Imag;
      t->Imag -= ur * lo->Imag + ui * lo->Real;
      place = &t->NextInCol;
    }
  }
}

void countMarkowitz(SparseMatrix* m, const double* rhs, int step) {
  int n = m->Size;
  for (int i = step; i <= n; i++) {
    int count = -1;
    for (SparseElement* e = m->FirstInRow[i]; e; e = e->NextInRow)
      if (e->Col >= step) count++;
    if (rhs && rhs[m->IntToExtRowMap[i]] != 0.0) count++;
    m->MarkowitzRow[i] = count;
  }
  for (int j = step; j <= n; j++) {
    int count = -1;
    for (SparseElement* e = m->FirstInCol[j]; e; e = e->NextInCol)
      if (e->Row >= step) count++;
    m->MarkowitzCol[j] = count;
  }
  m->Singletons = 0;
  for (int i = step; i <= n; i++) {
    m->MarkowitzProd[i] = product(m->MarkowitzRow[i], m->MarkowitzCol[i]);
    if (m->MarkowitzProd[i] == 0) m->Singletons++;
  }
}

SparseElement* searchSingletons(SparseMatrix* m, int step) {
  int n = m->Size;
  long* prod = m->MarkowitzProd;
  int saved = m->Singletons;
  prod[n + 1] = prod[step];
  prod[step - 1] = 0;
  m->Singletons--;
  int index = n + 2;
  for (;;) {
    while (prod[--index] != 0) {
    }
    if (index == step - 1) break;
    int i = index == n + 1 ? step : index;
    SparseElement* diag = m->Diag[i];
    if (!diag) break;
    double mag = ELEMENT_MAG(diag);
    if (mag > m->AbsThreshold && mag > m->RelThreshold * largestInColumnExcluding(m, diag, step)) {
      m->Singletons = saved - 1;
      return diag;
    }
    if (m->Singletons-- <= 0) break;
  }
  m->Singletons = saved;
  return nullptr;
}

SparseElement* quickSearchDiagonal(SparseMatrix* m, int step) {
  int n = m->Size;
  long* prod = m->MarkowitzProd;
  prod[n + 1] = prod[step];
  prod[step - 1] = -1;
  long minProd = LARGEST_LONG;
  SparseElement* candidate = nullptr;
  for (int index = n + 1; index >= step - 1; index--) {
    if (prod[index] >= minProd) continue;
    if (index == step - 1) break;  // end mark
    int i = index == n + 1 ? step : index;
    SparseElement* diag = m->Diag[i];
    if (!diag) continue;
    double mag = ELEMENT_MAG(diag);
    if (mag <= m->AbsThreshold) continue;
    if (prod[index] == 1) {
      SparseElement* otherInRow = diag->NextInRow;
      SparseElement* otherInCol = diag->NextInCol;
      if (!otherInRow && !otherInCol) {
        otherInRow = m->FirstInRow[i];
        while (otherInRow && (otherInRow->Col < step || otherInRow == diag)) otherInRow = otherInRow->NextInRow;
        otherInCol = m->FirstInCol[i];
        while (otherInCol && (otherInCol->Row < step || otherInCol == diag)) otherInCol = otherInCol->NextInCol;
      }
      if (otherInRow && otherInCol && otherInRow->Col == otherInCol->Row) {
        double a = ELEMENT_MAG(otherInRow), b = ELEMENT_MAG(otherInCol);
        if (mag >= (a > b ? a : b)) return diag;
      }
    }
    candidate = diag;
    minProd = prod[index];
  }
  if (candidate) {
    double largest = largestInColumnExcluding(m, candidate, step);
    if (ELEMENT_MAG(candidate) <= m->RelThreshold * largest) return nullptr;
  }
  return candidate;
}

SparseElement* searchDiagonal(SparseMatrix* m, int step) {
  int n = m->Size;
  long* prod = m->MarkowitzProd;
  prod[n + 1] = prod[step];
  long minProd = LARGEST_LONG;
  SparseElement* candidate = nullptr;
  double bestRatio = 0.0;
  long ties = 0;
  for (int index = n + 1; index > step; index--) {
    if (prod[index] > minProd) continue;
    int i = index == n + 1 ? step : index;
    SparseElement* diag = m->Diag[i];
    if (!diag) continue;
    double mag = ELEMENT_MAG(diag);
    if (mag <= m->AbsThreshold) continue;
    double largest = largestInColumnExcluding(m, diag, step);
    if (mag <= m->RelThreshold * largest) continue;
    double ratio = largest / mag;
    if (prod[index] < minProd) {
      candidate = diag;
      bestRatio = ratio;
      minProd = prod[index];
      ties = 0;
    } else {
      ties++;
      if (ratio < bestRatio) {
        candidate = diag;
        bestRatio = ratio;
      }
      if (ties >= 5 * minProd) return candidate;
    }
  }
  return candidate;
}

SparseElement* searchEntireMatrix(SparseMatrix* m, int step) {
  int n = m->Size;
  long minProd = LARGEST_LONG;
  SparseElement* candidate = nullptr;
  SparseElement* largestElement = nullptr;
  double largestMag = 0.0, bestRatio = 0.0;
  long ties = 0;
  for (int col = step; col <= n; col++) {
    SparseElement* first = m->FirstInCol[col];
    while (first && first->Row < step) first = first->NextInCol;
    double largestInCol = largestFrom(first);
    if (largestInCol == 0.0) continue;
    for (SparseElement* e = first; e; e = e->NextInCol) {
      double mag = ELEMENT_MAG(e);
      if (mag > largestMag) {
        largestMag = mag;
        largestElement = e;
      }
      long p = product(m->MarkowitzRow[e->Row], m->MarkowitzCol[e->Col]);
      if (p <= minProd && mag > m->RelThreshold * largestInCol && mag > m->AbsThreshold) {
        double ratio = largestInCol / mag;
        if (p < minProd) {
          candidate = e;
          bestRatio = ratio;
          minProd = p;
          ties = 0;
        } else {
          ties++;
          if (ratio < bestRatio) {
            candidate = e;
            bestRatio = ratio;
          }
          if (ties >= 5 * minProd) return candidate;
        }
      }
    }
  }
  if (candidate) return candidate;
  if (largestMag == 0.0) {
    setSingular(m, step);
    return nullptr;
  }
  return largestElement;
}

SparseElement* searchForPivot(SparseMatrix* m, int step, int diagPivoting) {
  SparseElement* p = nullptr;
  if (m->Singletons > 0) p = searchSingletons(m, step);
  if (!p && diagPivoting) p = quickSearchDiagonal(m, step);
  if (!p && diagPivoting) p = searchDiagonal(m, step);
  if (!p) p = searchEntireMatrix(m, step);
  return p;
}

}  // namespace

namespace {

// Exchanges lines K1 < K2 (rows, or columns with the roles of the links turned round):
// walks both lines together along WALK and moves each of their elements within its cross
// line (linked by LINK, sorted by KEY) with one walk of that cross line.
template <SparseElement* SparseElement::*Walk, SparseElement* SparseElement::*Link, int SparseElement::*Key,
          int SparseElement::*Cross>
void exchangeLines(SparseElement** crossHeads, SparseElement* const* settledIn, SparseElement* line1,
                   SparseElement* line2, int k1, int k2, int settled) {
  // The link where the active part of cross line C begins.
  auto activeStart = [&](int c) -> SparseElement** {
    SparseElement* last = settledIn ? settledIn[c] : nullptr;
    return last ? &(last->*Link) : &crossHeads[c];
  };
  SparseElement* e1 = line1;
  SparseElement* e2 = line2;
  while (e1 || e2) {
    int c1 = e1 ? e1->*Cross : 0x7fffffff;
    int c2 = e2 ? e2->*Cross : 0x7fffffff;
    // Cross lines below SETTLED are eliminated: nothing walks them in order until the
    // ordering ends (spSortLines), so their elements only change number.
    if (c1 < settled && c1 <= c2) {
      e1->*Key = k2;
      if (c2 == c1) {
        e2->*Key = k1;
        e2 = e2->*Walk;
      }
      e1 = e1->*Walk;
      continue;
    }
    if (c2 < settled && c2 < c1) {
      e2->*Key = k1;
      e2 = e2->*Walk;
      continue;
    }
    if (c1 == c2) {
      // Both lines hold this cross line: swap the two elements' places.
      SparseElement** pp1 = activeStart(c1);
      while (*pp1 != e1) pp1 = &((*pp1)->*Link);
      SparseElement* n1 = e1->*Link;
      if (n1 == e2) {
        *pp1 = e2;
        e1->*Link = e2->*Link;
        e2->*Link = e1;
      } else {
        SparseElement** pp2 = &(e1->*Link);
        while (*pp2 != e2) pp2 = &((*pp2)->*Link);
        SparseElement* n2 = e2->*Link;
        *pp1 = e2;
        e2->*Link = n1;
        *pp2 = e1;
        e1->*Link = n2;
      }
      e1->*Key = k2;
      e2->*Key = k1;
      SparseElement* next1 = e1->*Walk;
      e2 = e2->*Walk;
      e1 = next1;
    } else if (c1 < c2) {
      // Only line 1: its element moves down to K2.
      SparseElement** pp = activeStart(c1);
      while (*pp != e1) pp = &((*pp)->*Link);
      *pp = e1->*Link;
      while (*pp && (*pp)->*Key < k2) pp = &((*pp)->*Link);
      e1->*Link = *pp;
      *pp = e1;
      e1->*Key = k2;
      e1 = e1->*Walk;
    } else {
      // Only line 2: its element moves up to K1.
      SparseElement** ins = activeStart(c2);
      while (*ins && (*ins)->*Key < k1) ins = &((*ins)->*Link);
      if (*ins != e2) {
        SparseElement** pp = ins;
        while (*pp != e2) pp = &((*pp)->*Link);
        *pp = e2->*Link;
        e2->*Link = *ins;
        *ins = e2;
      }
      e2->*Key = k1;
      e2 = e2->*Walk;
    }
  }
}

}  // namespace

// Exchanges two rows. While ordering, columns before SETTLED may be left out of row order
// (spSortLines restores it); otherwise pass 0.
void spSwapRows(SparseMatrix* m, int r1, int r2, int settled) {
  if (r1 == r2) return;
  if (r1 > r2) std::swap(r1, r2);
  if (m->CElem) spFreeCompiled(m);
  exchangeLines<&SparseElement::NextInRow, &SparseElement::NextInCol, &SparseElement::Row, &SparseElement::Col>(
      m->FirstInCol, settled ? m->SettledInCol : nullptr, m->FirstInRow[r1], m->FirstInRow[r2], r1, r2, settled);
  std::swap(m->FirstInRow[r1], m->FirstInRow[r2]);
  if (m->SettledInRow) std::swap(m->SettledInRow[r1], m->SettledInRow[r2]);
  std::swap(m->IntToExtRowMap[r1], m->IntToExtRowMap[r2]);
  m->ExtToIntRowMap[m->IntToExtRowMap[r1]] = r1;
  m->ExtToIntRowMap[m->IntToExtRowMap[r2]] = r2;
  if (m->InternalVectorsAllocated) std::swap(m->MarkowitzRow[r1], m->MarkowitzRow[r2]);
}

void spSwapColumns(SparseMatrix* m, int c1, int c2, int settled) {
  if (c1 == c2) return;
  if (c1 > c2) std::swap(c1, c2);
  if (m->CElem) spFreeCompiled(m);
  exchangeLines<&SparseElement::NextInCol, &SparseElement::NextInRow, &SparseElement::Col, &SparseElement::Row>(
      m->FirstInRow, settled ? m->SettledInRow : nullptr, m->FirstInCol[c1], m->FirstInCol[c2], c1, c2, settled);
  std::swap(m->FirstInCol[c1], m->FirstInCol[c2]);
  if (m->SettledInCol) std::swap(m->SettledInCol[c1], m->SettledInCol[c2]);
  std::swap(m->IntToExtColMap[c1], m->IntToExtColMap[c2]);
  m->ExtToIntColMap[m->IntToExtColMap[c1]] = c1;
  m->ExtToIntColMap[m->IntToExtColMap[c2]] = c2;
  if (m->InternalVectorsAllocated) std::swap(m->MarkowitzCol[c1], m->MarkowitzCol[c2]);
}

namespace {

void adjustSingletons(SparseMatrix* m, long oldProd, long newProd) {
  if (oldProd == 0 && newProd != 0)
    m->Singletons--;
  else if (oldProd != 0 && newProd == 0)
    m->Singletons++;
}

void exchangeRowsAndCols(SparseMatrix* m, SparseElement* pivot, int step) {
  int row = pivot->Row, col = pivot->Col;
  long* prod = m->MarkowitzProd;
  if (row == step && col == step) return;
  if (row == col) {
    spSwapRows(m, step, row, step);
    spSwapColumns(m, step, col, step);
    long t = prod[step];
    prod[step] = prod[row];
    prod[row] = t;
    SparseElement* d = m->Diag[row];
    m->Diag[row] = m->Diag[step];
    m->Diag[step] = d;
    return;
  }
  long oldStep = prod[step], oldRow = prod[row], oldCol = prod[col];
  if (row != step) {
    spSwapRows(m, step, row, step);
    m->NumberOfInterchangesIsOdd = !m->NumberOfInterchangesIsOdd;
    prod[row] = product(m->MarkowitzRow[row], m->MarkowitzCol[row]);
    adjustSingletons(m, oldRow, prod[row]);
  }
  if (col != step) {
    spSwapColumns(m, step, col, step);
    m->NumberOfInterchangesIsOdd = !m->NumberOfInterchangesIsOdd;
    prod[col] = product(m->MarkowitzCol[col], m->MarkowitzRow[col]);
    adjustSingletons(m, oldCol, prod[col]);
    m->Diag[col] = findInColumnByRow(m, col, col);
  }
  if (row != step) m->Diag[row] = findInColumnByRow(m, row, row);
  m->Diag[step] = findInColumnByRow(m, step, step);
  prod[step] = product(m->MarkowitzRow[step], m->MarkowitzCol[step]);
  adjustSingletons(m, oldStep, prod[step]);
}

void updateMarkowitz(SparseMatrix* m, SparseElement* pivot) {
  for (SparseElement* e = pivot->NextInCol; e; e = e->NextInCol) {
    int r = e->Row;
    m->MarkowitzRow[r]--;
    m->MarkowitzProd[r] = product(m->MarkowitzRow[r], m->MarkowitzCol[r]);
    if (m->MarkowitzRow[r] == 0) m->Singletons++;
  }
  for (SparseElement* e = pivot->NextInRow; e; e = e->NextInRow) {
    int c = e->Col;
    m->MarkowitzCol[c]--;
    m->MarkowitzProd[c] = product(m->MarkowitzCol[c], m->MarkowitzRow[c]);
    if (m->MarkowitzCol[c] == 0 && m->MarkowitzRow[c] != 0) m->Singletons++;
  }
}

// Restores the sorted order of every row and column list after an ordering: columns are
// rebuilt from the rows (pushed in descending row order), then rows from the columns.
void spSortLines(SparseMatrix* m) {
  free(m->SettledInCol);
  free(m->SettledInRow);
  m->SettledInCol = m->SettledInRow = nullptr;
  int n = m->Size;
  for (int j = 1; j <= n; j++) m->FirstInCol[j] = nullptr;
  for (int i = n; i >= 1; i--)
    for (SparseElement* e = m->FirstInRow[i]; e; e = e->NextInRow) {
      e->NextInCol = m->FirstInCol[e->Col];
      m->FirstInCol[e->Col] = e;
    }
  for (int i = 1; i <= n; i++) m->FirstInRow[i] = nullptr;
  for (int j = n; j >= 1; j--)
    for (SparseElement* e = m->FirstInCol[j]; e; e = e->NextInCol) {
      e->NextInRow = m->FirstInRow[e->Row];
      m->FirstInRow[e->Row] = e;
    }
}

int finish(SparseMatrix* m) {
  m->NeedsOrdering = 0;
  m->Reordered = 1;
  m->Factored = 1;
  m->Ordering = 0;
  if (m->Error == spOKAY) spCompile(m);
  return m->Error;
}

}  // namespace

int spOrderFactor(SparseMatrix* m, double* rhs, double relThreshold, double absThreshold, int diagPivoting) {
  spASSERT(IS_VALID(m) && !m->Factored, "spfactor");
  spCleanFillins(m);
  m->Error = spOKAY;
  m->Ordering = 0;
  m->CompiledValid = 0;
  m->CompiledComplexValid = 0;
  if (relThreshold > 0.0 && relThreshold <= 1.0) m->RelThreshold = relThreshold;
  if (absThreshold >= 0.0) m->AbsThreshold = absThreshold;
  int size = m->Size;
  int step = 1;
  if (!m->NeedsOrdering) {
    // Reuse the previous pivot order as long as each pivot stays acceptable.
    for (step = 1; step <= size; step++) {
      SparseElement* pivot = m->Diag[step];
      if (!pivot) {
        spMessage("Warning: spfactor.c, 230, Pivot for step = %d not found\n", step);
        break;
      }
      double largest = largestFrom(pivot->NextInCol);
      if (ELEMENT_MAG(pivot) <= m->RelThreshold * largest) break;
      if (m->Complex)
        eliminateComplex(m, pivot);
      else
        eliminateReal(m, pivot);
      if (m->Error) return m->Error;
    }
    if (step > size) return finish(m);
  }
  if (size == 0) return finish(m);

  if (!m->RowsLinked) spLinkRows(m);
  if (!m->InternalVectorsAllocated) spAllocWorkVectors(m);
  if (m->Error > 100 || m->Error == spNO_MEMORY) return m->Error;
  m->Ordering = 1;
  free(m->SettledInCol);
  free(m->SettledInRow);
  m->SettledInCol = static_cast<SparseElement**>(calloc(m->Size + 1, sizeof(SparseElement*)));
  m->SettledInRow = static_cast<SparseElement**>(calloc(m->Size + 1, sizeof(SparseElement*)));
  if (!m->SettledInCol || !m->SettledInRow) {
    m->Error = spNO_MEMORY;
    spSortLines(m);
    return m->Error;
  }
  // Rows and columns before the first reordered step are already eliminated.
  for (int k = 1; k < step; k++) {
    for (SparseElement* e = m->FirstInRow[k]; e; e = e->NextInRow)
      if (e->Col > k) m->SettledInCol[e->Col] = e;
    for (SparseElement* e = m->FirstInCol[k]; e; e = e->NextInCol)
      if (e->Row > k) m->SettledInRow[e->Row] = e;
  }
  countMarkowitz(m, rhs, step);
  for (; step <= size; step++) {
    SparseElement* pivot = searchForPivot(m, step, diagPivoting);
    if (!pivot) {
      if (m->Error != spSINGULAR) setSingular(m, step);
      m->Ordering = 0;
      spSortLines(m);
      return m->Error;
    }
    exchangeRowsAndCols(m, pivot, step);
    if (m->Complex)
      eliminateComplex(m, pivot);
    else
      eliminateReal(m, pivot);
    if (m->Error) {
      m->Ordering = 0;
      spSortLines(m);
      return m->Error;
    }
    updateMarkowitz(m, pivot);
    for (SparseElement* e = pivot->NextInRow; e; e = e->NextInRow) m->SettledInCol[e->Col] = e;
    for (SparseElement* e = pivot->NextInCol; e; e = e->NextInCol) m->SettledInRow[e->Row] = e;
  }
  spSortLines(m);
  return finish(m);
}

void spPartitionOnce(SparseMatrix* m, int mode) {
  if (m->Partitioned) return;
  if (!m->InternalVectorsAllocated) spAllocWorkVectors(m);
  if (m->Error == spNO_MEMORY) return;
  m->Partitioned = 1;
  int n = m->Size;
  if (mode == spDEFAULT_PARTITION) mode = spAUTO_PARTITION;
  if (mode == spDIRECT_PARTITION) {
    for (int j = 1; j <= n; j++) m->DoRealDirect[j] = m->DoCmplxDirect[j] = 1;
    return;
  }
  if (mode == spINDIRECT_PARTITION) {
    for (int j = 1; j <= n; j++) m->DoRealDirect[j] = m->DoCmplxDirect[j] = 0;
    return;
  }
  spASSERT(mode == spAUTO_PARTITION, "spfactor");
  // Elements below the diagonal of each column, then the operation counts.
  int* below = m->MarkowitzRow;  // scratch
  for (int j = 1; j <= n; j++) {
    int count = 0;
    for (SparseElement* e = m->FirstInCol[j]; e; e = e->NextInCol)
      if (e->Row > j) count++;
    below[j] = count;
  }
  for (int j = 1; j <= n; j++) {
    long nc = 0, nm = 0, no = 0;
    for (SparseElement* e = m->FirstInCol[j]; e; e = e->NextInCol) {
      nc++;
      if (e->Row < j) {
        nm++;
        no += below[e->Row];
      }
    }
    m->DoRealDirect[j] = (3 * nc - 2 * nm < nm + no);
    m->DoCmplxDirect[j] = (7 * nc - 4 * nm < nm + no);
  }
}

void spFreeCompiled(SparseMatrix* m) {
  spCleanFillins(m);
  free(m->CElem);
  free(m->CRow);
  free(m->CColStart);
  free(m->CDiag);
  free(m->CVal);
  free(m->CValC);
  m->CValC = nullptr;
  m->CompiledComplexValid = 0;
  free(m->COrig);
  m->COrig = nullptr;
  m->COrigCount = 0;
  m->ElementsStale = 0;
  m->CElem = nullptr;
  m->CRow = m->CColStart = m->CDiag = nullptr;
  m->CVal = nullptr;
  m->CompiledNnz = 0;
  m->CompiledValid = 0;
}

void spCompile(SparseMatrix* m) {
  spFreeCompiled(m);
  int n = m->Size;
  int nnz = 0;
  for (int j = 1; j <= n; j++) {
    if (!m->Diag[j]) return;  // no complete factor structure: keep the list path
    for (SparseElement* e = m->FirstInCol[j]; e; e = e->NextInCol) nnz++;
  }
  m->CElem = static_cast<SparseElement**>(malloc(sizeof(SparseElement*) * (nnz + 1)));
  m->CRow = static_cast<int*>(malloc(sizeof(int) * (nnz + 1)));
  m->CColStart = static_cast<int*>(malloc(sizeof(int) * (n + 2)));
  m->CDiag = static_cast<int*>(malloc(sizeof(int) * (n + 1)));
  m->CVal = static_cast<double*>(malloc(sizeof(double) * (nnz + 1)));
  m->COrig = static_cast<int*>(malloc(sizeof(int) * (nnz + 1)));
  m->CValC = static_cast<double*>(malloc(sizeof(double) * 2 * (nnz + 1)));
  if (!m->CElem || !m->CRow || !m->CColStart || !m->CDiag || !m->CVal || !m->COrig || !m->CValC) {
    spFreeCompiled(m);
    return;
  }
  int k = 0;
  for (int j = 1; j <= n; j++) {
    m->CColStart[j] = k;
    for (SparseElement* e = m->FirstInCol[j]; e; e = e->NextInCol) {
      if (e == m->Diag[j]) m->CDiag[j] = k;
      m->CElem[k] = e;
      m->CRow[k] = e->Row;
      m->CVal[k] = e->Real;
      m->CValC[2 * k] = e->Real;
      m->CValC[2 * k + 1] = e->Imag;
      if (!e->IsFillin) m->COrig[m->COrigCount++] = k;
      k++;
    }
  }
  m->CColStart[n + 1] = k;
  m->CompiledNnz = nnz;
  m->CompiledValid = !m->Complex;
  m->CompiledComplexValid = m->Complex;
}

// The quick refactorisation over the compiled arrays: gather the values, factor column
// by column with a dense scatter vector, write the factors back to the elements.
static int quickFactorCompiled(SparseMatrix* m) {
  int n = m->Size;
  const int nnz = m->CompiledNnz;
  SparseElement* const* elem = m->CElem;
  const int* row = m->CRow;
  const int* start = m->CColStart;
  const int* diag = m->CDiag;
  double* val = m->CVal;
  double* dest = m->Intermediate;
  m->CompiledValid = 0;
  m->CompiledComplexValid = 0;
  // Fill-in positions start at zero; only the originals carry loaded values.
  for (int k = 0; k < nnz; k++) val[k] = 0.0;
  const int* orig = m->COrig;
  for (int i = 0, e = m->COrigCount; i < e; i++) val[orig[i]] = elem[orig[i]]->Real;
  for (int j = 1; j <= n; j++) {
    const int first = start[j], d = diag[j], end = start[j + 1];
    for (int k = first; k < end; k++) dest[row[k]] = val[k];
    for (int p = first; p < d; p++) {
      const int r = row[p];
      const double mult = dest[r] * val[diag[r]];
      val[p] = mult;
      const int rend = start[r + 1];
      for (int q = diag[r] + 1; q < rend; q++) dest[row[q]] -= mult * val[q];
    }
    for (int k = d + 1; k < end; k++) val[k] = dest[row[k]];
    const double pivot = dest[j];
    if (pivot == 0.0) {
      setSingular(m, j);
      return m->Error;
    }
    val[d] = 1.0 / pivot;
  }
  // The elements get the factors only when someone reads them (spSyncFactors).
  m->ElementsStale = 1;
  m->CompiledValid = 1;
  m->Factored = 1;
  m->Error = spOKAY;
  return 0;
}

void spSyncFactors(SparseMatrix* m) {
  if (m->ElementsStale == 1) {
    for (int k = 0; k < m->CompiledNnz; k++) m->CElem[k]->Real = m->CVal[k];
  } else if (m->ElementsStale == 2) {
    for (int k = 0; k < m->CompiledNnz; k++) {
      m->CElem[k]->Real = m->CValC[2 * k];
      m->CElem[k]->Imag = m->CValC[2 * k + 1];
    }
  }
  // Every element, fill-ins included, now holds its factor.
  if (m->ElementsStale) m->FillinsDirty = 0;
  m->ElementsStale = 0;
}

// The complex quick refactorisation over the compiled arrays.
static int quickFactorComplexCompiled(SparseMatrix* m) {
  int n = m->Size;
  const int nnz = m->CompiledNnz;
  SparseElement* const* elem = m->CElem;
  const int* row = m->CRow;
  const int* start = m->CColStart;
  const int* diag = m->CDiag;
  double* val = m->CValC;
  double* dest = m->Intermediate;
  m->CompiledValid = 0;
  m->CompiledComplexValid = 0;
  for (int k = 0; k < 2 * nnz; k++) val[k] = 0.0;
  const int* orig = m->COrig;
  for (int i = 0, e = m->COrigCount; i < e; i++) {
    val[2 * orig[i]] = elem[orig[i]]->Real;
    val[2 * orig[i] + 1] = elem[orig[i]]->Imag;
  }
  for (int j = 1; j <= n; j++) {
    const int first = start[j], d = diag[j], end = start[j + 1];
    for (int k = first; k < end; k++) {
      dest[2 * row[k]] = val[2 * k];
      dest[2 * row[k] + 1] = val[2 * k + 1];
    }
    for (int p = first; p < d; p++) {
      const int r = row[p];
      const double xr = dest[2 * r], xi = dest[2 * r + 1];
      const double dr = val[2 * diag[r]], di = val[2 * diag[r] + 1];
      const double mr = xr * dr - xi * di, mi = xr * di + xi * dr;
      val[2 * p] = mr;
      val[2 * p + 1] = mi;
      const int rend = start[r + 1];
      for (int q = diag[r] + 1; q < rend; q++) {
        const double lr = val[2 * q], li = val[2 * q + 1];
        dest[2 * row[q]] -= mr * lr - mi * li;
        dest[2 * row[q] + 1] -= mr * li + mi * lr;
      }
    }
    for (int k = d + 1; k < end; k++) {
      val[2 * k] = dest[2 * row[k]];
      val[2 * k + 1] = dest[2 * row[k] + 1];
    }
    const double pr = dest[2 * j], pi = dest[2 * j + 1];
    if (pr == 0.0 && pi == 0.0) {
      setSingular(m, j);
      return m->Error;
    }
    Cplx rp = reciprocal(pr, pi);
    val[2 * d] = rp.r;
    val[2 * d + 1] = rp.i;
  }
  m->ElementsStale = 2;
  m->CompiledComplexValid = 1;
  m->Factored = 1;
  m->Error = spOKAY;
  return 0;
}

static int quickFactorReal(SparseMatrix* m) {
  if (m->CElem) return quickFactorCompiled(m);
  int n = m->Size;
  SparseElement** diag = m->Diag;
  if (diag[1]->Real == 0.0) {
    setSingular(m, 1);
    return m->Error;
  }
  diag[1]->Real = 1.0 / diag[1]->Real;
  double* dest = m->Intermediate;
  SparseElement** ptrs = m->DestPtrs;
  for (int step = 2; step <= n; step++) {
    if (m->DoRealDirect[step]) {
      for (SparseElement* e = m->FirstInCol[step]; e; e = e->NextInCol) dest[e->Row] = e->Real;
      SparseElement* col = m->FirstInCol[step];
      for (; col->Row < step; col = col->NextInCol) {
        int r = col->Row;
        double mult = dest[r] * diag[r]->Real;
        col->Real = mult;
        for (SparseElement* e = diag[r]->NextInCol; e; e = e->NextInCol) dest[e->Row] -= mult * e->Real;
      }
      for (SparseElement* e = diag[step]->NextInCol; e; e = e->NextInCol) e->Real = dest[e->Row];
      double pivot = dest[step];
      if (pivot == 0.0) {
        setSingular(m, step);
        return m->Error;
      }
      diag[step]->Real = 1.0 / pivot;
    } else {
      for (SparseElement* e = m->FirstInCol[step]; e; e = e->NextInCol) ptrs[e->Row] = e;
      for (SparseElement* col = m->FirstInCol[step]; col->Row < step; col = col->NextInCol) {
        int r = col->Row;
        double mult = col->Real * diag[r]->Real;
        col->Real = mult;
        for (SparseElement* e = diag[r]->NextInCol; e; e = e->NextInCol) ptrs[e->Row]->Real -= mult * e->Real;
      }
      double pivot = diag[step]->Real;
      if (pivot == 0.0) {
        setSingular(m, step);
        return m->Error;
      }
      diag[step]->Real = 1.0 / pivot;
    }
  }
  m->Factored = 1;
  m->Error = spOKAY;
  return 0;
}

static int quickFactorComplex(SparseMatrix* m) {
  if (m->CElem) return quickFactorComplexCompiled(m);
  int n = m->Size;
  SparseElement** diag = m->Diag;
  if (diag[1]->Real == 0.0 && diag[1]->Imag == 0.0) {
    setSingular(m, 1);
    return m->Error;
  }
  Cplx r1 = reciprocal(diag[1]->Real, diag[1]->Imag);
  diag[1]->Real = r1.r;
  diag[1]->Imag = r1.i;
  double* dest = m->Intermediate;
  SparseElement** ptrs = m->DestPtrs;
  for (int step = 2; step <= n; step++) {
    double pr, pi;
    if (m->DoCmplxDirect[step]) {
      for (SparseElement* e = m->FirstInCol[step]; e; e = e->NextInCol) {
        dest[2 * e->Row] = e->Real;
        dest[2 * e->Row + 1] = e->Imag;
      }
      for (SparseElement* col = m->FirstInCol[step]; col->Row < step; col = col->NextInCol) {
        int r = col->Row;
        double xr = dest[2 * r], xi = dest[2 * r + 1];
        double dr = diag[r]->Real, di = diag[r]->Imag;
        double mr = xr * dr - xi * di, mi = xr * di + xi * dr;
        col->Real = mr;
        col->Imag = mi;
        for (SparseElement* e = diag[r]->NextInCol; e; e = e->NextInCol) {
          dest[2 * e->Row] -= mr * e->Real - mi * e->Imag;
          dest[2 * e->Row + 1] -= mr * e->Imag + mi * e->Real;
        }
      }
      for (SparseElement* e = diag[step]->NextInCol; e; e = e->NextInCol) {
        e->Real = dest[2 * e->Row];
        e->Imag = dest[2 * e->Row + 1];
      }
      pr = dest[2 * step];
      pi = dest[2 * step + 1];
    } else {
      for (SparseElement* e = m->FirstInCol[step]; e; e = e->NextInCol) ptrs[e->Row] = e;
      for (SparseElement* col = m->FirstInCol[step]; col->Row < step; col = col->NextInCol) {
        int r = col->Row;
        double dr = diag[r]->Real, di = diag[r]->Imag;
        double mr = col->Real * dr - col->Imag * di, mi = col->Real * di + col->Imag * dr;
        col->Real = mr;
        col->Imag = mi;
        for (SparseElement* e = diag[r]->NextInCol; e; e = e->NextInCol) {
          SparseElement* t = ptrs[e->Row];
          t->Real -= mr * e->Real - mi * e->Imag;
          t->Imag -= mr * e->Imag + mi * e->Real;
        }
      }
      pr = diag[step]->Real;
      pi = diag[step]->Imag;
    }
    if (pr == 0.0 && pi == 0.0) {
      setSingular(m, step);
      return m->Error;
    }
    Cplx rp = reciprocal(pr, pi);
    diag[step]->Real = rp.r;
    diag[step]->Imag = rp.i;
  }
  m->Factored = 1;
  m->Error = spOKAY;
  return 0;
}

int spQuickFactor(SparseMatrix* m) {
  spASSERT(IS_VALID(m) && !m->Factored, "spfactor");
  if (m->NeedsOrdering) return spOrderFactor(m, nullptr, 0.0, 0.0, 1);
  if (!m->Partitioned) spPartitionOnce(m, spDEFAULT_PARTITION);
  if (m->Size == 0) {
    m->Factored = 1;
    m->Error = spOKAY;
    return 0;
  }
  return m->Complex ? quickFactorComplex(m) : quickFactorReal(m);
}
