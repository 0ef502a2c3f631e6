// The recording front end, job helpers and test-only devices.

#include "harness.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <set>

#include "devsup.h"
#include "frontend.h"
#include "niter.h"

namespace harness {
namespace {

// One recorder serves the whole process. start() clears it, and every front-end callback below
// writes into it.
Recorder recorder;
std::set<std::string> interned;

// Interned names live in a set, so equal strings share one stable pointer that can serve as an
// IFuid for the life of the process.
IFuid intern(const std::string& s) { return const_cast<char*>(interned.insert(s).first->c_str()); }

// Names made with an owner are joined as owner#name. No node entry is ever returned.
int makeUid(CKTcircuit*, IFuid* out, IFuid owner, IFuid n, int, CKTnodeEntry** node) {
  *out = intern(owner ? std::string(owner) + "#" + n : std::string(n));
  if (node) *node = nullptr;
  return OK;
}
int releaseUid(CKTcircuit*, IFuid, int) { return OK; }
// Fires once. When pauseAfterPoints is set and that many rows have been recorded, it reports a
// pause and disarms itself. With a setting of 2, the check before the third point pauses.
int pause() {
  if (recorder.pauseAfterPoints >= 0 && recorder.points >= recorder.pauseAfterPoints) {
    recorder.pauseAfterPoints = -1;
    return 1;
  }
  return 0;
}
double seconds() { return 0.0; }
// Error text and report text both append to reports, one line per call.
int error(int, const char* format, IFuid*) {
  recorder.reports += format ? format : "";
  recorder.reports += "\n";
  return 0;
}
// Each set bit among the low four adds its label, so severity 3 gives "Warning: Fatal error: ".
// The formatted text is cut to 1023 characters.
int reportf(int severity, const char* format, ...) {
  static const char* const labels[] = {"Warning", "Fatal error", "Panic", "Note"};
  for (int bit = 0; bit < 4; bit++)
    if (severity & (1 << bit)) (recorder.reports += labels[bit]) += ": ";
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  recorder.reports += buf;
  recorder.reports += "\n";
  return 0;
}
// The last plot opened, which a relink call gets back.
Plot* openPlot = nullptr;
int pOpen(CKTcircuit*, JOB*, IFuid plotName, IFuid refName, int, int numNames, IFuid* names, int dataType,
          void** out) {
  // A call whose name count and data type are both 666, as the SP resume passes, reattaches to
  // openPlot instead of making a new plot. It fails with E_NOTFOUND when no plot is open.
  if (numNames == 666 && dataType == 666) {
    recorder.reopened++;
    *out = openPlot;
    return openPlot ? OK : E_NOTFOUND;
  }
  // Otherwise a new plot records its name, its scale name, its column names and whether its rows
  // are complex.
  recorder.plots.emplace_back();
  Plot& p = recorder.plots.back();
  p.name = plotName ? plotName : "";
  p.scale = refName ? refName : "";
  for (int i = 0; i < numNames; i++) p.names.push_back(names[i] ? names[i] : "");
  p.complexData = dataType == IF_COMPLEX;
  openPlot = &p;
  *out = &p;
  return OK;
}
// Each call appends one reference value and one row, reading complex or real values according to
// the plot's type. points counts rows over all plots and drives pause().
int pData(void* plot, IFvalue* ref, IFvalue* values) {
  Plot* p = static_cast<Plot*>(plot);
  if (!p) return E_PANIC;
  p->ref.push_back(ref ? ref->rValue : 0.0);
  std::vector<std::complex<double>> row;
  for (int i = 0; i < values->v.numValue; i++)
    row.emplace_back(p->complexData ? std::complex<double>(values->v.vec.cVec[i].real, values->v.vec.cVec[i].imag)
                                    : std::complex<double>(values->v.vec.rVec[i], 0.0));
  p->rows.push_back(row);
  recorder.points++;
  return OK;
}
int pClose(void* plot) {
  if (plot) static_cast<Plot*>(plot)->closed = true;
  return OK;
}
int wRef(void*, IFvalue*, void**) { return OK; }
int wData(void*, int, IFvalue*, void*) { return OK; }
int beginDomain(void*, IFuid, int, IFvalue*) { return OK; }
int endDomain(void*) { return OK; }
// Only the log-scale attribute is recorded.
int attribute(void* plot, IFuid, int kind, IFvalue*) {
  if (plot && kind == OUT_SCALE_LOG) static_cast<Plot*>(plot)->logScale = true;
  return OK;
}

// The entries are positional and must follow the field order of IFfrontEnd. pOpen and pClose each
// fill two slots.
IFfrontEnd frontEnd = {makeUid, releaseUid, pause, seconds, error, reportf, pOpen, pData,
                       pOpen,   wRef,       wData, pClose,  pClose, beginDomain, endDomain, attribute};

// ---- the unlimited diode ------------------------------------------------------------------------

struct RawDiode {
  // gen must stay the first member, because instances are reached by casting GENinstance pointers
  // to RawDiode. node2 is read as the second terminal, and e holds the four matrix entries aa, ab,
  // ba and bb.
  GENinstance gen;
  int node2;
  double is;
  double* e[4];
};

// Calls f on every instance of every model in the list.
template <typename F>
void each(GENmodel* models, F f) {
  for (GENmodel* m = models; m; m = m->GENnextModel)
    for (GENinstance* g = m->GENinstances; g; g = g->GENnextInstance) f(reinterpret_cast<RawDiode*>(g));
}

// Sizes and counts are kept in variables because the device table refers to them by pointer.
int rawSize = sizeof(RawDiode);
int rawModSize = sizeof(GENmodel);
int two = 2, one = 1, zero = 0;
const char* const rawTerms[] = {"+", "-"};
// Parameter id 1 is the only one that rawParam and rawAsk accept.
IFparm rawParms[] = {{"is", 1, IOP(IF_REAL) | IF_PRINCIPAL, "saturation current"}};

int rawParam(int id, IFvalue* v, GENinstance* g, IFvalue*) {
  if (id != 1) return E_BADPARM;
  reinterpret_cast<RawDiode*>(g)->is = v->rValue;
  return OK;
}
int rawAsk(CKTcircuit*, GENinstance* g, int id, IFvalue* v, IFvalue*) {
  if (id != 1) return E_BADPARM;
  v->rValue = reinterpret_cast<RawDiode*>(g)->is;
  return OK;
}
// Each instance gets one state slot, which holds the junction voltage of the last load, plus the
// four matrix entries of its two nodes.
int rawSetup(SMPmatrix* m, GENmodel* models, CKTcircuit*, int* states) {
  each(models, [&](RawDiode* d) {
    d->gen.GENstate = *states;
    *states += 1;
    int a = d->gen.GENnode[0], b = d->node2;
    d->e[0] = SMPgetElement(m, a, a);
    d->e[1] = SMPgetElement(m, a, b);
    d->e[2] = SMPgetElement(m, b, a);
    d->e[3] = SMPgetElement(m, b, b);
  });
  return OK;
}
// The exponential is evaluated at the raw Newton update (no junction limiting), with the
// exponent capped so that it stays finite: far from the solution a plain Newton run then
// creeps down by about one thermal voltage per iteration.
int rawLoad(GENmodel* models, CKTcircuit* ckt) {
  double vt = ckt->CKTthermalVolt;
  each(models, [&](RawDiode* d) {
    int a = d->gen.GENnode[0], b = d->node2;
    // Junction initialization starts at 0.6 V; otherwise the voltage comes from the last solution.
    double vd = (ckt->CKTmodeWord & MODEINITJCT) ? 0.6 : ckt->CKTrhsOld[a] - ckt->CKTrhsOld[b];
    // Capped at 80 thermal voltages: at vt ≈ 0.0259 V, vd = 3 V gives 116, which is limited to 80.
    double x = std::min(vd / vt, 80.0);
    double ex = std::exp(x);
    // The current and the conductance both include gmin in parallel.
    double id = d->is * (ex - 1) + ckt->CKTgminValue * vd;
    double gd = d->is * ex / vt + ckt->CKTgminValue;
    ckt->CKTstates[0][d->gen.GENstate] = vd;
    *d->e[0] += gd;
    *d->e[1] -= gd;
    *d->e[2] -= gd;
    *d->e[3] += gd;
    // Newton companion model: conductance gd with equivalent current ieq = id - gd·vd, so the
    // linearized current gd·v + ieq equals id at vd.
    double ieq = id - gd * vd;
    ckt->CKTrhs[a] -= ieq;
    ckt->CKTrhs[b] += ieq;
  });
  return OK;
}
int rawConv(GENmodel* models, CKTcircuit* ckt) {
  each(models, [&](RawDiode* d) {
    double vd = ckt->CKTrhsOld[d->gen.GENnode[0]] - ckt->CKTrhsOld[d->node2];
    // Not converged when the new voltage differs from the stored one by more than 1e-6 +
    // 1e-3·|vd|. At 0.7 V, that means a difference of more than 0.000701 V.
    if (std::fabs(vd - ckt->CKTstates[0][d->gen.GENstate]) > 1e-6 + 1e-3 * std::fabs(vd)) ckt->CKTnonconCount++;
  });
  return OK;
}

// Filled in by start(); getRaw hands its address to the registry.
SPICEdev rawDev;
SPICEdev* getRaw() { return &rawDev; }

// ---- resistor noise ---------------------------------------------------------------------------------

int resistorNoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* total) {
  // Only density calculation does any work; open, close and other modes return at once.
  if (operation != N_CALC || mode != N_DENS) return OK;
  for (GENmodel* m = models; m; m = m->GENnextModel)
    for (GENinstance* g = m->GENinstances; g; g = g->GENnextInstance) {
      double r = 0;
      ANALgetValue(ckt, g, &r);
      double dens = 0, lnDens = 0;
      // Thermal noise of conductance 1/r between the first and second terminals. outNoiz
      // integrates the density over delFreq when there is a step.
      noise_eval_source(&dens, &lnDens, ckt, THERMNOISE, g->GENnode[0], *GENnodePtr(g, 2), 1.0 / r);
      *total += dens;
      if (data->delFreq != 0) data->outNoiz += dens * data->delFreq;
    }
  return OK;
}

// ---- pole-zero loads of the kit devices --------------------------------------------------------------

void addAt(SMPmatrix* m, int r, int c, double re, double im) {
  // Ground rows and columns are skipped, and an element absent from the matrix is not created.
  if (!r || !c) return;
  double* e = SMPfindElement(m, r, c, 0);
  if (!e) return;
  e[0] += re;
  e[1] += im;
}

// Two-terminal admittance stamp: +y on the diagonal entries and -y on the off-diagonal ones.
void stampAdmittance(SMPmatrix* m, GENinstance* g, double re, double im) {
  int a = g->GENnode[0], b = *GENnodePtr(g, 2);
  addAt(m, a, a, re, im);
  addAt(m, a, b, -re, -im);
  addAt(m, b, a, -re, -im);
  addAt(m, b, b, re, im);
}

template <typename F>
int forInstances(GENmodel* models, F f) {
  for (GENmodel* m = models; m; m = m->GENnextModel)
    for (GENinstance* g = m->GENinstances; g; g = g->GENnextInstance) f(g);
  return OK;
}

int resPz(GENmodel* models, CKTcircuit* ckt, SPcomplex*) {
  return forInstances(models, [&](GENinstance* g) {
    double r = 0;
    ANALgetValue(ckt, g, &r);
    stampAdmittance(ckt->CKTsolver, g, 1 / r, 0);
  });
}
int capPz(GENmodel* models, CKTcircuit* ckt, SPcomplex* s) {
  return forInstances(models, [&](GENinstance* g) {
    double cap = 0;
    ANALgetValue(ckt, g, &cap);
    // A capacitor's admittance is s·C at the complex frequency s.
    stampAdmittance(ckt->CKTsolver, g, cap * s->real, cap * s->imag);
  });
}
double acValue(CKTcircuit* ckt, GENinstance* g) {
  IFvalue v;
  v.rValue = 0;
  DEVices[ANALkindOf(g)]->DEVask(ckt, g, kit::P_AC, &v, nullptr);
  return v.rValue;
}
// A source that drives the small signal is an open circuit for the search, any other a short.
int vsrcPz(GENmodel* models, CKTcircuit* ckt, SPcomplex*) {
  return forInstances(models, [&](GENinstance* g) {
    int a = g->GENnode[0], b = *GENnodePtr(g, 2), br = CKTfindBranch(ckt, g->GENname);
    // The branch current enters node a and leaves node b.
    addAt(ckt->CKTsolver, a, br, 1, 0);
    addAt(ckt->CKTsolver, b, br, -1, 0);
    // For a driving source, the branch row forces the current to zero, leaving an open circuit.
    // For any other source, it forces v_a - v_b = 0, a short.
    if (acValue(ckt, g) != 0) {
      addAt(ckt->CKTsolver, br, br, 1, 0);
    } else {
      addAt(ckt->CKTsolver, br, a, 1, 0);
      addAt(ckt->CKTsolver, br, b, -1, 0);
    }
  });
}
// Runs the ordinary source setup, then adds the (br, br) element that vsrcPz writes, since addAt
// never creates elements.
int vsrcPzSetup(SMPmatrix* m, GENmodel* models, CKTcircuit* ckt, int* states) {
  int err = DEVices[DEVKIND_Vsource]->DEVsetup(m, models, ckt, states);
  forInstances(models, [&](GENinstance* g) {
    int br = CKTfindBranch(ckt, g->GENname);
    SMPgetElement(m, br, br);
  });
  return err;
}
// Current sources add nothing, so they stay open.
int noPz(GENmodel*, CKTcircuit*, SPcomplex*) { return OK; }

// ---- the RF port --------------------------------------------------------------------------------------------

struct PortInst {
  // gen comes first for the same cast as in RawDiode. value is the DC value, number the port
  // number, branch stays 0 until setup makes one, and e holds the five matrix entries.
  GENinstance gen;
  int node2;
  double value;
  int number;
  double z0;
  int branch;
  double* e[5];
};
int portSize = sizeof(PortInst);
int three = 3;
// Ids 1 to 3 match portParam and portAsk. portnum and z0 are the keywords that the SP analysis
// looks up.
IFparm portParms[] = {{"dc", 1, IOP(IF_REAL) | IF_PRINCIPAL, "dc value"},
                      {"portnum", 2, IOP(IF_INTEGER), "port number"},
                      {"z0", 3, IOP(IF_REAL), "reference impedance"}};

template <typename F>
void eachPort(GENmodel* models, F f) {
  for (GENmodel* m = models; m; m = m->GENnextModel)
    for (GENinstance* g = m->GENinstances; g; g = g->GENnextInstance) f(reinterpret_cast<PortInst*>(g));
}
int portParam(int id, IFvalue* v, GENinstance* g, IFvalue*) {
  PortInst* p = reinterpret_cast<PortInst*>(g);
  if (id == 1)
    p->value = v->rValue;
  else if (id == 2)
    p->number = v->iValue;
  else if (id == 3)
    p->z0 = v->rValue;
  else
    return E_BADPARM;
  return OK;
}
int portAsk(CKTcircuit*, GENinstance* g, int id, IFvalue* v, IFvalue*) {
  PortInst* p = reinterpret_cast<PortInst*>(g);
  if (id == 1)
    v->rValue = p->value;
  else if (id == 2)
    v->iValue = p->number;
  else if (id == 3)
    v->rValue = p->z0;
  else
    return E_BADPARM;
  return OK;
}
int portSetup(SMPmatrix* m, GENmodel* models, CKTcircuit* ckt, int*) {
  eachPort(models, [&](PortInst* p) {
    // The branch equation is created only when branch is 0. portUnsetup resets it to 0 so the next
    // setup makes a new one.
    if (!p->branch) {
      CKTnodeEntry* n = nullptr;
      CKTmkCur(ckt, &n, p->gen.GENname, "branch");
      p->branch = n->number;
    }
    int a = p->gen.GENnode[0], b = p->node2, br = p->branch;
    p->e[0] = SMPgetElement(m, a, br);
    p->e[1] = SMPgetElement(m, b, br);
    p->e[2] = SMPgetElement(m, br, a);
    p->e[3] = SMPgetElement(m, br, b);
    p->e[4] = SMPgetElement(m, br, br);
  });
  return OK;
}
int portUnsetup(GENmodel* models, CKTcircuit* ckt) {
  eachPort(models, [&](PortInst* p) {
    if (p->branch) CKTdltNNum(ckt, p->branch);
    p->branch = 0;
  });
  return OK;
}
// The branch current flows into node a and out of node b, and the branch row reads v_a - v_b -
// z0·i. Null entries for grounded terminals are skipped.
void portStamp(PortInst* p) {
  if (p->e[0]) *p->e[0] += 1;
  if (p->e[1]) *p->e[1] -= 1;
  if (p->e[2]) *p->e[2] += 1;
  if (p->e[3]) *p->e[3] -= 1;
  *p->e[4] -= p->z0;
}
int portLoad(GENmodel* models, CKTcircuit* ckt) {
  eachPort(models, [&](PortInst* p) {
    portStamp(p);
    // The DC value, scaled by the source scale, goes in the branch row, so that v_a - v_b - z0·i
    // equals it.
    ckt->CKTrhs[p->branch] += p->value * ckt->CKTsourceScale;
  });
  return OK;
}
// The AC load stamps the matrix only and leaves the excitation to the analysis.
int portAcLoad(GENmodel* models, CKTcircuit*) {
  eachPort(models, [&](PortInst* p) { portStamp(p); });
  return OK;
}
// Returns the branch of the instance whose name matches, or 0 when none does.
int portBranch(CKTcircuit*, GENmodel* models, IFuid name) {
  int br = 0;
  eachPort(models, [&](PortInst* p) {
    if (strcmp(p->gen.GENname, name) == 0) br = p->branch;
  });
  return br;
}
SPICEdev portDev;
SPICEdev* getPort() { return &portDev; }

// The kit sources load their AC value in every small-signal mode; the real sources stay
// quiet in noise and S-parameter mode, where the analysis drives its input itself.
int (*kitIsrcAc)(GENmodel*, CKTcircuit*) = nullptr;
int (*kitVsrcAc)(GENmodel*, CKTcircuit*) = nullptr;
// Noise and S-parameter modes count as quiet.
bool quietMode(CKTcircuit* ckt) { return (ckt->CKTmodeWord & (MODEACNOISE | MODESP)) != 0; }
// Current sources skip their AC load entirely in the quiet modes.
int isrcAc(GENmodel* models, CKTcircuit* ckt) { return quietMode(ckt) ? OK : kitIsrcAc(models, ckt); }
int vsrcAc(GENmodel* models, CKTcircuit* ckt) {
  // The kit load always runs. In the quiet modes, each source's AC value is then subtracted from
  // its branch row of the right-hand side.
  int err = kitVsrcAc(models, ckt);
  if (!quietMode(ckt)) return err;
  forInstances(models, [&](GENinstance* g) {
    IFvalue v;
    v.rValue = 0;
    DEVices[DEVKIND_Vsource]->DEVask(ckt, g, kit::P_AC, &v, nullptr);
    ckt->CKTrhs[CKTfindBranch(ckt, g->GENname)] -= v.rValue;
  });
  return err;
}

}  // namespace

// Adds an RF port instance. All ports share one model, created on first use, and node number 0
// binds to the node head. Parameters 2 and 3 set the port number and z0.
GENinstance* port(kit::Circuit& c, const std::string& n, const std::string& a, const std::string& b, int number,
                  double z0) {
  CKTcircuit* ckt = c.ckt();
  int kind = CKTkindIndex("MES");
  GENmodel* model = CKTfndMod(ckt, intern("port_model"));
  if (!model) CKTmodCrt(ckt, kind, &model, intern("port_model"));
  GENinstance* inst = nullptr;
  CKTcrtElt(ckt, model, &inst, intern(n));
  const std::string nodes[2] = {a, b};
  for (int t = 0; t < 2; t++) {
    int number_ = c.node(nodes[t]);
    CKTbindNode(ckt, inst, t + 1, number_ == 0 ? ckt->CKTnodeHead : CKTnum2nod(ckt, number_));
  }
  IFvalue v;
  v.iValue = number;
  CKTparam(ckt, inst, 2, &v, nullptr);
  v.rValue = z0;
  CKTparam(ckt, inst, 3, &v, nullptr);
  return inst;
}

// Gives the four kit kinds pole-zero hooks. Voltage sources get the setup that also creates their
// (br, br) element; the others reuse their normal setup.
void enablePoleZero() {
  struct {
    int kind;
    int (*load)(GENmodel*, CKTcircuit*, SPcomplex*);
  } kinds[] = {{DEVKIND_Resistor, resPz}, {DEVKIND_Capacitor, capPz}, {DEVKIND_Vsource, vsrcPz}, {DEVKIND_Isource, noPz}};
  for (auto& k : kinds) {
    DEVices[k.kind]->DEVpzSetup = k.kind == DEVKIND_Vsource ? vsrcPzSetup : DEVices[k.kind]->DEVsetup;
    DEVices[k.kind]->DEVpzLoad = k.load;
  }
}

int Plot::column(const std::string& n) const {
  for (size_t i = 0; i < names.size(); i++)
    if (names[i] == n) return static_cast<int>(i);
  return -1;
}

// Returns the entry of column n at row i, or NaN in both parts when the column or the row is
// missing.
std::complex<double> Plot::at(const std::string& n, size_t i) const {
  int c = column(n);
  if (c < 0 || i >= rows.size() || static_cast<size_t>(c) >= rows[i].size()) return {NAN, NAN};
  return rows[i][c];
}

Plot* Recorder::find(const std::string& n) {
  for (auto& p : plots)
    if (p.name == n) return &p;
  return nullptr;
}

// Resets the recorder for a new test. openPlot is dropped too, so a relink before any new open
// fails.
void Recorder::clear() {
  plots.clear();
  reports.clear();
  pauseAfterPoints = -1;
  points = 0;
  reopened = 0;
  openPlot = nullptr;
}

// Registration runs once per process. Both test devices are built from zeroed tables and the kit
// is installed. The kit source AC loads are saved before the wrappers replace them, because the
// wrappers call the saved loads. Every call installs the recording front end and clears the
// recorder.
Recorder& start() {
  static bool done = false;
  if (!done) {
    done = true;
    rawDev = SPICEdev{};
    rawDev.DEVpublic.name = "JFET";
    rawDev.DEVpublic.description = "test diode without limiting";
    rawDev.DEVpublic.terms = &two;
    rawDev.DEVpublic.numNames = &two;
    rawDev.DEVpublic.termNames = rawTerms;
    rawDev.DEVpublic.numInstanceParms = &one;
    rawDev.DEVpublic.instanceParms = rawParms;
    rawDev.DEVpublic.numModelParms = &zero;
    rawDev.DEVparam = rawParam;
    rawDev.DEVask = rawAsk;
    rawDev.DEVsetup = rawSetup;
    rawDev.DEVload = rawLoad;
    rawDev.DEVconvTest = rawConv;
    rawDev.DEVinstSize = &rawSize;
    rawDev.DEVmodSize = &rawModSize;
    kit::install();
    DEVregisterBuiltin("JFET", getRaw);
    portDev = SPICEdev{};
    portDev.DEVpublic.name = "MES";
    portDev.DEVpublic.description = "test RF port";
    portDev.DEVpublic.terms = &two;
    portDev.DEVpublic.numNames = &two;
    portDev.DEVpublic.termNames = rawTerms;
    portDev.DEVpublic.numInstanceParms = &three;
    portDev.DEVpublic.instanceParms = portParms;
    portDev.DEVpublic.numModelParms = &zero;
    portDev.DEVparam = portParam;
    portDev.DEVask = portAsk;
    portDev.DEVsetup = portSetup;
    portDev.DEVunsetup = portUnsetup;
    portDev.DEVload = portLoad;
    portDev.DEVacLoad = portAcLoad;
    portDev.DEVfindBranch = portBranch;
    portDev.DEVinstSize = &portSize;
    portDev.DEVmodSize = &rawModSize;
    DEVregisterBuiltin("MES", getPort);
    kitIsrcAc = DEVices[DEVKIND_Isource]->DEVacLoad;
    kitVsrcAc = DEVices[DEVKIND_Vsource]->DEVacLoad;
    DEVices[DEVKIND_Isource]->DEVacLoad = isrcAc;
    DEVices[DEVKIND_Vsource]->DEVacLoad = vsrcAc;
    ANALregisterAll();
  }
  SPfrontEnd = &frontEnd;
  recorder.clear();
  return recorder;
}

IFuid name(const std::string& s) { return intern(s); }

// Creates an analysis of the given kind under an interned name in the circuit's task.
JOB* job(kit::Circuit& c, int kind, const char* n) {
  JOB* j = nullptr;
  CKTnewAnal(c.ckt(), kind, intern(n), &j, c.task());
  return j;
}

// setReal, setInt, setUid and setNode each wrap one value in an IFvalue and pass it to
// CKTsetAnalPm with the given parameter id.
int setReal(kit::Circuit& c, JOB* j, int id, double v) {
  IFvalue val;
  val.rValue = v;
  return CKTsetAnalPm(c.ckt(), j, id, &val, nullptr);
}
int setInt(kit::Circuit& c, JOB* j, int id, int v) {
  IFvalue val;
  val.iValue = v;
  return CKTsetAnalPm(c.ckt(), j, id, &val, nullptr);
}
int setUid(kit::Circuit& c, JOB* j, int id, IFuid v) {
  IFvalue val;
  val.uValue = v;
  return CKTsetAnalPm(c.ckt(), j, id, &val, nullptr);
}
int setNode(kit::Circuit& c, JOB* j, int id, const std::string& node) {
  int number = c.node(node);
  IFvalue val;
  val.nValue = CKTnum2nod(c.ckt(), number);
  return CKTsetAnalPm(c.ckt(), j, id, &val, nullptr);
}

// Runs the circuit's task with the restart flag as given.
int run(kit::Circuit& c, int restart) { return CKTrunTask(c.ckt(), restart, c.task()); }

// Follows the same pattern as port(): a shared model of the test diode kind, two nodes bound, and
// parameter 1 setting is.
GENinstance* rawDiode(kit::Circuit& c, const std::string& n, const std::string& a, const std::string& b, double is) {
  CKTcircuit* ckt = c.ckt();
  int kind = CKTkindIndex("JFET");
  GENmodel* model = CKTfndMod(ckt, intern("rawdiode_model"));
  if (!model) CKTmodCrt(ckt, kind, &model, intern("rawdiode_model"));
  GENinstance* inst = nullptr;
  CKTcrtElt(ckt, model, &inst, intern(n));
  const std::string nodes[2] = {a, b};
  for (int t = 0; t < 2; t++) {
    int number = c.node(nodes[t]);
    CKTnodeEntry* node = number == 0 ? ckt->CKTnodeHead : CKTnum2nod(ckt, number);
    CKTbindNode(ckt, inst, t + 1, node);
  }
  IFvalue v;
  v.rValue = is;
  CKTparam(ckt, inst, 1, &v, nullptr);
  return inst;
}

// Installs resistorNoise as the resistor kind's noise routine.
void enableResistorNoise() { DEVices[DEVKIND_Resistor]->DEVnoise = resistorNoise; }

}  // namespace harness
