// Sparse package: Markowitz ordering with threshold pivoting (spOrderFactor) and the quick
// refactorisation that reuses the pivot order (spQuickFactor, the simulator's hot path).
//
// Factor format: below the diagonal the elements of L, on the diagonal the reciprocal of
// the pivot, right of the diagonal the elements of U divided by the pivot.

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "spdefs.h"

namespace {

// While ordering, every row and column list is its settled part (the elements of eliminated
// columns or rows, in elimination order) followed by its active part, kept unsorted and
// linked both ways: an exchange then only renumbers the active elements of the two lines,
// and an element joins the settled part in constant time. spSortLines sorts every line
// (and renumbers the settled elements) once the ordering ends.
template <SparseElement* SparseElement::*Next, SparseElement* SparseElement::*Prev, int SparseElement::*Line>
struct Lines {
  static SparseElement* active(SparseElement* const* heads, SparseElement* const* settled, int k) {
    SparseElement* s = settled[k];
    return s ? s->*Next : heads[k];
  }
  static void unlink(SparseElement** heads, SparseElement* e) {
    SparseElement* prev = e->*Prev;
    SparseElement* next = e->*Next;
    if (prev)
      prev->*Next = next;
    else
      heads[e->*Line] = next;
    if (next) next->*Prev = prev;
  }
  static void insertAfter(SparseElement** heads, int k, SparseElement* after, SparseElement* e) {
    SparseElement** link = after ? &(after->*Next) : &heads[k];
    SparseElement* next = *link;
    e->*Next = next;
    e->*Prev = after;
    if (next) next->*Prev = e;
    *link = e;
  }
  // Moves active element E to the end of its line's settled part.
  static void settle(SparseElement** heads, SparseElement** settled, SparseElement* e) {
    int k = e->*Line;
    SparseElement* s = settled[k];
    if (e->*Prev != s) {
      unlink(heads, e);
      insertAfter(heads, k, s, e);
    }
    settled[k] = e;
  }
  static void linkBack(SparseElement* const* heads, int n) {
    for (int k = 1; k <= n; k++) {
      SparseElement* prev = nullptr;
      for (SparseElement* e = heads[k]; e; e = e->*Next) {
        e->*Prev = prev;
        prev = e;
      }
    }
  }
};
using ColLines = Lines<&SparseElement::NextInCol, &SparseElement::PrevInCol, &SparseElement::Col>;
using RowLines = Lines<&SparseElement::NextInRow, &SparseElement::PrevInRow, &SparseElement::Row>;

}  // namespace

// While ordering: the active indices by Markowitz product, ties by descending index, so the
// diagonal searches find the smallest products without scanning every index.
struct SparseProductOrder {
  std::set<std::pair<long, int>> byProduct;  // (product, -index)
};

namespace {

// Changes the Markowitz product of active index I.
void putProduct(SparseMatrix* m, int i, long value) {
  auto& order = m->ProductOrder->byProduct;
  order.erase({m->MarkowitzProd[i], -i});
  m->MarkowitzProd[i] = value;
  order.insert({value, -i});
}

inline SparseElement* activeInCol(const SparseMatrix* m, int col) {
  return ColLines::active(m->FirstInCol, m->SettledInCol, col);
}
inline SparseElement* activeInRow(const SparseMatrix* m, int row) {
  return RowLines::active(m->FirstInRow, m->SettledInRow, row);
}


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
double largestInColumnExcluding(SparseMatrix* m, const SparseElement* e, int step) {
  (void)step;
  double largest = 0.0;
  for (const SparseElement* p = activeInCol(m, e->Col); p; p = p->NextInCol) {
    m->OrderingVisits++;
    if (p == e) continue;
    double mag = ELEMENT_MAG(p);
    if (mag > largest) largest = mag;
  }
  return largest;
}

// Creates a fill-in at (row, col) at PLACE in the sorted column (the factorisation that
// reuses an earlier pivot order).
SparseElement* makeFillin(SparseMatrix* m, int row, int col, SparseElement** place) {
  SparseElement* e = spMakeElement(m, row, col, place, true);
  if (!e) m->Error = spNO_MEMORY;
  return e;
}

// Creates a fill-in at (row, col) while ordering: it joins the active parts of its row and
// column and counts in their Markowitz numbers.
SparseElement* makeActiveFillin(SparseMatrix* m, int row, int col) {
  SparseElement* e = spTakeFillin(m);
  if (!e) {
    m->Error = spNO_MEMORY;
    return nullptr;
  }
  m->Fillins++;
  m->Elements++;
  e->Real = 0.0;
  e->Imag = 0.0;
  e->Row = row;
  e->Col = col;
  e->IsFillin = 1;
  if (row == col) m->Diag[row] = e;
  ColLines::insertAfter(m->FirstInCol, col, m->SettledInCol[col], e);
  RowLines::insertAfter(m->FirstInRow, row, m->SettledInRow[row], e);
  m->MarkowitzRow[row]++;
  putProduct(m, row, product(m->MarkowitzRow[row], m->MarkowitzCol[row]));
  if (m->MarkowitzRow[row] == 1 && m->MarkowitzCol[row] != 0) m->Singletons--;
  m->MarkowitzCol[col]++;
  putProduct(m, col, product(m->MarkowitzCol[col], m->MarkowitzRow[col]));
  if (m->MarkowitzCol[col] == 1 && m->MarkowitzRow[col] != 0) m->Singletons--;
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

// Eliminates PIVOT, already exchanged to (step, step), on the active submatrix. The pivot
// row and column join the settled parts; each updated column is scattered by row once, so
// finding an element (or learning that it is a fill-in) costs one look-up. Every element
// still receives its update in one subtraction, as in the sorted elimination.
void eliminateActive(SparseMatrix* m, SparseElement* pivot) {
  const bool complex = m->Complex;
  if (pivot->Real == 0.0 && (!complex || pivot->Imag == 0.0)) {
    m->Error = spSINGULAR;
    m->SingularRow = m->IntToExtRowMap[pivot->Row];
    m->SingularCol = m->IntToExtColMap[pivot->Row];
    return;
  }
  Cplx rp{0.0, 0.0};
  if (complex) {
    rp = reciprocal(pivot->Real, pivot->Imag);
    pivot->Real = rp.r;
    pivot->Imag = rp.i;
  } else {
    pivot->Real = 1.0 / pivot->Real;
  }
  ColLines::settle(m->FirstInCol, m->SettledInCol, pivot);
  RowLines::settle(m->FirstInRow, m->SettledInRow, pivot);
  for (SparseElement* lo = pivot->NextInCol; lo; lo = lo->NextInCol) {
    m->OrderingVisits++;
    RowLines::settle(m->FirstInRow, m->SettledInRow, lo);
  }
  SparseElement** where = m->DestPtrs;
  long* tag = m->OrderingTags;
  for (SparseElement* up = pivot->NextInRow; up; up = up->NextInRow) {
    double ur, ui = 0.0;
    if (complex) {
      ur = up->Real * rp.r - up->Imag * rp.i;
      ui = up->Real * rp.i + up->Imag * rp.r;
      up->Real = ur;
      up->Imag = ui;
    } else {
      up->Real *= pivot->Real;
      ur = up->Real;
    }
    ColLines::settle(m->FirstInCol, m->SettledInCol, up);
    const int col = up->Col;
    const long mine = ++m->OrderingTagCount;
    for (SparseElement* t = up->NextInCol; t; t = t->NextInCol) {
      m->OrderingVisits++;
      where[t->Row] = t;
      tag[t->Row] = mine;
    }
    for (SparseElement* lo = pivot->NextInCol; lo; lo = lo->NextInCol) {
      m->OrderingVisits++;
      m->OrderingOps++;
      const int row = lo->Row;
      SparseElement* t = tag[row] == mine ? where[row] : makeActiveFillin(m, row, col);
      if (!t) return;
      if (complex) {
        t->Real -= ur * lo->Real - ui * lo->Imag;
        t->Imag -= ur * lo->Imag + ui * lo->Real;
      } else {
        t->Real -= ur * lo->Real;
      }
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
  auto& order = m->ProductOrder->byProduct;
  order.clear();
  for (int i = step; i <= n; i++) {
    m->MarkowitzProd[i] = product(m->MarkowitzRow[i], m->MarkowitzCol[i]);
    if (m->MarkowitzProd[i] == 0) m->Singletons++;
    order.insert({m->MarkowitzProd[i], -i});
  }
}

// The first acceptable singleton in search order: STEP first, then descending indices.
SparseElement* searchSingletons(SparseMatrix* m, int step) {
  const auto& order = m->ProductOrder->byProduct;
  int saved = m->Singletons;
  int budget = saved - 1;
  auto tryOne = [&](int i, bool& stop) -> SparseElement* {
    SparseElement* diag = m->Diag[i];
    if (!diag) {
      stop = true;
      return nullptr;
    }
    double mag = ELEMENT_MAG(diag);
    if (mag > m->AbsThreshold && mag > m->RelThreshold * largestInColumnExcluding(m, diag, step)) {
      m->Singletons = saved - 1;
      return diag;
    }
    if (budget-- <= 0) stop = true;
    return nullptr;
  };
  bool stop = false;
  if (m->MarkowitzProd[step] == 0)
    if (SparseElement* d = tryOne(step, stop)) return d;
  for (auto it = order.lower_bound({0L, -m->Size - 1}); !stop && it != order.end() && it->first == 0; ++it) {
    m->OrderingVisits++;
    if (SparseElement* d = tryOne(-it->second, stop)) return d;
  }
  m->Singletons = saved;
  return nullptr;
}

// The diagonal of smallest Markowitz product (ties to STEP, then to the highest index),
// taken at once when its product is 1 and it dominates its only neighbours.
SparseElement* quickSearchDiagonal(SparseMatrix* m, int step) {
  const long* prod = m->MarkowitzProd;
  const auto& order = m->ProductOrder->byProduct;
  auto usable = [m](int i) {
    SparseElement* d = m->Diag[i];
    return d && ELEMENT_MAG(d) > m->AbsThreshold;
  };
  // The first usable index of each product group met in ascending order, with the smallest
  // product overall (E) and the first of products 0 and 1 in search order (F).
  const bool stepUsable = prod[step] < LARGEST_LONG && usable(step);
  int best = 0, zero = 0, one = 0;
  long bestProd = LARGEST_LONG;
  for (auto it = order.begin(); it != order.end() && it->first < LARGEST_LONG;) {
    m->OrderingVisits++;
    const int i = -it->second;
    if (i == step || !usable(i)) {
      ++it;
      continue;
    }
    if (!best) {
      best = i;
      bestProd = it->first;
    }
    if (it->first >= 1) {
      if (it->first == 1) one = i;
      break;
    }
    zero = i;
    it = order.lower_bound({1L, -m->Size - 1});
  }
  if (stepUsable && prod[step] <= bestProd) {
    best = step;
    bestProd = prod[step];
  }
  if (!best) return nullptr;
  int first = stepUsable && prod[step] <= 1 ? step : std::max(zero, one);
  if (first && prod[first] == 1) {
    const int i = first;
    SparseElement* diag = m->Diag[i];
    // The other active element of the row and of the column (the active parts are
    // unsorted): taken when it lies after the diagonal, or when neither does.
    SparseElement* rowOther = activeInRow(m, i);
    while (rowOther && rowOther == diag) rowOther = rowOther->NextInRow;
    SparseElement* colOther = activeInCol(m, i);
    while (colOther && colOther == diag) colOther = colOther->NextInCol;
    m->OrderingVisits += 4;
    SparseElement* otherInRow = rowOther && rowOther->Col > i ? rowOther : nullptr;
    SparseElement* otherInCol = colOther && colOther->Row > i ? colOther : nullptr;
    if (!otherInRow && !otherInCol) {
      otherInRow = rowOther;
      otherInCol = colOther;
    }
    if (otherInRow && otherInCol && otherInRow->Col == otherInCol->Row) {
      double a = ELEMENT_MAG(otherInRow), b = ELEMENT_MAG(otherInCol);
      if (ELEMENT_MAG(diag) >= (a > b ? a : b)) return diag;
    }
  }
  SparseElement* candidate = m->Diag[best];
  double largest = largestInColumnExcluding(m, candidate, step);
  if (ELEMENT_MAG(candidate) <= m->RelThreshold * largest) return nullptr;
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
  SparseElement** sorted = m->OrderingScratch;
  for (int col = step; col <= n; col++) {
    // The column's active part in row order, so that ties go the same way on every run.
    int count = 0;
    for (SparseElement* e = activeInCol(m, col); e; e = e->NextInCol) sorted[count++] = e;
    m->OrderingVisits += count;
    std::sort(sorted, sorted + count, [](const SparseElement* a, const SparseElement* b) { return a->Row < b->Row; });
    double largestInCol = 0.0;
    for (int k = 0; k < count; k++) largestInCol = std::max(largestInCol, ELEMENT_MAG(sorted[k]));
    if (largestInCol == 0.0) continue;
    for (int k = 0; k < count; k++) {
      SparseElement* e = sorted[k];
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

// Exchanges two rows while ordering: only their active elements change number (the settled
// ones are renumbered by spSortLines), and no list is relinked.
void spSwapRows(SparseMatrix* m, int r1, int r2) {
  if (r1 == r2) return;
  if (m->CElem) spFreeCompiled(m);
  for (SparseElement* e = activeInRow(m, r1); e; e = e->NextInRow, m->OrderingVisits++) e->Row = r2;
  for (SparseElement* e = activeInRow(m, r2); e; e = e->NextInRow, m->OrderingVisits++) e->Row = r1;
  std::swap(m->FirstInRow[r1], m->FirstInRow[r2]);
  std::swap(m->SettledInRow[r1], m->SettledInRow[r2]);
  std::swap(m->IntToExtRowMap[r1], m->IntToExtRowMap[r2]);
  m->ExtToIntRowMap[m->IntToExtRowMap[r1]] = r1;
  m->ExtToIntRowMap[m->IntToExtRowMap[r2]] = r2;
  std::swap(m->MarkowitzRow[r1], m->MarkowitzRow[r2]);
}

void spSwapColumns(SparseMatrix* m, int c1, int c2) {
  if (c1 == c2) return;
  if (m->CElem) spFreeCompiled(m);
  for (SparseElement* e = activeInCol(m, c1); e; e = e->NextInCol, m->OrderingVisits++) e->Col = c2;
  for (SparseElement* e = activeInCol(m, c2); e; e = e->NextInCol, m->OrderingVisits++) e->Col = c1;
  std::swap(m->FirstInCol[c1], m->FirstInCol[c2]);
  std::swap(m->SettledInCol[c1], m->SettledInCol[c2]);
  std::swap(m->IntToExtColMap[c1], m->IntToExtColMap[c2]);
  m->ExtToIntColMap[m->IntToExtColMap[c1]] = c1;
  m->ExtToIntColMap[m->IntToExtColMap[c2]] = c2;
  std::swap(m->MarkowitzCol[c1], m->MarkowitzCol[c2]);
}

namespace {

void adjustSingletons(SparseMatrix* m, long oldProd, long newProd) {
  if (oldProd == 0 && newProd != 0)
    m->Singletons--;
  else if (oldProd != 0 && newProd == 0)
    m->Singletons++;
}

// The element at (row, col) of the active submatrix, found along the row's active part.
SparseElement* findInActiveRow(SparseMatrix* m, int row, int col) {
  for (SparseElement* e = activeInRow(m, row); e; e = e->NextInRow) {
    m->OrderingVisits++;
    if (e->Col == col) return e;
  }
  return nullptr;
}

void exchangeRowsAndCols(SparseMatrix* m, SparseElement* pivot, int step) {
  int row = pivot->Row, col = pivot->Col;
  long* prod = m->MarkowitzProd;
  if (row == step && col == step) return;
  if (row == col) {
    spSwapRows(m, step, row);
    spSwapColumns(m, step, col);
    long t = prod[step];
    putProduct(m, step, prod[row]);
    putProduct(m, row, t);
    SparseElement* d = m->Diag[row];
    m->Diag[row] = m->Diag[step];
    m->Diag[step] = d;
    return;
  }
  long oldStep = prod[step], oldRow = prod[row], oldCol = prod[col];
  if (row != step) {
    spSwapRows(m, step, row);
    m->NumberOfInterchangesIsOdd = !m->NumberOfInterchangesIsOdd;
    putProduct(m, row, product(m->MarkowitzRow[row], m->MarkowitzCol[row]));
    adjustSingletons(m, oldRow, prod[row]);
  }
  if (col != step) {
    spSwapColumns(m, step, col);
    m->NumberOfInterchangesIsOdd = !m->NumberOfInterchangesIsOdd;
    putProduct(m, col, product(m->MarkowitzCol[col], m->MarkowitzRow[col]));
    adjustSingletons(m, oldCol, prod[col]);
    m->Diag[col] = findInActiveRow(m, col, col);
  }
  if (row != step) m->Diag[row] = findInActiveRow(m, row, row);
  m->Diag[step] = pivot;
  putProduct(m, step, product(m->MarkowitzRow[step], m->MarkowitzCol[step]));
  adjustSingletons(m, oldStep, prod[step]);
}

void updateMarkowitz(SparseMatrix* m, SparseElement* pivot) {
  for (SparseElement* e = pivot->NextInCol; e; e = e->NextInCol) {
    int r = e->Row;
    m->MarkowitzRow[r]--;
    putProduct(m, r, product(m->MarkowitzRow[r], m->MarkowitzCol[r]));
    if (m->MarkowitzRow[r] == 0) m->Singletons++;
  }
  for (SparseElement* e = pivot->NextInRow; e; e = e->NextInRow) {
    int c = e->Col;
    m->MarkowitzCol[c]--;
    putProduct(m, c, product(m->MarkowitzCol[c], m->MarkowitzRow[c]));
    if (m->MarkowitzCol[c] == 0 && m->MarkowitzRow[c] != 0) m->Singletons++;
  }
}

// Frees what only the ordering uses.
void freeOrderingTables(SparseMatrix* m) {
  free(m->SettledInCol);
  free(m->SettledInRow);
  free(m->OrderingTags);
  free(m->OrderingScratch);
  std::unique_ptr<SparseProductOrder> order(m->ProductOrder);
  m->ProductOrder = nullptr;
  m->SettledInCol = m->SettledInRow = nullptr;
  m->OrderingTags = nullptr;
  m->OrderingScratch = nullptr;
}

bool allocOrderingTables(SparseMatrix* m) {
  freeOrderingTables(m);
  size_t n = static_cast<size_t>(m->Size) + 1;
  m->SettledInCol = static_cast<SparseElement**>(calloc(n, sizeof(SparseElement*)));
  m->SettledInRow = static_cast<SparseElement**>(calloc(n, sizeof(SparseElement*)));
  m->OrderingTags = static_cast<long*>(calloc(n, sizeof(long)));
  m->OrderingScratch = static_cast<SparseElement**>(calloc(n, sizeof(SparseElement*)));
  m->OrderingTagCount = 0;
  m->ProductOrder = std::make_unique<SparseProductOrder>().release();
  return m->SettledInCol && m->SettledInRow && m->OrderingTags && m->OrderingScratch;
}

// Restores the sorted order of every row and column list after an ordering: every element
// takes the numbers of the lists it sits in (settled elements kept old ones), then columns
// are rebuilt from the rows (pushed in descending row order), then rows from the columns.
void spSortLines(SparseMatrix* m) {
  freeOrderingTables(m);
  int n = m->Size;
  for (int j = 1; j <= n; j++)
    for (SparseElement* e = m->FirstInCol[j]; e; e = e->NextInCol) e->Col = j;
  for (int i = 1; i <= n; i++)
    for (SparseElement* e = m->FirstInRow[i]; e; e = e->NextInRow) e->Row = i;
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

template <bool Check>
static int factorCompiled(SparseMatrix* m);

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
  if (!m->NeedsOrdering && m->CElem && !m->Complex && !m->PreviousMatrixWasComplex) {
    // The previous pivot order, over the compiled structure; where a pivot is no longer
    // acceptable the list elimination below finds the same step and orders from there.
    if (factorCompiled<true>(m) == 0 && m->Factored) {
      m->NeedsOrdering = 0;
      m->Reordered = 1;
      return m->Error;
    }
    m->Factored = 0;
    m->Error = spOKAY;
  }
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
  m->OrderingVisits = 0;
  m->OrderingOps = 0;
  if (!allocOrderingTables(m)) {
    m->Error = spNO_MEMORY;
    m->Ordering = 0;
    spSortLines(m);
    return m->Error;
  }
  ColLines::linkBack(m->FirstInCol, size);
  RowLines::linkBack(m->FirstInRow, size);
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
    eliminateActive(m, pivot);
    if (m->Error) {
      m->Ordering = 0;
      spSortLines(m);
      return m->Error;
    }
    updateMarkowitz(m, pivot);
    m->ProductOrder->byProduct.erase({m->MarkowitzProd[step], -step});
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
// by column with a dense scatter vector; the elements get the factors when read. With
// CHECK, each pivot must also pass the threshold test against the rest of its column, as
// when an ordering is reused: the first column that fails is returned (0 when none does),
// and the elements are left as loaded. Each element receives its updates in pivot order, so
// the factors are the same as the list elimination's.
template <bool Check>
static int factorCompiled(SparseMatrix* m) {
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
    const double pivot = dest[j];
    if constexpr (Check) {
      double largest = 0.0;
      for (int k = d + 1; k < end; k++) largest = std::max(largest, std::fabs(dest[row[k]]));
      if (std::fabs(pivot) <= m->RelThreshold * largest) return j;
    }
    for (int k = d + 1; k < end; k++) val[k] = dest[row[k]];
    if (pivot == 0.0) {
      setSingular(m, j);
      return Check ? 0 : m->Error;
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

static int quickFactorCompiled(SparseMatrix* m) { return factorCompiled<false>(m); }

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
