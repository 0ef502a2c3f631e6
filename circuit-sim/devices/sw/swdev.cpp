// The two switch records: parameters, set-up, loads, step limit, ask.
#include "sw.h"

#include <cmath>
#include <type_traits>

#include "analysis.h"
#include "swdefs.h"

namespace {

// The instance ids of the two kinds reuse the same numbers, so each kind's param and ask functions
// must use their own set. The model ids are shared by both.
enum : int {
  SW_ON = 1, SW_OFF = 2, SW_POS = 3, SW_NEG = 4, SW_CPOS = 5, SW_CNEG = 6, SW_I = 7, SW_P = 8,
  CSW_CONTROL = 1, CSW_ON = 2, CSW_OFF = 3, CSW_POS = 4, CSW_NEG = 5, CSW_I = 6, CSW_P = 7,
  M_FLAG = 101, M_RON = 102, M_ROFF = 103, M_THRESH = 104, M_HYST = 105, M_GON = 106, M_GOFF = 107,
};

// Each table includes sw.def with only one of the four row macros expanded, so it holds just its
// own rows.
IFparm swTable[] = {
#define SW_INST DEV_PARM_ROW
#define SW_MOD(...)
#define CSW_INST(...)
#define CSW_MOD(...)
#include "sw.def"
#undef SW_INST
#undef SW_MOD
#undef CSW_INST
#undef CSW_MOD
};
IFparm swModTable[] = {
#define SW_INST(...)
#define SW_MOD DEV_PARM_ROW
#define CSW_INST(...)
#define CSW_MOD(...)
#include "sw.def"
#undef SW_INST
#undef SW_MOD
#undef CSW_INST
#undef CSW_MOD
};
IFparm cswTable[] = {
#define SW_INST(...)
#define SW_MOD(...)
#define CSW_INST DEV_PARM_ROW
#define CSW_MOD(...)
#include "sw.def"
#undef SW_INST
#undef SW_MOD
#undef CSW_INST
#undef CSW_MOD
};
IFparm cswModTable[] = {
#define SW_INST(...)
#define SW_MOD(...)
#define CSW_INST(...)
#define CSW_MOD DEV_PARM_ROW
#include "sw.def"
#undef SW_INST
#undef SW_MOD
#undef CSW_INST
#undef CSW_MOD
};

// Counts are taken from the array sizes and handed to the records by pointer.
int swCount = sizeof swTable / sizeof swTable[0];
int swModCount = sizeof swModTable / sizeof swModTable[0];
int cswCount = sizeof cswTable / sizeof cswTable[0];
int cswModCount = sizeof cswModTable / sizeof cswModTable[0];
// The records keep pointers to these terminal counts, so they are objects with static storage and
// not literals.
int four = 4, two = 2;
const char* const swNames[] = {"S+", "S-", "SC+", "SC-"};
const char* const cswNames[] = {"W+", "W-"};
int swInstSize = sizeof(SWinstance);
int cswInstSize = sizeof(CSWinstance);
int modSize = sizeof(SWmodel);

// Operations shared by both kinds through the instance type.
template <class I>
inline int pos(const I* h) {
  return h->gen.GENnode[0];
}

// Fixes the order of the four matrix entries for both setup and the CSC binding functions. It
// always returns 4.
template <class I>
int elements(I* h, DEVelem* out) {
  int p = pos(h), n = h->negNode;
  out[0] = {&h->posPos, p, p};
  out[1] = {&h->posNeg, p, n};
  out[2] = {&h->negPos, n, p};
  out[3] = {&h->negNeg, n, n};
  return 4;
}

// Adds conductance g between the two main terminals: plus on the diagonal, minus off it.
template <class I>
inline void stamp(I* h, double g) {
  *h->posPos += g;
  *h->negNeg += g;
  *h->posNeg -= g;
  *h->negPos -= g;
}

inline double control(const SWinstance* h, const CKTcircuit* ckt) { return DEVvolt(ckt, h->contPosNode, h->contNegNode); }
// The current switch reads its controlling source's branch current from the previous solution, at
// the branch found in setup.
inline double control(const CSWinstance* h, const CKTcircuit* ckt) { return ckt->CKTrhsOld[h->contBranch]; }
constexpr SWkind kindOf(const SWinstance*) { return SW_VOLTAGE; }
constexpr SWkind kindOf(const CSWinstance*) { return SW_CURRENT; }

// Setting a resistance also sets its conductance as the reciprocal. The flag id is accepted and
// ignored.
int modParam(int id, IFvalue* value, GENmodel* inModel) {
  SWmodel* m = reinterpret_cast<SWmodel*>(inModel);
  double v = value->rValue;
  switch (id) {
    case M_FLAG: return OK;
    case M_RON: m->ron = v; m->gon = 1.0 / v; m->ronGiven = true; return OK;
    case M_ROFF: m->roff = v; m->goff = 1.0 / v; m->roffGiven = true; return OK;
    case M_THRESH: m->threshold = v; m->thresholdGiven = true; return OK;
    case M_HYST: m->hysteresis = v; m->hysteresisGiven = true; return OK;
    default: return E_BADPARM;
  }
}

int modAsk(CKTcircuit*, GENmodel* inModel, int id, IFvalue* value) {
  SWmodel* m = reinterpret_cast<SWmodel*>(inModel);
  switch (id) {
    case M_RON: value->rValue = m->ron; return OK;
    case M_ROFF: value->rValue = m->roff; return OK;
    case M_THRESH: value->rValue = m->threshold; return OK;
    case M_HYST: value->rValue = m->hysteresis; return OK;
    case M_GON: value->rValue = m->gon; return OK;
    case M_GOFF: value->rValue = m->goff; return OK;
    default: return E_BADPARM;
  }
}

// Runs at each setup for any unset value. Off conductance defaults to the circuit's gmin, for
// example 1e-12 gives roff = 1e12. Threshold and hysteresis default to 0, and ron defaults to 1.
void modelDefaults(SWmodel* m, CKTcircuit* ckt) {
  if (!m->thresholdGiven) m->threshold = 0;
  if (!m->hysteresisGiven) m->hysteresis = 0;
  if (!m->ronGiven) m->ron = m->gon = 1.0;
  if (!m->roffGiven) {
    m->goff = ckt->CKTgminValue;
    m->roff = 1.0 / m->goff;
  }
}

template <class I>
int setup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    modelDefaults(reinterpret_cast<SWmodel*>(gm), ckt);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      I* h = reinterpret_cast<I*>(g);
      // Each instance takes two consecutive state slots, for state and control value, from the
      // running counter.
      h->gen.GENstate = *states;
      *states += 2;
      if constexpr (std::is_same_v<I, CSWinstance>) {
        // A missing name or an unknown source gives branch 0, which stops setup with E_BADPARM.
        h->contBranch = h->contName ? CKTfindBranch(ckt, h->contName) : 0;
        if (h->contBranch == 0) {
          DEVreport(ERR_FATAL, "%s: unknown controlling source %s", g->GENname, h->contName ? h->contName : "");
          return E_BADPARM;
        }
      }
      DEVelem e[4];
      elements(h, e);
      for (auto& el : e)
        if (!DEVgetElement(matrix, el.ptr, el.row, el.col)) return E_NOMEM;
    }
  }
  return OK;
}

template <class I>
int load(GENmodel* models, CKTcircuit* ckt) {
  unsigned mode = ckt->CKTmodeWord;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    SWmodel* m = reinterpret_cast<SWmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      I* h = reinterpret_cast<I*>(g);
      int st = h->gen.GENstate;
      double c = control(h, ckt);
      double old = ckt->CKTstates[0][st];
      // Falls back to the present value when no older state vector exists.
      double prev = ckt->CKTstates[1] ? ckt->CKTstates[1][st] : old;
      bool changed = false;
      double s = SWnewState(kindOf(h), mode, c, m->threshold, m->hysteresis, h->initOn, old, prev, &changed);
      // A changed state raises the nonconvergence count and names this instance, so the iteration
      // does not settle while the switch is flipping.
      if (changed) {
        ckt->CKTnonconCount++;
        ckt->CKTblameInstance = g;
      }
      ckt->CKTstates[0][st] = s;
      ckt->CKTstates[0][st + 1] = c;
      // States 1 and 3 are treated as on. cond is kept so askCurrentPower uses the conductance
      // from the last load.
      h->cond = (s == 1 || s == 3) ? m->gon : m->goff;
      stamp(h, h->cond);
    }
  }
  return OK;
}

template <class I>
int acLoad(GENmodel* models, CKTcircuit* ckt) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    SWmodel* m = reinterpret_cast<SWmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      I* h = reinterpret_cast<I*>(g);
      double s = ckt->CKTstates[0][h->gen.GENstate];
      // The AC load uses the state from the last transient or operating-point load and does not
      // update it.
      stamp(h, (s == 1 || s == 3) ? m->gon : m->goff);
    }
  }
  return OK;
}

// One thermal source per instance, of the conductance of its present state.
template <class I>
int noise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise) {
  static const char* const suffix[] = {""};
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    SWmodel* m = reinterpret_cast<SWmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      I* h = reinterpret_cast<I*>(g);
      // Opening registers one unnamed thermal source per instance.
      if (operation == N_OPEN) {
        int err = DEVnoiseOpen(ckt, mode, data, g->GENname, suffix, 1);
        if (err) return err;
        continue;
      }
      if (operation != N_CALC) continue;
      double density = 0, lnDensity = 0;
      // Density is computed only in N_DENS mode. Otherwise zeros go to DEVnoiseCalc, which does
      // the integration.
      if (mode == N_DENS) {
        double s = ckt->CKTstates[0][h->gen.GENstate];
        noise_eval_source(&density, &lnDensity, ckt, THERMNOISE, h->gen.GENnode[0], h->negNode,
                          (s == 1 || s == 3) ? m->gon : m->goff);
      }
      DEVnoiseCalc(ckt, mode, data, &h->noise, &density, &lnDensity, 1, outNoise, false);
    }
  }
  return OK;
}

template <class I>
int pzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex*) {
  return acLoad<I>(models, ckt);
}

template <class I>
int trunc(GENmodel* models, CKTcircuit* ckt, double* timeStep) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    SWmodel* m = reinterpret_cast<SWmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      I* h = reinterpret_cast<I*>(g);
      int st = h->gen.GENstate;
      // Passes the present state, the present and previous control values, and the last step size.
      // Reading CKTstates[1] assumes an older state vector exists.
      SWtruncStep(kindOf(h), ckt->CKTstates[0][st], ckt->CKTstates[0][st + 1], ckt->CKTstates[1][st + 1],
                  m->threshold, m->hysteresis, ckt->CKTpastSteps[0], timeStep);
    }
  }
  return OK;
}

template <class I>
int askCurrentPower(CKTcircuit* ckt, I* h, bool current, IFvalue* value, const char* routine) {
  if (DEVinAc(ckt))
    return DEVaskRefused("Current and power not available in ac analysis", routine, current ? E_NOCURRENT : E_NOPOWER);
  double v = DEVvolt(ckt, pos(h), h->negNode);
  // Uses the last loaded conductance: v = 2 and cond = 1 give a current of 2 and a power of 4.
  value->rValue = current ? v * h->cond : v * v * h->cond;
  return OK;
}

int swParam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  SWinstance* h = reinterpret_cast<SWinstance*>(inst);
  switch (id) {
    // A zero flag value leaves the initial state unchanged, so the last nonzero on or off flag
    // wins.
    case SW_ON: if (value->iValue) h->initOn = true; return OK;
    case SW_OFF: if (value->iValue) h->initOn = false; return OK;
    default: return E_BADPARM;
  }
}

int swAsk(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  SWinstance* h = reinterpret_cast<SWinstance*>(inst);
  switch (id) {
    case SW_POS: value->iValue = pos(h); return OK;
    case SW_NEG: value->iValue = h->negNode; return OK;
    case SW_CPOS: value->iValue = h->contPosNode; return OK;
    case SW_CNEG: value->iValue = h->contNegNode; return OK;
    case SW_I: return askCurrentPower(ckt, h, true, value, "SWask");
    case SW_P: return askCurrentPower(ckt, h, false, value, "SWask");
    default: return E_BADPARM;
  }
}

int cswParam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  CSWinstance* h = reinterpret_cast<CSWinstance*>(inst);
  switch (id) {
    // Only the name is stored; setup resolves it to a branch.
    case CSW_CONTROL: h->contName = value->uValue; return OK;
    case CSW_ON: if (value->iValue) h->initOn = true; return OK;
    case CSW_OFF: if (value->iValue) h->initOn = false; return OK;
    default: return E_BADPARM;
  }
}

int cswAsk(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  CSWinstance* h = reinterpret_cast<CSWinstance*>(inst);
  switch (id) {
    case CSW_CONTROL: value->uValue = h->contName; return OK;
    case CSW_POS: value->iValue = pos(h); return OK;
    case CSW_NEG: value->iValue = h->negNode; return OK;
    case CSW_I: return askCurrentPower(ckt, h, true, value, "CSWask");
    case CSW_P: return askCurrentPower(ckt, h, false, value, "CSWask");
    default: return E_BADPARM;
  }
}

template <class I>
SPICEdev makeRecord(const char* name, const char* description, int* terms, const char* const* names, int* count,
                    IFparm* table, int* modCount, IFparm* modTable, int* instSize) {
  SPICEdev d{};
  d.DEVpublic.name = name;
  d.DEVpublic.description = description;
  d.DEVpublic.terms = terms;
  // Each terminal has one name, so the name count and terminal count are the same object.
  d.DEVpublic.numNames = terms;
  d.DEVpublic.termNames = names;
  d.DEVpublic.numInstanceParms = count;
  d.DEVpublic.instanceParms = table;
  d.DEVpublic.numModelParms = modCount;
  d.DEVpublic.modelParms = modTable;
  d.DEVmodParam = modParam;
  d.DEVload = load<I>;
  d.DEVsetup = setup<I>;
  // Pole-zero setup reuses the ordinary setup.
  d.DEVpzSetup = setup<I>;
  d.DEVtrunc = trunc<I>;
  d.DEVacLoad = acLoad<I>;
  d.DEVmodAsk = modAsk;
  d.DEVpzLoad = pzLoad<I>;
  d.DEVnoise = noise<I>;
  d.DEVinstSize = instSize;
  d.DEVmodSize = &modSize;
  d.DEVbindCSC = DEVbindCSC<SWmodel, I, elements<I>>;
  d.DEVbindCSCComplex = DEVbindCSCComplex<SWmodel, I, elements<I>>;
  d.DEVbindCSCComplexToReal = DEVbindCSCComplexToReal<SWmodel, I, elements<I>>;
  return d;
}

// Built once at static initialization; the kind-specific param and ask functions are added to the
// shared record.
SPICEdev swRecord = [] {
  SPICEdev d = makeRecord<SWinstance>("Switch", "Ideal voltage controlled switch", &four, swNames, &swCount, swTable,
                                      &swModCount, swModTable, &swInstSize);
  d.DEVparam = swParam;
  d.DEVask = swAsk;
  return d;
}();

SPICEdev cswRecord = [] {
  SPICEdev d = makeRecord<CSWinstance>("CSwitch", "Current controlled ideal switch", &two, cswNames, &cswCount,
                                       cswTable, &cswModCount, cswModTable, &cswInstSize);
  d.DEVparam = cswParam;
  d.DEVask = cswAsk;
  return d;
}();

}  // namespace

SPICEdev* get_sw_info() { return &swRecord; }
SPICEdev* get_csw_info() { return &cswRecord; }
int SWregister() {
  int err = DEVregisterBuiltin("Switch", get_sw_info);
  // The current switch is registered only if the voltage switch succeeded, and the first error is
  // returned.
  if (!err) err = DEVregisterBuiltin("CSwitch", get_csw_info);
  return err;
}
