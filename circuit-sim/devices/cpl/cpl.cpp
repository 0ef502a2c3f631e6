// Coupled multiconductor lines: record, parameters, set-up of nodes and elements, unsetup,
// delete and binding.
#include "cpl.h"

#include <cstring>

#include "alloc.h"
#include "cpldefs.h"

namespace {

// Including cpl.def with CPL_MOD expanding to nothing keeps only the instance rows. The model
// table below does the reverse.
IFparm instanceTable[] = {
#define CPL_INST DEV_PARM_ROW
#define CPL_MOD(...)
#include "cpl.def"
#undef CPL_INST
#undef CPL_MOD
};
IFparm modelTable[] = {
#define CPL_INST(...)
#define CPL_MOD DEV_PARM_ROW
#include "cpl.def"
#undef CPL_INST
#undef CPL_MOD
};
// The counts are taken from the array sizes, so they follow whatever rows cpl.def supplies.
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
// The same count serves as both terms and numNames. The conductors themselves are named through
// the instance parameters.
int terminalCount = 2;
const char* const terminalNames[] = {"P+", "P-"};
int instanceSize = sizeof(CPLinstance);
int modelSize = sizeof(CPLmodel);

// Every element handle of an instance with its position.
template <class F>
void forElements(CPLinstance* h, F f) {
  // Each conductor gets eight handles, followed by six n×n cross blocks, for 8n + 6n² handles in
  // total. For n = 3 that is 24 + 54 = 78. Setup and the three bind functions all use this one
  // walk, so every handle is requested and rebound with the same row and column.
  int n = h->dimension;
  for (int j = 0; j < n; j++) {
    int p = h->posNodes[j], q = h->negNodes[j], b1 = h->branch1[j], b2 = h->branch2[j];
    f(&h->b1b1[j], b1, b1);
    f(&h->b2b2[j], b2, b2);
    f(&h->pB1[j], p, b1);
    f(&h->nB2[j], q, b2);
    f(&h->pp[j], p, p);
    f(&h->nn[j], q, q);
    f(&h->np[j], q, p);
    f(&h->pn[j], p, q);
  }
  // Row j is conductor j's branch equation, and column k is conductor k's node or branch.
  for (int j = 0; j < n; j++)
    for (int k = 0; k < n; k++) {
      int b1 = h->branch1[j], b2 = h->branch2[j];
      f(&h->b1P[j][k], b1, h->posNodes[k]);
      f(&h->b2N[j][k], b2, h->negNodes[k]);
      f(&h->b1N[j][k], b1, h->negNodes[k]);
      f(&h->b2P[j][k], b2, h->posNodes[k]);
      f(&h->b1B2[j][k], b1, h->branch2[k]);
      f(&h->b2B1[j][k], b2, h->branch1[k]);
    }
}

// Ids 1 and 2 store the given name array pointer itself, not a copy of its strings.
int param(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  CPLinstance* h = reinterpret_cast<CPLinstance*>(inst);
  switch (id) {
    case 1: h->inNames = value->v.vec.sVec; return OK;
    case 2: h->outNames = value->v.vec.sVec; return OK;
    case 3: h->dimension = value->iValue; return OK;
    case 4: h->length = value->rValue; h->lengthGiven = true; return OK;
    default: return E_BADPARM;
  }
}

// The previous vector is freed before the new values are copied in. A count of zero or less leaves
// a null vector but still marks the parameter given. Setup later rejects any length below
// n(n+1)/2.
int storeVector(const IFvalue* value, double** vec, int* len, bool* given) {
  tfree(*vec);
  int n = value->v.numValue;
  *vec = n > 0 ? TMALLOC(double, n) : nullptr;
  if (n > 0) memcpy(*vec, value->v.vec.rVec, sizeof(double) * n);
  *len = n;
  *given = true;
  return OK;
}

// The ids are not in field order: 101 is R, 102 C, 103 G and 104 L. Id 106 is accepted and
// ignored.
int modParam(int id, IFvalue* value, GENmodel* inModel) {
  CPLmodel* m = reinterpret_cast<CPLmodel*>(inModel);
  switch (id) {
    case 101: return storeVector(value, &m->R, &m->rLen, &m->rGiven);
    case 104: return storeVector(value, &m->L, &m->lLen, &m->lGiven);
    case 102: return storeVector(value, &m->C, &m->cLen, &m->cGiven);
    case 103: return storeVector(value, &m->G, &m->gLen, &m->gGiven);
    case 105: m->length = value->rValue; m->lengthGiven = true; return OK;
    case 106: return OK;
    default: return E_BADPARM;
  }
}

// Each call allocates a fresh array of name pointers, while the strings themselves stay shared
// with the instance. Null names yield a count of 0 and a null vector.
int ask(CKTcircuit*, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  CPLinstance* h = reinterpret_cast<CPLinstance*>(inst);
  switch (id) {
    case 1:
    case 2: {
      char** names = id == 1 ? h->inNames : h->outNames;
      int n = names ? h->dimension : 0;
      value->v.numValue = n;
      value->v.vec.sVec = n > 0 ? TMALLOC(char*, n) : nullptr;
      for (int k = 0; k < n; k++) value->v.vec.sVec[k] = names[k];
      return OK;
    }
    case 3: value->iValue = h->dimension; return OK;
    case 4: value->rValue = h->length; return OK;
    default: return E_BADPARM;
  }
}

// The model's own arrays are returned, with their stored lengths.
int modAsk(CKTcircuit*, GENmodel* inModel, int id, IFvalue* value) {
  CPLmodel* m = reinterpret_cast<CPLmodel*>(inModel);
  switch (id) {
    case 101: value->v.vec.rVec = m->R; value->v.numValue = m->rLen; return OK;
    case 104: value->v.vec.rVec = m->L; value->v.numValue = m->lLen; return OK;
    case 102: value->v.vec.rVec = m->C; value->v.numValue = m->cLen; return OK;
    case 103: value->v.vec.rVec = m->G; value->v.numValue = m->gLen; return OK;
    case 105: value->rValue = m->length; return OK;
    case 106: return OK;
    default: return E_BADPARM;
  }
}

// The number of the last circuit node of that name, 0 when none.
int nodeByName(CKTcircuit* ckt, const char* name) {
  // The loop does not stop at the first match, so the last matching node wins. A null name or no
  // match gives 0.
  int number = 0;
  for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next)
    if (n->name && name && strcmp(n->name, name) == 0) number = n->number;
  return number;
}

// The record is built once by an immediately called lambda. Its value-initialization leaves every
// callback not set here null.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "CplLines";
  d.DEVpublic.description = "Simple Coupled Multiconductor Lines";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  d.DEVparam = param;
  d.DEVmodParam = modParam;
  d.DEVload = CPLload;
  d.DEVsetup = CPLsetup;
  d.DEVunsetup = CPLunsetup;
  d.DEVmodDelete = CPLmodDelete;
  d.DEVdelete = CPLdelete;
  d.DEVask = ask;
  d.DEVmodAsk = modAsk;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = CPLbindCSC;
  d.DEVbindCSCComplex = CPLbindCSCComplex;
  d.DEVbindCSCComplexToReal = CPLbindCSCComplexToReal;
  return d;
}();

}  // namespace

int CPLsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int*) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    CPLmodel* m = reinterpret_cast<CPLmodel*>(gm);
    // Checks run in the order R, G, L, C, length. Only the first missing one is reported.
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
      CPLinstance* h = reinterpret_cast<CPLinstance*>(g);
      int n = h->dimension;
      // Each matrix is symmetric and stored as its upper triangle, so n = 3 needs 6 values. The DC
      // load reads the diagonal of R from this layout.
      int need = n * (n + 1) / 2;
      if (n < 1 || n > CPL_MAX || !h->inNames || !h->outNames || m->rLen < need || m->lLen < need ||
          m->gLen < need || m->cLen < need) {
        // Sizes the line's layout and the model's matrices cannot hold.
        DEVreport(ERR_FATAL, "%s: coupled lines need 1 to %d conductors, their node names and full matrices",
                  g->GENname, CPL_MAX);
        return E_PARMVAL;
      }
      // An unset instance length is zeroed. Setup and the DC load then fall back to the model's
      // length.
      if (!h->lengthGiven) h->length = 0;
      char suffix[32];
      for (int j = 0; j < n; j++) {
        CKTnodeEntry* node = nullptr;
        // The Made flags make a repeated setup reuse the branch equations already created. Each
        // flag is set only after every conductor's node exists.
        if (!h->branch1Made) {
          snprintf(suffix, sizeof suffix, "branch1_%d", j);
          int err = CKTmakeCurNode(ckt, &node, g->GENname, suffix);
          if (err) return err;
          h->branch1[j] = node->number;
        }
      }
      h->branch1Made = true;
      for (int j = 0; j < n; j++) {
        CKTnodeEntry* node = nullptr;
        if (!h->branch2Made) {
          snprintf(suffix, sizeof suffix, "branch2_%d", j);
          int err = CKTmakeCurNode(ckt, &node, g->GENname, suffix);
          if (err) return err;
          h->branch2[j] = node->number;
        }
      }
      h->branch2Made = true;
      // Nodes are looked up by name on every setup, with 0 for a name that is not found. This must
      // happen before forElements, which reads these numbers.
      for (int j = 0; j < n; j++) {
        h->posNodes[j] = nodeByName(ckt, h->inNames[j]);
        h->negNodes[j] = nodeByName(ckt, h->outNames[j]);
      }
      // After the first failed request, ok stays false and no further elements are asked for.
      bool ok = true;
      forElements(h, [&](double** ptr, int r, int c) {
        if (ok) ok = DEVgetElement(matrix, ptr, r, c);
      });
      if (!ok) return E_NOMEM;
      // Old history points are freed before the line buffers are replaced. Clearing historyStarted
      // makes the first transient load rebuild the history.
      if (h->accepted) CPLfreeHistory(h->accepted);
      tfree(h->accepted);
      tfree(h->working);
      h->accepted = TMALLOC(CPLline, 1);
      h->working = TMALLOC(CPLline, 1);
      h->historyStarted = false;
      // The node table is created once, kept across setups, and released only in CPLdelete.
      if (!h->nodes) h->nodes = TXLtableOf(ckt, 1);
      for (int j = 0; j < n; j++) {
        // Both line copies point at the same TXLnode objects. copyLine keeps these pointers when
        // it copies between them.
        h->accepted->viNode[j] = h->working->viNode[j] = TXLfindNode(h->nodes, h->inNames[j]);
        h->accepted->voNode[j] = h->working->voNode[j] = TXLfindNode(h->nodes, h->outNames[j]);
      }
      double length = h->lengthGiven ? h->length : m->length;
      // Only the accepted line is built here. The working copy is filled from it by copyLine
      // during the load.
      int err = CPLbuildLine(m, h, h->accepted, length);
      if (err) return err;
    }
  }
  return OK;
}

int CPLunsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<CPLmodel, CPLinstance>(models, [&](CPLmodel*, CPLinstance* h) {
    // Bounding j by CPL_MAX keeps the loop inside the arrays even when dimension was rejected by
    // setup.
    for (int j = 0; j < h->dimension && j < CPL_MAX; j++) {
      if (h->branch2Made) DEVdeleteEquation(ckt, &h->branch2[j]);
      if (h->branch1Made) DEVdeleteEquation(ckt, &h->branch1[j]);
    }
    h->branch1Made = h->branch2Made = false;
    h->historyStarted = false;
    if (h->accepted) CPLfreeHistory(h->accepted);
    tfree(h->accepted);
    tfree(h->working);
    h->accepted = h->working = nullptr;
  });
  return OK;
}

// Every point is freed and both ends are cleared. Since accepted and working share one list, the
// caller must reset the other copy's ends.
void CPLfreeHistory(CPLline* line) {
  for (CPLpoint* p = line->head; p;) {
    CPLpoint* next = p->next;
    tfree(p);
    p = next;
  }
  line->head = line->tail = nullptr;
}

// The model's R, L, G and C vectors are not touched here; CPLmodDelete frees them.
int CPLdelete(GENinstance* inst) {
  CPLinstance* h = reinterpret_cast<CPLinstance*>(inst);
  if (h->accepted) CPLfreeHistory(h->accepted);
  tfree(h->accepted);
  tfree(h->working);
  h->accepted = h->working = nullptr;
  TXLreleaseTable(h->nodes);
  h->nodes = nullptr;
  return OK;
}

int CPLmodDelete(GENmodel* model) {
  CPLmodel* m = reinterpret_cast<CPLmodel*>(model);
  tfree(m->R);
  tfree(m->L);
  tfree(m->G);
  tfree(m->C);
  m->R = m->L = m->G = m->C = nullptr;
  return OK;
}

// The same forElements walk as setup rebinds every handle to the compressed matrix. The two
// variants below do the same for the complex matrix and for going from complex back to real.
int CPLbindCSC(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<CPLmodel, CPLinstance>(models, [&](CPLmodel*, CPLinstance* h) {
    forElements(h, [&](double** p, int r, int c) { DEVbindElement(ckt, p, r, c); });
  });
  return OK;
}
int CPLbindCSCComplex(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<CPLmodel, CPLinstance>(models, [&](CPLmodel*, CPLinstance* h) {
    forElements(h, [&](double** p, int r, int c) { DEVbindElementComplex(ckt, p, r, c); });
  });
  return OK;
}
int CPLbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<CPLmodel, CPLinstance>(models, [&](CPLmodel*, CPLinstance* h) {
    forElements(h, [&](double** p, int r, int c) { DEVbindElementReal(ckt, p, r, c); });
  });
  return OK;
}

SPICEdev* get_cpl_info() { return &record; }
// Registration is by device name, with the getter that returns the static record.
int CPLregister() { return DEVregisterBuiltin("CplLines", get_cpl_info); }
