// Lossless line loads (DC coupling, transient sources from the delay table, AC phase
// coupling), step control near slope changes, and the accept step that keeps the table.
#include <cmath>

#include "alloc.h"
#include "tradefs.h"

namespace {

inline double excitation1(const TRAinstance* h, const double* x) {
  // This is the wave launched from port 2 toward port 1: the port-2 voltage plus z0 times the
  // branch-2 current. excitation2 is the mirror image for port 1.
  return x[h->posNode2] - x[h->negNode2] + h->imped * x[h->brEq2];
}
inline double excitation2(const TRAinstance* h, const double* x) {
  return x[TRApos1(h)] - x[h->negNode1] + h->imped * x[h->brEq1];
}

void stampEnds(TRAinstance* h) {
  // Each end gets a conductance of 1/z0 between its positive terminal and its internal node. The
  // branch current then joins the internal node to the negative terminal with unit entries.
  double g = h->conduct;
  *h->pos1Pos1 += g;
  *h->int1Int1 += g;
  *h->pos1Int1 -= g;
  *h->int1Pos1 -= g;
  *h->int1Ibr1 += 1;
  *h->ibr1Int1 += 1;
  *h->neg1Ibr1 -= 1;
  *h->ibr1Neg1 -= 1;
  *h->pos2Pos2 += g;
  *h->int2Int2 += g;
  *h->pos2Int2 -= g;
  *h->int2Pos2 -= g;
  *h->int2Ibr2 += 1;
  *h->ibr2Int2 += 1;
  *h->neg2Ibr2 -= 1;
  *h->ibr2Neg2 -= 1;
}

inline bool slopeChanged(double d1, double d2, const TRAinstance* h) {
  // With the default tolerances of 1.0, slopes 3 and 1 differ by 2, which is below 1*3 + 1 = 4, so
  // no change is reported.
  return std::fabs(d1 - d2) >= h->reltol * std::max(std::fabs(d1), std::fabs(d2)) + h->abstol;
}

}  // namespace

int TRAload(GENmodel* models, CKTcircuit* ckt) {
  unsigned mode = ckt->CKTmodeWord;
  DEVforEach<TRAmodel, TRAinstance>(models, [&](TRAmodel*, TRAinstance* h) {
    stampEnds(h);
    if (mode & MODEDC) {
      // The delayed coupling is stamped into the matrix here, with the z0 term scaled by (1 -
      // gmin). The early return skips the rhs sources, so DC uses no delay table.
      double zg = (1 - ckt->CKTgminValue) * h->imped;
      *h->ibr1Pos2 -= 1;
      *h->ibr1Neg2 += 1;
      *h->ibr1Ibr2 -= zg;
      *h->ibr2Pos1 -= 1;
      *h->ibr2Neg1 += 1;
      *h->ibr2Ibr1 -= zg;
      return;
    }
    double* d = h->delays;
    if (mode & MODEINITTRAN) {
      if (mode & MODEUIC) {
        h->input1 = h->initVolt2 + h->imped * h->initCur2;
        h->input2 = h->initVolt1 + h->imped * h->initCur1;
      } else {
        h->input1 = excitation1(h, ckt->CKTrhsOld);
        h->input2 = excitation2(h, ckt->CKTrhsOld);
      }
      // The table is seeded with three equal points at -2*td, -td and 0, so interpolation at t -
      // td has three points from the first step. sizeDelay 2 is the index of the newest point.
      double t[3] = {-2 * h->td, -h->td, 0.0};
      for (int k = 0; k < 3; k++) {
        d[3 * k] = t[k];
        d[3 * k + 1] = h->input1;
        d[3 * k + 2] = h->input2;
      }
      h->sizeDelay = 2;
    } else if (mode & MODEINITPRED) {
      double x = ckt->CKTcurTime - h->td;
      // The search takes the first entry from index 2 on whose time exceeds x. If there is none,
      // the newest three entries are used.
      int i = h->sizeDelay;
      for (int k = 2; k < h->sizeDelay; k++)
        if (d[3 * k] > x) {
          i = k;
          break;
        }
      double t1 = d[3 * (i - 2)], t2 = d[3 * (i - 1)], t3 = d[3 * i];
      // Repeated times would divide by zero, so in that case the inputs from the previous load are
      // kept. The inputs are also kept in modes other than the two handled here.
      if (t2 != t1 && t3 != t2) {
        // These are quadratic Lagrange weights over the three times t1..t3.
        double w1 = (x - t2) * (x - t3) / ((t1 - t2) * (t1 - t3));
        double w2 = (x - t1) * (x - t3) / ((t2 - t1) * (t2 - t3));
        double w3 = (x - t1) * (x - t2) / ((t3 - t1) * (t3 - t2));
        h->input1 = w1 * d[3 * (i - 2) + 1] + w2 * d[3 * (i - 1) + 1] + w3 * d[3 * i + 1];
        h->input2 = w1 * d[3 * (i - 2) + 2] + w2 * d[3 * (i - 1) + 2] + w3 * d[3 * i + 2];
      }
    }
    // The delayed excitations act as sources on the branch equations in every transient load.
    ckt->CKTrhs[h->brEq1] += h->input1;
    ckt->CKTrhs[h->brEq2] += h->input2;
  });
  return OK;
}

int TRAacLoad(GENmodel* models, CKTcircuit* ckt) {
  double w = ckt->CKTangularFreq;
  DEVforEach<TRAmodel, TRAinstance>(models, [&](TRAmodel*, TRAinstance* h) {
    stampEnds(h);
    // The delay becomes the phase factor exp(-j*omega*td). At omega = 0, er = 1 and ei = 0, which
    // gives the DC coupling without the gmin factor.
    double er = std::cos(w * h->td), ei = -std::sin(w * h->td);
    auto add = [](double* e, double re, double im) {
      DEVaddReal(e, re);
      DEVaddImag(e, im);
    };
    add(h->ibr1Pos2, -er, -ei);
    add(h->ibr1Neg2, er, ei);
    add(h->ibr1Ibr2, -h->imped * er, -h->imped * ei);
    add(h->ibr2Pos1, -er, -ei);
    add(h->ibr2Neg1, er, ei);
    add(h->ibr2Ibr1, -h->imped * er, -h->imped * ei);
  });
  return OK;
}

int TRAtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  DEVforEach<TRAmodel, TRAinstance>(models, [&](TRAmodel*, TRAinstance* h) {
    int n = h->sizeDelay;
    // Instances without a table, or with a newest index below 1, do not limit the step.
    if (!h->delays || n < 1) return;
    const double* d = h->delays;
    double h1 = ckt->CKTpastSteps[1], h2 = ckt->CKTpastSteps[2];
    // d1 is the slope from the newest table point to the present solution, and d2 is the slope of
    // the table's last segment. Excitation 2 is checked only when excitation 1 shows no change.
    double d1 = (excitation1(h, ckt->CKTrhsOld) - d[3 * n + 1]) / h1;
    double d2 = (d[3 * n + 1] - d[3 * (n - 1) + 1]) / h2;
    bool changed = slopeChanged(d1, d2, h);
    if (!changed) {
      d1 = (excitation2(h, ckt->CKTrhsOld) - d[3 * n + 2]) / h1;
      d2 = (d[3 * n + 2] - d[3 * (n - 1) + 2]) / h2;
      changed = slopeChanged(d1, d2, h);
    }
    // This keeps the next step from passing the time at which the newest table point arrives at
    // the far end. For example, newest time 1e-9, td 2.5e-10 and current time 1.1e-9 cap the step
    // at 1.5e-10.
    if (changed) *timeStep = std::min(*timeStep, d[3 * n] + h->td - ckt->CKTcurTime);
  });
  return OK;
}

int TRAaccept(CKTcircuit* ckt, GENmodel* models) {
  double t = ckt->CKTcurTime;
  return DEVforEachErr<TRAmodel, TRAinstance>(models, [&](TRAmodel*, TRAinstance* h) -> int {
    if (!h->delays || h->sizeDelay < 2) return OK;
    double x = t - h->td;
    double* d = h->delays;
    // Entries are dropped only when entry 2 is already older than t - td. The two points before
    // the first one at or after x are kept, so the interpolation in TRAload still has three
    // points.
    if (d[3 * 2] < x) {
      int i = h->sizeDelay;
      for (int k = 2; k < h->sizeDelay; k++)
        if (d[3 * k] >= x) {
          i = k;
          break;
        }
      int shift = i - 2;
      // This shifts the live entries, including index sizeDelay, down by shift triples.
      for (int k = shift; k <= h->sizeDelay; k++)
        for (int c = 0; c < 3; c++) d[3 * (k - shift) + c] = d[3 * k + c];
      h->sizeDelay -= shift;
    }
    // A time within CKTbreakMinGap of the newest entry adds no point.
    if (t - d[3 * h->sizeDelay] <= ckt->CKTbreakMinGap) return OK;
    if (h->sizeDelay >= h->allocDelay) {
      // The table grows by five triples at a time, for 3*(allocDelay + 1) doubles in all.
      h->allocDelay += 5;
      h->delays = TREALLOC(double, h->delays, 3 * (h->allocDelay + 1));
      d = h->delays;
    }
    int n = ++h->sizeDelay;
    d[3 * n] = t;
    d[3 * n + 1] = excitation1(h, ckt->CKTrhsOld);
    d[3 * n + 2] = excitation2(h, ckt->CKTrhsOld);
    double h0 = ckt->CKTpastSteps[0], h1 = ckt->CKTpastSteps[1];
    bool changed = false;
    // The slopes of the last two segments are compared for each excitation, and the first change
    // found ends the loop.
    for (int c = 1; c <= 2 && !changed; c++) {
      double d1 = (d[3 * n + c] - d[3 * (n - 1) + c]) / h0;
      double d2 = (d[3 * (n - 1) + c] - d[3 * (n - 2) + c]) / h1;
      changed = slopeChanged(d1, d2, h);
    }
    if (changed) {
      // A breakpoint is placed where the corner at the previous point reaches the far end, but
      // only if that time still lies ahead.
      double tb = d[3 * (n - 1)] + h->td;
      if (tb > t) return CKTaddBreak(ckt, tb);
    }
    return OK;
  });
}
