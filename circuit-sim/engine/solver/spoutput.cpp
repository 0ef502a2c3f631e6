// Sparse package: printing of a matrix, and matrix, vector and statistics files.

#include <cfloat>
#include <cmath>
#include <vector>

#include "spdefs.h"

namespace {

// Internal numbers in the order they are printed: by external number, or internal order
// for the reordered form.
std::vector<int> printOrder(const SparseMatrix* m, const int* intToExt, bool reordered) {
  std::vector<int> order;
  order.reserve(m->Size);
  if (reordered) {
    for (int i = 1; i <= m->Size; i++) order.push_back(i);
    return order;
  }
  // byExt maps an external number to its internal one, and a 0 slot marks an external number with
  // no internal, which the next loop skips. Example: intToExt[1]=3, intToExt[2]=1 and ExtSize 3
  // give byExt = {_,2,0,1}, so the order is 2 then 1.
  std::vector<int> byExt(m->ExtSize + 1, 0);
  for (int i = 1; i <= m->Size; i++)
    if (intToExt[i] <= m->ExtSize) byExt[intToExt[i]] = i;
  for (int e = 1; e <= m->ExtSize; e++)
    if (byExt[e]) order.push_back(byExt[e]);
  return order;
}

// Walks column col from its top. The early break relies on each column list being in ascending
// internal row order. Returns null when no element sits at (row, col).
const SparseElement* findAt(const SparseMatrix* m, int row, int col) {
  for (const SparseElement* e = m->FirstInCol[col]; e; e = e->NextInCol) {
    if (e->Row == row) return e;
    if (e->Row > row) break;
  }
  return nullptr;
}

}  // namespace

void spPrintMatrix(SparseMatrix* m, int reordered, int data, int header) {
  spASSERT(IS_SPARSE(m), "spoutput");
  // The same two preparation calls open spWriteMatrix and spWriteStats, and here they run before
  // any element is read.
  spSyncFactors(m);
  spCleanFillins(m);
  const int printerWidth = 80;
  int n = m->Size;
  std::vector<int> rows = printOrder(m, m->IntToExtRowMap, reordered);
  std::vector<int> cols = printOrder(m, m->IntToExtColMap, reordered);
  if (header) {
    printf("MATRIX SUMMARY\n\n");
    printf("Size of matrix = %1d x %1d.\n", n, n);
    if (m->Reordered && reordered) printf("Matrix has been reordered.\n");
    printf("\n");
    if (m->Factored)
      printf("Matrix after factorization:\n");
    else
      printf("Matrix before factorization:\n");
  }
  // Columns per block. With data each entry takes 10 characters, so an 80-wide line holds
  // (80-4)/10 = 7 beside the header's 4-character row label, or (80+1)/10 = 8 without the header.
  // The pattern form uses one character per column, giving 75 or 80.
  int perBlock = data ? (header ? (printerWidth - 4) / 10 : (printerWidth + 1) / 10)
                      : (header ? printerWidth - 5 : printerWidth);
  double largest = 0.0, smallest = DBL_MAX;
  int printed = 0;
  int ncols = static_cast<int>(cols.size());
  // Prints the matrix in vertical strips of perBlock columns, each strip running through every
  // row, so a wide matrix wraps into several blocks.
  for (int start = 0; start < ncols; start += perBlock) {
    int stop = start + perBlock < ncols ? start + perBlock : ncols;
    if (header) {
      if (data) {
        printf("    ");
        // Column headings are external column numbers, even in the reordered form.
        for (int j = start; j < stop; j++) printf(" %9d", m->IntToExtColMap[cols[j]]);
        printf("\n\n");
      } else {
        printf("Columns %1d to %1d.\n", start + 1, stop);
      }
    }
    for (int row : rows) {
      // The row label is always the external row number, whatever order the rows come in.
      printf("%4d", m->IntToExtRowMap[row]);
      for (int j = start; j < stop; j++) {
        const SparseElement* e = findAt(m, row, cols[j]);
        if (e) {
          double mag = ELEMENT_MAG(e);
          if (mag > largest) largest = mag;
          // Zero-valued elements still count as printed, but they are kept out of the smallest
          // magnitude.
          if (mag != 0.0 && mag < smallest) smallest = mag;
          printed++;
          if (data)
            printf(" %9.3g", e->Real);
          else
            printf("x");
        } else {
          printf(data ? "       ..." : ".");
        }
      }
      printf("\n");
      // For a complex matrix with data, a second line of imaginary parts is printed aligned under
      // the real ones.
      if (m->Complex && data) {
        printf("    ");
        for (int j = start; j < stop; j++) {
          const SparseElement* e = findAt(m, row, cols[j]);
          if (e)
            printf(" %8.2gj", e->Imag);
          else
            printf("          ");
        }
        printf("\n");
      }
    }
    printf("\n");
  }
  if (header) {
    printf("\nLargest element in matrix = %-1.4g.\n", largest);
    printf("Smallest element in matrix = %-1.4g.\n", smallest);
    double dl = 0.0, ds = DBL_MAX;
    // Only diagonal pointers that exist are scanned, and a missing Diag entry is skipped.
    for (int i = 1; i <= n; i++) {
      if (!m->Diag[i]) continue;
      double mag = ELEMENT_MAG(m->Diag[i]);
      if (mag > dl) dl = mag;
      if (mag < ds) ds = mag;
    }
    if (m->Factored) {
      printf("\nLargest diagonal element = %-1.4g.\n", dl);
      printf("Smallest diagonal element = %-1.4g.\n", ds);
    } else {
      printf("\nLargest pivot element = %-1.4g.\n", dl);
      printf("Smallest pivot element = %-1.4g.\n", ds);
    }
    // Density is printed elements over n*n. For example, 12 elements in a 5x5 matrix give 48.00%.
    // An n of 0 yields 0 instead of dividing by zero.
    double density = n ? printed * 100.0 / (static_cast<double>(n) * n) : 0.0;
    printf("\nDensity = %2.2f%%.\n", density);
    printf("Number of originals = %1d.\n", m->OriginalElements);
    // The fill-in count is reported only once NeedsOrdering is clear.
    if (!m->NeedsOrdering) printf("Number of fill-ins = %1d.\n", m->Fillins);
    printf("\n");
  }
  fflush(stdout);
}

int spWriteMatrix(SparseMatrix* m, const char* file, const char* label, int reordered, int data, int header) {
  spASSERT(IS_SPARSE(m), "spoutput");
  spSyncFactors(m);
  spCleanFillins(m);
  // Opens for writing and truncates. A failed open returns 0 with nothing written.
  FILE* f = fopen(file, "w");
  if (!f) return 0;
  // ok latches the first failed fprintf (a negative return), and later writes are skipped through
  // the && chains and the loop condition. The function returns 1 only if every write and the close
  // succeeded.
  bool ok = true;
  if (header) {
    if (m->Factored && data)
      ok = ok && fprintf(f, "Warning : The following matrix is factored in to LU form.\n") >= 0;
    ok = ok && fprintf(f, "%s\n", label ? label : "") >= 0;
    ok = ok && fprintf(f, "%d\t%s\n", m->Size, m->Complex ? "complex" : "real") >= 0;
  }
  std::vector<int> cols = printOrder(m, m->IntToExtColMap, reordered);
  for (int col : cols) {
    for (SparseElement* e = m->FirstInCol[col]; e && ok; e = e->NextInCol) {
      // Reordered output writes internal row and column numbers. Otherwise both are translated
      // through the external maps.
      int r = reordered ? e->Row : m->IntToExtRowMap[e->Row];
      int c = reordered ? col : m->IntToExtColMap[col];
      if (!data)
        ok = fprintf(f, "%d\t%d\n", r, c) >= 0;
      else if (!m->Complex)
        ok = fprintf(f, "%d\t%d\t%-.15g\n", r, c, e->Real) >= 0;
      else
        ok = fprintf(f, "%d\t%d\t%-.15g\t%-.15g\n", r, c, e->Real, e->Imag) >= 0;
    }
  }
  // With a header, the file ends with a line of zero indices (and zero values when data is
  // written) laid out like the element lines.
  if (header && ok) {
    if (!data)
      ok = fprintf(f, "0\t0\n") >= 0;
    else if (!m->Complex)
      ok = fprintf(f, "0\t0\t0.0\n") >= 0;
    else
      ok = fprintf(f, "0\t0\t0.0\t0.0\n") >= 0;
  }
  // A failing fclose also makes the call fail, since buffered output is written out there.
  if (fclose(f) != 0) ok = false;
  return ok ? 1 : 0;
}

int spWriteVector(SparseMatrix* m, const char* file, const double* rhs, const double* irhs) {
  spASSERT(IS_SPARSE(m) && rhs != nullptr, "spoutput");
  // A null file name writes to stdout, which is flushed but not closed below.
  FILE* f = file ? fopen(file, "w") : stdout;
  if (!f) return 0;
  bool ok = true;
  // Entries are indexed by external number 1..ExtSize, so rhs needs ExtSize+1 slots. The imaginary
  // column appears only for a complex matrix when irhs is given.
  for (int i = 1; i <= m->ExtSize && ok; i++) {
    if (m->Complex && irhs)
      ok = fprintf(f, "%-.15g\t%-.15g\n", rhs[i], irhs[i]) >= 0;
    else
      ok = fprintf(f, "%-.15g\n", rhs[i]) >= 0;
  }
  if (file) {
    if (fclose(f) != 0) ok = false;
  } else {
    fflush(stdout);
  }
  return ok ? 1 : 0;
}

int spWriteStats(SparseMatrix* m, const char* file, const char* label) {
  spASSERT(IS_SPARSE(m), "spoutput");
  spSyncFactors(m);
  spCleanFillins(m);
  // Opens in append mode, so repeated calls accumulate one record per matrix in the same file.
  FILE* f = fopen(file, "a");
  if (!f) return 0;
  int n = m->Size;
  // Elements includes the fill-ins, so elements - fill is the count printed as the initial number.
  int elements = m->Elements, fill = m->Fillins;
  double largest = 0.0, smallest = DBL_MAX;
  for (int i = 1; i <= n; i++)
    for (SparseElement* e = m->FirstInCol[i]; e; e = e->NextInCol) {
      double mag = ELEMENT_MAG(e);
      if (mag > largest) largest = mag;
      if (mag != 0.0 && mag < smallest) smallest = mag;
    }
  // When no nonzero element exists, smallest is still DBL_MAX. Clamping it to largest prints 0 for
  // an all-zero or empty matrix.
  if (smallest > largest) smallest = largest;
  bool ok = true;
  if (!m->Factored) ok = ok && fprintf(f, "Matrix has not been factored.\n") >= 0;
  ok = ok && fprintf(f, "|||  Starting new matrix  |||\n") >= 0;
  ok = ok && fprintf(f, "%s\n", label ? label : "") >= 0;
  ok = ok && fprintf(f, m->Complex ? "Matrix is complex.\n" : "Matrix is real.\n") >= 0;
  ok = ok && fprintf(f, "     Size = %d\n", n) >= 0;
  // dn is n as a double, raised to 1 for an empty matrix so that the averages and the density
  // never divide by zero.
  double dn = n ? n : 1;
  ok = ok && fprintf(f, "     Initial number of elements = %d\n", elements - fill) >= 0;
  ok = ok && fprintf(f, "     Initial average number of elements per row = %f\n", (elements - fill) / dn) >= 0;
  ok = ok && fprintf(f, "     Fill-ins = %d\n", fill) >= 0;
  ok = ok && fprintf(f, "     Average number of fill-ins per row = %f%%\n", fill / dn) >= 0;
  ok = ok && fprintf(f, "     Total number of elements = %d\n", elements) >= 0;
  ok = ok && fprintf(f, "     Average number of elements per row = %f\n", elements / dn) >= 0;
  ok = ok && fprintf(f, "     Density = %f%%\n", elements * 100.0 / (dn * dn)) >= 0;
  ok = ok && fprintf(f, "     Relative Threshold = %e\n", m->RelThreshold) >= 0;
  ok = ok && fprintf(f, "     Absolute Threshold = %e\n", m->AbsThreshold) >= 0;
  ok = ok && fprintf(f, "     Largest Element = %e\n", largest) >= 0;
  ok = ok && fprintf(f, "     Smallest Element = %e\n\n\n", smallest) >= 0;
  if (fclose(f) != 0) ok = false;
  return ok ? 1 : 0;
}
