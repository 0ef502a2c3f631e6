// The single lossy line: record, parameters, set-up with the rational approximations of
// its characteristic admittance and attenuation, unsetup and delete.
#include "txl.h"

#include <cmath>

#include "alloc.h"
#include "txldefs.h"
#include "txlmath.h"

namespace {

// The instance rows come from txl.def with the model rows expanded to nothing. The model table
// below does the reverse.
IFparm instanceTable[] = {
#define TXL_INST DEV_PARM_ROW
#define TXL_MOD(...)
#include "txl.def"
#undef TXL_INST
#undef TXL_MOD
};
IFparm modelTable[] = {
#define TXL_INST(...)
#define TXL_MOD DEV_PARM_ROW
#include "txl.def"
#undef TXL_INST
#undef TXL_MOD
};
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
int terminalCount = 2;
const char* const terminalNames[] = {"Y+", "Y-"};
int instanceSize = sizeof(TXLinstance);
int modelSize = sizeof(TXLmodel);

int param(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  TXLinstance* h = reinterpret_cast<TXLinstance*>(inst);
  switch (id) {
    // Id 1 writes the near node into gen.GENnode[0], which is where ask() reads it back through
    // TXLnear.
    case 1: h->gen.GENnode[0] = value->iValue; return OK;
    case 2: h->farNode = value->iValue; return OK;
    case 3: h->length = value->rValue; h->lengthGiven = true; return OK;
    default: return E_BADPARM;
  }
}

int modParam(int id, IFvalue* value, GENmodel* inModel) {
  TXLmodel* m = reinterpret_cast<TXLmodel*>(inModel);
  double v = value->rValue;
  switch (id) {
    case 101: m->R = v; m->rGiven = true; return OK;
    case 104: m->L = v; m->lGiven = true; return OK;
    case 102: m->C = v; m->cGiven = true; return OK;
    case 103: m->G = v; m->gGiven = true; return OK;
    case 105: m->length = v; m->lengthGiven = true; return OK;
    // Id 106 is accepted and stores nothing.
    case 106: return OK;
    default: return E_BADPARM;
  }
}

int ask(CKTcircuit*, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  TXLinstance* h = reinterpret_cast<TXLinstance*>(inst);
  switch (id) {
    case 1: value->iValue = TXLnear(h); return OK;
    case 2: value->iValue = h->farNode; return OK;
    case 3: value->rValue = h->length; return OK;
    default: return E_BADPARM;
  }
}

int modAsk(CKTcircuit*, GENmodel* inModel, int id, IFvalue* value) {
  TXLmodel* m = reinterpret_cast<TXLmodel*>(inModel);
  switch (id) {
    case 101: value->rValue = m->R; return OK;
    case 104: value->rValue = m->L; return OK;
    case 102: value->rValue = m->C; return OK;
    case 103: value->rValue = m->G; return OK;
    case 105: value->rValue = m->length; return OK;
    default: return E_BADPARM;
  }
}

// Reports a failed elimination; the set-up then fails instead of ending the program.
int gaussFailure(double threshold) {
  ENGprintf(stderr, "\nError: Gaussian elimination fails during setup of TXL\n");
  ENGprintf(stderr, "    All matrix elements are less than %e, \n", threshold);
  ENGprintf(stderr, "    thus cannot choose a pivot.\n");
  ENGprintf(stderr, "    Please check your model parameters.\n");
  return E_PARMVAL;
}

// The rational approximations of a lossy line.
int lossyApproximation(TXLline* y, double R, double L, double G, double C, double length) {
  // w and d are R/L and G/C. A lossless-like line with R/L equal to G/C makes delta zero, and the
  // coefficients below divide by delta.
  double w = R / L, d = G / C, delta = d - w;
  double a1 = delta / 2;
  double P = (3 * w * w - 2 * d * w - d * d) / 2;
  double B = (d * d + 3 * w * w) * a1;
  double c2 = a1 * P / delta, a2 = c2 / 2;
  double c3 = (a1 * B + P * c2) / delta, a3 = c3 / 6;
  double K = 9 * w * w + 3 * d * d;
  double c4 = ((3 * w * w - 3 * d * d) * a1 * a1 * a1 + a1 * K * c2 + P * c3) / delta, a4 = c4 / 24;
  double c5 = (B * c3 + 12 * d * d * std::pow(a1, 4) + (18 * w * w - 18 * d * d) * a1 * a1 * c2 +
               (a1 * c3 + c2 * c2) * K + P * c4) /
              delta;
  double a5 = c5 / 120;
  double s0 = std::sqrt(d / w);
  // This is the 3x4 augmented system for the denominator coefficients q0..q2 of the admittance
  // approximation. Elimination leaves each solution in column 3.
  double A[3][4] = {{1 - s0, a1, a2, -a3}, {a1, a2, a3, -a4}, {a2, a3, a4, -a5}};
  if (!TXLgaussJordan(A, 1e-16)) return gaussFailure(1e-16);
  double q0 = A[0][3], q1 = A[1][3], q2 = A[2][3];
  double z2 = q2 + a1, z1 = a1 * q2 + q1 + a2, z0 = s0 * q0;
  // One root comes from the cubic, and the other two from the quotient x^2 + beta*x + gamma.
  double p1 = TXLcubicRoot(q2, q1, q0);
  double beta = q2 + p1, gamma = -q0 / p1;
  if (beta * beta - 4 * gamma < 0) {
    ENGprintf(stdout, "***** Two Imaginary Roots in Characteristic Admittance.\n");
    return E_PARMVAL;
  }
  // This evaluates sqrt(beta^2 - 4*gamma), scaled so the argument stays in range.
  double D = std::sqrt((beta * beta - 4 * gamma) * 1e-18) * 1e9;
  // The sign is chosen to avoid cancellation, and p3 follows from p2*p3 = gamma.
  double p2 = beta >= 0 ? -0.5 * (beta + D) : -0.5 * (beta - D);
  double p3 = gamma / p2;
  double p[3] = {p1, p2, p3}, r[3];
  for (int k = 0; k < 3; k++)
    r[k] = ((z2 - q2) * p[k] * p[k] + (z1 - q1) * p[k] + (z0 - q0)) / (3 * p[k] * p[k] + 2 * q2 * p[k] + q1);
  double Y0 = y->sqtCdL;
  y->h1C = 0;
  for (int k = 0; k < 3; k++) {
    // The residues are scaled by Y0 = sqrt(C/L), and h1C accumulates their sum.
    y->h1t[k].c = Y0 * r[k];
    y->h1t[k].x = p[k];
    y->h1C += y->h1t[k].c;
  }
  // Attenuation.
  double O = std::sqrt(L * C), m = (w + d) / 2, u = w * d - m * m;
  // taul is the delay length*sqrt(L*C) expressed in units of 1e-12 s.
  y->taul = length * O * 1e12;
  double alpha = O * m * length;
  double E1 = O * O * u * length / 2;
  double b2 = -3 * m * u, E2 = std::pow(O, 3) * b2 * length / 6;
  double b3 = -3 * u * u - 4 * m * b2, E3 = std::pow(O, 4) * b3 * length / 24;
  double b4 = -5 * m * b3 - 10 * u * b2, E4 = std::pow(O, 5) * b4 * length / 120;
  double E5 = std::pow(O, 6) * (-10 * b2 * b2 - 15 * u * b3 - 6 * m * b4) * length / 720;
  double E[6] = {0, E1, E2, E3, E4, E5}, g[6] = {1, 0, 0, 0, 0, 0};
  for (int n = 1; n <= 5; n++) {
    double s = 0;
    // This recursion gives the coefficients g of exp(-(E1*s + E2*s^2 + ... + E5*s^5)) term by
    // term, with g[0] = 1.
    for (int j = 1; j <= n; j++) s += j * (-E[j]) * g[n - j];
    g[n] = s / n;
  }
  double eps = std::exp(alpha - std::sqrt(R * G) * length);
  // A second Pade system is built from the g coefficients, with eps in place of the admittance's
  // s0.
  double Bm[3][4] = {{1 - eps, g[1], g[2], -g[3]}, {g[1], g[2], g[3], -g[4]}, {g[2], g[3], g[4], -g[5]}};
  if (!TXLgaussJordan(Bm, 1e-28)) return gaussFailure(1e-28);
  double u0 = Bm[0][3], u1 = Bm[1][3], u2 = Bm[2][3];
  // Dividing by powers of O converts the solved coefficients back to unscaled s.
  double S = u2 / O, U = u1 / (O * O), X = u0 / std::pow(O, 3);
  double V = (u2 + g[1]) / O, W = (g[1] * u2 + u1 + g[2]) / (O * O), Z = u0 * eps / std::pow(O, 3);
  double pc = TXLcubicRoot(S, U, X);
  double bp = S + pc, dp = bp * bp + 4 * X / pc;
  double e, b;
  auto N = [&](double x) { return (V - S) * x * x + (W - U) * x + (Z - X); };
  auto Qp = [&](double x) { return 3 * x * x + 2 * S * x + U; };
  double kc = N(pc) / Qp(pc), gg, hh;
  // A negative discriminant gives a complex pair e ± j*b. gg and hh are then the real and
  // imaginary parts of the residue, computed by complex division of N by Q'.
  if (dp < 0) {
    ENGprintf(stdout, "***** Two Imaginary Roots.\n");
    y->complexPair = 1;
    e = -bp / 2;
    b = std::sqrt(-dp) / 2;
    double A0 = e * e - b * b, Dr = 3 * A0 + 2 * S * e + U, Di = 6 * e * b + 2 * S * b;
    double Nr = (V - S) * A0 + (W - U) * e + (Z - X), Ni = 2 * (V - S) * e * b + (W - U) * b;
    gg = (Di * Ni + Dr * Nr) / (Dr * Dr + Di * Di);
    hh = (Dr * Ni - Nr * Di) / (Dr * Dr + Di * Di);
  } else {
    y->complexPair = 0;
    // Otherwise the same cancellation-free quadratic as above gives the real roots e and b, with b
    // = (-X/pc)/e.
    double Dd = std::sqrt(dp * 1e-16) * 1e8;
    e = bp >= 0 ? -0.5 * (bp + Dd) : -0.5 * (bp - Dd);
    b = (-X / pc) / e;
    gg = N(e) / Qp(e);
    hh = N(b) / Qp(b);
  }
  double att = std::exp(-alpha);
  double h2c[3] = {kc, gg, hh}, h2x[3] = {pc, e, b};
  for (int k = 0; k < 3; k++) {
    y->h2t[k].c = att * h2c[k];
    y->h2t[k].x = h2x[k];
  }
  y->h2aten = att;
  double Cc[6];
  if (!y->complexPair) {
    // Each h3 coefficient combines an admittance residue with the attenuation poles. The
    // complex-pair branch below folds the pair into one real and one imaginary coefficient.
    for (int k = 0; k < 3; k++) Cc[k] = r[k] * (1 + kc / (p[k] - pc) + gg / (p[k] - e) + hh / (p[k] - b));
    double s4 = 1, s5 = 1, s6 = 1;
    for (int k = 0; k < 3; k++) {
      s4 += r[k] / (pc - p[k]);
      s5 += r[k] / (e - p[k]);
      s6 += r[k] / (b - p[k]);
    }
    Cc[3] = kc * s4;
    Cc[4] = gg * s5;
    Cc[5] = hh * s6;
  } else {
    for (int k = 0; k < 3; k++)
      Cc[k] = r[k] * (1 + kc / (p[k] - pc) + 2 * (gg * (p[k] - e) - hh * b) / ((p[k] - e) * (p[k] - e) + b * b));
    double s4 = 1;
    for (int k = 0; k < 3; k++) s4 += r[k] / (pc - p[k]);
    Cc[3] = kc * s4;
    Cc[4] = gg;
    Cc[5] = hh;
    for (int k = 0; k < 3; k++) {
      double de = (e - p[k]) * (e - p[k]) + b * b;
      Cc[4] += r[k] * (gg * (e - p[k]) + hh * b) / de;
      Cc[5] += r[k] * (hh * (e - p[k]) - gg * b) / de;
    }
  }
  double h3x[6] = {p1, p2, p3, pc, e, b};
  for (int k = 0; k < 6; k++) {
    y->h3t[k].c = Cc[k] * Y0 * att;
    y->h3t[k].x = h3x[k];
  }
  y->h3aten = Y0 * att;
  return OK;
}

int setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int*) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    TXLmodel* m = reinterpret_cast<TXLmodel*>(gm);
    // The model parameters are checked in the order R, G, L, C, length, and only the first missing
    // one is reported.
    const char* missing = !m->rGiven   ? "model %s: lossy line series resistance not given"
                          : !m->gGiven ? "model %s: lossy line parallel conductance not given"
                          : !m->lGiven ? "model %s: lossy line series inductance not given"
                          : !m->cGiven ? "model %s: lossy line parallel capacitance not given"
                          : !m->lengthGiven ? "model %s: lossy line length must be given"
                                            : nullptr;
    if (missing) {
      DEVreport(ERR_FATAL, missing, gm->GENmodName);
      return E_BADPARM;
    }
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      TXLinstance* h = reinterpret_cast<TXLinstance*>(g);
      CKTnodeEntry* node = nullptr;
      int err = CKTmakeCurNode(ckt, &node, g->GENname, "branch1");
      if (err) return err;
      h->branch1 = node->number;
      err = CKTmakeCurNode(ckt, &node, g->GENname, "branch2");
      if (err) return err;
      h->branch2 = node->number;
      DEVelem e[14];
      int n = TXLelements(h, e);
      for (int k = 0; k < n; k++)
        if (!DEVgetElement(matrix, e[k].ptr, e[k].row, e[k].col)) return E_NOMEM;
      h->nearName = CKTnodeName(ckt, TXLnear(h));
      h->farName = CKTnodeName(ckt, h->farNode);
      // Lines of an earlier set-up are replaced.
      if (h->accepted) TXLfreeHistory(h->accepted);
      tfree(h->accepted);
      tfree(h->working);
      h->accepted = TMALLOC(TXLline, 1);
      h->working = TMALLOC(TXLline, 1);
      h->historyStarted = false;
      // The node table is created once and then kept across set-ups. Both line records point to
      // the same near and far entries.
      if (!h->nodes) h->nodes = TXLtableOf(ckt);
      TXLnode* vi = TXLfindNode(h->nodes, h->nearName);
      TXLnode* vo = TXLfindNode(h->nodes, h->farName);
      h->accepted->viNode = h->working->viNode = vi;
      h->accepted->voNode = h->working->voNode = vo;
      // An instance length overrides the model length, and zero is rejected.
      double length = h->lengthGiven ? h->length : m->length;
      if (length == 0.0) {
        ENGprintf(stderr, "(Error) transmission line of zero length\n");
        return E_PARMVAL;
      }
      // L is floored at 1e-12, which keeps R/L and sqrt(C/L) finite.
      double L = std::max(m->L, 1e-12);
      TXLline* y = h->accepted;
      y->sqtCdL = std::sqrt(m->C / L);
      // For example, R = 0.1 with L = 1e-7 gives R/L = 1e6, which is not below 5e5, so the lossy
      // approximation is used.
      if (m->R / L < 5e5 && m->G < 0.01) {
        y->lossless = 1;
        y->taul = std::sqrt(m->C * L) * length * 1e12;
        y->h2aten = 1.0;
        y->h3aten = y->sqtCdL;
        y->h1C = 0.0;
      } else {
        y->lossless = 0;
        err = lossyApproximation(y, m->R, L, m->G, m->C, length);
        if (err) return err;
      }
      // The working record takes every computed value, but keeps its own node pointers, history
      // and dc1/dc2.
      TXLcopyLine(y, h->working);
    }
  }
  return OK;
}

int unsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<TXLmodel, TXLinstance>(models, [&](TXLmodel*, TXLinstance* h) {
    DEVdeleteEquation(ckt, &h->branch2);
    DEVdeleteEquation(ckt, &h->branch1);
    // The line records and their history stay allocated. Only the equations are removed, and the
    // history is marked as not started.
    h->historyStarted = false;
  });
  return OK;
}

SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "TransLine";
  d.DEVpublic.description = "Simple Lossy Transmission Line";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  d.DEVparam = param;
  d.DEVmodParam = modParam;
  d.DEVload = TXLload;
  d.DEVsetup = setup;
  d.DEVunsetup = unsetup;
  // One function serves both as the transient load and as the AC load.
  d.DEVacLoad = TXLload;
  d.DEVdelete = TXLdelete;
  d.DEVask = ask;
  d.DEVmodAsk = modAsk;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = DEVbindCSC<TXLmodel, TXLinstance, TXLelements>;
  d.DEVbindCSCComplex = DEVbindCSCComplex<TXLmodel, TXLinstance, TXLelements>;
  d.DEVbindCSCComplexToReal = DEVbindCSCComplexToReal<TXLmodel, TXLinstance, TXLelements>;
  return d;
}();

}  // namespace

// There are 14 entries, matching the size of e[] in setup. Set-up and the CSC bindings share this
// list.
int TXLelements(TXLinstance* h, DEVelem* out) {
  int n = TXLnear(h), f = h->farNode, b1 = h->branch1, b2 = h->branch2;
  int k = 0;
  out[k++] = {&h->nearNear, n, n};
  out[k++] = {&h->nearFar, n, f};
  out[k++] = {&h->farNear, f, n};
  out[k++] = {&h->farFar, f, f};
  out[k++] = {&h->b1Near, b1, n};
  out[k++] = {&h->b2Far, b2, f};
  out[k++] = {&h->farB2, f, b2};
  out[k++] = {&h->nearB1, n, b1};
  out[k++] = {&h->b1B1, b1, b1};
  out[k++] = {&h->b2B2, b2, b2};
  out[k++] = {&h->b1Far, b1, f};
  out[k++] = {&h->b2Near, b2, n};
  out[k++] = {&h->b1B2, b1, b2};
  out[k++] = {&h->b2B1, b2, b1};
  return k;
}

void TXLfreeHistory(TXLline* line) {
  for (TXLpoint* p = line->head; p;) {
    TXLpoint* next = p->next;
    tfree(p);
    p = next;
  }
  line->head = line->tail = nullptr;
}

int TXLcopyLine(TXLline* from, TXLline* to) {
  TXLnode* vi = to->viNode;
  TXLnode* vo = to->voNode;
  TXLpoint* head = to->head;
  TXLpoint* tail = to->tail;
  double dc1 = to->dc1, dc2 = to->dc2;
  *to = *from;
  to->viNode = vi;
  to->voNode = vo;
  to->head = head;
  to->tail = tail;
  to->dc1 = dc1;
  to->dc2 = dc2;
  // Both records must end at the same history point; otherwise E_PANIC is returned after the copy.
  if (from->tail != to->tail) return E_PANIC;
  // Points older than the source's head are no longer needed by either copy.
  while (to->head && from->head && to->head->time < from->head->time) {
    TXLpoint* next = to->head->next;
    tfree(to->head);
    to->head = next;
  }
  return OK;
}

int TXLdelete(GENinstance* inst) {
  TXLinstance* h = reinterpret_cast<TXLinstance*>(inst);
  if (h->accepted) TXLfreeHistory(h->accepted);
  tfree(h->accepted);
  tfree(h->working);
  h->accepted = h->working = nullptr;
  // The node table is released here, on delete, and not on unsetup.
  TXLreleaseTable(h->nodes);
  h->nodes = nullptr;
  return OK;
}

SPICEdev* get_txl_info() { return &record; }
int TXLregister() { return DEVregisterBuiltin("TransLine", get_txl_info); }
