// Lossy line loads (DC, transient convolutions over the accepted time points, AC), the
// accept step that keeps histories and compacts the time list, and the step limit.
#include <algorithm>
#include <cmath>
#include <complex>

#include "alloc.h"
#include "ltradefs.h"

namespace {

// Weights for a time between accepted points. index is the left point; linearOnly marks the first
// interval, where only l1 and l2 apply.
struct Weights {
  int index = 0;
  bool linearOnly = false;  // index 0: linear between t_0 and t_1
  double l1 = 0, l2 = 0;        // linear over i, i+1
  double q1 = 0, q2 = 0, q3 = 0;  // quadratic over i-1, i, i+1
};

// RG constants: s = √(RG)·length. When G or R is 1e-10 or less, the √ ratio times sinh is replaced
// by its small-value limit R·length or G·length. For example, R = 1, G = 1e-4 and length 1 give s
// = 0.01 and cosh ≈ 1.00005.
void rgCoefficients(LTRAmodel* m) {
  double s = std::sqrt(m->R * m->G) * m->length;
  double ep = std::exp(s), em = std::exp(-s);
  m->coshlrootGR = (ep + em) / 2;
  double sinh = (ep - em) / 2;
  m->rRsLrGRorG = m->G > 1e-10 ? std::sqrt(m->R / m->G) * sinh : m->R * m->length;
  m->rGsLrGRorR = m->R > 1e-10 ? std::sqrt(m->G / m->R) * sinh : m->G * m->length;
}

// Stamps the RG two-port directly: row brEq1 ties port 1 to port 2 through cosh and the sinh term,
// and row brEq2 ties port-2 voltage and current to i1. It is used by both the DC and transient
// loads and by the AC load.
void rgStamps(LTRAmodel* m, LTRAinstance* h, double gmin) {
  double ch = m->coshlrootGR;
  *h->ibr1Pos1 += 1;
  *h->ibr1Neg1 -= 1;
  *h->ibr1Pos2 -= ch;
  *h->ibr1Neg2 += ch;
  *h->ibr1Ibr2 += (1 + gmin) * m->rRsLrGRorG;
  *h->ibr2Ibr2 += ch;
  *h->ibr2Pos2 -= (1 + gmin) * m->rGsLrGRorR;
  *h->ibr2Neg2 += (1 + gmin) * m->rGsLrGRorR;
  *h->ibr2Ibr1 += 1;
  *h->pos1Ibr1 += 1;
  *h->neg1Ibr1 -= 1;
  *h->pos2Ibr2 += 1;
  *h->neg2Ibr2 -= 1;
}

// Scans down from the newest index for the last point strictly before x. If x lies past the newest
// point, i becomes n - 1 so that i + 1 stays valid; a single point (n == 0) returns false, which
// the load turns into E_PANIC. For example, points 0, 1, 2, 3 and x = 1.5 give i = 1 and l1 = l2 =
// 0.5.
bool weightsAt(const LTRAmodel* m, const CKTcircuit* ckt, double x, Weights* w) {
  const double* tl = ckt->CKTtimePointList;
  int n = ckt->CKTtimePointIndex;
  int i = 0;
  for (int k = n; k >= 0; k--)
    if (tl[k] < x) {
      i = k;
      break;
    }
  if (i == n) {
    if (n == 0) return false;
    i = n - 1;
  }
  w->index = i;
  auto linear = [&](int a) {
    if (x == tl[a]) {
      w->l1 = 1, w->l2 = 0;
    } else if (x == tl[a + 1]) {
      w->l1 = 0, w->l2 = 1;
    } else {
      w->l2 = (x - tl[a]) / (tl[a + 1] - tl[a]);
      w->l1 = 1 - w->l2;
    }
  };
  // The first interval has no earlier point, so only linear weights are built there.
  if (i == 0) {
    w->linearOnly = true;
    linear(0);
    return true;
  }
  // Mixed mode needs both sets, so linear is built unless the mode is pure quadratic, and
  // quadratic unless it is pure linear.
  if (m->howToInterp != LTRA_QUADINTERP) linear(i);
  if (m->howToInterp != LTRA_LININTERP) {
    double t1 = tl[i - 1], t2 = tl[i], t3 = tl[i + 1];
    if (x == t1) w->q1 = 1, w->q2 = w->q3 = 0;
    else if (x == t2) w->q2 = 1, w->q1 = w->q3 = 0;
    else if (x == t3) w->q3 = 1, w->q1 = w->q2 = 0;
    else {
      // For t1, t2, t3 = 0, 1, 2 and x = 1.5: q1 = -0.125, q2 = 0.75, q3 = 0.375, summing to 1.
      w->q1 = (x - t2) * (x - t3) / ((t1 - t2) * (t1 - t3));
      w->q2 = (x - t1) * (x - t3) / ((t2 - t1) * (t2 - t3));
      w->q3 = (x - t1) * (x - t2) / ((t3 - t1) * (t3 - t2));
    }
  }
  return true;
}

double interp(const LTRAmodel* m, const Weights& w, const double* v) {
  int i = w.index;
  if (w.linearOnly) return w.l1 * v[0] + w.l2 * v[1];
  double lin = w.l1 * v[i] + w.l2 * v[i + 1];
  if (m->howToInterp == LTRA_LININTERP) return lin;
  double quad = w.q1 * v[i - 1] + w.q2 * v[i] + w.q3 * v[i + 1];
  if (m->howToInterp == LTRA_QUADINTERP) return quad;
  // Mixed mode keeps the quadratic value unless it leaves the range of the three samples. For
  // samples 0, 1, 1 with the weights above, quad = 1.125 > 1, so the linear value 1 is used.
  double hi = std::max({v[i - 1], v[i], v[i + 1]}), lo = std::min({v[i - 1], v[i], v[i + 1]});
  return (quad > hi || quad < lo) ? lin : quad;
}

// Sum over k = top..1 of c[k] (x[k] - x0), nonzero coefficients only.
double conv(const double* c, const double* x, double x0, int top) {
  double s = 0;
  for (int k = top; k >= 1; k--)
    if (c[k] != 0) s += c[k] * (x[k] - x0);
  return s;
}

}  // namespace

// DC replaces each line with its DC equivalent. In transient it stamps the present-time companion
// and adds the history sources input1 and input2 to the branch rows. Those sources are recomputed
// only on INITTRAN or INITPRED passes and reused from the stored fields on the other iterations of
// a step.
int LTRAload(GENmodel* models, CKTcircuit* ckt) {
  unsigned mode = ckt->CKTmodeWord;
  double gmin = ckt->CKTgminValue;
  const double* x = ckt->CKTrhsOld;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    LTRAmodel* m = reinterpret_cast<LTRAmodel*>(gm);
    // An unclassified model is rejected before anything is stamped.
    if (m->special < LTRA_RLC || m->special > LTRA_LC) return E_BADPARM;
    if (mode & MODEDC) {
      if (m->special == LTRA_RG) rgCoefficients(m);
      // For RLC, RC and LC the DC rows read i1 + i2 = 0 and V(P1+) - V(P2+) - R·length·i1 = 0, a
      // series resistance between the positive terminals.
      for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
        LTRAinstance* h = reinterpret_cast<LTRAinstance*>(g);
        h->input1 = h->input2 = 0;
        if (m->special == LTRA_RG) {
          rgStamps(m, h, gmin);
          continue;
        }
        *h->pos1Ibr1 += 1;
        *h->neg1Ibr1 -= 1;
        *h->pos2Ibr2 += 1;
        *h->neg2Ibr2 -= 1;
        *h->ibr1Ibr1 += 1;
        *h->ibr1Ibr2 += 1;
        *h->ibr2Pos1 += 1;
        *h->ibr2Pos2 -= 1;
        *h->ibr2Ibr1 -= m->R * m->length;
      }
      continue;
    }
    // Coefficients are refreshed and the delayed point is found only on these passes, once per
    // model, before the instance loop.
    bool pass = (mode & (MODEINITTRAN | MODEINITPRED)) != 0;
    double t = ckt->CKTcurTime;
    bool delayed = false;
    Weights w;
    if (pass) {
      if (m->special == LTRA_RLC) LTRAupdateRLCcoeffs(m, ckt);
      if (m->special == LTRA_RC) LTRAupdateRCcoeffs(m, ckt);
      // Before t exceeds td there is no delayed point, and the initial conditions stand in.
      if ((m->special == LTRA_RLC || m->special == LTRA_LC) && t > m->td) {
        delayed = true;
        if (!weightsAt(m, ckt, t - m->td, &w)) return E_PANIC;
      }
    }
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      LTRAinstance* h = reinterpret_cast<LTRAinstance*>(g);
      if (m->special == LTRA_RG) {
        rgStamps(m, h, gmin);
        h->input1 = h->input2 = 0;
        continue;
      }
      // Without UIC, the first transient step takes the initial conditions from the
      // operating-point solution, replacing any given values.
      if ((mode & MODEINITTRAN) && !(mode & MODEUIC)) {
        h->initVolt1 = x[LTRApos1(h)] - x[h->negNode1];
        h->initVolt2 = x[h->posNode2] - x[h->negNode2];
        h->initCur1 = x[h->brEq1];
        h->initCur2 = x[h->brEq2];
      }
      // RC companion: each branch row holds -i, +h1first times its own port voltage, -h2first
      // times the other branch current and -h3first times the other port voltage.
      if (m->special == LTRA_RC) {
        double f1 = m->h1first, f2 = m->h2first, f3 = m->h3first;
        *h->ibr1Ibr1 -= 1;
        *h->pos1Ibr1 += 1;
        *h->neg1Ibr1 -= 1;
        *h->ibr2Ibr2 -= 1;
        *h->pos2Ibr2 += 1;
        *h->neg2Ibr2 -= 1;
        *h->ibr1Pos1 += f1;
        *h->ibr1Neg1 -= f1;
        *h->ibr2Pos2 += f1;
        *h->ibr2Neg2 -= f1;
        *h->ibr1Ibr2 -= f2;
        *h->ibr2Ibr1 -= f2;
        *h->ibr1Pos2 -= f3;
        *h->ibr1Neg2 += f3;
        *h->ibr2Pos1 -= f3;
        *h->ibr2Neg1 += f3;
      } else {
        // RLC and LC rows hold y0·v - i for their own port (plus admit·h1first for RLC); the far
        // port enters only through input.
        double y0 = m->admit, extra = m->special == LTRA_RLC ? m->admit * m->h1first : 0.0;
        *h->ibr1Pos1 += y0 + extra;
        *h->ibr1Neg1 -= y0 + extra;
        *h->ibr1Ibr1 -= 1;
        *h->pos1Ibr1 += 1;
        *h->neg1Ibr1 -= 1;
        *h->ibr2Pos2 += y0 + extra;
        *h->ibr2Neg2 -= y0 + extra;
        *h->ibr2Ibr2 -= 1;
        *h->pos2Ibr2 += 1;
        *h->neg2Ibr2 -= 1;
      }
      // The history sums run over the n accepted points stored by LTRAaccept.
      if (pass) {
        int n = ckt->CKTtimePointIndex;
        double v10 = h->initVolt1, v20 = h->initVolt2, i10 = h->initCur1, i20 = h->initCur2;
        if (m->special == LTRA_RC) {
          auto input = [&](double* va, double va0, double* ib, double ib0, double* vb, double vb0) {
            return -(va0 * m->intH1dash + conv(m->h1coeffs, va, va0, n) - va0 * m->h1first) +
                   (ib0 * m->intH2 + conv(m->h2coeffs, ib, ib0, n) - ib0 * m->h2first) +
                   (vb0 * m->intH3dash + conv(m->h3coeffs, vb, vb0, n) - vb0 * m->h3first);
          };
          // The ports are symmetric: input2 is input1 with ports 1 and 2 swapped.
          h->input1 = input(h->v1, v10, h->i2, i20, h->v2, v20);
          h->input2 = input(h->v2, v20, h->i1, i10, h->v1, v10);
        } else {
          double vd2 = v20, id2 = i20, vd1 = v10, id1 = i10;
          if (delayed) {
            vd2 = interp(m, w, h->v2);
            id2 = interp(m, w, h->i2);
            vd1 = interp(m, w, h->v1);
            id1 = interp(m, w, h->i1);
          }
          double y0 = m->admit;
          if (m->special == LTRA_LC) {
            // The lossless line sees the far port's y0·v + i from one delay earlier.
            h->input1 = y0 * vd2 + id2;
            h->input2 = y0 * vd1 + id1;
          } else {
            auto input = [&](double* va, double va0, double vb0, double ib0, double* vb, double* ib, double vd,
                             double id) {
              double s = -y0 * (va0 * m->intH1dash + conv(m->h1coeffs, va, va0, n) - va0 * m->h1first) +
                         ib0 * m->intH2 + y0 * vb0 * m->intH3dash + m->attenuation * (y0 * vd + id);
              // The delayed h2 and h3 convolutions run only up to auxIndex, not n.
              if (delayed) {
                int a = m->auxIndex;
                s += m->h2first * (id - ib0) + conv(m->h2coeffs, ib, ib0, a) +
                     y0 * (m->h3first * (vd - vb0) + conv(m->h3coeffs, vb, vb0, a));
              }
              return s;
            };
            h->input1 = input(h->v1, v10, v20, i20, h->v2, h->i2, vd2, id2);
            h->input2 = input(h->v2, v20, v10, i10, h->v1, h->i1, vd1, id1);
          }
        }
      }
      // The history sources are added on every iteration, including those that reused them.
      ckt->CKTrhs[h->brEq1] += h->input1;
      ckt->CKTrhs[h->brEq2] += h->input2;
    }
  }
  return OK;
}

// Builds the admittance Y = b + ja and the propagation E = exp((p + jq)·length), with F = Y·E. For
// LC, E = e^{-jω√(LC)·length}, a pure delay of the size td.
int LTRAacLoad(GENmodel* models, CKTcircuit* ckt) {
  using cplx = std::complex<double>;
  double w = ckt->CKTangularFreq;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    LTRAmodel* m = reinterpret_cast<LTRAmodel*>(gm);
    double b, a, p, q;
    switch (m->special) {
      case LTRA_RLC: {
        double mag = std::sqrt(w * w * m->L * m->L + m->R * m->R);
        double theta = std::atan(m->R / (w * m->L)) / 2;
        double mm = std::sqrt(w * m->C / mag);
        b = mm * std::cos(theta);
        a = mm * std::sin(theta);
        p = -mag * mm * std::sin(theta);
        q = -mag * mm * std::cos(theta);
        break;
      }
      case LTRA_RC:
        b = a = std::sqrt(w * m->cByR / 2);
        p = q = -std::sqrt(w * m->R * m->C / 2);
        break;
      case LTRA_LC:
        b = m->admit, a = 0, p = 0, q = -w * std::sqrt(m->L * m->C);
        break;
      case LTRA_RG:
        // RG is stamped like DC and skips the Y/E stamps through continue.
        rgCoefficients(m);
        DEVforEach<LTRAmodel, LTRAinstance>(gm, [&](LTRAmodel* mm2, LTRAinstance* h) {
          // The model check keeps the stamps to this model's instances.
          if (mm2 == m) rgStamps(m, h, ckt->CKTgminValue);
        });
        continue;
      default:
        return E_BADPARM;
    }
    cplx Y(b, a), E = std::exp(p * m->length) * cplx(std::cos(q * m->length), std::sin(q * m->length)), F = Y * E;
    auto add = [](double* e, cplx v) {
      DEVaddReal(e, v.real());
      DEVaddImag(e, v.imag());
    };
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      LTRAinstance* h = reinterpret_cast<LTRAinstance*>(g);
      add(h->ibr1Pos1, Y);
      add(h->ibr1Neg1, -Y);
      add(h->ibr1Ibr1, -1.0);
      add(h->ibr1Pos2, -F);
      add(h->ibr1Neg2, F);
      add(h->ibr1Ibr2, -E);
      add(h->ibr2Pos2, Y);
      add(h->ibr2Neg2, -Y);
      add(h->ibr2Ibr2, -1.0);
      add(h->ibr2Pos1, -F);
      add(h->ibr2Neg1, F);
      add(h->ibr2Ibr1, -E);
      add(h->pos1Ibr1, 1.0);
      add(h->neg1Ibr1, -1.0);
      add(h->pos2Ibr2, 1.0);
      add(h->neg2Ibr2, -1.0);
    }
  }
  return OK;
}

// Runs after each accepted point n. It sizes storage, records port voltages and branch currents at
// index n, and sets breakpoints after slope changes. It may then drop point n - 1 when every
// history is straight there.
int LTRAaccept(CKTcircuit* ckt, GENmodel* models) {
  int n = ckt->CKTtimePointIndex;
  const double* tl = ckt->CKTtimePointList;
  if (!tl || n < 0) return OK;
  bool first = (ckt->CKTmodeWord & MODEINITTRAN) != 0;
  bool compact = (ckt->CKTmodelFlags & CKTM_TRYTOCOMPACT) && n >= 2;
  const double* x = ckt->CKTrhsOld;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    LTRAmodel* m = reinterpret_cast<LTRAmodel*>(gm);
    int grow = std::max(ckt->CKTtimePointIncrement, 1);
    // The first transient step reallocates everything. Later, arrays grow by at least
    // CKTtimePointIncrement once index n + 1 would not fit; for example, coeffsLen 100 at n = 99
    // grows to 100 + max(grow, 1).
    if (first) {
      tfree(m->h1coeffs);
      tfree(m->h2coeffs);
      tfree(m->h3coeffs);
      m->coeffsLen = std::max(100, n + 1);
      m->h1coeffs = TMALLOC(double, m->coeffsLen);
      m->h2coeffs = TMALLOC(double, m->coeffsLen);
      m->h3coeffs = TMALLOC(double, m->coeffsLen);
    } else if (m->coeffsLen <= n + 1) {
      m->coeffsLen += std::max(grow, n + 2 - m->coeffsLen);
      m->h1coeffs = TREALLOC(double, m->h1coeffs, m->coeffsLen);
      m->h2coeffs = TREALLOC(double, m->h2coeffs, m->coeffsLen);
      m->h3coeffs = TREALLOC(double, m->h3coeffs, m->coeffsLen);
    }
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      LTRAinstance* h = reinterpret_cast<LTRAinstance*>(g);
      if (first) {
        tfree(h->v1);
        tfree(h->i1);
        tfree(h->v2);
        tfree(h->i2);
        // Histories start at least 10 long and at least the circuit's time-point size.
        h->instListSize = std::max({ckt->CKTtimePointSize, 10, n + 1});
        h->v1 = TMALLOC(double, h->instListSize);
        h->i1 = TMALLOC(double, h->instListSize);
        h->v2 = TMALLOC(double, h->instListSize);
        h->i2 = TMALLOC(double, h->instListSize);
      } else if (h->instListSize <= n) {
        h->instListSize += std::max(grow, n + 1 - h->instListSize);
        h->v1 = TREALLOC(double, h->v1, h->instListSize);
        h->i1 = TREALLOC(double, h->i1, h->instListSize);
        h->v2 = TREALLOC(double, h->v2, h->instListSize);
        h->i2 = TREALLOC(double, h->i2, h->instListSize);
      }
      h->v1[n] = x[LTRApos1(h)] - x[h->negNode1];
      h->v2[n] = x[h->posNode2] - x[h->negNode2];
      h->i1[n] = x[h->brEq1];
      h->i2[n] = x[h->brEq2];
      // compact starts true only with trytocompact and n >= 2. The first history, in any model or
      // instance, that is not straight over the last three points clears it for everyone.
      if (compact) {
        for (double* v : {h->v1, h->v2, h->i1, h->i2})
          if (compact && !LTRAstraightLine(tl[n - 2], v[n - 2], tl[n - 1], v[n - 1], tl[n], v[n], m->stLineReltol,
                                           m->stLineAbstol))
            compact = false;
      }
      // changed() compares successive slopes of the attenuated wave (v + imped·i)·attenuation. A
      // change beyond reltol/abstol that also spans enough amplitude sets a breakpoint one line
      // delay after tl[n-1].
      if (n >= 1 && (m->special == LTRA_RLC || m->special == LTRA_LC)) {
        auto changed = [&](double* v, double* i) {
          auto wave = [&](int k) { return (v[k] + m->imped * i[k]) * m->attenuation; };
          double wn = wave(n), wn1 = wave(n - 1), wn2 = n >= 2 ? wave(n - 2) : wn1;
          double s = (wn - wn1) / (tl[n] - tl[n - 1]);
          double sp = n >= 2 ? (wn1 - wn2) / (tl[n - 1] - tl[n - 2]) : 0.0;
          double spread = std::max({wn, wn1, wn2}) - std::min({wn, wn1, wn2});
          return std::fabs(s - sp) >= m->reltol * std::max(std::fabs(s), std::fabs(sp)) + m->abstol &&
                 spread >= std::fabs(50 * (ckt->CKTrelativeTol * (wn + wn1 + wn2) / 3 + ckt->CKTcurrentTol));
        };
        if (changed(h->v1, h->i1) || changed(h->v2, h->i2)) {
          int err = CKTaddBreak(ckt, tl[n - 1] + m->td);
          if (err) return err;
        }
      }
    }
  }
  // Copies point n over point n - 1 in every history and in the time list, then lowers the index,
  // dropping the middle of three collinear points.
  if (compact) {
    for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
      for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
        LTRAinstance* h = reinterpret_cast<LTRAinstance*>(g);
        for (double* v : {h->v1, h->v2, h->i1, h->i2}) v[n - 1] = v[n];
      }
    ckt->CKTtimePointList[n - 1] = ckt->CKTtimePointList[n];
    ckt->CKTtimePointIndex--;
  }
  return OK;
}

// Only RLC and LC lines limit the step; RC and RG pass unchanged.
int LTRAtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    LTRAmodel* m = reinterpret_cast<LTRAmodel*>(gm);
    if (m->special < LTRA_RLC || m->special > LTRA_LC) return E_BADPARM;
    if (m->special != LTRA_RLC && m->special != LTRA_LC) continue;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      LTRAinstance* h = reinterpret_cast<LTRAinstance*>(g);
      // With step limiting the step never exceeds td. Otherwise it is cut to td only when the wave
      // slope from the last accepted point to the current solution differs from the previous slope
      // by more than the tolerances.
      if (m->stepLimit == LTRA_STEPLIMIT) {
        *timeStep = std::min(*timeStep, m->td);
      } else {
        int n = ckt->CKTtimePointIndex;
        const double* tl = ckt->CKTtimePointList;
        const double* x = ckt->CKTrhsOld;
        // Needs two accepted points and allocated histories.
        if (n >= 1 && h->v1) {
          auto changed = [&](double vNow, double iNow, double* v, double* i) {
            auto W = [&](double vv, double ii) { return (m->admit * vv + ii) * m->attenuation; };
            double s1 = (W(vNow, iNow) - W(v[n], i[n])) / (ckt->CKTcurTime - tl[n]);
            double s2 = (W(v[n], i[n]) - W(v[n - 1], i[n - 1])) / (tl[n] - tl[n - 1]);
            return std::fabs(s1 - s2) >= m->reltol * std::max(std::fabs(s1), std::fabs(s2)) + m->abstol;
          };
          double v2 = x[h->posNode2] - x[h->negNode2], v1 = x[LTRApos1(h)] - x[h->negNode1];
          if (changed(v2, x[h->brEq2], h->v2, h->i2) || changed(v1, x[h->brEq1], h->v1, h->i1))
            *timeStep = std::min(*timeStep, m->td);
        }
      }
      // RLC also caps the step by maxSafeStep unless truncDontCut is set, the same condition under
      // which temperature computed it.
      if (m->special == LTRA_RLC && !m->truncDontCut) *timeStep = std::min(*timeStep, m->maxSafeStep);
    }
  }
  return OK;
}
