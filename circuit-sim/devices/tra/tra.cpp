// The lossless transmission line: record, parameters, set-up and unsetup, temperature,
// binding and delete.
#include "tra.h"

#include "alloc.h"
#include "tradefs.h"

// These are defined with the other line loads and are installed in the record below.
int TRAload(GENmodel* models, CKTcircuit* ckt);
int TRAacLoad(GENmodel* models, CKTcircuit* ckt);
int TRAtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep);
int TRAaccept(CKTcircuit* ckt, GENmodel* models);

namespace {

// These are the parameter ids that param() and ask() dispatch on. The node and delay-table ids are
// only answered by ask().
enum : int {
  Z0 = 1, TD = 2, NL = 3, FREQ = 4, V1 = 5, I1 = 6, V2 = 7, I2 = 8, IC = 9, REL = 10, ABS = 11, POS1 = 12,
  NEG1 = 13, POS2 = 14, NEG2 = 15, DELAYS = 18,
};

// Each row comes from tra.def, expanded through DEV_PARM_ROW.
IFparm instanceTable[] = {
#define TRA_INST DEV_PARM_ROW
#include "tra.def"
#undef TRA_INST
};
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
// The line has no model parameters, so the record gives no model table.
int modelCount = 0;
int terminalCount = 4;
const char* const terminalNames[] = {"P1+", "P1-", "P2+", "P2-"};
int instanceSize = sizeof(TRAinstance);
int modelSize = sizeof(TRAmodel);

// This is the single list of 22 matrix elements, matching the size of e[] in setup. It pairs each
// pointer field with its row and column equation. Set-up allocates from it, and the DEVbindCSC
// bindings below re-point the same fields.
int elements(TRAinstance* h, DEVelem* out) {
  int p1 = TRApos1(h), n1 = h->negNode1, p2 = h->posNode2, n2 = h->negNode2;
  int i1 = h->intNode1, i2 = h->intNode2, b1 = h->brEq1, b2 = h->brEq2;
  int k = 0;
  out[k++] = {&h->ibr1Ibr2, b1, b2};
  out[k++] = {&h->ibr1Int1, b1, i1};
  out[k++] = {&h->ibr1Neg1, b1, n1};
  out[k++] = {&h->ibr1Neg2, b1, n2};
  out[k++] = {&h->ibr1Pos2, b1, p2};
  out[k++] = {&h->ibr2Ibr1, b2, b1};
  out[k++] = {&h->ibr2Int2, b2, i2};
  out[k++] = {&h->ibr2Neg1, b2, n1};
  out[k++] = {&h->ibr2Neg2, b2, n2};
  out[k++] = {&h->ibr2Pos1, b2, p1};
  out[k++] = {&h->int1Ibr1, i1, b1};
  out[k++] = {&h->int1Int1, i1, i1};
  out[k++] = {&h->int1Pos1, i1, p1};
  out[k++] = {&h->int2Ibr2, i2, b2};
  out[k++] = {&h->int2Int2, i2, i2};
  out[k++] = {&h->int2Pos2, i2, p2};
  out[k++] = {&h->neg1Ibr1, n1, b1};
  out[k++] = {&h->neg2Ibr2, n2, b2};
  out[k++] = {&h->pos1Int1, p1, i1};
  out[k++] = {&h->pos1Pos1, p1, p1};
  out[k++] = {&h->pos2Int2, p2, i2};
  out[k++] = {&h->pos2Pos2, p2, p2};
  return k;
}

int param(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  TRAinstance* h = reinterpret_cast<TRAinstance*>(inst);
  double v = value->rValue;
  switch (id) {
    case Z0: h->imped = v; h->impedGiven = true; return OK;
    case TD: h->td = v; h->tdGiven = true; return OK;
    case NL: h->nl = v; h->nlGiven = true; return OK;
    case FREQ: h->f = v; h->fGiven = true; return OK;
    case V1: h->initVolt1 = v; h->v1Given = true; return OK;
    case I1: h->initCur1 = v; h->i1Given = true; return OK;
    case V2: h->initVolt2 = v; h->v2Given = true; return OK;
    case I2: h->initCur2 = v; h->i2Given = true; return OK;
    case IC: {
      int n = value->v.numValue;
      // A vector of one to four values fills V1, I1, V2, I2 in that order. For example, n = 2 sets
      // only initVolt1 and initCur1; any other count is rejected.
      if (n < 1 || n > 4) return E_BADPARM;
      double* dst[4] = {&h->initVolt1, &h->initCur1, &h->initVolt2, &h->initCur2};
      for (int k = 0; k < n; k++) *dst[k] = value->v.vec.rVec[k];
      return OK;
    }
    case REL: h->reltol = v; h->reltolGiven = true; return OK;
    case ABS: h->abstol = v; h->abstolGiven = true; return OK;
    default: return E_BADPARM;
  }
}

int ask(CKTcircuit*, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  TRAinstance* h = reinterpret_cast<TRAinstance*>(inst);
  switch (id) {
    case Z0: value->rValue = h->imped; return OK;
    case TD: value->rValue = h->td; return OK;
    case NL: value->rValue = h->nl; return OK;
    case FREQ: value->rValue = h->f; return OK;
    case V1: value->rValue = h->initVolt1; return OK;
    case I1: value->rValue = h->initCur1; return OK;
    case V2: value->rValue = h->initVolt2; return OK;
    case I2: value->rValue = h->initCur2; return OK;
    case REL: value->rValue = h->reltol; return OK;
    case ABS: value->rValue = h->abstol; return OK;
    // Terminal queries return equation numbers through iValue, not rValue.
    case POS1: value->iValue = TRApos1(h); return OK;
    case NEG1: value->iValue = h->negNode1; return OK;
    case POS2: value->iValue = h->posNode2; return OK;
    case NEG2: value->iValue = h->negNode2; return OK;
    case DELAYS: {
      // The table as one flat sequence, as many values as the newest index.
      int n = h->delays ? h->sizeDelay : 0;
      value->v.numValue = n;
      // The caller receives a freshly allocated vector holding the first sizeDelay doubles of the
      // flat table.
      value->v.vec.rVec = n > 0 ? TMALLOC(double, n) : nullptr;
      for (int k = 0; k < n; k++) value->v.vec.rVec[k] = h->delays[k];
      return OK;
    }
    default: return E_BADPARM;
  }
}

int makeNode(CKTcircuit* ckt, GENinstance* g, int* number, const char* suffix) {
  // A number already assigned by an earlier set-up is kept, so repeated set-ups do not create new
  // equations.
  if (*number != 0) return OK;
  CKTnodeEntry* node = nullptr;
  int err = CKTmakeVoltNode(ckt, &node, g->GENname, suffix);
  if (err) return err;
  *number = node->number;
  return OK;
}

int setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int*) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      TRAinstance* h = reinterpret_cast<TRAinstance*>(g);
      // Each instance gets four equations: two branch currents and two internal nodes. The first
      // failure stops the set-up.
      int err = makeNode(ckt, g, &h->brEq1, "i1");
      if (!err) err = makeNode(ckt, g, &h->brEq2, "i2");
      if (!err) err = makeNode(ckt, g, &h->intNode1, "int1");
      if (!err) err = makeNode(ckt, g, &h->intNode2, "int2");
      if (err) return err;
      // A table left by an earlier set-up is replaced, not leaked.
      tfree(h->delays);
      // The 15 doubles hold five (time, excitation 1, excitation 2) triples, which is room for
      // allocDelay + 1 = 5 triples. sizeDelay 0 means only index 0 exists.
      h->delays = TMALLOC(double, 15);
      h->allocDelay = 4;
      h->sizeDelay = 0;
      DEVelem e[22];
      int n = elements(h, e);
      // Every element is allocated before the z0 check below, so a missing z0 fails only after
      // allocation.
      for (int k = 0; k < n; k++)
        if (!DEVgetElement(matrix, e[k].ptr, e[k].row, e[k].col)) return E_NOMEM;
      // With the defaults nl = 0.25 and f = 1e9, temperature() derives td = 2.5e-10 s when td is
      // not given.
      if (!h->nlGiven) h->nl = 0.25;
      if (!h->fGiven) h->f = 1e9;
      // Both slope tolerances default to 1.0, which makes slopeChanged in the loads require a
      // large change.
      if (!h->reltolGiven) h->reltol = 1.0;
      if (!h->abstolGiven) h->abstol = 1.0;
      if (!h->impedGiven) {
        DEVreport(ERR_FATAL, "%s: transmission line z0 must be given", g->GENname);
        return E_BADPARM;
      }
    }
  return OK;
}

int unsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<TRAmodel, TRAinstance>(models, [&](TRAmodel*, TRAinstance* h) {
    // The equations are removed in the reverse order of their creation in setup.
    DEVdeleteEquation(ckt, &h->intNode2);
    DEVdeleteEquation(ckt, &h->intNode1);
    DEVdeleteEquation(ckt, &h->brEq2);
    DEVdeleteEquation(ckt, &h->brEq1);
    // The delay table belongs to one set-up.
    tfree(h->delays);
    h->delays = nullptr;
    h->sizeDelay = 0;
    h->allocDelay = 0;
  });
  return OK;
}

int temperature(GENmodel* models, CKTcircuit*) {
  DEVforEach<TRAmodel, TRAinstance>(models, [](TRAmodel*, TRAinstance* h) {
    // A given td takes precedence over nl and f.
    if (!h->tdGiven) h->td = h->nl / h->f;
    // For z0 = 50 ohms this gives 0.02 S, which stampEnds places at each end.
    h->conduct = 1.0 / h->imped;
  });
  return OK;
}

int deleteInstance(GENinstance* inst) {
  TRAinstance* h = reinterpret_cast<TRAinstance*>(inst);
  tfree(h->delays);
  h->delays = nullptr;
  return OK;
}

SPICEdev record = [] {
  // Value-initialization leaves every hook not set below null. The line has no pole-zero load, so
  // the verifier's pole-zero comparison is skipped for it.
  SPICEdev d{};
  d.DEVpublic.name = "Tranline";
  d.DEVpublic.description = "Lossless transmission line";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVparam = param;
  d.DEVload = TRAload;
  d.DEVsetup = setup;
  // The pole-zero set-up is the same function as the ordinary set-up.
  d.DEVpzSetup = setup;
  d.DEVunsetup = unsetup;
  d.DEVtemperature = temperature;
  d.DEVtrunc = TRAtrunc;
  d.DEVacLoad = TRAacLoad;
  d.DEVaccept = TRAaccept;
  d.DEVdelete = deleteInstance;
  d.DEVask = ask;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = DEVbindCSC<TRAmodel, TRAinstance, elements>;
  d.DEVbindCSCComplex = DEVbindCSCComplex<TRAmodel, TRAinstance, elements>;
  d.DEVbindCSCComplexToReal = DEVbindCSCComplexToReal<TRAmodel, TRAinstance, elements>;
  return d;
}();

}  // namespace

SPICEdev* get_tra_info() { return &record; }
// The device is registered under the same name as the record's public name.
int TRAregister() { return DEVregisterBuiltin("Tranline", get_tra_info); }
