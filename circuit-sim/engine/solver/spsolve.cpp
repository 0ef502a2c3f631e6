// Sparse package: forward and back substitution for the system and its transpose, and
// the determinant, on a factored matrix. No allocation: the work vector is the matrix's.

#include <cmath>

#include "spdefs.h"

void spSolveSystem(SparseMatrix* m, double* rhs, double* solution, double* irhs, double* isolution) {
  spASSERT(IS_VALID(m) && IS_FACTORED(m), "spsolve");
  int n = m->Size;
  // Intermediate is scratch owned by the matrix, indexed 1..n in real mode and as pairs 2i, 2i+1
  // in complex mode. rhs is fully gathered into it before solution is written, so the two may be
  // the same array.
  double* w = m->Intermediate;
  SparseElement** diag = m->Diag;
  const int* rowMap = m->IntToExtRowMap;
  const int* colMap = m->IntToExtColMap;
  if (n == 0) return;
  // Fast path over the compiled column arrays, with no spSyncFactors. CColStart[i]..CColStart[i+1]
  // holds column i and CDiag[i] indexes its diagonal. Entries before the diagonal are used as U,
  // and entries after it as L.
  if (!m->Complex && m->CompiledValid) {
    // Both substitutions column by column over the compiled factor arrays.
    const int* row = m->CRow;
    const int* start = m->CColStart;
    const int* d = m->CDiag;
    const double* val = m->CVal;
    // Gathers rhs in internal row order: w[i] takes the entry of the external row that internal
    // row i stands for.
    for (int i = n; i > 0; i--) w[i] = rhs[rowMap[i]];
    for (int i = 1; i <= n; i++) {
      double t = w[i];
      if (t != 0.0) {
        // The diagonal holds the reciprocal of the pivot, so the forward step multiplies rather
        // than divides. Column i of L is then subtracted, scaled by the new w[i]. Rows whose value
        // is zero are skipped entirely.
        t *= val[d[i]];
        w[i] = t;
        for (int q = d[i] + 1, e = start[i + 1]; q < e; q++) w[row[q]] -= t * val[q];
      }
    }
    // Back substitution by columns. U has a unit diagonal, so each solved w[i] is pushed straight
    // into the rows above through the upper entries of column i.
    for (int i = n; i > 0; i--) {
      double t = w[i];
      if (t != 0.0)
        for (int q = start[i], e = d[i]; q < e; q++) w[row[q]] -= val[q] * t;
    }
    // Scatters through the column map: internal column i is the unknown of external column
    // colMap[i], which undoes the column exchanges of pivoting.
    for (int i = n; i > 0; i--) solution[colMap[i]] = w[i];
    return;
  }
  if (m->Complex && m->CompiledComplexValid) {
    const int* row = m->CRow;
    const int* start = m->CColStart;
    const int* d = m->CDiag;
    const double* val = m->CValC;
    for (int i = n; i > 0; i--) {
      w[2 * i] = rhs[rowMap[i]];
      w[2 * i + 1] = irhs[rowMap[i]];
    }
    for (int i = 1; i <= n; i++) {
      double tr = w[2 * i], ti = w[2 * i + 1];
      if (tr != 0.0 || ti != 0.0) {
        const double pr = val[2 * d[i]], pi = val[2 * d[i] + 1];
        // Complex product (tr + j ti)(pr + j pi) of the right-hand value and the stored reciprocal
        // pivot.
        const double r = tr * pr - ti * pi, im = tr * pi + ti * pr;
        w[2 * i] = r;
        w[2 * i + 1] = im;
        for (int q = d[i] + 1, e = start[i + 1]; q < e; q++) {
          w[2 * row[q]] -= r * val[2 * q] - im * val[2 * q + 1];
          w[2 * row[q] + 1] -= r * val[2 * q + 1] + im * val[2 * q];
        }
      }
    }
    for (int i = n; i > 0; i--) {
      const double tr = w[2 * i], ti = w[2 * i + 1];
      if (tr != 0.0 || ti != 0.0)
        for (int q = start[i], e = d[i]; q < e; q++) {
          w[2 * row[q]] -= val[2 * q] * tr - val[2 * q + 1] * ti;
          w[2 * row[q] + 1] -= val[2 * q] * ti + val[2 * q + 1] * tr;
        }
    }
    for (int i = n; i > 0; i--) {
      solution[colMap[i]] = w[2 * i];
      isolution[colMap[i]] = w[2 * i + 1];
    }
    return;
  }
  // The linked path reads values from the element lists, so spSyncFactors runs before them.
  spSyncFactors(m);
  if (!m->Complex) {
    for (int i = n; i > 0; i--) w[i] = rhs[rowMap[i]];
    for (int i = 1; i <= n; i++) {
      double t = w[i];
      if (t != 0.0) {
        SparseElement* p = diag[i];
        t *= p->Real;
        w[i] = t;
        for (SparseElement* e = p->NextInCol; e; e = e->NextInCol) w[e->Row] -= t * e->Real;
      }
    }
    // Here back substitution runs by rows. Row i of U is walked right of the diagonal using
    // already solved w of higher columns, so i must go from n down to 1.
    for (int i = n; i > 0; i--) {
      double t = w[i];
      for (SparseElement* e = diag[i]->NextInRow; e; e = e->NextInRow) t -= e->Real * w[e->Col];
      w[i] = t;
    }
    for (int i = n; i > 0; i--) solution[colMap[i]] = w[i];
    return;
  }
  for (int i = n; i > 0; i--) {
    w[2 * i] = rhs[rowMap[i]];
    w[2 * i + 1] = irhs[rowMap[i]];
  }
  for (int i = 1; i <= n; i++) {
    double tr = w[2 * i], ti = w[2 * i + 1];
    if (tr != 0.0 || ti != 0.0) {
      SparseElement* p = diag[i];
      double r = tr * p->Real - ti * p->Imag;
      double im = tr * p->Imag + ti * p->Real;
      w[2 * i] = r;
      w[2 * i + 1] = im;
      for (SparseElement* e = p->NextInCol; e; e = e->NextInCol) {
        w[2 * e->Row] -= r * e->Real - im * e->Imag;
        w[2 * e->Row + 1] -= r * e->Imag + im * e->Real;
      }
    }
  }
  for (int i = n; i > 0; i--) {
    double tr = w[2 * i], ti = w[2 * i + 1];
    for (SparseElement* e = diag[i]->NextInRow; e; e = e->NextInRow) {
      double xr = w[2 * e->Col], xi = w[2 * e->Col + 1];
      tr -= e->Real * xr - e->Imag * xi;
      ti -= e->Real * xi + e->Imag * xr;
    }
    w[2 * i] = tr;
    w[2 * i + 1] = ti;
  }
  for (int i = n; i > 0; i--) {
    solution[colMap[i]] = w[2 * i];
    isolution[colMap[i]] = w[2 * i + 1];
  }
}

void spSolveWithTranspose(SparseMatrix* m, double* rhs, double* solution, double* irhs, double* isolution) {
  spASSERT(IS_VALID(m) && IS_FACTORED(m), "spsolve");
  spSyncFactors(m);
  int n = m->Size;
  double* w = m->Intermediate;
  SparseElement** diag = m->Diag;
  const int* rowMap = m->IntToExtRowMap;
  const int* colMap = m->IntToExtColMap;
  if (n == 0) return;
  if (!m->Complex) {
    // Transposing swaps the roles of the maps: rhs is gathered through the column map and the
    // solution scattered through the row map.
    for (int i = n; i > 0; i--) w[i] = rhs[colMap[i]];
    // Forward over the rows of U (unit diagonal).
    for (int i = 1; i <= n; i++) {
      double t = w[i];
      // Solving (LU)^T x = b does U^T first. The rows of U are the columns of U^T, so each known
      // w[i] is subtracted along row i of U.
      if (t != 0.0)
        for (SparseElement* e = diag[i]->NextInRow; e; e = e->NextInRow) w[e->Col] -= t * e->Real;
    }
    // Back over the columns of L.
    for (int i = n; i > 0; i--) {
      SparseElement* p = diag[i];
      double t = w[i];
      for (SparseElement* e = p->NextInCol; e; e = e->NextInCol) t -= w[e->Row] * e->Real;
      // For L^T the sum over column i is formed first and only then multiplied by the stored
      // reciprocal pivot, the reverse of the forward step's order in spSolveSystem.
      w[i] = t * p->Real;
    }
    for (int i = n; i > 0; i--) solution[rowMap[i]] = w[i];
    return;
  }
  for (int i = n; i > 0; i--) {
    w[2 * i] = rhs[colMap[i]];
    w[2 * i + 1] = irhs[colMap[i]];
  }
  for (int i = 1; i <= n; i++) {
    double tr = w[2 * i], ti = w[2 * i + 1];
    if (tr != 0.0 || ti != 0.0) {
      for (SparseElement* e = diag[i]->NextInRow; e; e = e->NextInRow) {
        w[2 * e->Col] -= tr * e->Real - ti * e->Imag;
        w[2 * e->Col + 1] -= tr * e->Imag + ti * e->Real;
      }
    }
  }
  for (int i = n; i > 0; i--) {
    SparseElement* p = diag[i];
    double tr = w[2 * i], ti = w[2 * i + 1];
    for (SparseElement* e = p->NextInCol; e; e = e->NextInCol) {
      double xr = w[2 * e->Row], xi = w[2 * e->Row + 1];
      tr -= xr * e->Real - xi * e->Imag;
      ti -= xr * e->Imag + xi * e->Real;
    }
    w[2 * i] = tr * p->Real - ti * p->Imag;
    w[2 * i + 1] = tr * p->Imag + ti * p->Real;
  }
  for (int i = n; i > 0; i--) {
    solution[rowMap[i]] = w[2 * i];
    isolution[rowMap[i]] = w[2 * i + 1];
  }
}

// Rescales a (and b, the imaginary part, when given) by steps of 1e12, moving the exponent by 12
// per step. The larger magnitude decides, so both parts keep their ratio. Example: a = 3e25
// becomes 3e13 and then 30, with the exponent raised by 24.
static void normaliseBlock(double& a, double* b, int& exponent) {
  // Keeps the mantissa between 1e-12 and 1e12 while multiplying.
  double mag = std::fabs(a);
  if (b) {
    double bm = std::fabs(*b);
    if (bm > mag) mag = bm;
  }
  // A zero value is left alone; otherwise the second loop would never end.
  if (mag == 0.0) return;
  while (mag >= 1e12) {
    a *= 1e-12;
    if (b) *b *= 1e-12;
    mag *= 1e-12;
    exponent += 12;
  }
  while (mag < 1e-12) {
    a *= 1e12;
    if (b) *b *= 1e12;
    mag *= 1e12;
    exponent -= 12;
  }
}

void spComputeDeterminant(SparseMatrix* m, int* exponent, double* mantissa, double* imantissa) {
  spASSERT(IS_SPARSE(m) && IS_FACTORED(m), "spsolve");
  spSyncFactors(m);
  *exponent = 0;
  // A matrix flagged singular reports mantissa 0 and exponent 0 without reading the diagonal.
  if (m->Error == spSINGULAR) {
    *mantissa = 0.0;
    if (m->Complex && imantissa) *imantissa = 0.0;
    return;
  }
  int n = m->Size;
  if (!m->Complex) {
    double det = 1.0;
    for (int i = 1; i <= n; i++) {
      // Each Diag entry holds the reciprocal of its pivot, so dividing by it multiplies in the
      // pivot. Normalising after each step keeps the product from overflowing or underflowing over
      // many pivots.
      det /= m->Diag[i]->Real;
      normaliseBlock(det, nullptr, *exponent);
    }
    if (det != 0.0) {
      // Final decimal scaling puts |det| in [1,10). Example: det 0.045 with exponent 12 becomes
      // 4.5 with exponent 10.
      while (std::fabs(det) >= 10.0) {
        det *= 0.1;
        (*exponent)++;
      }
      while (std::fabs(det) < 1.0) {
        det *= 10.0;
        (*exponent)--;
      }
    }
    // The sign flips when the number of row and column interchanges is odd; only the parity is
    // recorded.
    if (m->NumberOfInterchangesIsOdd) det = -det;
    *mantissa = det;
    return;
  }
  double dr = 1.0, di = 0.0;
  for (int i = 1; i <= n; i++) {
    // The pivot is the reciprocal of the stored reciprocal.
    double sr = m->Diag[i]->Real, si = m->Diag[i]->Imag;
    double pr, pi;
    // Inverts the stored reciprocal s = sr + j si by dividing through its larger part first, so
    // sr² + si² is never formed. Example: s = 2 gives r = 0, d = 2 and a pivot of 0.5.
    if (std::fabs(sr) >= std::fabs(si)) {
      double r = si / sr, d = sr + r * si;
      pr = 1.0 / d;
      pi = -r / d;
    } else {
      double r = sr / si, d = si + r * sr;
      pr = r / d;
      pi = -1.0 / d;
    }
    double nr = dr * pr - di * pi, ni = dr * pi + di * pr;
    dr = nr;
    di = ni;
    normaliseBlock(dr, &di, *exponent);
  }
  // The larger part's magnitude decides the decimal scaling, so both parts share one exponent.
  double mag = std::fabs(dr) > std::fabs(di) ? std::fabs(dr) : std::fabs(di);
  if (mag != 0.0) {
    while (mag >= 10.0) {
      dr *= 0.1;
      di *= 0.1;
      mag *= 0.1;
      (*exponent)++;
    }
    while (mag < 1.0) {
      dr *= 10.0;
      di *= 10.0;
      mag *= 10.0;
      (*exponent)--;
    }
  }
  if (m->NumberOfInterchangesIsOdd) {
    dr = -dr;
    di = -di;
  }
  *mantissa = dr;
  if (imantissa) *imantissa = di;
}
