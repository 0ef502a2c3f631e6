// The device test kit.
#include "devkit.h"

#include <cmath>
#include <cstring>

#include "alloc.h"
#include "devices.h"
#include "niter.h"

namespace devkit {

// Guards the registration and engine start with a function-local static flag, so only the first
// call does the work and every later call returns at once; each Circuit and each JobRun calls it
// first, so no test has to.
void install() {
  static bool done = false;
  if (done) return;
  done = true;
  DEVregisterBasicDevices();
  ENGinit(nullptr, nullptr);
}

// The solver choice goes into the task only; setup() copies it into the circuit, so a KLU circuit
// needs setup() before any solve. The ground node is created under the name "0", which lets node()
// answer 0 for it without a lookup and lets add() bind it through the circuit's node head.
Circuit::Circuit(bool klu) {
  install();
  CKTinit(&ckt_);
  CKTnewTask(ckt_, &task_, uid("task"), nullptr);
  if (klu) task_->TSKsolverFlags = CKTS_KLU;
  CKTnodeEntry* g = nullptr;
  CKTground(ckt_, &g, uid("0"));
}

// The task is deleted while the circuit it was created on still exists, then the circuit itself.
Circuit::~Circuit() {
  CKTdelTask(ckt_, task_);
  CKTdestroy(ckt_);
}

// Interns names: the same text always yields the same pointer. Each name lives in its own heap
// array owned by names_, so the pointers handed to the engine stay valid for the Circuit's whole
// life even as the vector grows.
IFuid Circuit::uid(const std::string& s) {
  auto found = index_.find(s);
  if (found != index_.end()) return found->second;
  auto p = std::make_unique<char[]>(s.size() + 1);
  memcpy(p.get(), s.c_str(), s.size() + 1);
  names_.push_back(std::move(p));
  index_[s] = names_.back().get();
  return names_.back().get();
}

// Ground is answered as 0 without touching the engine. Any other name is looked up in nodes_
// first, so asking twice for "out" returns the same number; an unseen name creates a new engine
// node.
int Circuit::node(const std::string& name) {
  if (name == "0") return 0;
  auto found = nodes_.find(name);
  if (found != nodes_.end()) return found->second->number;
  CKTnodeEntry* n = nullptr;
  CKTnewNode(ckt_, &n, uid(name));
  nodes_[name] = n;
  return n->number;
}

int Circuit::kindOf(const std::string& kind) { return CKTkindIndex(kind.c_str()); }

GENmodel* Circuit::model(const std::string& kind, const std::string& name) {
  GENmodel* m = nullptr;
  CKTmodCrt(ckt_, kindOf(kind), &m, uid(name));
  return m;
}

// Without a model, the instance goes under a model named "default_" plus the kind, for example
// "default_Resistor". Terminals are bound in list order starting at 1, so nodes[0] is terminal 1.
GENinstance* Circuit::add(const std::string& kind, const std::string& name, const std::vector<std::string>& nodes,
                          GENmodel* m) {
  if (!m) m = model(kind, "default_" + kind);
  GENinstance* inst = nullptr;
  CKTcrtElt(ckt_, m, &inst, uid(name));
  for (size_t t = 0; t < nodes.size(); t++) {
    node(nodes[t]);
    // nodes_ never holds "0", so ground is bound to the circuit's first node entry instead.
    CKTnodeEntry* n = nodes[t] == "0" ? ckt_->CKTnodeHead : nodes_[nodes[t]];
    CKTbindNode(ckt_, inst, static_cast<int>(t) + 1, n);
  }
  return inst;
}

// The set helpers differ only in which IFvalue member they fill; each resolves the keyword against
// the device type of the instance's model. setVec takes its values by value, so the array it
// passes stays alive for the whole call.
int Circuit::set(GENinstance* inst, const std::string& kw, double value) {
  IFvalue v;
  v.rValue = value;
  return CKTsetInstanceParmByKeyword(kw.c_str(), &v, ckt_, inst->GENmodPtr->GENmodType, inst);
}
int Circuit::setInt(GENinstance* inst, const std::string& kw, int value) {
  IFvalue v;
  v.iValue = value;
  return CKTsetInstanceParmByKeyword(kw.c_str(), &v, ckt_, inst->GENmodPtr->GENmodType, inst);
}
int Circuit::setVec(GENinstance* inst, const std::string& kw, std::vector<double> values) {
  IFvalue v;
  v.v.numValue = static_cast<int>(values.size());
  v.v.vec.rVec = values.data();
  return CKTsetInstanceParmByKeyword(kw.c_str(), &v, ckt_, inst->GENmodPtr->GENmodType, inst);
}
int Circuit::setName(GENinstance* inst, const std::string& kw, const std::string& name) {
  IFvalue v;
  v.uValue = uid(name);
  return CKTsetInstanceParmByKeyword(kw.c_str(), &v, ckt_, inst->GENmodPtr->GENmodType, inst);
}
int Circuit::setModel(GENmodel* m, const std::string& kw, double value) {
  IFvalue v;
  v.rValue = value;
  return CKTsetModelParmByKeyword(kw.c_str(), &v, ckt_, m->GENmodType, m);
}

// Walks the device type's instance parameter table for the first entry with this keyword that can
// be asked, skipping same-named entries without IF_ASK. A failing ask, or no matching entry
// (E_BADPARM), gives NaN and the code in *err when err is given. Vectors report their length, and
// integers and flags are widened to double.
double Circuit::ask(GENinstance* inst, const std::string& kw, int* err) {
  const IFdevice& pub = DEVices[inst->GENmodPtr->GENmodType]->DEVpublic;
  for (int i = 0; i < *pub.numInstanceParms; i++) {
    if (kw != pub.instanceParms[i].keyword || !(pub.instanceParms[i].dataType & IF_ASK)) continue;
    IFvalue v{};
    int e = CKTask(ckt_, inst, pub.instanceParms[i].id, &v, nullptr);
    if (err) *err = e;
    if (e) return NAN;
    int type = pub.instanceParms[i].dataType & IF_VARTYPES;
    if (pub.instanceParms[i].dataType & IF_VECTOR) {
      // Vectors come back as new arrays: report their length.
      if (type == IF_REAL) tfree(v.v.vec.rVec);
      return v.v.numValue;
    }
    if (type == IF_INTEGER || type == IF_FLAG) return v.iValue;
    return v.rValue;
  }
  if (err) *err = E_BADPARM;
  return NAN;
}

// The task's solver, integration order and KLU growth settings reach the circuit only here.
// Unsetting first lets setup() run again on a circuit already set up; temperature runs last so
// device values depend on the final set-up. The first error stops the chain.
int Circuit::setup() {
  TSKtask* t = task_;
  ckt_->CKTsolverFlags = t->TSKsolverFlags;
  ckt_->CKTintegMaxOrder = t->TSKmaxOrder;
  ckt_->CKTkluGrowth = t->TSKkluMemGrowFactor;
  int err = CKTunsetup(ckt_);
  if (!err) err = CKTsetup(ckt_);
  if (!err) err = CKTtemperature(ckt_);
  return err;
}

// MODEINITJCT is always added, so each operating point starts Newton from junction initialisation,
// with at most 200 iterations.
int Circuit::op(unsigned mode) {
  ckt_->CKTmodeWord = mode | MODEINITJCT;
  ckt_->CKTactiveAnalysis = (mode & MODEDCTRANCURVE) ? 0x2 : 0x1;
  return NIiterate(ckt_, 200);
}

// Steps are h except where a breakpoint cuts one short. The step ceiling is h, and all past steps
// are filled with h so the first coefficients see an even history.
int Circuit::tran(double tstop, double h, const std::function<void(double)>& step, bool uic) {
  CKTcircuit* c = ckt_;
  c->CKTstopTime = tstop;
  c->CKTprintStep = h;
  c->CKTstepCeiling = h;
  c->CKTactiveAnalysis = 0x8;
  c->CKTcurTime = 0;
  c->CKTcurStep = h;
  for (double& p : c->CKTpastSteps) p = h;
  // Initial operating point.
  int err = OK;
  if (uic) {
    // With initial conditions the solution vector is zeroed up to and including CKTnextEqNumber
    // instead of solving an operating point.
    for (int i = 0; i <= c->CKTnextEqNumber; i++) c->CKTrhsOld[i] = 0;
  } else {
    c->CKTmodeWord = MODETRANOP | MODEINITJCT;
    err = NIiterate(c, 200);
    if (err) return err;
  }
  // The state of the operating point is copied into the previous-state vector, so the first step's
  // integration starts from those charges and fluxes.
  if (c->CKTstateCount > 0)
    for (int k = 0; k < c->CKTstateCount; k++) c->CKTstates[1][k] = c->CKTstates[0][k];
  c->CKTmodeWord = MODETRAN | MODEINITTRAN | (uic ? static_cast<unsigned>(MODEUIC) : 0u);
  // The run starts at a breakpoint and ends on one, as the transient analysis does.
  c->CKTbreakCount = 0;
  CKTaddBreak(c, tstop);
  c->CKTatBreakpoint = 1;
  // Lossy lines keep their histories on the list of accepted time points.
  int ltra = CKTkindIndex("LTRA");
  bool timeList = ltra >= 0 && ltra < CKTkinds(c) && c->CKTmodelHeads[ltra];
  // The time list starts at tstop/h + 10 entries, for example 1010 entries for tstop 1e-3 and h
  // 1e-6, and grows by an increment that itself grows by 1.4 rounded up: 100, then 140, then 196.
  if (timeList) {
    tfree(c->CKTtimePointList);
    c->CKTtimePointSize = static_cast<int>(tstop / h) + 10;
    c->CKTtimePointList = TMALLOC(double, c->CKTtimePointSize);
    c->CKTtimePointIndex = -1;
    c->CKTtimePointIncrement = 100;
  }
  auto recordTime = [&]() {
    if (!timeList) return;
    c->CKTtimePointIndex++;
    if (c->CKTtimePointIndex >= c->CKTtimePointSize) {
      c->CKTtimePointSize += c->CKTtimePointIncrement;
      c->CKTtimePointIncrement = static_cast<int>(std::ceil(c->CKTtimePointIncrement * 1.4));
      c->CKTtimePointList = TREALLOC(double, c->CKTtimePointList, c->CKTtimePointSize);
    }
    c->CKTtimePointList[c->CKTtimePointIndex] = c->CKTcurTime;
  };
  recordTime();
  err = CKTacceptAll(c);
  if (err) return err;
  step(0.0);
  int s = 0;
  // The relative tolerance of 1e-12 keeps rounding in the summed steps from adding one more tiny
  // step at the end.
  while (c->CKTcurTime < tstop * (1 - 1e-12)) {
    double dt = h;
    // Land on the next breakpoint.
    while (c->CKTbreakCount > 0 && c->CKTbreaks[0] <= c->CKTcurTime * (1 + 1e-13) + 1e-18) {
      for (int i = 1; i < c->CKTbreakCount; i++) c->CKTbreaks[i - 1] = c->CKTbreaks[i];
      c->CKTbreakCount--;
    }
    c->CKTatBreakpoint = 0;
    // A breakpoint within one step, with a little slack, shortens the step so that it lands on it
    // exactly: with h 1e-6, time 9.5e-6 and a breakpoint at 1e-5, dt becomes 0.5e-6. Because tstop
    // is itself a breakpoint, the last step ends on it.
    if (c->CKTbreakCount > 0 && c->CKTbreaks[0] < c->CKTcurTime + dt * (1 + 1e-9)) {
      dt = c->CKTbreaks[0] - c->CKTcurTime;
      c->CKTatBreakpoint = 1;
    }
    for (int k = 6; k > 0; k--) c->CKTpastSteps[k] = c->CKTpastSteps[k - 1];
    c->CKTpastSteps[0] = dt;
    c->CKTcurStep = dt;
    c->CKTcurTime += dt;
    // The first step always uses order 1, with no earlier point for a second-order formula; later
    // steps use order 2.
    c->CKTintegOrder = s == 0 ? 1 : 2;
    if (c->CKTintegMethod == GEAR) c->CKTintegOrder = std::min(s + 1, 2);
    err = NIcomputeCoefficients(c);
    if (err) return err;
    if (s > 0) c->CKTmodeWord = MODETRAN | MODEINITPRED;
    err = NIiterate(c, 50);
    if (err) return err;
    // The init bits are set back to those the step began with before the devices accept the point.
    c->CKTmodeWord = (c->CKTmodeWord & ~INITF) | (s == 0 ? MODEINITTRAN : MODEINITPRED);
    recordTime();
    err = CKTacceptAll(c);
    if (err) return err;
    step(c->CKTcurTime);
    // Rotate the state vectors.
    int count = 0;
    while (count < CKT_MAX_STATES && c->CKTstates[count]) count++;
    if (count > 1) {
      double* t = c->CKTstates[count - 1];
      for (int k = count - 1; k > 0; k--) c->CKTstates[k] = c->CKTstates[k - 1];
      c->CKTstates[0] = t;
      for (int k = 0; k < c->CKTstateCount; k++) c->CKTstates[0][k] = c->CKTstates[1][k];
    }
    s++;
  }
  return OK;
}

int Circuit::ac(double freq) {
  CKTcircuit* c = ckt_;
  // Runs only on the first call for this Circuit: it solves the operating point and loads once in
  // small-signal mode so the devices keep their linearised values. With KLU it also binds the
  // complex matrix for every kind that has models. Later calls only change the frequency.
  if (!complexBound_) {
    int err = op();
    if (err) return err;
    c->CKTmodeWord = MODEDCOP | MODEINITSMSIG;
    CKTloadReal(c);
    if (CKTuseKLU(c)) {
      for (int k = 0; k < DEVkindCount; k++)
        if (DEVices[k]->DEVbindCSCComplex && c->CKTmodelHeads[k])
          DEVices[k]->DEVbindCSCComplex(c->CKTmodelHeads[k], c);
      SMPsetKLUcomplex(c->CKTsolver, true);
    }
    complexBound_ = true;
  }
  c->CKTmodeWord = MODEAC;
  c->CKTactiveAnalysis = 0x4;
  // f = 1e3 Hz gives an angular frequency of about 6283.19 rad/s.
  c->CKTangularFreq = 2 * M_PI * freq;
  return NIacIterate(c);
}

// A name not seen before goes through node() and so creates a new node, whose value is whatever
// the solution vector holds there.
double Circuit::v(const std::string& name) { return name == "0" ? 0.0 : ckt_->CKTrhsOld[node(name)]; }
double Circuit::vi(const std::string& name) { return name == "0" ? 0.0 : ckt_->CKTirhsOld[node(name)]; }

}  // namespace devkit
