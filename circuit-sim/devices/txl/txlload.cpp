// Single lossy line load: the DC series resistance, and in the transient a delay with
// rational approximations of admittance and attenuation evaluated by recursive
// convolution over the line's history of accepted points.
#include <cmath>
#include <cstring>

#include "alloc.h"
#include "txldefs.h"

namespace {

// The near-end voltage, far-end voltage and the two branch currents of one line at one time.
struct Values {
  double v_i, v_o, i_i, i_o;
};

// Linear interpolation of the history at time X (picoseconds); the working head moves to
// the point just before X.
Values interpolate(TXLline* line, double x) {
  // The walk starts at the head left by the last call and only moves forward, so calls on one line
  // must ask for times that do not decrease. Example: points at 0 ps and 100 ps with v_i 0 and 1,
  // X = 25 gives f = 0.25 and v_i = 0.25.
  TXLpoint* p = line->head;
  while (p->next && static_cast<double>(p->next->time) < x) p = p->next;
  line->head = p;
  TXLpoint* q = p->next;
  // Past the last point the last values are held. A zero-length interval is held too, which avoids
  // dividing by zero.
  if (!q || q->time == p->time) return {p->v_i, p->v_o, p->i_i, p->i_o};
  double f = (x - static_cast<double>(p->time)) / static_cast<double>(q->time - p->time);
  return {p->v_i + f * (q->v_i - p->v_i), p->v_o + f * (q->v_o - p->v_o), p->i_i + f * (q->i_i - p->i_i),
          p->i_o + f * (q->i_o - p->i_o)};
}

// Linear search of the circuit's nodes by name; 0 V when the name is missing or either name is
// null.
double nodeVoltage(CKTcircuit* ckt, IFuid name) {
  for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next)
    if (n->name && name && strcmp(n->name, name) == 0) return ckt->CKTrhsOld[n->number];
  return 0.0;
}

// Appends the previous solution at time B to the shared history and updates the node
// records and the admittance convolutions.
void appendPoint(TXLinstance* h, CKTcircuit* ckt, int64_t b) {
  // The caller appends only when the tail is older than B, so D below is positive. The new point
  // is linked once and becomes the tail of both line copies.
  TXLline* y = h->accepted;
  const double* x = ckt->CKTrhsOld;
  TXLpoint* old = y->tail;
  TXLpoint* p = TMALLOC(TXLpoint, 1);
  p->time = b;
  p->v_i = x[TXLnear(h)];
  p->v_o = x[h->farNode];
  p->i_i = x[h->branch1];
  p->i_o = x[h->branch2];
  old->next = p;
  y->tail = h->working->tail = p;
  double d = static_cast<double>(b - old->time);
  TXLnode* ni = y->viNode;
  TXLnode* no = y->voNode;
  ni->V = p->v_i;
  ni->dV = (p->v_i - old->v_i) / d;
  no->V = p->v_o;
  no->dV = (p->v_o - old->v_o) / d;
  if (y->lossless) return;
  double dvi = ni->dV, dvo = no->dV;
  for (int k = 0; k < 3; k++) {
    TXLterm& t = y->h1t[k];
    double f = t.c / t.x;
    dvi *= f;
    dvo *= f;
    // The slopes are in volts per picosecond, while the decay factors h1e use seconds; the factor
    // 1e12 turns the slope into volts per second before dividing by the pole.
    t.cnv_i = (t.cnv_i - d * dvi) * y->h1e[k] + (y->h1e[k] - 1) * (ni->V * f + 1e12 * dvi / t.x);
    t.cnv_o = (t.cnv_o - d * dvo) * y->h1e[k] + (y->h1e[k] - 1) * (no->V * f + 1e12 * dvo / t.x);
  }
  // When the last load put part of the delayed value into the matrix, that part is added here. f
  // is half the step in seconds times the ratio. Example: D = 100 ps and ratio 0.4 give f = 100 *
  // 5e-13 * 0.4 = 2e-11.
  if (y->extrapolate && y->ratio > 0) {
    double f = d * 5e-13 * y->ratio;
    for (TXLterm& t : y->h3t) {
      t.cnv_i += f * p->v_i * t.c;
      t.cnv_o += f * p->v_o * t.c;
    }
    for (TXLterm& t : y->h2t) {
      t.cnv_i += f * p->i_i * t.c;
      t.cnv_o += f * p->i_o * t.c;
    }
  }
}

// Updates one end's convolutions of a term set; returns their contribution.
double convolve(TXLterm* terms, int count, int pairFirst, double E0, double h, double prev, double now, bool near,
                double delta) {
  // Trapezoidal recursive convolution. Each real term becomes E*cnv + h*c*(E*prev + now), with E =
  // exp(x*delta).
  double sum = 0;
  for (int k = 0; k < count; k++) {
    TXLterm& t = terms[k];
    double& cnv = near ? t.cnv_i : t.cnv_o;
    // A complex pair keeps its real parts (c, x, convolution) in the first term and its imaginary
    // parts in the second. Its contribution is twice the real part, the sum of the conjugate pair.
    if (k == pairFirst) {
      TXLterm& t2 = terms[k + 1];
      double& im = near ? t2.cnv_i : t2.cnv_o;
      double E = std::exp(t.x * delta), Cc = E * std::cos(t2.x * delta), S = E * std::sin(t2.x * delta);
      double cr = t.c, ci = t2.c, re = cnv;
      double nre = h * (cr * (Cc * prev + now) - ci * S * prev) + Cc * re - S * im;
      double nim = h * (cr * S * prev + ci * (Cc * prev + now)) + S * re + Cc * im;
      cnv = nre;
      im = nim;
      sum += 2 * nre;
      // Skips the pair's second term, which was updated together with the first.
      k++;
      continue;
    }
    double E = std::exp(t.x * delta);
    cnv = (E * prev + now) * t.c * h + E * cnv;
    sum += cnv;
  }
  (void)E0;
  return sum;
}

}  // namespace

// Works in two passes over every instance. The first pass adds a tenth of gmin to the four
// terminal conductances and, in the transient, appends the previous solution to each history that
// ends before the previous time point. The second pass stamps each line's branch equations and
// right-hand side.
int TXLload(GENmodel* models, CKTcircuit* ckt) {
  unsigned mode = ckt->CKTmodeWord;
  bool dc = (mode & MODEDC) != 0;
  double delta = ckt->CKTcurStep, hh = delta / 2, t = ckt->CKTcurTime;
  // Picosecond stamps in 64 bits: long runs stay exact past 2.1 ms.
  int64_t tp = static_cast<int64_t>(t * 1e12);
  // The current and previous time points in picoseconds, truncated. Example: t = 1e-9 s and delta
  // = 1e-10 s give tp = 1000 and b = 900.
  int64_t b = static_cast<int64_t>((t - delta) * 1e12);
  double gmin = 0.1 * ckt->CKTgminValue;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      TXLinstance* h = reinterpret_cast<TXLinstance*>(g);
      *h->nearNear += gmin;
      *h->farFar += gmin;
      *h->farNear += gmin;
      *h->nearFar += gmin;
      if (dc || !h->accepted->tail) continue;
      // The history already reaches b, so nothing is appended. b takes the tail's time, and that
      // value holds for the remaining instances and for the second pass.
      if (h->accepted->tail->time >= b) {
        b = h->accepted->tail->time;
        continue;
      }
      // The accepted copy takes the working copy's values from the last load, including the h1e
      // factors appendPoint needs, before the point is added.
      if (TXLcopyLine(h->working, h->accepted)) {
        DEVreport(ERR_FATAL, "Error during evaluating TXL line %s", g->GENname);
        return E_PANIC;
      }
      appendPoint(h, ckt, b);
    }
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    TXLmodel* m = reinterpret_cast<TXLmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      TXLinstance* h = reinterpret_cast<TXLinstance*>(g);
      TXLline* y = h->accepted;
      // A lossy line needs steps shorter than its delay. Example: taul = 500 ps and a step of 1 ns
      // set the ceiling to 0.9 * 500e-12 = 4.5e-10 s.
      if (!y->lossless && y->taul < delta * 1e12) {
        double tmax = 0.9 * y->taul * 1e-12;
        ENGprintf(stderr, "your time step is too large for TXL tau.\n");
        ENGprintf(stderr, "tmax is now set to\t%e.\n", tmax);
        ckt->CKTstepCeiling = tmax;
      }
      // In DC the line is a series resistance. Row b1 forces i1 + i2 = 0, and row b2 forces Vnear
      // - Vfar - R*len*i1 = 0. The instance length overrides the model length.
      if (dc) {
        *h->nearB1 += 1;
        *h->farB2 += 1;
        *h->b1B1 += 1;
        *h->b1B2 += 1;
        *h->b2Near += 1;
        *h->b2Far -= 1;
        *h->b2B1 -= m->R * (h->lengthGiven ? h->length : m->length);
        continue;
      }
      // On the first transient load the history restarts as a single point at time 0, with the
      // operating-point voltages found by node name and the branch currents. Each h1 and h3
      // convolution starts at -v*c/x from that point's voltage, and the h2 convolutions start at
      // zero.
      if (!h->historyStarted) {
        double v1 = nodeVoltage(ckt, h->nearName), v2 = nodeVoltage(ckt, h->farName);
        y->dc1 = h->working->dc1 = v1;
        y->dc2 = h->working->dc2 = v2;
        y->viNode->V = v1;
        y->voNode->V = v2;
        h->historyStarted = true;
        TXLfreeHistory(y);
        TXLpoint* p = TMALLOC(TXLpoint, 1);
        p->time = 0;
        p->v_i = v1;
        p->v_o = v2;
        p->i_i = ckt->CKTrhsOld[h->branch1];
        p->i_o = ckt->CKTrhsOld[h->branch2];
        y->head = y->tail = h->working->head = h->working->tail = p;
        for (TXLterm& tm : y->h1t) tm.cnv_i = -v1 * tm.c / tm.x, tm.cnv_o = -v2 * tm.c / tm.x;
        for (TXLterm& tm : y->h3t) tm.cnv_i = -v1 * tm.c / tm.x, tm.cnv_o = -v2 * tm.c / tm.x;
        for (TXLterm& tm : y->h2t) tm.cnv_i = tm.cnv_o = 0;
      }
      *h->b1B1 = -1;
      *h->b2B2 = -1;
      *h->nearB1 = 1;
      *h->farB2 = 1;
      *h->b1Near = y->sqtCdL + hh * y->h1C;
      *h->b2Far = y->sqtCdL + hh * y->h1C;
      TXLline* w = h->working;
      // Each evaluation starts from the accepted values, so a rejected step leaves the accepted
      // history untouched.
      if (TXLcopyLine(y, w)) {
        DEVreport(ERR_FATAL, "Error during evaluating TXL line %s", g->GENname);
        return E_PANIC;
      }
      double A = 0, B = 0;
      // A and B gather the past part of the h1 convolutions for the near and far branch equations,
      // decayed by this step's factors.
      if (!w->lossless) {
        for (int k = 0; k < 3; k++) {
          w->h1e[k] = std::exp(w->h1t[k].x * delta);
          A -= w->h1e[k] * (w->h1t[k].cnv_i + hh * w->h1t[k].c * w->viNode->V);
          B -= w->h1e[k] * (w->h1t[k].cnv_o + hh * w->h1t[k].c * w->voNode->V);
        }
      }
      double tau = w->taul;
      Values now, prev;
      Values op{w->dc1, w->dc2, 0, 0};
      bool extrapolate = false;
      double ratio = 0;
      // Until one delay has passed since time 0, both ends see the operating point, as no wave has
      // arrived yet.
      if (static_cast<double>(tp) - tau <= 0) {
        now = prev = op;
      } else {
        double bt = static_cast<double>(b) - tau;
        prev = bt > 0 ? interpolate(w, bt) : op;
        double nt = static_cast<double>(tp) - tau;
        // When tp - tau lies past b, the value is split. The (1 - ratio) share of the point at b
        // goes to the right-hand side, and the ratio share is this step's own unknown and goes
        // into the matrix. Example: tp = 1000, b = 900 and tau = 50 give ratio = 50/100 = 0.5.
        if (nt <= static_cast<double>(b)) {
          now = interpolate(w, nt);
        } else {
          extrapolate = true;
          ratio = (nt - static_cast<double>(b)) / static_cast<double>(tp - b);
          TXLpoint* ref = w->head;
          while (ref->next && ref->time != b) ref = ref->next;
          double f = 1 - ratio;
          now = {f * ref->v_i, f * ref->v_o, f * ref->i_i, f * ref->i_o};
        }
      }
      // Each end's equation takes the other end's delayed values: A (branch 1) uses the far
      // values, and B the near values.
      if (w->lossless) {
        B += w->h3aten * now.v_i + w->h2aten * now.i_i;
        A += w->h3aten * now.v_o + w->h2aten * now.i_o;
      } else {
        // With a complex pair, h3 terms 4 and 5 and h2 terms 1 and 2 form the pairs.
        int pair3 = w->complexPair ? 4 : -1, pair2 = w->complexPair ? 1 : -1;
        B += w->h3aten * now.v_i + convolve(w->h3t, 6, pair3, 0, hh, prev.v_i, now.v_i, true, delta) +
             w->h2aten * now.i_i + convolve(w->h2t, 3, pair2, 0, hh, prev.i_i, now.i_i, true, delta);
        A += w->h3aten * now.v_o + convolve(w->h3t, 6, pair3, 0, hh, prev.v_o, now.v_o, false, delta) +
             w->h2aten * now.i_o + convolve(w->h2t, 3, pair2, 0, hh, prev.i_o, now.i_o, false, delta);
      }
      ckt->CKTrhs[h->branch1] += A;
      ckt->CKTrhs[h->branch2] += B;
      // The ratio is kept on the accepted copy so that the next appendPoint adds the share that
      // went into the matrix here. The matrix entries carry -ratio times the attenuation plus the
      // trapezoidal weight of the terms.
      if (extrapolate) {
        double s3 = 0, s2 = 0;
        if (!w->lossless) {
          y->extrapolate = 1;
          y->ratio = ratio;
          for (TXLterm& tm : w->h3t) s3 += tm.c;
          for (TXLterm& tm : w->h2t) s2 += tm.c;
        }
        if (w->lossless || ratio > 0) {
          double c3 = -ratio * (w->h3aten + hh * s3), c2 = -ratio * (w->h2aten + hh * s2);
          *h->b1Far = c3;
          *h->b2Near = c3;
          *h->b1B2 = c2;
          *h->b2B1 = c2;
        }
      } else {
        y->extrapolate = 0;
      }
    }
  }
  return OK;
}
