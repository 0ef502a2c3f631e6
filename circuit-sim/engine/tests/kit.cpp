// The test-only device kit.

#include "kit.h"

#include <cmath>
#include <cstring>

#include "devsup.h"
#include "niter.h"

namespace kit {
namespace {

// ---- shared helpers -------------------------------------------------------------------------

struct KitModel {
  // The model carries nothing beyond the engine's generic header.
  GENmodel gen;
};

// Instance with up to two terminals; the node numbers follow GENstate as the head says.
struct KitInst {
  // gen must stay the first member, because the engine hands out GENinstance pointers and the kit
  // reinterprets them as KitInst throughout.
  GENinstance gen;  // GENnode[0]: terminal 1
  int node2;        // terminal 2
  // value is the resistance, source value, capacitance or saturation current, depending on the
  // device. ac is the small-signal source value.
  double value;
  double ac;
  // Equation number of a voltage source's current; 0 means it has not been made yet.
  int branch;
  // Handles point at the real part of a matrix entry, and the imaginary part sits one double after
  // it, as capAcLoad uses.
  double* e[5];  // matrix handles
};

int pos(KitInst* i) { return i->gen.GENnode[0]; }
int neg(KitInst* i) { return i->node2; }

// Visits every instance of every model in list order and gives the callback the instance as a
// KitInst.
template <typename F>
void forEach(GENmodel* models, F f) {
  for (GENmodel* m = models; m; m = m->GENnextModel)
    for (GENinstance* g = m->GENinstances; g; g = g->GENnextInstance) f(reinterpret_cast<KitInst*>(g));
}

// The device record stores pointers to these sizes and counts, so they are objects with static
// lifetime rather than literals.
int instSize = sizeof(KitInst);
int modSize = sizeof(KitModel);
int two = 2;
int zero = 0;
const char* const twoNames[] = {"+", "-"};
IFparm parms[] = {{"value", P_VALUE, IOP(IF_REAL) | IF_PRINCIPAL, "value"}, {"ac", P_AC, IOP(IF_REAL), "ac value"}};
int nparms = 2;

int setParam(int id, IFvalue* v, GENinstance* g, IFvalue*) {
  KitInst* i = reinterpret_cast<KitInst*>(g);
  if (id == P_VALUE)
    i->value = v->rValue;
  else if (id == P_AC)
    i->ac = v->rValue;
  else
    return E_BADPARM;
  return OK;
}

int askParam(CKTcircuit*, GENinstance* g, int id, IFvalue* v, IFvalue*) {
  KitInst* i = reinterpret_cast<KitInst*>(g);
  if (id == P_VALUE)
    v->rValue = i->value;
  else if (id == P_AC)
    v->rValue = i->ac;
  else
    return E_BADPARM;
  return OK;
}

// Rebinding of handles for the KLU side.
template <int N>
int bindReal(GENmodel* models, CKTcircuit* ckt) {
  // Replaces each non-null handle with the one SMPbindLookup returns for the solver, while null
  // handles stay null.
  forEach(models, [&](KitInst* i) {
    for (int k = 0; k < N; k++)
      if (i->e[k]) i->e[k] = SMPbindLookup(ckt->CKTsolver, i->e[k], false);
  });
  return OK;
}
// Together with bindBack, this converts all N handles between the solver's real and complex forms,
// so a complex analysis can hand them back afterwards.
template <int N>
int bindComplex(GENmodel* models, CKTcircuit* ckt) {
  forEach(models, [&](KitInst* i) {
    for (int k = 0; k < N; k++) i->e[k] = SMPbindRealToComplex(ckt->CKTsolver, i->e[k]);
  });
  return OK;
}
template <int N>
int bindBack(GENmodel* models, CKTcircuit* ckt) {
  forEach(models, [&](KitInst* i) {
    for (int k = 0; k < N; k++) i->e[k] = SMPbindComplexToReal(ckt->CKTsolver, i->e[k]);
  });
  return OK;
}

// Two-terminal stamp: +g on both diagonals and -g off them. This relies on the e[] order pos-pos,
// pos-neg, neg-pos, neg-neg set by conductanceSetup.
void stampConductance(KitInst* i, double g) {
  *i->e[0] += g;
  *i->e[1] -= g;
  *i->e[2] -= g;
  *i->e[3] += g;
}

// Gives each instance its four handles, in the order stampConductance writes them.
int conductanceSetup(SMPmatrix* m, GENmodel* models, CKTcircuit*, int*) {
  forEach(models, [&](KitInst* i) {
    i->e[0] = SMPgetElement(m, pos(i), pos(i));
    i->e[1] = SMPgetElement(m, pos(i), neg(i));
    i->e[2] = SMPgetElement(m, neg(i), pos(i));
    i->e[3] = SMPgetElement(m, neg(i), neg(i));
  });
  return OK;
}

// ---- resistor ---------------------------------------------------------------------------------

int resLoad(GENmodel* models, CKTcircuit*) {
  forEach(models, [](KitInst* i) { stampConductance(i, 1.0 / i->value); });
  return OK;
}
// AC load reuses the DC stamp, since the conductance does not depend on frequency; the circuit
// pointer is not needed.
int resAcLoad(GENmodel* models, CKTcircuit*) { return resLoad(models, nullptr); }

// ---- current source ----------------------------------------------------------------------------

int isrcLoad(GENmodel* models, CKTcircuit* ckt) {
  forEach(models, [&](KitInst* i) {
    // Current leaves the positive node and enters the negative one, so it is subtracted at pos and
    // added at neg, scaled by CKTsourceScale.
    double cur = i->value * ckt->CKTsourceScale;
    ckt->CKTrhs[pos(i)] -= cur;
    ckt->CKTrhs[neg(i)] += cur;
  });
  return OK;
}
int isrcAcLoad(GENmodel* models, CKTcircuit* ckt) {
  forEach(models, [&](KitInst* i) {
    // The AC value is not scaled by CKTsourceScale.
    ckt->CKTrhs[pos(i)] -= i->ac;
    ckt->CKTrhs[neg(i)] += i->ac;
  });
  return OK;
}

// ---- voltage source ------------------------------------------------------------------------------

int vsrcSetup(SMPmatrix* m, GENmodel* models, CKTcircuit* ckt, int*) {
  int err = OK;
  forEach(models, [&](KitInst* i) {
    // The branch equation is made once per instance and kept across setups until vsrcUnsetup
    // clears it. A failing CKTmkCur becomes the return value, but the handles are still requested.
    if (!i->branch) {
      CKTnodeEntry* n = nullptr;
      int e = CKTmkCur(ckt, &n, i->gen.GENname, "branch");
      if (e) err = e;
      if (n) i->branch = n->number;
    }
    // Rows pos and neg get the branch current with +1 and -1. The branch row enforces V(pos) -
    // V(neg) = value through vsrcStamp and the right side.
    i->e[0] = SMPgetElement(m, pos(i), i->branch);
    i->e[1] = SMPgetElement(m, neg(i), i->branch);
    i->e[2] = SMPgetElement(m, i->branch, pos(i));
    i->e[3] = SMPgetElement(m, i->branch, neg(i));
  });
  return err;
}
int vsrcUnsetup(GENmodel* models, CKTcircuit* ckt) {
  forEach(models, [&](KitInst* i) {
    // Deletes the branch equation and zeroes branch, so the next setup makes a new one.
    if (i->branch) CKTdltNNum(ckt, i->branch);
    i->branch = 0;
  });
  return OK;
}
void vsrcStamp(KitInst* i) {
  *i->e[0] += 1.0;
  *i->e[1] -= 1.0;
  *i->e[2] += 1.0;
  *i->e[3] -= 1.0;
}
int vsrcLoad(GENmodel* models, CKTcircuit* ckt) {
  forEach(models, [&](KitInst* i) {
    vsrcStamp(i);
    ckt->CKTrhs[i->branch] += i->value * ckt->CKTsourceScale;
  });
  return OK;
}
int vsrcAcLoad(GENmodel* models, CKTcircuit* ckt) {
  forEach(models, [&](KitInst* i) {
    vsrcStamp(i);
    ckt->CKTrhs[i->branch] += i->ac;
  });
  return OK;
}
int vsrcFindBranch(CKTcircuit*, GENmodel* models, IFuid name) {
  int eq = 0;
  forEach(models, [&](KitInst* i) {
    // Returns the branch of the last instance whose name matches, or 0 when none does.
    if (strcmp(i->gen.GENname, name) == 0) eq = i->branch;
  });
  return eq;
}

// ---- capacitor ------------------------------------------------------------------------------------

int capSetup(SMPmatrix* m, GENmodel* models, CKTcircuit* ckt, int* states) {
  // Two state slots per capacitor: q holds the charge, and q+1 is filled by NIintegrateState.
  forEach(models, [&](KitInst* i) {
    i->gen.GENstate = *states;
    *states += 2;
  });
  return conductanceSetup(m, models, ckt, states);
}
int capLoad(GENmodel* models, CKTcircuit* ckt) {
  // Nothing is stamped unless a transient or small-signal initialisation mode is set, so in plain
  // DC the capacitor is open.
  if (!(ckt->CKTmodeWord & (MODETRAN | MODEINITSMSIG))) return OK;
  int err = OK;
  forEach(models, [&](KitInst* i) {
    double v = ckt->CKTrhsOld[pos(i)] - ckt->CKTrhsOld[neg(i)];
    int q = i->gen.GENstate;
    if (ckt->CKTmodeWord & MODEINITTRAN) {
      // Start from the operating point (or the initial condition).
      double* old = ckt->CKTrhsOld;
      v = old[pos(i)] - old[neg(i)];
    }
    // Charge C·v goes into the current state vector. On the first transient step it is also copied
    // into the previous vector, so the integrator sees no change of charge.
    ckt->CKTstates[0][q] = i->value * v;
    if (ckt->CKTmodeWord & MODEINITTRAN) ckt->CKTstates[1][q] = ckt->CKTstates[0][q];
    double geq = 0, ceq = 0;
    // NIintegrateState turns the charge history into a companion conductance geq and current ceq,
    // stamped like a resistor and a current source. An error is kept, but the remaining instances
    // still load.
    int e = NIintegrateState(ckt, &geq, &ceq, i->value, q);
    if (e) err = e;
    if (ckt->CKTmodeWord & MODEINITTRAN) ckt->CKTstates[1][q + 1] = ckt->CKTstates[0][q + 1];
    stampConductance(i, geq);
    ckt->CKTrhs[pos(i)] -= ceq;
    ckt->CKTrhs[neg(i)] += ceq;
  });
  return err;
}
int capAcLoad(GENmodel* models, CKTcircuit* ckt) {
  forEach(models, [&](KitInst* i) {
    // The susceptance ωC goes into the imaginary parts, with the same sign pattern as a
    // conductance.
    double b = ckt->CKTangularFreq * i->value;
    *(i->e[0] + 1) += b;
    *(i->e[1] + 1) -= b;
    *(i->e[2] + 1) -= b;
    *(i->e[3] + 1) += b;
  });
  return OK;
}

// ---- diode ------------------------------------------------------------------------------------------
// States: 0 junction voltage, 1 current, 2 conductance.

int diodeSetup(SMPmatrix* m, GENmodel* models, CKTcircuit* ckt, int* states) {
  forEach(models, [&](KitInst* i) {
    i->gen.GENstate = *states;
    *states += 3;
  });
  return conductanceSetup(m, models, ckt, states);
}
int diodeLoad(GENmodel* models, CKTcircuit* ckt) {
  // Falls back to 0.025852 when the circuit's thermal voltage is not positive.
  double vt = ckt->CKTthermalVolt > 0 ? ckt->CKTthermalVolt : 0.025852;
  forEach(models, [&](KitInst* i) {
    double is = i->value;
    // The critical voltage for pnjlim. For example, is = 1e-14 with vt = 0.025852 gives
    // 0.025852·ln(1.83e12), which is about 0.73 V.
    double vcrit = vt * std::log(vt / (std::sqrt(2.0) * is));
    int s = i->gen.GENstate;
    double vd;
    // The junction initialisation mode starts the junction at vcrit instead of the unsolved node
    // voltages.
    if (ckt->CKTmodeWord & MODEINITJCT) {
      vd = vcrit;
    } else {
      vd = ckt->CKTrhsOld[pos(i)] - ckt->CKTrhsOld[neg(i)];
      int check = 0;
      // pnjlim limits the step from the last stored voltage, and any limiting counts as
      // non-convergence so the iteration goes on.
      vd = pnjlim(vd, ckt->CKTstates[0][s], vt, vcrit, &check);
      if (check) ckt->CKTnonconCount++;
    }
    double ex = std::exp(vd / vt);
    // Exponential junction current plus gmin·vd in parallel; gd is its derivative.
    double id = is * (ex - 1) + ckt->CKTgminValue * vd;
    double gd = is * ex / vt + ckt->CKTgminValue;
    ckt->CKTstates[0][s] = vd;
    ckt->CKTstates[0][s + 1] = id;
    ckt->CKTstates[0][s + 2] = gd;
    stampConductance(i, gd);
    // Newton companion: gd·v plus ieq reproduces id at vd, so only the offset id - gd·vd goes to
    // the right side.
    double ieq = id - gd * vd;
    ckt->CKTrhs[pos(i)] -= ieq;
    ckt->CKTrhs[neg(i)] += ieq;
  });
  return OK;
}
// Compares the current predicted by the last linearisation, id + gd·(vd - vd_old), with the exact
// current at the new voltage. A miss beyond reltol·max + currentTol counts as non-convergence and
// records this instance as the blamed one, so the last failing instance wins.
int diodeConvTest(GENmodel* models, CKTcircuit* ckt) {
  forEach(models, [&](KitInst* i) {
    int s = i->gen.GENstate;
    double vd = ckt->CKTrhsOld[pos(i)] - ckt->CKTrhsOld[neg(i)];
    double delvd = vd - ckt->CKTstates[0][s];
    double cdhat = ckt->CKTstates[0][s + 1] + ckt->CKTstates[0][s + 2] * delvd;
    double vt = ckt->CKTthermalVolt;
    double cd = i->value * (std::exp(vd / vt) - 1) + ckt->CKTgminValue * vd;
    double tol = ckt->CKTrelativeTol * std::max(std::fabs(cdhat), std::fabs(cd)) + ckt->CKTcurrentTol;
    if (std::fabs(cdhat - cd) > tol) {
      ckt->CKTnonconCount++;
      ckt->CKTblameInstance = &i->gen;
    }
  });
  return OK;
}

// ---- records ------------------------------------------------------------------------------------------

SPICEdev makeRecord(const char* name) {
  // Every device starts from this common record: two terminals, value and ac parameters, no model
  // parameters, conductance setup and four-handle binding. install then overrides what differs.
  SPICEdev d{};
  d.DEVpublic.name = name;
  d.DEVpublic.description = "test kit device";
  d.DEVpublic.terms = &two;
  d.DEVpublic.numNames = &two;
  d.DEVpublic.termNames = twoNames;
  d.DEVpublic.numInstanceParms = &nparms;
  d.DEVpublic.instanceParms = parms;
  d.DEVpublic.numModelParms = &zero;
  d.DEVparam = setParam;
  d.DEVask = askParam;
  d.DEVinstSize = &instSize;
  d.DEVmodSize = &modSize;
  d.DEVsetup = conductanceSetup;
  d.DEVbindCSC = bindReal<4>;
  d.DEVbindCSCComplex = bindComplex<4>;
  d.DEVbindCSCComplexToReal = bindBack<4>;
  return d;
}

SPICEdev resistorDev, isourceDev, vsourceDev, capacitorDev, diodeDev;

SPICEdev* getResistor() { return &resistorDev; }
SPICEdev* getIsource() { return &isourceDev; }
SPICEdev* getVsource() { return &vsourceDev; }
SPICEdev* getCapacitor() { return &capacitorDev; }
SPICEdev* getDiode() { return &diodeDev; }

}  // namespace

// Runs once per process. Later calls return at once, so several Circuit objects share one
// registration.
void install() {
  static bool done = false;
  if (done) return;
  done = true;
  resistorDev = makeRecord("Resistor");
  resistorDev.DEVload = resLoad;
  resistorDev.DEVacLoad = resAcLoad;
  isourceDev = makeRecord("Isource");
  // The current source touches only the right side, so it has no setup and no handles to bind.
  isourceDev.DEVsetup = nullptr;
  isourceDev.DEVload = isrcLoad;
  isourceDev.DEVacLoad = isrcAcLoad;
  isourceDev.DEVbindCSC = nullptr;
  vsourceDev = makeRecord("Vsource");
  vsourceDev.DEVsetup = vsrcSetup;
  vsourceDev.DEVunsetup = vsrcUnsetup;
  vsourceDev.DEVload = vsrcLoad;
  vsourceDev.DEVacLoad = vsrcAcLoad;
  vsourceDev.DEVfindBranch = vsrcFindBranch;
  capacitorDev = makeRecord("Capacitor");
  capacitorDev.DEVsetup = capSetup;
  capacitorDev.DEVload = capLoad;
  capacitorDev.DEVacLoad = capAcLoad;
  diodeDev = makeRecord("Diode");
  diodeDev.DEVsetup = diodeSetup;
  diodeDev.DEVload = diodeLoad;
  diodeDev.DEVconvTest = diodeConvTest;
  DEVregisterBuiltin("Resistor", getResistor);
  DEVregisterBuiltin("Isource", getIsource);
  DEVregisterBuiltin("Vsource", getVsource);
  DEVregisterBuiltin("Capacitor", getCapacitor);
  DEVregisterBuiltin("Diode", getDiode);
  ENGinit(nullptr, nullptr);
}

Circuit::Circuit(bool klu) {
  install();
  CKTinit(&ckt_);
  // The task takes the defaults because there is no existing task to copy. KLU is chosen only
  // through the solver flag.
  CKTnewTask(ckt_, &task_, uid("task"), nullptr);
  if (klu) task_->TSKsolverFlags = CKTS_KLU;
}

Circuit::~Circuit() {
  CKTdelTask(ckt_, task_);
  CKTdestroy(ckt_);
}

// Interns names: equal strings return the same pointer. Each buffer is owned by a unique_ptr in
// names_, so the pointer survives the vector growing and lasts as long as the Circuit. The search
// is linear.
IFuid Circuit::uid(const std::string& s) {
  for (auto& n : names_)
    if (s == n.get()) return n.get();
  auto p = std::make_unique<char[]>(s.size() + 1);
  memcpy(p.get(), s.c_str(), s.size() + 1);
  names_.push_back(std::move(p));
  return names_.back().get();
}

int Circuit::node(const std::string& name) {
  // Ground is named "0" and is always number 0. CKTground is called each time, and its entry is
  // not read.
  if (name == "0") {
    CKTnodeEntry* g = nullptr;
    CKTground(ckt_, &g, uid("0"));
    return 0;
  }
  CKTnodeEntry* n = nullptr;
  // Finds the node by name or creates it, and returns its equation number.
  if (CKTfndNode(ckt_, &n, uid(name)) == OK) return n->number;
  CKTnewNode(ckt_, &n, uid(name));
  return n->number;
}

GENinstance* Circuit::add(int kind, const std::string& name, const std::vector<std::string>& nodes, double value,
                          double ac) {
  GENmodel* model = nullptr;
  std::string mname = std::string("kitmodel_") + DEVices[kind]->DEVpublic.name;
  CKTmodCrt(ckt_, kind, &model, uid(mname));
  GENinstance* inst = nullptr;
  CKTcrtElt(ckt_, model, &inst, uid(name));
  // Terminals bind in order from 1. Ground binds to the circuit's head node, and other nodes are
  // looked up after node() has made sure they exist.
  for (size_t t = 0; t < nodes.size(); t++) {
    node(nodes[t]);
    CKTnodeEntry* n = nullptr;
    if (nodes[t] == "0")
      n = ckt_->CKTnodeHead;
    else
      CKTfndNode(ckt_, &n, uid(nodes[t]));
    CKTbindNode(ckt_, inst, static_cast<int>(t) + 1, n);
  }
  IFvalue v;
  v.rValue = value;
  // Both value and ac are set on every device, and setParam accepts both ids for every kind.
  CKTparam(ckt_, inst, P_VALUE, &v, nullptr);
  v.rValue = ac;
  CKTparam(ckt_, inst, P_AC, &v, nullptr);
  return inst;
}

GENinstance* Circuit::resistor(const std::string& n, const std::string& a, const std::string& b, double v) {
  return add(DEVKIND_Resistor, n, {a, b}, v, 0);
}
GENinstance* Circuit::isource(const std::string& n, const std::string& a, const std::string& b, double v, double ac) {
  return add(DEVKIND_Isource, n, {a, b}, v, ac);
}
GENinstance* Circuit::vsource(const std::string& n, const std::string& a, const std::string& b, double v, double ac) {
  return add(DEVKIND_Vsource, n, {a, b}, v, ac);
}
GENinstance* Circuit::capacitor(const std::string& n, const std::string& a, const std::string& b, double v) {
  return add(DEVKIND_Capacitor, n, {a, b}, v, 0);
}
GENinstance* Circuit::diode(const std::string& n, const std::string& a, const std::string& b, double is) {
  return add(DEVKIND_Diode, n, {a, b}, is, 0);
}

int Circuit::setup() {
  // What a restarting run does before its jobs.
  TSKtask* t = task_;
  // Task settings are copied into the circuit before unsetup and setup run. Each later step runs
  // only if the previous one returned no error.
  ckt_->CKTsolverFlags = t->TSKsolverFlags;
  ckt_->CKTintegMaxOrder = t->TSKmaxOrder;
  ckt_->CKTkluGrowth = t->TSKkluMemGrowFactor;
  int err = CKTunsetup(ckt_);
  if (!err) err = CKTsetup(ckt_);
  if (!err) err = CKTtemperature(ckt_);
  return err;
}

// Meaningful only for a voltage source instance; it stays 0 until setup makes the branch.
int Circuit::branch(GENinstance* vsrc) { return reinterpret_cast<KitInst*>(vsrc)->branch; }

double Circuit::v(const std::string& name) {
  CKTnodeEntry* n = nullptr;
  // An unknown name gives NaN, although uid still interns it. Otherwise the value comes from
  // CKTrhsOld.
  if (CKTfndNode(ckt_, &n, uid(name)) != OK) return NAN;
  return ckt_->CKTrhsOld[n->number];
}

}  // namespace kit
