// The lossy transmission line: record, parameters, set-up with the line-kind
// classification, temperature constants, unsetup, delete and binding.
#include "ltra.h"

#include <cmath>
#include <utility>

#include "alloc.h"
#include "ltradefs.h"

namespace {

// Both tables come from ltra.def: one row macro becomes DEV_PARM_ROW and the other expands to
// nothing, so each table holds only instance rows or only model rows.
IFparm instanceTable[] = {
#define LTRA_INST DEV_PARM_ROW
#define LTRA_MOD(...)
#include "ltra.def"
#undef LTRA_INST
#undef LTRA_MOD
};
IFparm modelTable[] = {
#define LTRA_INST(...)
#define LTRA_MOD DEV_PARM_ROW
#include "ltra.def"
#undef LTRA_INST
#undef LTRA_MOD
};
// The counts follow the table sizes and are published through pointers in record.
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
int terminalCount = 4;
const char* const terminalNames[] = {"P1+", "P1-", "P2+", "P2-"};
int instanceSize = sizeof(LTRAinstance);
int modelSize = sizeof(LTRAmodel);

// Fills the 20 entries as (pointer, row, column). Rows b1 and b2 are the two branch equations, and
// the rest are the couplings into the port nodes and the node diagonals. Setup allocates them and
// the bind templates reuse the list, so its length must stay 20 to fit setup's array.
int elements(LTRAinstance* h, DEVelem* out) {
  int p1 = LTRApos1(h), n1 = h->negNode1, p2 = h->posNode2, n2 = h->negNode2, b1 = h->brEq1, b2 = h->brEq2;
  int k = 0;
  out[k++] = {&h->ibr1Pos1, b1, p1};
  out[k++] = {&h->ibr1Neg1, b1, n1};
  out[k++] = {&h->ibr1Pos2, b1, p2};
  out[k++] = {&h->ibr1Neg2, b1, n2};
  out[k++] = {&h->ibr1Ibr1, b1, b1};
  out[k++] = {&h->ibr1Ibr2, b1, b2};
  out[k++] = {&h->ibr2Pos1, b2, p1};
  out[k++] = {&h->ibr2Neg1, b2, n1};
  out[k++] = {&h->ibr2Pos2, b2, p2};
  out[k++] = {&h->ibr2Neg2, b2, n2};
  out[k++] = {&h->ibr2Ibr1, b2, b1};
  out[k++] = {&h->ibr2Ibr2, b2, b2};
  out[k++] = {&h->pos1Ibr1, p1, b1};
  out[k++] = {&h->neg1Ibr1, n1, b1};
  out[k++] = {&h->pos2Ibr2, p2, b2};
  out[k++] = {&h->neg2Ibr2, n2, b2};
  out[k++] = {&h->pos1Pos1, p1, p1};
  out[k++] = {&h->neg1Neg1, n1, n1};
  out[k++] = {&h->pos2Pos2, p2, p2};
  out[k++] = {&h->neg2Neg2, n2, n2};
  return k;
}

// Ids 6 to 9 set one initial value together with its given flag. Id 10 copies a vector of 1 to 4
// values in the order v1, i1, v2, i2, without setting the flags; for example, a 2-vector sets only
// initVolt1 and initCur1. Any other length is refused before anything is written.
int param(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  LTRAinstance* h = reinterpret_cast<LTRAinstance*>(inst);
  double v = value->rValue;
  switch (id) {
    case 6: h->initVolt1 = v; h->v1Given = true; return OK;
    case 7: h->initCur1 = v; h->i1Given = true; return OK;
    case 8: h->initVolt2 = v; h->v2Given = true; return OK;
    case 9: h->initCur2 = v; h->i2Given = true; return OK;
    case 10: {
      int n = value->v.numValue;
      if (n < 1 || n > 4) return E_BADPARM;
      double* dst[4] = {&h->initVolt1, &h->initCur1, &h->initVolt2, &h->initCur2};
      for (int k = 0; k < n; k++) *dst[k] = value->v.vec.rVec[k];
      return OK;
    }
    default: return E_BADPARM;
  }
}

// Id 0 is accepted and ignored. The option ids store the id itself, so stepLimit and howToInterp
// hold the chosen option id. Ids 46 and 47 can only switch their flags on, and 42 and 43 have no
// given flag; setup treats 0 as unset.
int modParam(int id, IFvalue* value, GENmodel* inModel) {
  LTRAmodel* m = reinterpret_cast<LTRAmodel*>(inModel);
  double v = value->rValue;
  switch (id) {
    case 0: return OK;
    case 1: m->R = v; m->rGiven = true; return OK;
    case 2: m->L = v; m->lGiven = true; return OK;
    case 3: m->G = v; m->gGiven = true; return OK;
    case 4: m->C = v; m->cGiven = true; return OK;
    case 5: m->length = v; m->lengthGiven = true; return OK;
    case 11: m->reltol = v; m->reltolGiven = true; return OK;
    case 12: m->abstol = v; m->abstolGiven = true; return OK;
    case 42: m->stLineReltol = v; return OK;
    case 43: m->stLineAbstol = v; return OK;
    case LTRA_NOCONTROL: m->lteConType = id; return OK;
    case LTRA_STEPLIMIT: case LTRA_NOSTEPLIMIT: m->stepLimit = id; return OK;
    case LTRA_LININTERP: case LTRA_QUADINTERP: case LTRA_MIXEDINTERP: m->howToInterp = id; return OK;
    case 46: m->truncNR = true; return OK;
    case 47: m->truncDontCut = true; return OK;
    default: return E_BADPARM;
  }
}

// Ids 13 to 16 return the four terminal node numbers as integers.
int ask(CKTcircuit*, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  LTRAinstance* h = reinterpret_cast<LTRAinstance*>(inst);
  switch (id) {
    case 6: value->rValue = h->initVolt1; return OK;
    case 7: value->rValue = h->initCur1; return OK;
    case 8: value->rValue = h->initVolt2; return OK;
    case 9: value->rValue = h->initCur2; return OK;
    case 13: value->iValue = LTRApos1(h); return OK;
    case 14: value->iValue = h->negNode1; return OK;
    case 15: value->iValue = h->posNode2; return OK;
    case 16: value->iValue = h->negNode2; return OK;
    default: return E_BADPARM;
  }
}

// Id 0 always answers 1. Asking any option id returns the stored choice, so asking LTRA_LININTERP
// on a quadratic line answers LTRA_QUADINTERP.
int modAsk(CKTcircuit*, GENmodel* inModel, int id, IFvalue* value) {
  LTRAmodel* m = reinterpret_cast<LTRAmodel*>(inModel);
  switch (id) {
    case 0: value->iValue = 1; return OK;
    case 1: value->rValue = m->R; return OK;
    case 2: value->rValue = m->L; return OK;
    case 3: value->rValue = m->G; return OK;
    case 4: value->rValue = m->C; return OK;
    case 5: value->rValue = m->length; return OK;
    case 11: value->rValue = m->reltol; return OK;
    case 12: value->rValue = m->abstol; return OK;
    case 42: value->rValue = m->stLineReltol; return OK;
    case 43: value->rValue = m->stLineAbstol; return OK;
    case LTRA_NOCONTROL: value->iValue = m->lteConType; return OK;
    case LTRA_STEPLIMIT: case LTRA_NOSTEPLIMIT: value->iValue = m->stepLimit; return OK;
    case LTRA_LININTERP: case LTRA_QUADINTERP: case LTRA_MIXEDINTERP: value->iValue = m->howToInterp; return OK;
    case 46: value->iValue = m->truncNR; return OK;
    case 47: value->iValue = m->truncDontCut; return OK;
    default: return E_BADPARM;
  }
}

// R, L, G and C each count only when nonzero, and exactly four patterns are accepted. Any other
// pattern gets a fatal report and 0, which setup turns into E_BADPARM. For example, R and L alone
// give the RL message; L with G gives the G message (count 2); C alone gives the "at least two"
// message.
int classify(LTRAmodel* m) {
  bool r = m->R != 0, l = m->L != 0, g = m->G != 0, c = m->C != 0;
  int count = r + l + g + c;
  if (r && l && !g && c) return LTRA_RLC;
  if (r && !l && !g && c) return LTRA_RC;
  if (r && !l && g && !c) return LTRA_RG;
  if (!r && l && !g && c) return LTRA_LC;
  const char* msg = (r && l && !g && !c) ? "%s: RL line not supported yet"
                    : (g && count > 1)   ? "%s: Nonzero G (except RG) line not supported yet"
                                         : "%s: At least two of R,L,G,C must be specified and nonzero";
  DEVreport(ERR_FATAL, msg, m->gen.GENmodName);
  return 0;
}

// Per model it fills defaults, checks and classifies the line, then per instance creates the two
// branch equations and allocates the entries. It also serves as the pole-zero setup.
int setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int*) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    LTRAmodel* m = reinterpret_cast<LTRAmodel*>(gm);
    // These are the line's own slope-change tolerances, used by accept and trunc.
    if (!m->reltolGiven) m->reltol = 1.0;
    if (!m->abstolGiven) m->abstol = 1.0;
    if (!m->rGiven) {
      DEVreport(ERR_WARNING, "%s: lossy line series resistance not given, assumed zero", gm->GENmodName);
      m->R = 0;
    }
    // For the straight-line tolerances, zero means unset, and they fall back to the circuit's
    // relative and current tolerances.
    if (m->stLineReltol == 0) m->stLineReltol = ckt->CKTrelativeTol;
    if (m->stLineAbstol == 0) m->stLineAbstol = ckt->CKTcurrentTol;
    // An explicit interpolation choice is kept even with trytocompact; only an unset one is picked
    // here.
    if (m->howToInterp == 0) {
      if (ckt->CKTmodelFlags & CKTM_TRYTOCOMPACT) {
        m->howToInterp = LTRA_LININTERP;
        DEVreport(ERR_WARNING, "%s: using linear interpolation because trytocompact option specified",
                  gm->GENmodName);
      } else {
        m->howToInterp = LTRA_QUADINTERP;
      }
    }
    // Anything other than NOSTEPLIMIT, including the unset 0, becomes STEPLIMIT. lteConType is
    // forced to NOCONTROL whatever was given.
    if (m->stepLimit != LTRA_NOSTEPLIMIT) m->stepLimit = LTRA_STEPLIMIT;
    m->lteConType = LTRA_NOCONTROL;
    if (!m->gGiven) m->G = 0;
    if (!m->lGiven) {
      DEVreport(ERR_WARNING, "%s: lossy line series inductance not given, assumed zero", gm->GENmodName);
      m->L = 0;
    }
    if (!m->cGiven) {
      // Processing continues with C = 0, and classify then accepts only an RG line.
      DEVreport(ERR_FATAL, "%s: lossy line parallel capacitance not given, assumed zero", gm->GENmodName);
      m->C = 0;
    }
    // A missing length returns at once; models earlier in the list keep what was already done.
    if (!m->lengthGiven) {
      DEVreport(ERR_FATAL, "%s: lossy line length must be given", gm->GENmodName);
      return E_BADPARM;
    }
    m->special = classify(m);
    if (!m->special) return E_BADPARM;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      LTRAinstance* h = reinterpret_cast<LTRAinstance*>(g);
      // A branch equation is created only while its number is still 0, so existing equations are
      // reused. The nodes are named after the instance with suffix i1 or i2.
      for (auto [num, suffix] : {std::pair<int*, const char*>{&h->brEq1, "i1"}, {&h->brEq2, "i2"}}) {
        if (*num != 0) continue;
        CKTnodeEntry* node = nullptr;
        int err = CKTmakeVoltNode(ckt, &node, g->GENname, suffix);
        if (err) return err;
        *num = node->number;
      }
      // Twenty slots match the count that elements returns; a failed allocation returns E_NOMEM.
      DEVelem e[20];
      int n = elements(h, e);
      for (int k = 0; k < n; k++)
        if (!DEVgetElement(matrix, e[k].ptr, e[k].row, e[k].col)) return E_NOMEM;
    }
  }
  return OK;
}

// Null pointers and instListSize 0 mark the histories as absent. LTRAtrunc checks v1 before
// reading them.
void freeHistories(LTRAinstance* h) {
  tfree(h->v1);
  tfree(h->i1);
  tfree(h->v2);
  tfree(h->i2);
  h->v1 = h->i1 = h->v2 = h->i2 = nullptr;
  h->instListSize = 0;
}

// Zeroing coeffsLen with the nulled arrays lets LTRAaccept size them again.
void freeCoeffs(LTRAmodel* m) {
  tfree(m->h1coeffs);
  tfree(m->h2coeffs);
  tfree(m->h3coeffs);
  m->h1coeffs = m->h2coeffs = m->h3coeffs = nullptr;
  m->coeffsLen = 0;
}

// Computes per-kind line constants, then drops each instance's histories so the next transient
// start allocates them again.
int temperature(GENmodel* models, CKTcircuit*) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    LTRAmodel* m = reinterpret_cast<LTRAmodel*>(gm);
    switch (m->special) {
      // For example, L = 1e-6, C = 1e-10 and length 1 give imped = 100 Ω and td = 1e-8 s; with R =
      // 10, beta = 5e6 and attenuation = e^-0.05 ≈ 0.951.
      case LTRA_RLC:
        m->imped = std::sqrt(m->L / m->C);
        m->admit = 1 / m->imped;
        m->td = std::sqrt(m->L * m->C) * m->length;
        m->alpha = m->beta = m->R / (2 * m->L);
        m->attenuation = std::exp(-m->beta * m->td);
        // The integral constants are set only for a positive R/L; otherwise they are all 0.
        if (m->alpha > 0) {
          m->intH1dash = -1;
          m->intH2 = 1 - m->attenuation;
          m->intH3dash = -m->attenuation;
        } else {
          m->intH1dash = m->intH2 = m->intH3dash = 0;
        }
        freeCoeffs(m);
        // LTRAtrunc reads maxSafeStep under the same truncDontCut condition.
        if (!m->truncDontCut) LTRAsafeStep(m);
        break;
      case LTRA_RC:
        // For RC, cByR feeds the AC load, and the integral constants are fixed at 0, 1 and 0.
        m->cByR = m->C / m->R;
        m->rclsqr = m->R * m->C * m->length * m->length;
        m->intH1dash = 0;
        m->intH2 = 1;
        m->intH3dash = 0;
        freeCoeffs(m);
        break;
      // RG stores nothing here; the loads recompute its constants through rgCoefficients.
      case LTRA_RG:
        break;
      case LTRA_LC:
        m->imped = std::sqrt(m->L / m->C);
        m->admit = 1 / m->imped;
        m->attenuation = 1;
        m->td = std::sqrt(m->L * m->C) * m->length;
        break;
      // An unclassified model fails here before its histories are touched.
      default:
        return E_BADPARM;
    }
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) freeHistories(reinterpret_cast<LTRAinstance*>(g));
  }
  return OK;
}

int unsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<LTRAmodel, LTRAinstance>(models, [&](LTRAmodel*, LTRAinstance* h) {
    // The equations are deleted in the reverse of their creation order.
    DEVdeleteEquation(ckt, &h->brEq2);
    DEVdeleteEquation(ckt, &h->brEq1);
  });
  return OK;
}

int deleteInstance(GENinstance* inst) {
  freeHistories(reinterpret_cast<LTRAinstance*>(inst));
  return OK;
}

int deleteModel(GENmodel* model) {
  freeCoeffs(reinterpret_cast<LTRAmodel*>(model));
  return OK;
}

// Built once by an immediately called lambda. terms and numNames both point at terminalCount, and
// setup is reused for pole-zero set-up.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "LTRA";
  d.DEVpublic.description = "Lossy transmission line";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  d.DEVparam = param;
  d.DEVmodParam = modParam;
  d.DEVload = LTRAload;
  d.DEVsetup = setup;
  d.DEVpzSetup = setup;
  d.DEVunsetup = unsetup;
  d.DEVtemperature = temperature;
  d.DEVtrunc = LTRAtrunc;
  d.DEVacLoad = LTRAacLoad;
  d.DEVaccept = LTRAaccept;
  d.DEVmodDelete = deleteModel;
  d.DEVdelete = deleteInstance;
  d.DEVask = ask;
  d.DEVmodAsk = modAsk;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = DEVbindCSC<LTRAmodel, LTRAinstance, elements>;
  d.DEVbindCSCComplex = DEVbindCSCComplex<LTRAmodel, LTRAinstance, elements>;
  d.DEVbindCSCComplexToReal = DEVbindCSCComplexToReal<LTRAmodel, LTRAinstance, elements>;
  return d;
}();

}  // namespace

SPICEdev* get_ltra_info() { return &record; }
// Registers the accessor under the name LTRA.
int LTRAregister() { return DEVregisterBuiltin("LTRA", get_ltra_info); }
