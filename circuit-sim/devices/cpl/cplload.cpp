// Coupled-line load: in DC n independent series resistances; in the transient, per mode a
// delay and the recursive convolutions of every admittance and propagation element over
// the shared history. Errors fail the load with a message instead of ending the program.
#include <cmath>
#include <complex>
#include <cstring>

#include "alloc.h"
#include "cpldefs.h"

namespace {

using cplx = std::complex<double>;

// Holds one mode's near- and far-end voltages and currents at a delayed time.
struct Delayed {
  double v_i[CPL_MAX], v_o[CPL_MAX], i_i[CPL_MAX], i_o[CPL_MAX];
};

// All modal data is copied from FROM, but TO keeps its own node pointers, history ends and DC
// values. TO then frees its points older than FROM's head, so a head moved forward during a load
// releases the points behind it. The two tails must match, or E_PANIC is returned.
int copyLine(CPLline* from, CPLline* to) {
  TXLnode* vi[CPL_MAX];
  TXLnode* vo[CPL_MAX];
  memcpy(vi, to->viNode, sizeof vi);
  memcpy(vo, to->voNode, sizeof vo);
  CPLpoint* head = to->head;
  CPLpoint* tail = to->tail;
  double dc1[CPL_MAX], dc2[CPL_MAX];
  memcpy(dc1, to->dc1, sizeof dc1);
  memcpy(dc2, to->dc2, sizeof dc2);
  *to = *from;
  memcpy(to->viNode, vi, sizeof vi);
  memcpy(to->voNode, vo, sizeof vo);
  to->head = head;
  to->tail = tail;
  memcpy(to->dc1, dc1, sizeof dc1);
  memcpy(to->dc2, dc2, sizeof dc2);
  if (from->tail != to->tail) return E_PANIC;
  while (to->head && from->head && to->head->time < from->head->time) {
    CPLpoint* next = to->head->next;
    tfree(to->head);
    to->head = next;
  }
  return OK;
}

// Values of the history at time X, walking from *START; false past the last point.
bool interpolate(CPLpoint** start, double x, int n, double* vi, double* vo, double* ii, double* io) {
  CPLpoint* p = *start;
  while (p->next && x > static_cast<double>(p->next->time)) p = p->next;
  *start = p;
  CPLpoint* q = p->next;
  if (!q) {
    if (x > static_cast<double>(p->time)) return false;
    q = p;
  }
  double f = q->time == p->time ? 0.0 : (x - static_cast<double>(p->time)) / static_cast<double>(q->time - p->time);
  for (int j = 0; j < n; j++) {
    vi[j] = p->v_i[j] + f * (q->v_i[j] - p->v_i[j]);
    vo[j] = p->v_o[j] + f * (q->v_o[j] - p->v_o[j]);
    ii[j] = p->i_i[j] + f * (q->i_i[j] - p->i_i[j]);
    io[j] = p->i_o[j] + f * (q->i_o[j] - p->i_o[j]);
  }
  return true;
}

// Recursive convolution of one term at one end; returns its contribution.
double convolveTerm(CPLterm& t, bool near, double h, double delta, double prev, double now) {
  double* cnv = near ? t.cnv_i : t.cnv_o;
  double E = std::exp(t.x[0] * delta);
  cnv[0] = (E * prev + now) * t.c[0] * h + E * cnv[0];
  double sum = cnv[0];
  if (t.complexPair) {
    double Er = std::exp(t.x[1] * delta), Cc = Er * std::cos(t.x[2] * delta), S = Er * std::sin(t.x[2] * delta);
    double cr = t.c[1], ci = t.c[2], re = cnv[1], im = cnv[2];
    cnv[1] = h * (cr * (Cc * prev + now) - ci * S * prev) + Cc * re - S * im;
    cnv[2] = h * (cr * S * prev + ci * (Cc * prev + now)) + S * re + Cc * im;
    sum += 2 * cnv[1];
  } else {
    for (int k = 1; k < 3; k++) {
      double Ek = std::exp(t.x[k] * delta);
      cnv[k] = (Ek * prev + now) * t.c[k] * h + Ek * cnv[k];
      sum += cnv[k];
    }
  }
  return sum;
}

// Advances one admittance term's state over the accepted interval D (picoseconds) from the node's
// value V and slope DV. E holds the decay factors stored by the previous transient load, and EIM
// holds the pair's imaginary part.
void h1Update(CPLterm& t, double* e, double eIm, bool near, double V, double dV, double d) {
  double* cnv = near ? t.cnv_i : t.cnv_o;
  int reals = t.complexPair ? 1 : 3;
  double dv = dV;
  for (int k = 0; k < reals; k++) {
    double f = t.c[k] / t.x[k];
    dv *= f;
    cnv[k] = (cnv[k] - d * dv) * e[k] + (e[k] - 1) * (V * f + 1e12 * dv / t.x[k]);
  }
  if (t.complexPair) {
    cplx eps(e[1], eIm), r(t.c[1], t.c[2]), c(cnv[1], cnv[2]);
    double hp = d * 5e-13;
    cplx next = c * eps + hp * (r * V + r * eps * (V - dV * d));
    cnv[1] = next.real();
    cnv[2] = next.imag();
  }
}

// Each pole's state starts at -v·c/x, and the conjugate pair's as one complex quotient. The load
// zeroes the h2 current terms separately.
void initTerm(CPLterm& t, double vNear, double vFar) {
  if (t.complexPair) {
    t.cnv_i[0] = -vNear * t.c[0] / t.x[0];
    t.cnv_o[0] = -vFar * t.c[0] / t.x[0];
    cplx r(t.c[1], t.c[2]), p(t.x[1], t.x[2]);
    cplx a = -vNear * r / p, b = -vFar * r / p;
    t.cnv_i[1] = a.real(), t.cnv_i[2] = a.imag();
    t.cnv_o[1] = b.real(), t.cnv_o[2] = b.imag();
  } else {
    for (int k = 0; k < 3; k++) {
      t.cnv_i[k] = -vNear * t.c[k] / t.x[k];
      t.cnv_o[k] = -vFar * t.c[k] / t.x[k];
    }
  }
}

// The last node with a matching name wins, and an absent name reads as 0 V from the last solution.
double nodeVoltage(CKTcircuit* ckt, const char* name) {
  double v = 0;
  for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next)
    if (n->name && name && strcmp(n->name, name) == 0) v = ckt->CKTrhsOld[n->number];
  return v;
}

// Returning E_PANIC, rather than exiting, lets the load fail with this message.
int historyError(const char* name) {
  ENGprintf(stderr, "your maximum time step\tis too large for tau.\n");
  ENGprintf(stderr, "decrease max time step\tin .tran card and try again\n");
  DEVreport(ERR_FATAL, "coupled lines %s: delayed value outside the kept history", name);
  return E_PANIC;
}

}  // namespace

int CPLload(GENmodel* models, CKTcircuit* ckt) {
  unsigned mode = ckt->CKTmodeWord;
  bool dc = (mode & MODEDC) != 0;
  double delta = ckt->CKTcurStep, hh = delta / 2, t = ckt->CKTcurTime;
  // Times become integer picoseconds, with b the start of the current step. For example, t = 2e-9
  // and delta = 1e-10 give tp = 2000 and b = 1900.
  int64_t tp = static_cast<int64_t>(t * 1e12);
  int64_t b = static_cast<int64_t>((t - delta) * 1e12);
  // A tenth of the circuit's gmin is added on the four node diagonal and cross entries on every
  // load, DC included.
  double gmin = 0.1 * ckt->CKTgminValue;
  // Phase 1: new accepted points.
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      CPLinstance* h = reinterpret_cast<CPLinstance*>(g);
      int n = h->dimension;
      for (int j = 0; j < n; j++) {
        *h->pp[j] += gmin;
        *h->nn[j] += gmin;
        *h->np[j] += gmin;
        *h->pn[j] += gmin;
      }
      CPLline* y = h->accepted;
      // There is nothing to commit in DC or before the first transient load has started the
      // history.
      if (dc || !y->tail) continue;
      // A tail at or after b means that time is already recorded. b is then moved to this tail and
      // kept for every instance loaded after it.
      if (y->tail->time >= b) {
        b = y->tail->time;
        continue;
      }
      // The working copy's states from the last load become accepted, and points behind its head
      // are freed.
      if (copyLine(h->working, y)) {
        DEVreport(ERR_FATAL, "Error during evaluating CPL line %s", g->GENname);
        return E_PANIC;
      }
      CPLpoint* old = y->tail;
      CPLpoint* p = TMALLOC(CPLpoint, 1);
      p->time = b;
      const double* x = ckt->CKTrhsOld;
      for (int j = 0; j < n; j++) {
        p->v_i[j] = x[h->posNodes[j]];
        p->v_o[j] = x[h->negNodes[j]];
        p->i_i[j] = x[h->branch1[j]];
        p->i_o[j] = x[h->branch2[j]];
      }
      old->next = p;
      y->tail = h->working->tail = p;
      // d is in picoseconds and always positive, because tails at or after b were skipped above.
      // It turns each voltage change into a slope.
      double d = static_cast<double>(b - old->time);
      for (int j = 0; j < n; j++) {
        y->viNode[j]->V = p->v_i[j];
        y->viNode[j]->dV = (p->v_i[j] - old->v_i[j]) / d;
        y->voNode[j]->V = p->v_o[j];
        y->voNode[j]->dV = (p->v_o[j] - old->v_o[j]) / d;
      }
      for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
          CPLterm& tm = y->h1t[i][j];
          if (!tm.present) continue;
          h1Update(tm, y->h1e[i][j], y->h1eIm[i][j], true, y->viNode[j]->V, y->viNode[j]->dV, d);
          h1Update(tm, y->h1e[i][j], y->h1eIm[i][j], false, y->voNode[j]->V, y->voNode[j]->dV, d);
        }
      // This flag is set by the previous phase 2 when a mode's delayed time fell past the last
      // point. The new point adds the rest of that mode's h2 and h3 contribution, weighted by the
      // stored ratio.
      if (y->extrapolate)
        for (int mo = 0; mo < n; mo++) {
          if (!(y->ratio[mo] > 0)) continue;
          double f = d * 5e-13 * y->ratio[mo];
          for (int u = 0; u < n; u++)
            for (int k = 0; k < n; k++) {
              CPLterm& t3 = y->h3t[u][k][mo];
              if (t3.present)
                for (int s = 0; s < 3; s++) t3.cnv_i[s] += f * p->v_i[k] * t3.c[s], t3.cnv_o[s] += f * p->v_o[k] * t3.c[s];
              CPLterm& t2 = y->h2t[u][k][mo];
              if (t2.present)
                for (int s = 0; s < 3; s++) t2.cnv_i[s] += f * p->i_i[k] * t2.c[s], t2.cnv_o[s] += f * p->i_o[k] * t2.c[s];
            }
        }
    }
  // Phase 2: stamps and right-hand sides.
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    CPLmodel* m = reinterpret_cast<CPLmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      CPLinstance* h = reinterpret_cast<CPLinstance*>(g);
      int n = h->dimension;
      CPLline* y = h->accepted;
      // Delays are in picoseconds. A step longer than the shortest delay caps the step at 90% of
      // it: taumin = 500 gives tmax = 4.5e-10 s.
      double taumin = 123456789;
      for (int mo = 0; mo < n; mo++) taumin = std::min(taumin, y->taul[mo]);
      if (delta * 1e12 > taumin) {
        double tmax = 0.9 * taumin * 1e-12;
        ENGprintf(stderr, "your time step\twas too large for CPL tau.\n");
        ENGprintf(stderr, "tmax is now set to\t%e.\n", tmax);
        ckt->CKTstepCeiling = tmax;
      }
      // DC treats each conductor as its own branch pair, with only R's diagonal times length as
      // series resistance. The k sequence for n = 3 is 0, 3, 5.
      if (dc) {
        double length = h->lengthGiven ? h->length : m->length;
        int k = 0;
        for (int j = 0; j < n; j++) {
          *h->pB1[j] += 1;
          *h->nB2[j] += 1;
          *h->b1b1[j] += 1;
          *h->b1B2[j][j] += 1;
          *h->b2P[j][j] += 1;
          *h->b2N[j][j] -= 1;
          *h->b2B1[j][j] -= m->R[k] * length;
          k += n - j;  // next diagonal entry of the upper triangle
        }
        continue;
      }
      // On the first transient load, every h1, h2 and h3 term must be present. DC voltages are
      // then read by name, the states are seeded, and the history starts with one point.
      if (!h->historyStarted) {
        for (int i = 0; i < n; i++)
          for (int j = 0; j < n; j++) {
            bool all = y->h1t[i][j].present;
            for (int mo = 0; mo < n; mo++) all = all && y->h2t[i][j][mo].present && y->h3t[i][j][mo].present;
            if (!all) {
              ENGprintf(stderr, "\nError in CPL %s: Forbidden combination of model parameters!\n", g->GENname);
              return E_PARMVAL;
            }
          }
        for (int j = 0; j < n; j++) {
          double v1 = nodeVoltage(ckt, h->inNames[j]), v2 = nodeVoltage(ckt, h->outNames[j]);
          y->dc1[j] = h->working->dc1[j] = v1;
          y->dc2[j] = h->working->dc2[j] = v2;
          y->viNode[j]->V = v1;
          y->voNode[j]->V = v2;
        }
        for (int i = 0; i < n; i++)
          for (int j = 0; j < n; j++) {
            initTerm(y->h1t[i][j], y->dc1[j], y->dc2[j]);
            for (int mo = 0; mo < n; mo++) {
              initTerm(y->h3t[i][j][mo], y->dc1[j], y->dc2[j]);
              CPLterm& t2 = y->h2t[i][j][mo];
              for (int s = 0; s < 3; s++) t2.cnv_i[s] = t2.cnv_o[s] = 0;
            }
          }
        // The working copy shares these points, so its ends are set to the new point on the next
        // lines.
        CPLfreeHistory(y);
        CPLpoint* p = TMALLOC(CPLpoint, 1);
        for (int j = 0; j < n; j++) p->v_i[j] = y->dc1[j], p->v_o[j] = y->dc2[j];
        y->head = y->tail = h->working->head = h->working->tail = p;
        h->historyStarted = true;
      }
      // Transient stamps are assigned, not added, on these entries.
      for (int j = 0; j < n; j++) {
        *h->b1b1[j] = -1;
        *h->b2b2[j] = -1;
        *h->pB1[j] = 1;
        *h->nB2[j] = 1;
      }
      for (int l = 0; l < n; l++)
        for (int mm = 0; mm < n; mm++) {
          // Half step times h1C plus the direct term is stamped at both ends of each conductor
          // pair.
          double v = hh * y->h1C[l][mm] + y->h1t[l][mm].direct;
          *h->b1P[l][mm] = v;
          *h->b2N[l][mm] = v;
        }
      CPLline* w = h->working;
      // The working copy is refreshed from accepted on every load. A rejected step's state changes
      // are therefore discarded, and accepted advances only in phase 1.
      if (copyLine(y, w)) {
        DEVreport(ERR_FATAL, "Error during evaluating CPL line %s", g->GENname);
        return E_PANIC;
      }
      // A collects each conductor's branch1 right-hand side, and B its branch2 right-hand side.
      double A[CPL_MAX] = {0}, B[CPL_MAX] = {0};
      // Admittance part.
      for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
          CPLterm& tm = w->h1t[i][j];
          double vn = w->viNode[j]->V, vf = w->voNode[j]->V;
          double* e = w->h1e[i][j];
          // The decay factors are kept in the working copy, where phase 1's h1Update uses them
          // after the step is accepted.
          e[0] = std::exp(tm.x[0] * delta);
          A[i] -= e[0] * (tm.cnv_i[0] + hh * tm.c[0] * vn);
          B[i] -= e[0] * (tm.cnv_o[0] + hh * tm.c[0] * vf);
          if (tm.complexPair) {
            double Er = std::exp(tm.x[1] * delta);
            cplx eps(Er * std::cos(tm.x[2] * delta), Er * std::sin(tm.x[2] * delta));
            e[1] = eps.real();
            w->h1eIm[i][j] = eps.imag();
            cplx r(tm.c[1], tm.c[2]);
            A[i] -= 2 * (eps * (cplx(tm.cnv_i[1], tm.cnv_i[2]) + hh * r * vn)).real();
            B[i] -= 2 * (eps * (cplx(tm.cnv_o[1], tm.cnv_o[2]) + hh * r * vf)).real();
          } else {
            for (int k = 1; k < 3; k++) {
              e[k] = std::exp(tm.x[k] * delta);
              A[i] -= e[k] * (tm.cnv_i[k] + hh * tm.c[k] * vn);
              B[i] -= e[k] * (tm.cnv_o[k] + hh * tm.c[k] * vf);
            }
          }
        }
      // Delays: the mode with the oldest delayed time moves the history head.
      int mover = 0;
      // The mode with the longest delay reads the oldest history. Only its walk moves the head,
      // since no other mode needs points before it. With taul {300, 800}, mode 1 moves it.
      for (int mo = 1; mo < n; mo++)
        if (w->taul[mo] > w->taul[mover]) mover = mo;
      bool extrapolating = false;
      double ratios[CPL_MAX] = {0};
      for (int mo = 0; mo < n; mo++) {
        // Delayed times in picoseconds. Before a mode's delay has elapsed (curT ≤ 0), DC voltages
        // and zero currents stand in.
        double prevT = static_cast<double>(b) - w->taul[mo], curT = static_cast<double>(tp) - w->taul[mo];
        Delayed prv, cur;
        if (curT <= 0) {
          for (int j = 0; j < n; j++) {
            prv.v_i[j] = cur.v_i[j] = w->dc1[j];
            prv.v_o[j] = cur.v_o[j] = w->dc2[j];
            prv.i_i[j] = cur.i_i[j] = prv.i_o[j] = cur.i_o[j] = 0;
          }
        } else {
          CPLpoint* walk = w->head;
          if (prevT <= 0) {
            for (int j = 0; j < n; j++) {
              prv.v_i[j] = w->dc1[j];
              prv.v_o[j] = w->dc2[j];
              prv.i_i[j] = prv.i_o[j] = 0;
            }
          } else if (!interpolate(&walk, prevT, n, prv.v_i, prv.v_o, prv.i_i, prv.i_o)) {
            return historyError(g->GENname);
          }
          if (mo == mover) w->head = walk;
          // A delayed time inside the current step has no stored value. The tail is scaled by 1 -
          // r, and the r part is stamped into the matrix below. For example, b = 1900, tp = 2000
          // and curT = 1950 give r = 0.5.
          if (curT > static_cast<double>(b)) {
            double r = (curT - static_cast<double>(b)) / static_cast<double>(tp - b);
            ratios[mo] = r;
            extrapolating = true;
            CPLpoint* last = w->tail;
            for (int j = 0; j < n; j++) {
              cur.v_i[j] = (1 - r) * last->v_i[j];
              cur.v_o[j] = (1 - r) * last->v_o[j];
              cur.i_i[j] = (1 - r) * last->i_i[j];
              cur.i_o[j] = (1 - r) * last->i_o[j];
            }
          } else if (!interpolate(&walk, curT, n, cur.v_i, cur.v_o, cur.i_i, cur.i_o)) {
            return historyError(g->GENname);
          }
        }
        for (int i = 0; i < n; i++)
          for (int j = 0; j < n; j++) {
            CPLterm& t3 = w->h3t[i][j][mo];
            // Branch1's sum uses the far end's delayed values, and branch2's the near end's. h3
            // acts on voltages and h2 on currents.
            A[i] += t3.direct * cur.v_o[j] + convolveTerm(t3, false, hh, delta, prv.v_o[j], cur.v_o[j]);
            B[i] += t3.direct * cur.v_i[j] + convolveTerm(t3, true, hh, delta, prv.v_i[j], cur.v_i[j]);
            CPLterm& t2 = w->h2t[i][j][mo];
            A[i] += t2.direct * cur.i_o[j] + convolveTerm(t2, false, hh, delta, prv.i_o[j], cur.i_o[j]);
            B[i] += t2.direct * cur.i_i[j] + convolveTerm(t2, true, hh, delta, prv.i_i[j], cur.i_i[j]);
          }
      }
      for (int i = 0; i < n; i++) {
        ckt->CKTrhs[h->branch1[i]] += A[i];
        ckt->CKTrhs[h->branch2[i]] += B[i];
      }
      // The ratios are kept in the accepted line so the next accepted step's phase 1 can add the
      // rest. Without extrapolation, the accepted flag is cleared.
      if (extrapolating) {
        w->extrapolate = 1;
        for (int mo = 0; mo < n; mo++) y->ratio[mo] = ratios[mo];
        for (int mo = 0; mo < n; mo++) {
          double r = ratios[mo];
          if (!(r > 0)) continue;
          for (int u = 0; u < n; u++)
            for (int v = 0; v < n; v++) {
              CPLterm& t3 = w->h3t[u][v][mo];
              // An extrapolated mode's share enters as -r·(half step·h3C + direct), stamped on the
              // cross-end voltage entries.
              if (t3.present) *h->b1N[u][v] = *h->b2P[u][v] = -r * (hh * w->h3C[u][v][mo] + t3.direct);
              CPLterm& t2 = w->h2t[u][v][mo];
              if (t2.present) *h->b1B2[u][v] = *h->b2B1[u][v] = -r * (hh * w->h2C[u][v][mo] + t2.direct);
            }
        }
      } else {
        y->extrapolate = 0;
      }
    }
  }
  return OK;
}
