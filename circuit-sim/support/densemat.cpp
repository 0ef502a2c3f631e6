// Real and complex dense matrices share one implementation over the element type.
#include "densemat.h"

#include <cmath>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "alloc.h"
#include "rng.h"

namespace {

// These overloads let each template below write one arithmetic expression for both element types.
// The complex forms defer to cx_add, cx_sub and cx_mul.
inline double e_add(double a, double b) { return a + b; }
inline cx_complex e_add(cx_complex a, cx_complex b) { return cx_add(a, b); }
inline double e_sub(double a, double b) { return a - b; }
inline cx_complex e_sub(cx_complex a, cx_complex b) { return cx_sub(a, b); }
inline double e_mul(double a, double b) { return a * b; }
inline cx_complex e_mul(cx_complex a, cx_complex b) { return cx_mul(a, b); }
inline double e_neg(double a) { return -a; }
inline cx_complex e_neg(cx_complex a) { return {-a.re, -a.im}; }
// The identities are chosen by explicit specialization, because no argument is available from
// which to deduce the element type.
template <class E> E e_zero();
template <> double e_zero<double>() { return 0.0; }
template <> cx_complex e_zero<cx_complex>() { return {0.0, 0.0}; }
template <class E> E e_one();
template <> double e_one<double>() { return 1.0; }
template <> cx_complex e_one<cx_complex>() { return {1.0, 0.0}; }

// Strips both pointer levels from the rows member, so rows declared as E** yields the element type
// E.
template <class M>
using Elem = std::remove_pointer_t<std::remove_pointer_t<decltype(M::rows)>>;

// Stores the shape first, then allocates one pointer array plus a separate C-element block per
// row. Because the rows are independent blocks, a row swap exchanges pointers only.
template <class M>
void alloc_rows(M* m, int r, int c) {
  using E = Elem<M>;
  m->nrows = r;
  m->ncols = c;
  m->rows = TMALLOC(E*, r);
  for (int i = 0; i < r; ++i) m->rows[i] = TMALLOC(E, c);
}

template <class M>
void free_rows(M* m) {
  // Uses the current nrows, so it must still equal the number of rows allocated. nrows and ncols
  // are left as they were.
  for (int i = 0; i < m->nrows; ++i) tfree(m->rows[i]);
  tfree(m->rows);
  m->rows = nullptr;
}

template <class M>
M* g_new(int r, int c) {
  M* m = TMALLOC(M, 1);
  alloc_rows(m, r, c);
  return m;
}

template <class M, class E>
void g_fill(M* m, E v) {
  for (int i = 0; i < m->nrows; ++i)
    for (int j = 0; j < m->ncols; ++j) m->rows[i][j] = v;
}

template <class M>
M* g_identity(int n) {
  using E = Elem<M>;
  M* m = g_new<M>(n, n);
  for (int i = 0; i < n; ++i) m->rows[i][i] = e_one<E>();
  return m;
}

// A null matrix or an unchanged shape is a no-op. Otherwise every row is freed and reallocated, so
// the old contents are not kept.
template <class M>
void g_resize(M* m, int r, int c) {
  if (!m || (m->nrows == r && m->ncols == c)) return;
  free_rows(m);
  alloc_rows(m, r, c);
}

template <class M>
void g_free(M* m) {
  free_rows(m);
  tfree(m);
}

// D must have at least M's shape; only M's extent is written.
template <class M>
void g_copy_into(const M* m, M* d) {
  for (int i = 0; i < m->nrows; ++i)
    for (int j = 0; j < m->ncols; ++j) d->rows[i][j] = m->rows[i][j];
}

template <class M>
M* g_copy(const M* m) {
  M* d = g_new<M>(m->nrows, m->ncols);
  g_copy_into(m, d);
  return d;
}

// Each entry is read before it is written, so D may be the same matrix as M, which mat_inverse
// relies on.
template <class M, class E>
void g_scale_into(const M* m, E k, M* d) {
  for (int i = 0; i < m->nrows; ++i)
    for (int j = 0; j < m->ncols; ++j) d->rows[i][j] = e_mul(m->rows[i][j], k);
}

// The result takes A's shape, so B needs at least A's rows and columns.
template <class M, class Op>
M* g_elementwise(const M* a, const M* b, Op op) {
  M* d = g_new<M>(a->nrows, a->ncols);
  for (int i = 0; i < a->nrows; ++i)
    for (int j = 0; j < a->ncols; ++j) d->rows[i][j] = op(a->rows[i][j], b->rows[i][j]);
  return d;
}

// Product, with a 1 x 1 operand taken as a scalar. DEST must have the result's shape.
template <class M>
void g_mul_into(const M* a, const M* b, M* d) {
  using E = Elem<M>;
  // A 1 x 1 operand scales the other one. For example, [[2]] times a 3 x 4 B needs a 3 x 4 D and
  // stores 2*B there. A 1 x 1 times 1 x 1 product takes this first branch.
  if (a->nrows == 1 && a->ncols == 1) {
    g_scale_into(b, a->rows[0][0], d);
    return;
  }
  if (b->nrows == 1 && b->ncols == 1) {
    g_scale_into(a, b->rows[0][0], d);
    return;
  }
  for (int i = 0; i < a->nrows; ++i)
    for (int k = 0; k < b->ncols; ++k) {
      E s = e_zero<E>();
      // Sums over b->nrows, which must equal a->ncols. For example, [[1,2]] times the column
      // [[3],[4]] gives 1*3 + 2*4 = 11.
      for (int l = 0; l < b->nrows; ++l) s = e_add(s, e_mul(a->rows[i][l], b->rows[l][k]));
      d->rows[i][k] = s;
    }
}

template <class M>
M* g_mul(const M* a, const M* b) {
  M* d;
  // Shapes D with the same scalar tests that g_mul_into uses, so D always matches the branch taken
  // there.
  if (a->nrows == 1 && a->ncols == 1)
    d = g_new<M>(b->nrows, b->ncols);
  else if (b->nrows == 1 && b->ncols == 1)
    d = g_new<M>(a->nrows, a->ncols);
  else
    d = g_new<M>(a->nrows, b->ncols);
  g_mul_into(a, b, d);
  return d;
}

// F is applied to each entry as it moves, which lets one routine serve as both plain and conjugate
// transpose.
template <class M, class F>
M* g_transpose(const M* m, F f) {
  M* d = g_new<M>(m->ncols, m->nrows);
  for (int i = 0; i < m->nrows; ++i)
    for (int j = 0; j < m->ncols; ++j) d->rows[j][i] = f(m->rows[i][j]);
  return d;
}

template <class M>
void g_submatrix_into(const M* m, M* d, int r0, int r1, int c0, int c1) {
  // Both bounds are inclusive: rows 1..2 and columns 0..0 give a 2 x 1 result.
  for (int i = r0; i <= r1; ++i)
    for (int j = c0; j <= c1; ++j) d->rows[i - r0][j - c0] = m->rows[i][j];
}

template <class M>
M* g_submatrix(const M* m, int r0, int r1, int c0, int c1) {
  M* d = g_new<M>(r1 - r0 + 1, c1 - c0 + 1);
  g_submatrix_into(m, d, r0, r1, c0, c1);
  return d;
}

template <class M>
void g_remove_row_into(const M* m, M* d, int k) {
  // o counts output rows, so D needs nrows-1 rows when k is a valid row index.
  for (int i = 0, o = 0; i < m->nrows; ++i) {
    if (i == k) continue;
    for (int j = 0; j < m->ncols; ++j) d->rows[o][j] = m->rows[i][j];
    ++o;
  }
}

template <class M>
void g_remove_col_into(const M* m, M* d, int k) {
  for (int i = 0; i < m->nrows; ++i)
    for (int j = 0, o = 0; j < m->ncols; ++j)
      if (j != k) d->rows[i][o++] = m->rows[i][j];
}

template <class M>
M* g_hcat(const M* a, const M* b) {
  // B must have at least A's row count; only A's rows are joined.
  M* d = g_new<M>(a->nrows, a->ncols + b->ncols);
  for (int i = 0; i < a->nrows; ++i) {
    for (int j = 0; j < a->ncols; ++j) d->rows[i][j] = a->rows[i][j];
    for (int j = 0; j < b->ncols; ++j) d->rows[i][a->ncols + j] = b->rows[i][j];
  }
  return d;
}

template <class M>
M* g_vcat(const M* a, const M* b) {
  M* d = g_new<M>(a->nrows + b->nrows, a->ncols);
  for (int i = 0; i < a->nrows; ++i)
    for (int j = 0; j < a->ncols; ++j) d->rows[i][j] = a->rows[i][j];
  // B must have at least A's column count; only A's columns are copied from it.
  for (int i = 0; i < b->nrows; ++i)
    for (int j = 0; j < a->ncols; ++j) d->rows[a->nrows + i][j] = b->rows[i][j];
  return d;
}

// Cofactor expansion along the first row, each minor expanded the same way. The minor of
// rows DEPTH.. and the columns in MASK occurs many times; it is computed once and kept, which
// gives exactly the sums of the plain expansion in n 2^n steps instead of n!.
template <class E>
struct DetSolver {
  // Borrowed row pointers of the input matrix; the solver does not own them.
  E* const* a;
  int n;
  // Indexed by the column mask alone. The depth is implied because a mask with k bits set is only
  // ever reached at depth n-k.
  std::vector<E> memo;
  std::vector<bool> known;

  E det(unsigned mask, int depth) {
    if (depth == n - 1) {
      // Exactly one column is left at the last depth, so its lowest set bit names it.
      int j = __builtin_ctz(mask);
      return a[depth][j];
    }
    if (known[mask]) return memo[mask];
    E s = e_zero<E>();
    int pos = 0;
    for (int j = 0; j < n; ++j) {
      if (!(mask & (1u << j))) continue;
      E t = e_mul(a[depth][j], det(mask & ~(1u << j), depth + 1));
      // pos counts the columns already passed in the mask, not j, so signs alternate over the
      // remaining columns. With columns {0,2,3} left, column 2 is negated.
      s = e_add(s, (pos & 1) ? e_neg(t) : t);
      ++pos;
    }
    known[mask] = true;
    memo[mask] = s;
    return s;
  }
};

template <class M>
Elem<M> g_det(const M* m) {
  using E = Elem<M>;
  const int n = m->nrows;
  // The 0 x 0 determinant is the empty product, 1. Only nrows is read, and it serves as both
  // dimensions.
  if (n == 0) return e_one<E>();
  if (n > 16) {
    // Far beyond any port count: the expansion's table would grow as 2^n, so such a
    // matrix is reduced by elimination with partial pivoting instead.
    std::vector<std::vector<E>> w(static_cast<size_t>(n), std::vector<E>(static_cast<size_t>(n)));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) w[i][j] = m->rows[i][j];
    E d = e_one<E>();
    for (int c = 0; c < n; ++c) {
      int p = c;
      auto mag = [](E v) {
        if constexpr (std::is_same_v<E, double>) return std::fabs(v);
        else return std::hypot(v.re, v.im);
      };
      for (int r = c + 1; r < n; ++r)
        if (mag(w[r][c]) > mag(w[p][c])) p = r;
      if (p != c) {
        // Swapping two rows flips the sign of the determinant.
        std::swap(w[p], w[c]);
        d = e_neg(d);
      }
      // After pivoting, a zero pivot means the whole column from c down is zero, so the
      // determinant is exactly zero.
      if (mag(w[c][c]) == 0) return e_zero<E>();
      // The determinant accumulates as the product of the pivots, carrying the swap signs.
      d = e_mul(d, w[c][c]);
      for (int r = c + 1; r < n; ++r) {
        E f;
        if constexpr (std::is_same_v<E, double>) f = w[r][c] / w[c][c];
        else f = cx_div(w[r][c], w[c][c]);
        // The columns left of c are already zero in these rows, so the update starts at c.
        for (int k = c; k < n; ++k) w[r][k] = e_sub(w[r][k], e_mul(f, w[c][k]));
      }
    }
    return d;
  }
  // Both tables hold 2^n entries, at most 65536 for n = 16.
  DetSolver<E> s{m->rows, n, std::vector<E>(size_t{1} << n), std::vector<bool>(size_t{1} << n, false)};
  // Starts at row 0 with all n columns available, for example mask 0b111 when n = 3.
  return s.det((n >= 32 ? ~0u : (1u << n) - 1u), 0);
}

template <class M>
M* g_adjugate(const M* m) {
  using E = Elem<M>;
  // Cofactor (i,j) is the determinant of m without row i and column j, negated when i+j is odd.
  // The adjugate is the transpose of the cofactor matrix; for [[a,b],[c,d]] it is [[d,-b],[-c,a]].
  const int n = m->nrows;
  M* cof = g_new<M>(n, n);
  // The 1 x 1 adjugate is [1], returned before any scratch matrices are built.
  if (n == 1) {
    cof->rows[0][0] = e_one<E>();
    return cof;
  }
  // The scratch matrices are reused for every (i,j) pair: without_row is refilled once per i and
  // minor once per j.
  M* without_row = g_new<M>(n - 1, n);
  M* minor = g_new<M>(n - 1, n - 1);
  for (int i = 0; i < n; ++i) {
    g_remove_row_into(m, without_row, i);
    for (int j = 0; j < n; ++j) {
      g_remove_col_into(without_row, minor, j);
      const E d = g_det(minor);
      cof->rows[i][j] = ((i + j) & 1) ? e_neg(d) : d;
    }
  }
  g_free(without_row);
  g_free(minor);
  M* adj = g_transpose(cof, [](E v) { return v; });
  g_free(cof);
  return adj;
}

template <class M>
void g_print(const M* m) {
  // An empty shape prints []. Otherwise entries are tab-separated, rows are on separate lines, and
  // the bracket closes after the last row.
  if (m->nrows == 0 || m->ncols == 0) {
    std::printf("[]");
    return;
  }
  std::printf("[");
  for (int i = 0; i < m->nrows; ++i) {
    for (int j = 0; j < m->ncols; ++j) {
      if constexpr (std::is_same_v<Elem<M>, double>)
        std::printf("%f\t", m->rows[i][j]);
      else
        std::printf("%f+i%f\t", m->rows[i][j].re, m->rows[i][j].im);
    }
    std::printf(i + 1 < m->nrows ? "\n" : "]\n");
  }
  std::printf("\n");
}

inline double e_abs(double v) { return std::fabs(v); }
inline double e_abs(cx_complex v) { return std::hypot(v.re, v.im); }
inline double e_div(double a, double b) { return a / b; }
inline cx_complex e_div(cx_complex a, cx_complex b) { return cx_div(a, b); }

// Entries this small against the matrix's largest are taken as zero during elimination.
constexpr double k_rank_tol = 1e-12;

template <class M>
double g_max_abs(const M* m) {
  double big = 0;
  for (int i = 0; i < m->nrows; ++i)
    for (int j = 0; j < m->ncols; ++j) big = std::fmax(big, e_abs(m->rows[i][j]));
  return big;
}

// Row-echelon form in place; PIVOTS (when given) receives the pivot column of each pivot row.
template <class M>
int g_row_echelon(M* m, std::vector<int>* pivots) {
  using E = Elem<M>;
  // The tolerance is relative: with a largest entry of 1e6, entries at or below 1e-6 count as
  // zero. An all-zero matrix gives tol 0 and rank 0.
  const double tol = k_rank_tol * g_max_abs(m);
  int row = 0;
  for (int col = 0; col < m->ncols && row < m->nrows; ++col) {
    int best = row;
    for (int r = row + 1; r < m->nrows; ++r)
      if (e_abs(m->rows[r][col]) > e_abs(m->rows[best][col])) best = r;
    // A column with no usable pivot is zeroed from the current row down and row stays put, so
    // later steps see exact zeros there.
    if (e_abs(m->rows[best][col]) <= tol) {
      for (int r = row; r < m->nrows; ++r) m->rows[r][col] = e_zero<E>();
      continue;
    }
    std::swap(m->rows[best], m->rows[row]);
    const E p = m->rows[row][col];
    // The pivot row is divided through so that the pivot becomes 1, which back substitution in
    // mat_null_space depends on.
    for (int j = col; j < m->ncols; ++j) m->rows[row][j] = e_div(m->rows[row][j], p);
    for (int r = row + 1; r < m->nrows; ++r) {
      const E f = m->rows[r][col];
      for (int j = col; j < m->ncols; ++j) m->rows[r][j] = e_sub(m->rows[r][j], e_mul(f, m->rows[row][j]));
      // Set to exactly zero so that rounding leaves no residue below the pivot.
      m->rows[r][col] = e_zero<E>();
    }
    if (pivots) pivots->push_back(col);
    ++row;
  }
  // The return value is the rank, the number of pivot rows found. pivots then holds that many
  // column indices in increasing order.
  return row;
}

template <class M>
M* g_triu_recip(const M* m) {
  using E = Elem<M>;
  M* d = g_new<M>(m->nrows, m->ncols);
  for (int i = 0; i < m->nrows; ++i)
    for (int j = i; j < m->ncols; ++j) {
      if (j >= m->nrows) break;
      // The diagonal becomes 1/m[i][i] and each entry above it becomes -m[i][j]/m[j][j]. For
      // [[2,4],[0,8]] that gives 0.5, -0.5 and 0.125. Columns at or beyond nrows are skipped.
      d->rows[i][j] = i == j ? e_div(e_one<E>(), m->rows[i][i]) : e_neg(e_div(m->rows[i][j], m->rows[j][j]));
    }
  return d;
}

// A sim_rand value of 0 maps to a and 32767 maps to b, with a linear scale in between.
double random_in(double a, double b) { return sim_rand() / 32767.0 * (b - a) + a; }

}  // namespace

// ---- real ----
Mat* mat_new(int r, int c) { return g_new<Mat>(r, c); }
Mat* mat_new_filled(int r, int c, double v) {
  Mat* m = g_new<Mat>(r, c);
  g_fill(m, v);
  return m;
}
Mat* mat_new_zero(int r, int c) { return g_new<Mat>(r, c); }
Mat* mat_new_ones(int r, int c) { return mat_new_filled(r, c, 1.0); }
Mat* mat_identity(int n) { return g_identity<Mat>(n); }
Mat* mat_random(int r, int c, double a, double b) {
  Mat* m = g_new<Mat>(r, c);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) m->rows[i][j] = random_in(a, b);
  return m;
}
void mat_resize(Mat* m, int r, int c) { g_resize(m, r, c); }
void mat_free(Mat* m) { g_free(m); }
void mat_free_checked(Mat* m) {
  if (m) g_free(m);
}
void mat_fill(Mat* m, double v) { g_fill(m, v); }
Mat* mat_copy(const Mat* m) { return g_copy(m); }
Mat* mat_scale(const Mat* m, double k) {
  Mat* d = g_new<Mat>(m->nrows, m->ncols);
  g_scale_into(m, k, d);
  return d;
}
Mat* mat_add(const Mat* a, const Mat* b) { return g_elementwise(a, b, [](double x, double y) { return x + y; }); }
Mat* mat_sub(const Mat* a, const Mat* b) { return g_elementwise(a, b, [](double x, double y) { return x - y; }); }
Mat* mat_mul(const Mat* a, const Mat* b) { return g_mul(a, b); }
Mat* mat_transpose(const Mat* m) { return g_transpose(m, [](double v) { return v; }); }
double mat_trace(const Mat* m) {
  double s = 0;
  for (int i = 0; i < m->nrows; ++i) s += m->rows[i][i];
  return s;
}
// Frobenius norm: for [[3,4]] it is sqrt(9+16) = 5.
double mat_norm(const Mat* m) {
  double s = 0;
  for (int i = 0; i < m->nrows; ++i)
    for (int j = 0; j < m->ncols; ++j) s += m->rows[i][j] * m->rows[i][j];
  return std::sqrt(s);
}
Mat* mat_submatrix(const Mat* m, int r0, int r1, int c0, int c1) { return g_submatrix(m, r0, r1, c0, c1); }
void mat_submatrix_into(const Mat* m, Mat* d, int r0, int r1, int c0, int c1) { g_submatrix_into(m, d, r0, r1, c0, c1); }
Mat* mat_remove_row(const Mat* m, int k) {
  Mat* d = g_new<Mat>(m->nrows - 1, m->ncols);
  g_remove_row_into(m, d, k);
  return d;
}
Mat* mat_remove_col(const Mat* m, int k) {
  Mat* d = g_new<Mat>(m->nrows, m->ncols - 1);
  g_remove_col_into(m, d, k);
  return d;
}
void mat_remove_row_into(const Mat* m, Mat* d, int k) { g_remove_row_into(m, d, k); }
void mat_remove_col_into(const Mat* m, Mat* d, int k) { g_remove_col_into(m, d, k); }
Mat* mat_hcat(const Mat* a, const Mat* b) { return g_hcat(a, b); }
Mat* mat_vcat(const Mat* a, const Mat* b) { return g_vcat(a, b); }
double mat_det(const Mat* m) { return g_det(m); }
Mat* mat_adjugate(const Mat* m) { return g_adjugate(m); }
// The inverse is the adjugate scaled by 1/det in place; a zero determinant gives an infinite k.
// For example, [[2,0],[0,4]] has adjugate [[4,0],[0,2]] and det 8, so the result is
// [[0.5,0],[0,0.25]].
Mat* mat_inverse(const Mat* m) {
  Mat* adj = g_adjugate(m);
  const double k = 1.0 / g_det(m);
  g_scale_into(adj, k, adj);
  return adj;
}
void mat_print(const Mat* m) { g_print(m); }

Mat* mat_row_echelon(const Mat* m) {
  Mat* d = g_copy(m);
  g_row_echelon(d, nullptr);
  return d;
}

Mat* mat_null_space(const Mat* m) {
  Mat* r = g_copy(m);
  std::vector<int> piv;
  const int rank = g_row_echelon(r, &piv);
  const int n = m->ncols;
  // Full column rank leaves only the zero vector, which is returned as a 0 x 0 matrix.
  if (rank >= n) {
    g_free(r);
    return g_new<Mat>(0, 0);
  }
  // Back substitution to the reduced form, then one basis vector per free column.
  for (int k = rank - 1; k >= 0; --k)
    for (int i = 0; i < k; ++i) {
      // Pivot rows are already normalised to a leading 1, so subtracting f times row k clears
      // column piv[k] in the rows above.
      const double f = r->rows[i][piv[k]];
      if (f == 0) continue;
      for (int j = 0; j < n; ++j) r->rows[i][j] -= f * r->rows[k][j];
    }
  std::vector<bool> is_pivot(static_cast<size_t>(n), false);
  for (int c : piv) is_pivot[static_cast<size_t>(c)] = true;
  Mat* basis = g_new<Mat>(n, n - rank);
  int out = 0;
  for (int free_col = 0; free_col < n; ++free_col) {
    if (is_pivot[static_cast<size_t>(free_col)]) continue;
    // Each free column yields one vector: 1 at that column and the negated reduced-row entries at
    // the pivot columns. For [[1,2]] this gives (-2, 1), then about (-0.894, 0.447).
    basis->rows[free_col][out] = 1.0;
    for (int k = 0; k < rank; ++k) basis->rows[piv[k]][out] = -r->rows[k][free_col];
    double len = 0;
    for (int i = 0; i < n; ++i) len += basis->rows[i][out] * basis->rows[i][out];
    len = std::sqrt(len);
    // len is at least 1 because the free entry is 1, so the division never divides by zero.
    for (int i = 0; i < n; ++i) basis->rows[i][out] /= len;
    ++out;
  }
  g_free(r);
  return basis;
}

MatPair mat_lu(const Mat* m) {
  const int n = m->nrows;
  Mat* l = g_identity<Mat>(n);
  Mat* u = g_copy(m);
  // Doolittle elimination without row exchanges: l is unit lower triangular and u upper
  // triangular, and each pivot u[k][k] is used as it stands. For [[4,3],[6,3]] the multiplier is
  // 1.5 and u = [[4,3],[0,-1.5]].
  for (int k = 0; k < n; ++k)
    for (int i = k + 1; i < n; ++i) {
      const double f = u->rows[i][k] / u->rows[k][k];
      l->rows[i][k] = f;
      for (int j = k; j < u->ncols; ++j) u->rows[i][j] -= f * u->rows[k][j];
      u->rows[i][k] = 0.0;
    }
  return {l, u};
}

MatPair mat_qr(const Mat* m) {
  const int rows = m->nrows, cols = m->ncols;
  Mat* q = g_copy(m);
  Mat* r = g_new<Mat>(cols, cols);
  // Modified Gram-Schmidt over the columns.
  for (int k = 0; k < cols; ++k) {
    double norm = 0;
    for (int i = 0; i < rows; ++i) norm += q->rows[i][k] * q->rows[i][k];
    norm = std::sqrt(norm);
    r->rows[k][k] = norm;
    // A zero-norm column, one lying in the span of earlier columns, becomes all zeros in q with
    // r[k][k] = 0 instead of being divided by zero.
    for (int i = 0; i < rows; ++i) q->rows[i][k] = norm != 0 ? q->rows[i][k] / norm : 0.0;
    for (int j = k + 1; j < cols; ++j) {
      double dot = 0;
      for (int i = 0; i < rows; ++i) dot += q->rows[i][k] * q->rows[i][j];
      r->rows[k][j] = dot;
      // Later columns are orthogonalised against the new unit column straight away, so each dot
      // product uses already-updated columns. Only r's diagonal and upper part are written.
      for (int i = 0; i < rows; ++i) q->rows[i][j] -= dot * q->rows[i][k];
    }
  }
  return {q, r};
}

// Dot product of the first rows only, over a's column count, so b needs at least that many
// columns.
double mat_dot(const Mat* a, const Mat* b) {
  double s = 0;
  for (int j = 0; j < a->ncols; ++j) s += a->rows[0][j] * b->rows[0][j];
  return s;
}

Mat* mat_triu_recip(const Mat* m) { return g_triu_recip(m); }

// ---- complex ----
CMat* cmat_new(int r, int c) { return g_new<CMat>(r, c); }
CMat* cmat_new_filled(int r, int c, double re, double im) {
  CMat* m = g_new<CMat>(r, c);
  g_fill(m, cx_complex{re, im});
  return m;
}
CMat* cmat_new_zero(int r, int c) { return g_new<CMat>(r, c); }
CMat* cmat_new_ones(int r, int c) { return cmat_new_filled(r, c, 1.0, 0.0); }
CMat* cmat_identity(int n) { return g_identity<CMat>(n); }
CMat* cmat_random(int r, int c, double a, double b) {
  CMat* m = g_new<CMat>(r, c);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) {
      // The real part is drawn first, which fixes the order in which the two random values are
      // consumed.
      const double re = random_in(a, b);
      m->rows[i][j] = {re, random_in(a, b)};
    }
  return m;
}
void cmat_resize(CMat* m, int r, int c) { g_resize(m, r, c); }
void cmat_free(CMat* m) { g_free(m); }
void cmat_free_checked(CMat* m) {
  if (m) g_free(m);
}
void cmat_fill(CMat* m, double re, double im) { g_fill(m, cx_complex{re, im}); }
CMat* cmat_copy(const CMat* m) { return g_copy(m); }
void cmat_copy_into(const CMat* m, CMat* d) { g_copy_into(m, d); }
CMat* cmat_scale_real(const CMat* m, double k) { return cmat_scale(m, cx_complex{k, 0.0}); }
CMat* cmat_scale(const CMat* m, cx_complex z) {
  CMat* d = g_new<CMat>(m->nrows, m->ncols);
  g_scale_into(m, z, d);
  return d;
}
void cmat_scale_into(const CMat* m, cx_complex z, CMat* d) { g_scale_into(m, z, d); }
CMat* cmat_add(const CMat* a, const CMat* b) { return g_elementwise(a, b, [](cx_complex x, cx_complex y) { return cx_add(x, y); }); }
CMat* cmat_sub(const CMat* a, const CMat* b) { return g_elementwise(a, b, [](cx_complex x, cx_complex y) { return cx_sub(x, y); }); }
CMat* cmat_mul(const CMat* a, const CMat* b) { return g_mul(a, b); }
void cmat_mul_into(const CMat* a, const CMat* b, CMat* d) { g_mul_into(a, b, d); }
CMat* cmat_transpose(const CMat* m) { return g_transpose(m, [](cx_complex v) { return v; }); }
CMat* cmat_conj_transpose(const CMat* m) { return g_transpose(m, [](cx_complex v) { return cx_conjugate(v); }); }
cx_complex cmat_trace(const CMat* m) {
  cx_complex s{0, 0};
  for (int i = 0; i < m->nrows; ++i) s = cx_add(s, m->rows[i][i]);
  return s;
}
// Square root of the sum of 1/|z|^2 over all entries. For [[1, 2i]] this is sqrt(1 + 0.25), about
// 1.118, and a zero entry gives an infinite term.
double cmat_recip_norm(const CMat* m) {
  double s = 0;
  for (int i = 0; i < m->nrows; ++i)
    for (int j = 0; j < m->ncols; ++j) {
      const cx_complex z = m->rows[i][j];
      s += 1.0 / (z.re * z.re + z.im * z.im);
    }
  return std::sqrt(s);
}
CMat* cmat_submatrix(const CMat* m, int r0, int r1, int c0, int c1) { return g_submatrix(m, r0, r1, c0, c1); }
void cmat_submatrix_into(const CMat* m, CMat* d, int r0, int r1, int c0, int c1) { g_submatrix_into(m, d, r0, r1, c0, c1); }
CMat* cmat_remove_row(const CMat* m, int k) {
  CMat* d = g_new<CMat>(m->nrows - 1, m->ncols);
  g_remove_row_into(m, d, k);
  return d;
}
CMat* cmat_remove_col(const CMat* m, int k) {
  CMat* d = g_new<CMat>(m->nrows, m->ncols - 1);
  g_remove_col_into(m, d, k);
  return d;
}
void cmat_remove_row_into(const CMat* m, CMat* d, int k) { g_remove_row_into(m, d, k); }
void cmat_remove_col_into(const CMat* m, CMat* d, int k) { g_remove_col_into(m, d, k); }
CMat* cmat_hcat(const CMat* a, const CMat* b) { return g_hcat(a, b); }
CMat* cmat_vcat(const CMat* a, const CMat* b) { return g_vcat(a, b); }
cx_complex cmat_det(const CMat* m) { return g_det(m); }
CMat* cmat_adjugate(const CMat* m) { return g_adjugate(m); }
void cmat_inverse_into(const CMat* m, CMat* d) {
  CMat* adj = g_adjugate(m);
  const cx_complex det = g_det(m);
  // 1/det is formed as conj(det)/|det|^2, so det = 2i gives {0, -0.5}. m is fully read before d is
  // written, so d may be m itself.
  const double mag2 = det.re * det.re + det.im * det.im;
  const cx_complex recip{det.re / mag2, -det.im / mag2};
  g_scale_into(adj, recip, d);
  g_free(adj);
}
CMat* cmat_inverse(const CMat* m) {
  // The result is square and shaped from m's rows and columns, which is what cmat_inverse_into
  // expects of d.
  CMat* d = g_new<CMat>(m->nrows, m->ncols);
  cmat_inverse_into(m, d);
  return d;
}
void cmat_print(const CMat* m) { g_print(m); }

CMat* cmat_row_echelon(const CMat* m) {
  CMat* d = g_copy(m);
  g_row_echelon(d, nullptr);
  return d;
}

CMat* cmat_triu_recip(const CMat* m) { return g_triu_recip(m); }
