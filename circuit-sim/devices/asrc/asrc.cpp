// The arbitrary behavioural source: a voltage or current given by an expression tree of
// node voltages and branch currents, linearised at every Newton iteration from the tree
// and its derivative trees.
#include "asrc.h"

#include <cmath>
#include <vector>

#include "alloc.h"
#include "devcommon.h"
#include "parse_tree.h"

namespace {

// Parameter ids shared by param and ask. An id that is not in this list falls to the default case
// of both switches and returns E_BADPARM.
enum : int {
  P_V = 1, P_I = 2, P_POS = 3, P_NEG = 4, P_VOLTS = 6, P_CURRENT = 7, P_TEMP = 8, P_DTEMP = 9, P_TC1 = 10,
  P_TC2 = 11, P_RECIPTC = 12, P_M = 13, P_RECIPM = 14,
};
// Kind of output, set by whichever of P_V or P_I was given last. It chooses the element layout in
// setup and stamp and the right-hand-side rows in load; setup rejects any other value with
// E_BADPARM.
enum : int { ASRC_VOLTAGE = 1, ASRC_CURRENT = 2 };

struct ASRCmodel {
  GENmodel gen;
};

struct ASRCinstance {
  GENinstance gen;  // src+ in gen.GENnode[0]
  int negNode;
  // Equation number of the extra current unknown. Setup creates it only for the voltage kind, and
  // its row holds the source's defining equation.
  int branch;
  int type;
  // Owned by the instance: param frees the old tree when a different one replaces it, and
  // deleteInstance frees it.
  PTtree* tree;
  int* vars;        // equation number of every variable
  // Handles in the fixed order setup requests them. The voltage kind has four branch entries
  // followed by one branch-row entry per variable (nv + 4); the current kind has a src+ row and a
  // src- row entry per variable (2 * nv).
  double** elems;   // element handles
  int elemCount;
  // Row and column of each handle, recorded so bind can look the same positions up again in
  // another matrix storage.
  int* elemRow;
  int* elemCol;
  double temp, dtemp, tc1, tc2, m;
  // Only the value 1 counts as set: factor then divides by the temperature polynomial or by m
  // instead of multiplying.
  int reciproctc, reciprocm;
  // The unscaled tree value from the last load. convTest compares against it, and ask reports it
  // as the current of the current kind.
  double prevValue;
  // Sized nv + 1 by setup and filled only by a load in MODEINITSMSIG mode. The first nv entries
  // are unscaled derivatives, which acLoad scales with factor when it stamps them.
  double* acValues;  // derivatives and the linearised constant of the small-signal load
  bool tempGiven, dtempGiven, tc1Given, tc2Given, mGiven, reciproctcGiven, reciprocmGiven;
};

// Rows are produced from asrc.def through DEV_PARM_ROW, so the parameter count below follows the
// table size.
IFparm instanceTable[] = {
#define ASRC_INST DEV_PARM_ROW
#include "asrc.def"
#undef ASRC_INST
};
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
// The device has no model parameters; ASRCmodel holds only the generic header.
int modelCount = 0;
int terminalCount = 2;
const char* const terminalNames[] = {"src+", "src-"};
int instanceSize = sizeof(ASRCinstance);
int modelSize = sizeof(ASRCmodel);

// Work arrays of the evaluation, shared by all arbitrary sources.
std::vector<double> workValues, workDerivs;

inline int pos(const ASRCinstance* h) { return h->gen.GENnode[0]; }

// Temperature coefficient times multiplier, measured from 300.15 K. For example, temp 310.15,
// dtemp 0, tc1 0.01 and tc2 0 give d = 10 and f = 1.1. With m = 2 the result is 2.2, or 0.55 when
// reciprocm is 1; with reciproctc 1 f becomes 1/1.1 before m is applied.
double factor(const ASRCinstance* h) {
  double d = h->temp + h->dtemp - 300.15;
  double f = 1 + h->tc1 * d + h->tc2 * d * d;
  if (h->reciproctc == 1) f = 1 / f;
  return h->reciprocm == 1 ? f / h->m : f * h->m;
}

// Copies each variable's value from the previous solution into the shared arrays and lets the tree
// compute its value and partial derivatives. The arrays only grow. Their contents hold for the
// last instance evaluated, so callers read workDerivs before evaluating another instance. A
// nonzero return means the evaluation failed.
int evaluate(ASRCinstance* h, CKTcircuit* ckt, double* result) {
  int n = h->tree->num_vars;
  if (static_cast<int>(workValues.size()) < n) {
    workValues.resize(n);
    workDerivs.resize(n);
  }
  for (int k = 0; k < n; k++) workValues[k] = ckt->CKTrhsOld[h->vars[k]];
  return h->tree->eval(h->tree, ckt->CKTgminValue, result, workValues.data(), workDerivs.data());
}

// Nulling the pointers and zeroing elemCount lets setup, unsetup and deleteInstance call this in
// any order without freeing twice, and makes bind skip the instance.
void freeArrays(ASRCinstance* h) {
  tfree(h->vars);
  tfree(h->elems);
  tfree(h->elemRow);
  tfree(h->elemCol);
  tfree(h->acValues);
  h->vars = nullptr;
  h->elems = nullptr;
  h->elemRow = h->elemCol = nullptr;
  h->acValues = nullptr;
  h->elemCount = 0;
}

int param(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  ASRCinstance* h = reinterpret_cast<ASRCinstance*>(inst);
  switch (id) {
    case P_V:
    case P_I:
      // Ownership of the new tree passes to the instance. The old one is freed only if it is a
      // different pointer, so passing the same tree again keeps it alive.
      if (h->tree && h->tree != reinterpret_cast<PTtree*>(value->tValue)) PTfree(h->tree);
      h->type = id == P_V ? ASRC_VOLTAGE : ASRC_CURRENT;
      h->tree = reinterpret_cast<PTtree*>(value->tValue);
      return OK;
    // Stored in kelvin; ask subtracts CONSTCtoK back.
    case P_TEMP: h->temp = value->rValue + CONSTCtoK; h->tempGiven = true; return OK;
    case P_DTEMP: h->dtemp = value->rValue; h->dtempGiven = true; return OK;
    case P_TC1: h->tc1 = value->rValue; h->tc1Given = true; return OK;
    case P_TC2: h->tc2 = value->rValue; h->tc2Given = true; return OK;
    case P_M: h->m = value->rValue; h->mGiven = true; return OK;
    case P_RECIPTC: h->reciproctc = value->iValue; h->reciproctcGiven = true; return OK;
    case P_RECIPM: h->reciprocm = value->iValue; h->reciprocmGiven = true; return OK;
    default: return E_BADPARM;
  }
}

int ask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  ASRCinstance* h = reinterpret_cast<ASRCinstance*>(inst);
  switch (id) {
    // A tree is returned only under the keyword matching the current kind; the other keyword
    // answers null.
    case P_V: value->tValue = h->type == ASRC_VOLTAGE ? reinterpret_cast<IFparseTree*>(h->tree) : nullptr; return OK;
    case P_I: value->tValue = h->type == ASRC_CURRENT ? reinterpret_cast<IFparseTree*>(h->tree) : nullptr; return OK;
    case P_POS: value->iValue = pos(h); return OK;
    case P_NEG: value->iValue = h->negNode; return OK;
    case P_VOLTS: value->rValue = DEVvolt(ckt, pos(h), h->negNode); return OK;
    case P_CURRENT:
      // The voltage kind reads its branch unknown from the last solution. The current kind reports
      // the last evaluated tree value times m, without the temperature factor.
      value->rValue = h->type == ASRC_VOLTAGE ? ckt->CKTrhsOld[h->branch] : h->prevValue * h->m;
      return OK;
    case P_TEMP: value->rValue = h->temp - CONSTCtoK; return OK;
    case P_DTEMP: value->rValue = h->dtemp; return OK;
    case P_TC1: value->rValue = h->tc1; return OK;
    case P_TC2: value->rValue = h->tc2; return OK;
    case P_M: value->rValue = h->m; return OK;
    case P_RECIPTC: value->iValue = h->reciproctc; return OK;
    case P_RECIPM: value->iValue = h->reciprocm; return OK;
    default: return E_BADPARM;
  }
}

// For each instance: checks the tree and terminals, fills unset defaults, sizes the arrays from
// the tree's variable count, and requests matrix elements in exactly the order stamp indexes them.
// For example, a voltage source with two variables gets six handles: (pos,br), (neg,br), (br,neg),
// (br,pos), (br,v0), (br,v1). A current source with two variables gets (pos,v0), (neg,v0),
// (pos,v1), (neg,v1).
int setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int*) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      ASRCinstance* h = reinterpret_cast<ASRCinstance*>(g);
      if (!h->tree) return E_PARMVAL;
      // A voltage source whose two terminals are the same node would give a branch equation that
      // constrains nothing, so set-up stops with a fatal report.
      if (h->type == ASRC_VOLTAGE && pos(h) == h->negNode) {
        DEVreport(ERR_FATAL, "instance %s is a shorted ASRC", g->GENname);
        return E_UNSUPP;
      }
      if (!h->tc1Given) h->tc1 = 0;
      if (!h->tc2Given) h->tc2 = 0;
      if (!h->reciproctcGiven) h->reciproctc = 0;
      if (!h->reciprocmGiven) h->reciprocm = 0;
      if (!h->mGiven) h->m = 1;
      int nv = h->tree->num_vars;
      int count;
      if (h->type == ASRC_VOLTAGE)
        count = nv + 4;
      else if (h->type == ASRC_CURRENT)
        count = 2 * nv;
      else
        return E_BADPARM;
      // Earlier arrays are released first so a repeated setup does not keep stale handles or leak.
      freeArrays(h);
      h->elemCount = count;
      h->elems = count ? TMALLOC(double*, count) : nullptr;
      h->elemRow = count ? TMALLOC(int, count) : nullptr;
      h->elemCol = count ? TMALLOC(int, count) : nullptr;
      h->vars = nv ? TMALLOC(int, nv) : nullptr;
      // Always allocated, even when nv is 0, so acLoad's null check passes for every instance that
      // has been set up.
      h->acValues = TMALLOC(double, nv + 1);
      int e = 0;
      // Records the row and column and asks for the handle in one step. A null handle makes the
      // caller return E_NOMEM; e keeps growing so the next call fills the next slot.
      auto element = [&](int r, int c) {
        h->elemRow[e] = r;
        h->elemCol[e] = c;
        return DEVgetElement(matrix, &h->elems[e++], r, c);
      };
      if (h->type == ASRC_VOLTAGE) {
        int err = DEVmakeBranch(ckt, g, &h->branch);
        if (err) return err;
        if (!element(pos(h), h->branch) || !element(h->negNode, h->branch) || !element(h->branch, h->negNode) ||
            !element(h->branch, pos(h)))
          return E_NOMEM;
      }
      for (int k = 0; k < nv; k++) {
        int eq;
        if (h->tree->var_types[k] == IF_NODE) {
          // A node variable without a node object maps to equation 0.
          eq = h->tree->vars[k].nValue ? h->tree->vars[k].nValue->number : 0;
        } else if (h->tree->var_types[k] == IF_INSTANCE) {
          // A branch-current variable is found by source name; 0 means no such source, which is
          // fatal.
          eq = CKTfindBranch(ckt, h->tree->vars[k].uValue);
          if (eq == 0) {
            DEVreport(ERR_FATAL, "%s: unknown controlling source %s", g->GENname, h->tree->vars[k].uValue);
            return E_BADPARM;
          }
        } else {
          return E_BADPARM;
        }
        h->vars[k] = eq;
        bool ok = h->type == ASRC_VOLTAGE ? element(h->branch, eq) : (element(pos(h), eq) && element(h->negNode, eq));
        if (!ok) return E_NOMEM;
      }
    }
  return OK;
}

int unsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<ASRCmodel, ASRCinstance>(models, [&](ASRCmodel*, ASRCinstance* h) {
    DEVdeleteEquation(ckt, &h->branch);
    freeArrays(h);
  });
  return OK;
}

int temperature(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<ASRCmodel, ASRCinstance>(models, [&](ASRCmodel*, ASRCinstance* h) {
    DEVinstanceTemperature(ckt, &h->gen, &h->temp, h->tempGiven, &h->dtemp, h->dtempGiven);
  });
  return OK;
}

// Stamps the linearisation with derivatives D, scaled by F.
void stamp(ASRCinstance* h, const double* d, double f) {
  int nv = h->tree->num_vars, e = 0;
  if (h->type == ASRC_VOLTAGE) {
    *h->elems[0] += 1.0;
    *h->elems[1] -= 1.0;
    *h->elems[2] -= 1.0;
    *h->elems[3] += 1.0;
    e = 4;
    for (int k = 0; k < nv; k++) *h->elems[e++] -= d[k] * f;
  } else {
    for (int k = 0; k < nv; k++) {
      *h->elems[e++] += d[k] * f;
      *h->elems[e++] -= d[k] * f;
    }
  }
}

// Newton linearisation around the old solution: value is approximately r + sum(d_k*x_k), with r =
// value - sum(d_k*x_k_old). For example, a tree v0^2 at v0 = 3 gives value 9, d = 6 and r = 9 - 18
// = -9, so the branch row reads V - 6*v0 = -9, which at v0 = 3 gives 9.
int load(GENmodel* models, CKTcircuit* ckt) {
  unsigned mode = ckt->CKTmodeWord;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      ASRCinstance* h = reinterpret_cast<ASRCinstance*>(g);
      double f = factor(h);
      // During a transient's operating point the source follows the circuit's source scaling, for
      // example for source stepping.
      if (mode & MODETRANOP) f *= ckt->CKTsourceScale;
      double value = 0;
      if (evaluate(h, ckt, &value)) {
        ENGprintf(stderr, "    in line %s\n\n", g->GENname);
        return E_BADPARM;
      }
      // Stored before scaling so convTest compares values computed the same way.
      h->prevValue = value;
      int nv = h->tree->num_vars;
      double r = value;
      for (int k = 0; k < nv; k++) r -= workDerivs[k] * workValues[k];
      if (mode & MODEINITSMSIG) {
        for (int k = 0; k < nv; k++) h->acValues[k] = workDerivs[k];
        // The constant term is kept, already scaled; acLoad stamps only the derivative entries.
        h->acValues[nv] = r * f;
      }
      stamp(h, workDerivs.data(), f);
      if (h->type == ASRC_VOLTAGE) {
        ckt->CKTrhs[h->branch] += r * f;
      } else {
        // The constant current moves to the right-hand side with the opposite sign to the KCL rows
        // it leaves and enters.
        ckt->CKTrhs[pos(h)] -= r * f;
        ckt->CKTrhs[h->negNode] += r * f;
      }
    }
  return OK;
}

// Re-stamps the derivatives saved at the small-signal operating point, scaled by the current
// factor. An instance with no acValues (never set up) is skipped.
int acLoad(GENmodel* models, CKTcircuit*) {
  DEVforEach<ASRCmodel, ASRCinstance>(models, [&](ASRCmodel*, ASRCinstance* h) {
    if (h->acValues) stamp(h, h->acValues, factor(h));
  });
  return OK;
}

// Refreshes the branch equation numbers of current-controlled variables, re-evaluates at the old
// solution and stamps only the derivatives; no right-hand side is written.
int pzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex*) {
  return DEVforEachErr<ASRCmodel, ASRCinstance>(models, [&](ASRCmodel*, ASRCinstance* h) -> int {
    for (int k = 0; k < h->tree->num_vars; k++)
      if (h->tree->var_types[k] == IF_INSTANCE) h->vars[k] = CKTfindBranch(ckt, h->tree->vars[k].uValue);
    double value = 0;
    if (evaluate(h, ckt, &value)) return E_BADPARM;
    stamp(h, workDerivs.data(), factor(h));
    return OK;
  });
}

// Re-evaluates each instance at the newest solution and compares with the value from load. The
// tolerance is the absolute tolerance for the kind plus the relative tolerance times the larger
// magnitude. For example, with voltage tolerance 1e-6, relative tolerance 1e-3, value 2.0 and
// previous 2.001, tol = 0.002002 and the difference 0.001 passes. The first failing instance is
// blamed and checking stops.
int convTest(GENmodel* models, CKTcircuit* ckt) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      ASRCinstance* h = reinterpret_cast<ASRCinstance*>(g);
      double value = 0;
      if (evaluate(h, ckt, &value)) return E_BADPARM;
      double tol = (h->type == ASRC_VOLTAGE ? ckt->CKTvoltageTol : ckt->CKTcurrentTol) +
                   ckt->CKTrelativeTol * std::max(std::fabs(value), std::fabs(h->prevValue));
      if (std::fabs(h->prevValue - value) > tol) {
        ckt->CKTnonconCount++;
        ckt->CKTblameInstance = g;
        return OK;
      }
    }
  return OK;
}

// Swapping with empty vectors releases their capacity, not only their contents.
void destroy() {
  std::vector<double>().swap(workValues);
  std::vector<double>().swap(workDerivs);
}

// Frees the tree and the arrays. The branch equation is handled only by unsetup.
int deleteInstance(GENinstance* inst) {
  ASRCinstance* h = reinterpret_cast<ASRCinstance*>(inst);
  if (h->tree) PTfree(h->tree);
  h->tree = nullptr;
  freeArrays(h);
  return OK;
}

// Looks every recorded handle up again with the given bind function. The loop carries on past
// errors and returns the first error code seen, or OK.
template <int (*BIND)(CKTcircuit*, double**, int, int)>
int bind(GENmodel* models, CKTcircuit* ckt) {
  int first = OK;
  DEVforEach<ASRCmodel, ASRCinstance>(models, [&](ASRCmodel*, ASRCinstance* h) {
    for (int e = 0; e < h->elemCount; e++) {
      int err = BIND(ckt, &h->elems[e], h->elemRow[e], h->elemCol[e]);
      if (err && first == OK) first = err;
    }
  });
  return first;
}

int findBranch(CKTcircuit* ckt, GENmodel* models, IFuid name) { return DEVfindBranchOf<ASRCinstance>(ckt, models, name); }

// Built once at static initialisation. Setup also serves as the pole-zero set-up, and no model
// hooks are filled because there are no model parameters.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "ASRC";
  d.DEVpublic.description = "Arbitrary Source ";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.flags = 1;
  d.DEVparam = param;
  d.DEVload = load;
  d.DEVsetup = setup;
  d.DEVpzSetup = setup;
  d.DEVunsetup = unsetup;
  d.DEVtemperature = temperature;
  d.DEVfindBranch = findBranch;
  d.DEVacLoad = acLoad;
  d.DEVdestroy = destroy;
  d.DEVdelete = deleteInstance;
  d.DEVask = ask;
  d.DEVpzLoad = pzLoad;
  d.DEVconvTest = convTest;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = bind<DEVbindElement>;
  d.DEVbindCSCComplex = bind<DEVbindElementComplex>;
  d.DEVbindCSCComplexToReal = bind<DEVbindElementReal>;
  return d;
}();

}  // namespace

SPICEdev* get_asrc_info() { return &record; }
int ASRCregister() { return DEVregisterBuiltin("ASRC", get_asrc_info); }
