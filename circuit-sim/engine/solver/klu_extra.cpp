// Additions to the KLU library over its compressed-column arrays and factor objects.

#include "klu_extra.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

// Common checks: no control record fails; otherwise status 0 first.
bool begin(klu_common* common) {
  // A null control record cannot carry a status, so the caller only gets the 0 result. Otherwise
  // the status is cleared to KLU_OK before any later check can set it.
  if (!common) return false;
  common->status = KLU_OK;
  return true;
}

bool missing(klu_common* common) {
  // Callers use this as "return missing(common)", and the false converts to the 0 failure result
  // of the int-returning functions.
  common->status = KLU_INVALID;
  return false;
}

template <int W>
int detFactors(klu_numeric* numeric, klu_symbolic* symbolic, double* ure, double* uim, int* pnum, int* q,
               double* rs, klu_common* common) {
  if (!common) return 0;
  // A KLU_EMPTY_MATRIX status left by an earlier call makes this a no-op: it returns 0, writes no
  // output and keeps that status, which begin would otherwise reset.
  if (common->status == KLU_EMPTY_MATRIX) return 0;
  if (!begin(common)) return 0;
  if (!numeric || !symbolic) return missing(common);
  int n = symbolic->n;
  // Each of rs, pnum, q and ure is optional and is skipped when null. Each one that is given must
  // hold n entries. With no row scaling stored, every scale factor is reported as 1.0.
  if (rs) {
    if (numeric->Rs)
      std::copy(numeric->Rs, numeric->Rs + n, rs);
    else
      std::fill(rs, rs + n, 1.0);
  }
  if (pnum) std::copy(numeric->Pnum, numeric->Pnum + n, pnum);
  if (q) std::copy(symbolic->Q, symbolic->Q + n, q);
  if (ure) {
    // The diagonal of U in pivot order, block by block.
    const double* ud = static_cast<const double*>(numeric->Udiag);
    // The blocks' ranges R[b] to R[b+1] are visited in order, so every pivot from R[0] to
    // R[nblocks] is written at its own pivot index.
    for (int b = 0; b < symbolic->nblocks; b++)
      for (int k = symbolic->R[b]; k < symbolic->R[b + 1]; k++) {
        // Udiag holds W doubles per pivot, with real and imaginary parts interleaved when W is 2.
        // For pivot k = 3 the complex values are ud[6] and ud[7].
        ure[k] = ud[W * k];
        if (W == 2 && uim) uim[k] = ud[2 * k + 1];
      }
  }
  return 1;
}

template <int W>
void printCsc(const int* ap, const int* ai, const double* ax, int n, const int* rowMap, const int* colMap) {
  // The maps are used only when both are given; if either is null the raw indices are printed. The
  // maps are indexed with 1-based numbers, so each needs n+1 entries.
  bool maps = rowMap && colMap;
  for (int j = 0; j < n; j++)
    for (int p = ap[j]; p < ap[j + 1]; p++) {
      // Rows and columns are printed 1-based: entry ai[p] = 0 in column j = 0 prints as Row 1, Col
      // 1.
      int row = maps ? rowMap[ai[p] + 1] : ai[p] + 1;
      int col = maps ? colMap[j + 1] : j + 1;
      if (W == 1)
        fprintf(stderr, "Row: %d\tCol: %d\tValue: %-.9g\n", row, col, ax[p]);
      else
        fprintf(stderr, "Row: %d\tCol: %d\tValue: %-.9g j%-.9g\n", row, col, ax[2 * p], ax[2 * p + 1]);
    }
}

template <int W>
int scaleValues(const int* ap, double* ax, int n, klu_common* common, double constant) {
  if (!begin(common)) return 0;
  if (!ap || !ax) return missing(common);
  // ap[n] is the entry count and each entry takes W doubles, so with ap[3] = 7 a complex matrix
  // scales 14 values.
  for (int p = 0; p < W * ap[n]; p++) ax[p] *= constant;
  return 1;
}

template <int W>
int cscToCsr(const int* ap, const int* ai, const double* ax, int* rp, int* rj, double* rx, int n, int nz,
             klu_common* common) {
  if (!begin(common)) return 0;
  if (!ap || !rp) return missing(common);
  // With no row indices or values the result has no entries: all n+1 row pointers are 0.
  if (!ai || !ax) {
    std::fill(rp, rp + n + 1, 0);
    return 1;
  }
  struct Entry {
    int row, col, pos;
  };
  std::vector<Entry> entries;
  // nz only sizes the reservation. The entries actually copied are the ap[n] described by the
  // column pointers, and rj and rx need room for that many.
  entries.reserve(nz);
  for (int j = 0; j < n; j++)
    for (int p = ap[j]; p < ap[j + 1]; p++) entries.push_back({ai[p], j, p});
  // Sorting by row, then by column, lays the entries out row by row. The stable sort keeps
  // duplicate positions in column order, and pos records where each value sits in ax.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
  std::fill(rp, rp + n + 1, 0);
  for (size_t k = 0; k < entries.size(); k++) {
    rj[k] = entries[k].col;
    for (int w = 0; w < W; w++) rx[W * k + w] = ax[W * entries[k].pos + w];
    // Entries are first counted into rp[row+1], then the prefix sum below turns the counts into
    // row starts. Row counts 2, 0, 1 give 0,2,0,1 and then 0,2,2,3.
    rp[entries[k].row + 1]++;
  }
  for (int r = 0; r < n; r++) rp[r + 1] += rp[r];
  return 1;
}

}  // namespace

int klu_get_det_factors(klu_numeric* numeric, klu_symbolic* symbolic, double* udiag, int* pnum, int* q,
                        double* rs, klu_common* common) {
  return detFactors<1>(numeric, symbolic, udiag, nullptr, pnum, q, rs, common);
}
int klu_z_get_det_factors(klu_numeric* numeric, klu_symbolic* symbolic, double* udiagRe, double* udiagIm,
                          int* pnum, int* q, double* rs, klu_common* common) {
  return detFactors<2>(numeric, symbolic, udiagRe, udiagIm, pnum, q, rs, common);
}
int klu_print_csc(const int* ap, const int* ai, const double* ax, int n, const int* rowMap, const int* colMap) {
  printCsc<1>(ap, ai, ax, n, rowMap, colMap);
  return 0;
}
int klu_z_print_csc(const int* ap, const int* ai, const double* ax, int n, const int* rowMap, const int* colMap) {
  printCsc<2>(ap, ai, ax, n, rowMap, colMap);
  return 0;
}
int klu_scale_values(const int* ap, double* ax, int n, klu_common* common, double constant) {
  return scaleValues<1>(ap, ax, n, common, constant);
}
int klu_z_scale_values(const int* ap, double* ax, int n, klu_common* common, double constant) {
  return scaleValues<2>(ap, ax, n, common, constant);
}
int klu_csc_to_csr(const int* ap, const int* ai, const double* ax, int* rp, int* rj, double* rx, int n, int nz,
                   klu_common* common) {
  return cscToCsr<1>(ap, ai, ax, rp, rj, rx, n, nz, common);
}
int klu_z_csc_to_csr(const int* ap, const int* ai, const double* ax, int* rp, int* rj, double* rx, int n, int nz,
                     klu_common* common) {
  return cscToCsr<2>(ap, ai, ax, rp, rj, rx, n, nz, common);
}

int klu_csr_matvec(const int* rp, const int* rj, const double* rx, double* result, const double* input,
                   const int* outMap, const int* inMap, int n, klu_common* common) {
  if (!begin(common)) return 0;
  if (!rp || !rj || !rx || !result || !input || !outMap || !inMap) return missing(common);
  std::vector<double> work(n);
  // The whole input is gathered through inMap before any output is written. So rj indexes the
  // permuted positions, and result may share storage with input.
  for (int i = 0; i < n; i++) work[i] = input[inMap[i]];
  for (int i = n - 1; i >= 0; i--) {
    double sum = 0.0;
    for (int p = rp[i]; p < rp[i + 1]; p++) sum += rx[p] * work[rj[p]];
    // Each row's sum is scattered through outMap: result[outMap[i]] is the sum over p of rx[p] *
    // input[inMap[rj[p]]].
    result[outMap[i]] = sum;
  }
  return 1;
}

int klu_z_csr_matvec(const int* rp, const int* rj, const double* rx, double* resultRe, const double* inputRe,
                     double* resultIm, const double* inputIm, const int* outMap, const int* inMap, int n,
                     klu_common* common) {
  if (!begin(common)) return 0;
  if (!rp || !rj || !rx || !resultRe || !inputRe || !resultIm || !inputIm || !outMap || !inMap)
    return missing(common);
  std::vector<double> wr(n), wi(n);
  for (int i = 0; i < n; i++) {
    wr[i] = inputRe[inMap[i]];
    wi[i] = inputIm[inMap[i]];
  }
  for (int i = n - 1; i >= 0; i--) {
    double sr = 0.0, si = 0.0;
    for (int p = rp[i]; p < rp[i + 1]; p++) {
      // Values are interleaved as real, imaginary. The two sums are the real and imaginary parts
      // of (ar + j ai)(wr + j wi).
      double ar = rx[2 * p], ai = rx[2 * p + 1];
      sr += ar * wr[rj[p]] - ai * wi[rj[p]];
      si += ar * wi[rj[p]] + ai * wr[rj[p]];
    }
    resultRe[outMap[i]] = sr;
    resultIm[outMap[i]] = si;
  }
  return 1;
}
