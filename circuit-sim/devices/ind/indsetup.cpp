// Inductor set-up (with the coil-geometry inductance), unsetup and temperature.
#include <cmath>

#include "inddefs.h"
#include "devsens.h"

namespace {

// Lundin's correction of the long-coil formula for a coil of diameter-to-length ratio x.
double lundin(double x) {
  // Uses one rational approximation for ratios below 1 and the log(4x) form from 1 upward.
  double x2 = x * x, x4 = x2 * x2;
  if (x < 1.0) return (1 + 0.383901 * x2 + 0.017108 * x4) / (1 + 0.258952 * x2) - 4 * x / 9.424777962;
  return 2 / (3.141592654 * x) *
         ((std::log(4 * x) - 0.5) * (1 + 0.383901 / x2 + 0.017108 / x4) / (1 + 0.258952 / x2) + 0.093842 / x2 +
          0.002029 / x4 - 0.000801 / (x2 * x4));
}

// Fills model defaults, then derives specInd and ind in a fixed order. A given diameter overrides
// csect. specInd is mu times a constant times csect/length, and is 0 without a positive length.
// Lundin's factor scales it only when the length and a cross-section or diameter were given. ind
// becomes nt²·specInd unless ind was given.
void modelDefaults(INDmodel* m, CKTcircuit* ckt) {
  if (!m->tnomGiven) m->tnom = ckt->CKTnominalTemp;
  if (!m->tc1Given) m->tc1 = 0;
  if (!m->tc2Given) m->tc2 = 0;
  if (!m->csectGiven) m->csect = 0;
  if (!m->diaGiven) m->dia = 0;
  if (!m->lengthGiven) m->length = 0;
  if (!m->ntGiven) m->nt = 0;
  if (!m->muGiven) m->mu = 1;
  // For example, dia = 2e-3 gives csect = π·4e-6/4 ≈ 3.14e-6.
  if (m->diaGiven) m->csect = 3.141592654 * m->dia * m->dia / 4;
  if (!m->lengthGiven)
    m->specInd = 0;
  else
    m->specInd = m->length > 0 ? m->mu * 1.2566370614359173e-6 * m->csect / m->length : 0;
  if (m->lengthGiven && (m->csectGiven || m->diaGiven)) {
    double factor = 1.0;
    // Below these limits the factor stays 1 and only a warning is written.
    if (m->csect < 1e-12 || m->length < 1e-6) {
      ENGprintf(stderr, "Warning: coil geometries too small (< 1um length dimensions),\n");
      ENGprintf(stderr, "    Lundin's correction factor will not be calculated\n");
    } else {
      // The diameter is recovered as 2·sqrt(csect/π), so this also works when only csect was
      // given. For csect = π·1e-6 and length = 4e-3, x = 2e-3/4e-3 = 0.5.
      factor = lundin(2 * std::sqrt(m->csect / 3.141592654) / m->length);
    }
    m->specInd *= factor;
  }
  if (!m->indGiven) m->ind = m->nt * m->nt * m->specInd;
}

}  // namespace

// Lists the five matrix entries an inductor stamps: positive and negative node against the branch,
// the reverse pair, and the branch diagonal. Returns 5, which must match the e[5] array in
// INDsetup.
int INDelements(INDinstance* h, DEVelem* out) {
  int p = INDpos(h), n = h->negNode, br = h->branch;
  out[0] = {&h->posBr, p, br};
  out[1] = {&h->negBr, n, br};
  out[2] = {&h->brNeg, br, n};
  out[3] = {&h->brPos, br, p};
  out[4] = {&h->brBr, br, br};
  return 5;
}

// Applies model defaults before the instances. Each instance then reserves 2 state slots plus
// DEVsenTranStates(ckt), creates its branch equation, clears the system links MUTtemp relies on,
// and allocates its matrix elements. Returns E_NOMEM on the first element that cannot be obtained.
int INDsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    modelDefaults(reinterpret_cast<INDmodel*>(gm), ckt);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      INDinstance* h = reinterpret_cast<INDinstance*>(g);
      h->gen.GENstate = *states;
      *states += 2 + DEVsenTranStates(ckt);
      int err = DEVmakeBranch(ckt, g, &h->branch);
      if (err) return err;
      h->system = nullptr;
      h->systemNext = nullptr;
      h->systemIndex = 0;
      DEVelem e[5];
      INDelements(h, e);
      for (auto& el : e)
        if (!DEVgetElement(matrix, el.ptr, el.row, el.col)) return E_NOMEM;
    }
  }
  return OK;
}

int INDunsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<INDmodel, INDinstance>(models, [&](INDmodel*, INDinstance* h) { DEVdeleteEquation(ckt, &h->branch); });
  return OK;
}

// Computes each instance's working inductance. An instance-given value wins; otherwise it uses the
// model's ind, or model specInd·nt² when the instance gives nt. The result is then scaled by 1 +
// tc1·dT + tc2·dT² and by scale. For example, tc1 = 0.01, tc2 = 0 and dT = 10 turn l0 = 1e-6 into
// 1.1e-6.
int INDtemp(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<INDmodel, INDinstance>(models, [&](INDmodel* m, INDinstance* h) {
    DEVinstanceTemperature(ckt, &h->gen, &h->temp, h->tempGiven, &h->dtemp, h->dtempGiven);
    if (!h->scaleGiven) h->scale = 1.0;
    if (!h->mGiven) h->m = 1.0;
    double l0;
    if (!h->ntGiven) {
      h->nt = 0;
      l0 = h->indGiven ? h->indGivenValue : m->ind;
    } else {
      l0 = h->indGiven ? h->indGivenValue : m->specInd * h->nt * h->nt;
    }
    double dT = h->temp + h->dtemp - m->tnom;
    // Instance temperature coefficients override the model's one by one.
    double tc1 = h->tc1Given ? h->tc1 : m->tc1;
    double tc2 = h->tc2Given ? h->tc2 : m->tc2;
    h->inductance = (1 + tc1 * dT + tc2 * dT * dT) * l0 * h->scale;
  });
  return OK;
}
