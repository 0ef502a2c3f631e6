// Set-up numerics of the coupled lines: modal decomposition by Jacobi rotations, frequency
// samples fitted by polynomials, and the three-pole approximation of every admittance and
// propagation element. Failures report their message and fail the set-up.
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "cpldefs.h"
#include "txlmath.h"

namespace {

// N is the fixed capacity CPL_MAX. Every matrix below is N x N storage, and only its top-left n x
// n block is used, so n must not exceed CPL_MAX.
constexpr int N = CPL_MAX;
using Mat = double[N][N];
using Poly = double[8];

// Eigen-decomposition of the symmetric matrix W (n x n): W = V diag(e) V^T.
void jacobi(int n, const Mat W, double* e, Mat V) {
  // The work is done on a copy, so W is left unchanged. V starts as the identity and takes every
  // rotation, so column i of V ends as the eigenvector paired with e[i].
  Mat a;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      a[i][j] = W[i][j];
      V[i][j] = i == j ? 1.0 : 0.0;
    }
  // A 1 x 1 matrix is its own eigenvalue. Returning here skips the rotation loop, which starts
  // from the pair p = 0, q = 1.
  if (n == 1) {
    e[0] = a[0][0];
    return;
  }
  // Scale so that the entries are of order one.
  double amin = 1e300, amax = 0;
  for (int i = 0; i < n; i++)
    for (int j = i; j < n; j++) {
      double v = std::fabs(a[i][j]);
      if (v > amax)
        amax = v;
      else if (v < amin)
        amin = v;
    }
  if (amin > amax) amin = amax;
  // The scale maps the middle of the magnitude range to about 1, so the fixed 1e-8 stop test is
  // relative. For example, amin 1e-12 and amax 3e-12 give scale 5e11, and each eigenvalue is
  // divided by scale again at the end. An all-zero matrix keeps scale 1.
  double scale = (amin + amax) > 0 ? 2.0 / (amin + amax) : 1.0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) a[i][j] *= scale;
  // Each pass rotates away the largest off-diagonal entry. The loop stops once every off-diagonal
  // magnitude is at most 1e-8 in scaled units, or after 100·n² rotations.
  for (int sweep = 0; sweep < 100 * n * n; sweep++) {
    int p = 0, q = 1;
    double big = -1;
    for (int i = 0; i < n - 1; i++)
      for (int j = i + 1; j < n; j++)
        if (std::fabs(a[i][j]) > big) big = std::fabs(a[i][j]), p = i, q = j;
    if (big <= 1e-8) break;
    // v and s are the cosine and sine that zero a[p][q]. Example: a[p][p] = a[q][q] = 1 and g =
    // 0.5 give hh = 0, o = 0.5, v = 0.707 and s = -0.707. The new diagonal is 1.5 and 0.5, the
    // eigenvalues of that 2 x 2 block.
    double g = a[p][q], hh = (a[p][p] - a[q][q]) / 2;
    double o = std::sqrt(g * g + hh * hh);
    double v = std::sqrt((o + std::fabs(hh)) / (2 * o));
    double s = -g * (hh < 0 ? -1.0 : 1.0) / (2 * o * v);
    double app = a[p][p], aqq = a[q][q];
    a[p][p] = v * v * app + s * s * aqq - 2 * s * v * g;
    a[q][q] = v * v * aqq + s * s * app + 2 * s * v * g;
    a[p][q] = a[q][p] = 0;
    // Rows and columns p and q of the other entries are rotated together, so a stays symmetric.
    for (int k = 0; k < n; k++) {
      if (k == p || k == q) continue;
      double akp = a[k][p], akq = a[k][q];
      a[k][p] = a[p][k] = v * akp - s * akq;
      a[k][q] = a[q][k] = s * akp + v * akq;
    }
    // The same rotation is applied to columns p and q of V, which builds up the eigenvectors.
    for (int k = 0; k < n; k++) {
      double vkp = V[k][p], vkq = V[k][q];
      V[k][p] = v * vkp - s * vkq;
      V[k][q] = s * vkp + v * vkq;
    }
  }
  for (int i = 0; i < n; i++) e[i] = a[i][i] / scale;
}

// The product is formed in a temporary and then copied, so out may be the same array as A or B.
void mul(int n, const Mat A, const Mat B, Mat out) {
  Mat t;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      double s = 0;
      for (int k = 0; k < n; k++) s += A[i][k] * B[k][j];
      t[i][j] = s;
    }
  memcpy(out, t, sizeof t);
}

// lambda holds the modal eigenvalues. Ti·Tv is the identity, because V2 is orthonormal and the
// factors S cancel.
struct Modes {
  double lambda[N];
  Mat Tv, Ti;
};

// Zs and Ys are assumed symmetric. W = Ys^½·Zs·Ys^½ is then symmetric, so the Jacobi method
// applies, and W has the same eigenvalues as Zs·Ys.
int modes(int n, const Mat Zs, const Mat Ys, Modes* out) {
  Mat V1, V2, half, ihalf, W, tmp;
  double mu[N];
  jacobi(n, Ys, mu, V1);
  double smallest = mu[0];
  for (int i = 1; i < n; i++) smallest = std::min(smallest, mu[i]);
  if (smallest < 0) {
    ENGprintf(stderr, "(Error) The capacitance matrix of the multiconductor system is not positive definite.\n");
    return E_PARMVAL;
  }
  // S is the square root of the smallest eigenvalue of Ys. It scales Tv up and Ti down by the same
  // factor, so their product is unchanged.
  double S = std::sqrt(smallest);
  // half and ihalf are Ys^½ and Ys^-½, both built as V1·diag(√mu or 1/√mu)·V1ᵀ.
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      double s1 = 0, s2 = 0;
      for (int k = 0; k < n; k++) {
        s1 += V1[i][k] * std::sqrt(mu[k]) * V1[j][k];
        s2 += V1[i][k] / std::sqrt(mu[k]) * V1[j][k];
      }
      half[i][j] = s1;
      ihalf[i][j] = s2;
    }
  mul(n, half, Zs, tmp);
  mul(n, tmp, half, W);
  jacobi(n, W, out->lambda, V2);
  mul(n, ihalf, V2, out->Tv);
  Mat V2t;
  // V2t is the transpose of V2, and therefore its inverse.
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      out->Tv[i][j] *= S;
      V2t[i][j] = V2[j][i];
    }
  mul(n, V2t, half, out->Ti);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) out->Ti[i][j] /= S;
  return OK;
}

// This is Gauss-Jordan elimination with partial pivoting on [A | I]. The right half ends as A⁻¹.
// Because A is only read into the working array, out may be the same array as A.
int inverse(int n, const Mat A, Mat out) {
  double a[N][2 * N];
  for (int i = 0; i < n; i++)
    for (int j = 0; j < 2 * n; j++) a[i][j] = j < n ? A[i][j] : (j - n == i ? 1.0 : 0.0);
  for (int i = 0; i < n; i++) {
    int best = i;
    for (int r = i + 1; r < n; r++)
      if (std::fabs(a[r][i]) > std::fabs(a[best][i])) best = r;
    // If even the largest candidate pivot is below 1e-88 in magnitude, set-up fails with
    // E_PARMVAL.
    if (std::fabs(a[best][i]) < 1e-88) {
      ENGprintf(stderr, "\nError: Gaussian elimination (misc) fails during setup of CPL\n");
      ENGprintf(stderr, "    All matrix elements are less than %e, \n", 1e-88);
      ENGprintf(stderr, "    thus cannot choose a pivot.\n");
      ENGprintf(stderr, "    Please check your model parameters.\n");
      return E_PARMVAL;
    }
    if (best != i)
      for (int c = 0; c < 2 * n; c++) std::swap(a[i][c], a[best][c]);
    double p = a[i][i];
    for (int c = 0; c < 2 * n; c++) a[i][c] /= p;
    // Rows above and below the pivot are both cleared, so no back-substitution is needed.
    for (int r = 0; r < n; r++) {
      if (r == i) continue;
      double f = a[r][i];
      for (int c = 0; c < 2 * n; c++) a[r][c] -= f * a[i][c];
    }
  }
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) out[i][j] = a[i][n + j];
  return OK;
}

// Polynomial coefficients through 8 samples: each coefficient is the value at 0 of the
// interpolant through the remaining points, which then drop that coefficient.
int polint(const double* xs, const double* ys, Poly out) {
  // Round j reads the constant term through Neville's scheme at x = 0. It then maps every y to (y
  // − c)/x, which shifts the remaining coefficients down by one. Example: y = 2 + 3x gives 2, then
  // 3, then 0 for the rest. Round j uses 8 − j points.
  double x[8], y[8];
  int m = 8;
  memcpy(x, xs, sizeof x);
  memcpy(y, ys, sizeof y);
  for (int j = 0; j < 8; j++) {
    // Neville's scheme at x = 0.
    double P[8];
    for (int i = 0; i < m; i++) P[i] = y[i];
    for (int k = 1; k < m; k++)
      for (int i = 0; i < m - k; i++) {
        double den = x[i] - x[i + k];
        // Two equal abscissas make the interpolation undefined, so the routine fails with
        // E_PARMVAL.
        if (den == 0.0) {
          ENGprintf(stderr, "(Error) in routine POLINT\n");
          return E_PARMVAL;
        }
        P[i] = (-x[i + k] * P[i] + x[i] * P[i + 1]) / den;
      }
    double val = P[0];
    out[j] = val;
    // Remove the coefficient and the point nearest 0.
    int drop = 0;
    for (int i = 1; i < m; i++)
      if (std::fabs(x[i]) < std::fabs(x[drop])) drop = i;
    // A sample at x = 0 cannot be divided; it is left as is, and it is the point nearest 0, which
    // is the one removed.
    for (int i = 0; i < m; i++)
      if (x[i] != 0.0) y[i] = (y[i] - val) / x[i];
    for (int i = drop; i < m - 1; i++) x[i] = x[i + 1], y[i] = y[i + 1];
    m--;
    if (m == 0) {
      for (int k = j + 1; k < 8; k++) out[k] = 0;
      break;
    }
  }
  return OK;
}

// The product is truncated at degree 7. The temporary lets out be the same array as a or b.
void polyMul(const Poly a, const Poly b, Poly out) {
  Poly t = {0};
  for (int i = 0; i < 8; i++)
    for (int j = 0; i + j < 8; j++) t[i + j] += a[i] * b[j];
  memcpy(out, t, sizeof t);
}

// Three-pole fit of a normalised series (coefficients 1..5) with zero-frequency value s0.
int pade(const Poly a, double s0, CPLterm* t) {
  // The three equations give the denominator Q(x) = x³ + q2·x² + q1·x + q0, and the solution is
  // read from the last column. The entry 1 − s0 ties the zero-frequency value into the first row.
  double A[3][4] = {{1 - s0, a[1], a[2], -a[3]}, {a[1], a[2], a[3], -a[4]}, {a[2], a[3], a[4], -a[5]}};
  if (!TXLgaussJordan(A, 1e-28)) {
    ENGprintf(stderr, "\nError: Gaussian elimination (mult) fails during setup of CPL\n");
    ENGprintf(stderr, "    All matrix elements are less than %e, \n", 1e-28);
    ENGprintf(stderr, "    thus cannot choose a pivot.\n");
    ENGprintf(stderr, "    Please check your model parameters.\n");
    return E_PARMVAL;
  }
  double q0 = A[0][3], q1 = A[1][3], q2 = A[2][3];
  double z2 = q2 + a[1], z1 = a[1] * q2 + q1 + a[2], z0 = s0 * q0;
  auto Nf = [&](double x) { return (z2 - q2) * x * x + (z1 - q1) * x + (z0 - q0); };
  auto Qp = [&](double x) { return 3 * x * x + 2 * q2 * x + q1; };
  // p1 is used as one real root of Q. Dividing Q by (x − p1) leaves x² + beta·x + gamma, with beta
  // = q2 + p1 and gamma = −q0/p1.
  double p1 = TXLcubicRoot(q2, q1, q0);
  double beta = q2 + p1, gamma = -q0 / p1, disc = beta * beta - 4 * gamma;
  t->x[0] = p1;
  // Each c is a residue, N(p)/Q'(p), evaluated at its pole.
  t->c[0] = Nf(p1) / Qp(p1);
  if (disc >= 0) {
    double D = std::sqrt(disc);
    // This form avoids cancellation, and the second root comes from the product of the roots.
    // Example: beta = 3, gamma = 2 give D = 1, p2 = −2 and p3 = −1.
    double p2 = beta >= 0 ? -0.5 * (beta + D) : -0.5 * (beta - D), p3 = gamma / p2;
    t->complexPair = 0;
    t->x[1] = p2;
    t->x[2] = p3;
    t->c[1] = Nf(p2) / Qp(p2);
    t->c[2] = Nf(p3) / Qp(p3);
  } else {
    // For complex poles e ± ib, x[1] and x[2] hold the real and imaginary parts. c[1] and c[2]
    // hold the real and imaginary parts of N/Q' evaluated at e + ib.
    double e = -beta / 2, b = std::sqrt(-disc) / 2;
    double S = q2, U = q1;
    double A0 = e * e - b * b, Dr = 3 * A0 + 2 * S * e + U, Di = 6 * e * b + 2 * S * b;
    double Nr = (z2 - q2) * A0 + (z1 - q1) * e + (z0 - q0), Ni = 2 * (z2 - q2) * e * b + (z1 - q1) * b;
    t->complexPair = 1;
    t->x[1] = e;
    t->x[2] = b;
    t->c[1] = (Di * Ni + Dr * Nr) / (Dr * Dr + Di * Di);
    t->c[2] = (Dr * Ni - Nr * Di) / (Dr * Dr + Di * Di);
  }
  return OK;
}

// Normalises a polynomial by its constant and fits it; an absent term when the constant is 0.
int fitTerm(Poly p, double zeroFreq, CPLterm* t, double* sum) {
  // The caller's polynomial is normalised in place. A zero constant term gives an absent term with
  // sum 0 and no fit.
  double K = p[0];
  t->present = false;
  *sum = 0;
  if (K == 0.0) return OK;
  for (int q = 0; q < 8; q++) p[q] /= K;
  int err = pade(p, zeroFreq / K, t);
  if (err) return err;
  t->present = true;
  t->direct = K;
  for (double& c : t->c) c *= K;
  *sum = t->complexPair ? t->c[0] + 2 * t->c[1] : t->c[0] + t->c[1] + t->c[2];
  return OK;
}

}  // namespace

// R, L, G and C are unpacked from the upper triangle in row order. For n = 2, k = 0, 1, 2 fill
// (0,0), (0,1) and (1,1). Any R below 1e-4 is raised to 1e-4 in the model itself.
int CPLbuildLine(CPLmodel* m, CPLinstance* h, CPLline* y, double length) {
  int n = h->dimension;
  Mat R, L, G, C;
  int k = 0;
  for (int i = 0; i < n; i++)
    for (int j = i; j < n; j++, k++) {
      if (m->R[k] < 1e-4) m->R[k] = 1e-4;
      R[i][j] = R[j][i] = m->R[k];
      L[i][j] = L[j][i] = m->L[k];
      G[i][j] = G[j][i] = m->G[k];
      C[i][j] = C[j][i] = m->C[k];
    }
  // zsys builds Zs = a·L + s·R and Ys = a·C + s·G.
  auto zsys = [&](double s, double a, Mat Zs, Mat Ys) {
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        Zs[i][j] = a * L[i][j] + s * R[i][j];
        Ys[i][j] = a * C[i][j] + s * G[i][j];
      }
  };
  Mat Zs, Ys;
  Modes md;
  // With s = 0 and a = 1 this decomposes L·C. The factor a = 1/√f then makes the smallest modal
  // eigenvalue of the scaled system equal to 1.
  zsys(0, 1, Zs, Ys);
  int err = modes(n, Zs, Ys, &md);
  if (err) return err;
  double f = md.lambda[0];
  for (int i = 1; i < n; i++) f = std::min(f, md.lambda[i]);
  if (f <= 0) {
    ENGprintf(stderr, "A mode frequency is not positive.  Abort!\n");
    return E_PARMVAL;
  }
  double a = std::sqrt(1 / f);
  double sx[8];
  // Samples: eigenvalues per mode, B, A, Ti and Yc per element.
  struct Samples {
    double lamS[N][8], BS[N][N][8], AS[N][N][8], TiS[N][N][8], YcS[N][N][8];
  };
  // The sample arrays hold 5·N²·8 doubles, so they are allocated on the heap rather than on the
  // stack.
  auto samples = std::make_unique<Samples>();
  auto& lamS = samples->lamS;
  auto& BS = samples->BS;
  auto& AS = samples->AS;
  auto& TiS = samples->TiS;
  auto& YcS = samples->YcS;
  for (int s = 0; s < 8; s++) {
    // The abscissas are 0, 8·length, 16·length and so on up to 56·length. For length 0.1 they are
    // 0, 0.8, …, 5.6.
    sx[s] = s == 0 ? 0.0 : 8.0 * s * length;
    zsys(sx[s], a, Zs, Ys);
    err = modes(n, Zs, Ys, &md);
    if (err) return err;
    // Row i of Am is row i of Ti·Zs divided by √lambda_i. Bm is the inverse of Am, and Yc = Bm·Ti.
    Mat Am, Bm, Yc;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        double sum = 0;
        for (int q = 0; q < n; q++) sum += md.Ti[i][q] * Zs[q][j];
        Am[i][j] = sum / std::sqrt(md.lambda[i]);
      }
    err = inverse(n, Am, Bm);
    if (err) return err;
    mul(n, Bm, md.Ti, Yc);
    for (int i = 0; i < n; i++) {
      lamS[i][s] = md.lambda[i];
      for (int j = 0; j < n; j++) {
        BS[i][j][s] = Bm[i][j];
        AS[i][j][s] = Am[i][j];
        TiS[i][j][s] = md.Ti[i][j];
        YcS[i][j][s] = Yc[i][j];
      }
    }
  }
  // Each sampled quantity is fitted as a degree-7 polynomial in s.
  Poly lamP[N], BP[N][N], AP[N][N], TiP[N][N], YcP[N][N];
  for (int i = 0; i < n; i++) {
    if ((err = polint(sx, lamS[i], lamP[i]))) return err;
    for (int j = 0; j < n; j++) {
      if ((err = polint(sx, BS[i][j], BP[i][j]))) return err;
      if ((err = polint(sx, AS[i][j], AP[i][j]))) return err;
      if ((err = polint(sx, TiS[i][j], TiP[i][j]))) return err;
      if ((err = polint(sx, YcS[i][j], YcP[i][j]))) return err;
    }
  }
  y->n = n;
  Poly E[N];
  for (int mo = 0; mo < n; mo++) {
    const double* c = lamP[mo];
    // M takes the linear part of the series, and the other terms build the exponent coefficients
    // e[].
    double M = c[1] / (2 * c[0]), Nn = c[2] / c[0] - M * M, O = 3 * c[3] / c[0] - 3 * M * Nn;
    double Rr = 12 * c[4] / c[0] - 3 * Nn * Nn - 4 * M * O, Ss = 60 * c[5] / c[0] - 5 * M * Rr - 10 * Nn * O;
    double Uu = -10 * O * O - 15 * Nn * Rr - 6 * M * Ss;
    double tau = length * std::sqrt(c[0]) / a;
    double P = -tau;
    double e[6] = {0, Nn * P / 2, O * P / 6, Rr * P / 24, Ss * P / 120, Uu * P / 720};
    double cc[6] = {1, 0, 0, 0, 0, 0};
    // This is the recurrence for the exponential of a series: cc[q] = (1/q)·Σ j·e[j]·cc[q−j].
    // Because e[1] = 0, cc[1] = 0 and cc[2] = e[2].
    for (int q = 1; q <= 5; q++) {
      double s = 0;
      for (int j = 1; j <= q; j++) s += j * e[j] * cc[q - j];
      cc[q] = s / q;
    }
    double damp = std::exp(-M * tau);
    for (int q = 0; q < 8; q++) E[mo][q] = q < 6 ? cc[q] * damp : 0.0;
    // taul stores the mode delay tau multiplied by 1e12.
    y->taul[mo] = tau * 1e12;
  }
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      // The admittance term has a zero-frequency value of √(G/R) only on the diagonal.
      double zf = i == j ? std::sqrt(G[i][i] / R[i][i]) : 0.0;
      if ((err = fitTerm(YcP[i][j], zf, &y->h1t[i][j], &y->h1C[i][j]))) return err;
      for (int mo = 0; mo < n; mo++) {
        Poly p3, p2, t;
        double bim[8];
        for (int q = 0; q < 8; q++) bim[q] = BP[i][mo][q];
        polyMul(bim, E[mo], t);
        polyMul(t, TiP[mo][j], p3);
        polyMul(t, AP[mo][j], p2);
        // The attenuation exp(−√(RG)·length) is the zero-frequency value only when i, j and the
        // mode index are all equal. Every other term uses 0.
        bool diag = i == j && j == mo;
        double att = std::exp(-std::sqrt(R[i][i] * G[i][i]) * length);
        if ((err = fitTerm(p2, diag ? att : 0.0, &y->h2t[i][j][mo], &y->h2C[i][j][mo]))) return err;
        if ((err = fitTerm(p3, diag ? std::sqrt(G[i][i] / R[i][i]) * att : 0.0, &y->h3t[i][j][mo],
                           &y->h3C[i][j][mo])))
          return err;
      }
    }
  return OK;
}
