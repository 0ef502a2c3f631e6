// The uniform distributed RC line: at set-up each instance becomes a ladder of generated
// resistors and capacitors (or diodes) with sections graded by the factor k from both ends
// towards the middle; unsetup removes them again. It owns no load of its own.
#include "urc.h"

#include <cmath>

#include "devcommon.h"

namespace {

// The grading factor, the maximum frequency and the per-length values. The Given flags let setup
// supply defaults, and a given isperl switches the shunts from capacitors to diodes.
struct URCmodel {
  GENmodel gen;
  double k, fmax, rperl, cperl, isperl, rsperl;
  bool kGiven, fmaxGiven, rperlGiven, cperlGiven, isperlGiven, rsperlGiven;
};

// The lump count is either given or computed and written back at setup.
struct URCinstance {
  GENinstance gen;  // P1 in gen.GENnode[0]
  int p2Node, refNode;
  double length;
  int lumps;
  bool lengthGiven, lumpsGiven;
};

// Ids of the instance parameters and queries; the model parameters use the numbers 101 to 107.
enum : int { LEN = 1, LUMPS = 2, POS = 3, NEG = 4, GND = 5 };

// Both tables come from one definition file, each expanding only the rows of its own kind.
IFparm instanceTable[] = {
#define URC_INST DEV_PARM_ROW
#define URC_MOD(...)
#include "urc.def"
#undef URC_INST
#undef URC_MOD
};
IFparm modelTable[] = {
#define URC_INST(...)
#define URC_MOD DEV_PARM_ROW
#include "urc.def"
#undef URC_INST
#undef URC_MOD
};
int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
int terminalCount = 3;
const char* const terminalNames[] = {"P1", "P2", "Ref"};
int instanceSize = sizeof(URCinstance);
int modelSize = sizeof(URCmodel);

// Only the length and lump count can be set; other ids give E_BADPARM.
int param(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  URCinstance* h = reinterpret_cast<URCinstance*>(inst);
  switch (id) {
    case LEN: h->length = value->rValue; h->lengthGiven = true; return OK;
    case LUMPS: h->lumps = value->iValue; h->lumpsGiven = true; return OK;
    default: return E_BADPARM;
  }
}

int modParam(int id, IFvalue* value, GENmodel* inModel) {
  URCmodel* m = reinterpret_cast<URCmodel*>(inModel);
  double v = value->rValue;
  switch (id) {
    case 101: m->k = v; m->kGiven = true; return OK;
    case 102: m->fmax = v; m->fmaxGiven = true; return OK;
    case 103: m->rperl = v; m->rperlGiven = true; return OK;
    case 104: m->cperl = v; m->cperlGiven = true; return OK;
    case 105: m->isperl = v; m->isperlGiven = true; return OK;
    case 106: m->rsperl = v; m->rsperlGiven = true; return OK;
    // Id 107 is accepted without storing anything.
    case 107: return OK;
    default: return E_BADPARM;
  }
}

// POS, NEG and GND report the node numbers of P1, P2 and Ref.
int ask(CKTcircuit*, GENinstance* inst, int id, IFvalue* value, IFvalue*) {
  URCinstance* h = reinterpret_cast<URCinstance*>(inst);
  switch (id) {
    case LEN: value->rValue = h->length; return OK;
    case LUMPS: value->iValue = h->lumps; return OK;
    case POS: value->iValue = h->gen.GENnode[0]; return OK;
    case NEG: value->iValue = h->p2Node; return OK;
    case GND: value->iValue = h->refNode; return OK;
    default: return E_BADPARM;
  }
}

int modAsk(CKTcircuit*, GENmodel* inModel, int id, IFvalue* value) {
  URCmodel* m = reinterpret_cast<URCmodel*>(inModel);
  switch (id) {
    case 101: value->rValue = m->k; return OK;
    case 102: value->rValue = m->fmax; return OK;
    case 103: value->rValue = m->rperl; return OK;
    case 104: value->rValue = m->cperl; return OK;
    case 105: value->rValue = m->isperl; return OK;
    case 106: value->rValue = m->rsperl; return OK;
    default: return E_BADPARM;
  }
}

// A generated name "<instance>#<suffix>" of the given kind.
int makeName(CKTcircuit* ckt, IFuid* out, GENinstance* inst, const char* suffix, int kind) {
  // The front end makes the name, so setup and unsetup rebuild the same names from the same
  // suffixes.
  return ENGfrontEnd()->IFmakeUid(ckt, out, inst->GENname, const_cast<char*>(suffix), kind, nullptr);
}

int setReal(CKTcircuit* ckt, int kind, GENinstance* inst, const char* kw, double v) {
  IFvalue value;
  value.rValue = v;
  return CKTsetInstanceParmByKeyword(kw, &value, ckt, kind, inst);
}

int setModelReal(CKTcircuit* ckt, int kind, GENmodel* model, const char* kw, double v) {
  IFvalue value;
  value.rValue = v;
  return CKTsetModelParmByKeyword(kw, &value, ckt, kind, model);
}

// One generated two-terminal element between nodes A and B.
int element(CKTcircuit* ckt, GENmodel* model, GENinstance* owner, const char* suffix, int a, int b,
            GENinstance** out) {
  IFuid name = nullptr;
  int err = makeName(ckt, &name, owner, suffix, UID_INSTANCE);
  if (err) return err;
  err = CKTcrtElt(ckt, model, out, name);
  if (err) return err;
  err = CKTbindNode(ckt, *out, 1, CKTnum2nod(ckt, a));
  if (!err) err = CKTbindNode(ckt, *out, 2, CKTnum2nod(ckt, b));
  return err;
}

// Each model gets its defaults and the check on k. Each instance then gets its section count, base
// resistance and capacitance, a shunt model, a resistor model and its ladder.
int setup(SMPmatrix*, GENmodel* models, CKTcircuit* ckt, int*) {
  int resKind = CKTkindIndex("Resistor"), capKind = CKTkindIndex("Capacitor"), dioKind = CKTkindIndex("Diode");
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    URCmodel* m = reinterpret_cast<URCmodel*>(gm);
    if (!m->kGiven) m->k = 1.5;
    if (!m->fmaxGiven) m->fmax = 1e9;
    if (!m->rperlGiven) m->rperl = 1000;
    if (!m->cperlGiven) m->cperl = 1e-12;
    if (m->k <= 1.0) {
      // The grading needs sections that grow along the line.
      DEVreport(ERR_FATAL, "model %s: URC propagation constant k must be greater than 1", gm->GENmodName);
      return E_PARMVAL;
    }
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      URCinstance* h = reinterpret_cast<URCinstance*>(g);
      double k = m->k;
      double rtot = m->rperl * h->length, ctot = m->cperl * h->length;
      int n;
      if (h->lumpsGiven) {
        n = h->lumps;
      } else {
        // Fewer than 3 lumps are never used. Example: rperl 1e4, cperl 1e-11 and fmax 1e9 give
        // wnorm of about 628; with k = 1.5 that is ln(0.111 * 628) / ln(1.5) = 10.47, so n = 10.
        double wnorm = 2 * 3.141592653589793 * m->fmax * rtot * ctot;
        if (wnorm < 35) {
          n = 3;
        } else {
          double x = std::log((k - 1) / k * ((k - 1) / k) * wnorm) / std::log(k);
          n = x < 3 ? 3 : static_cast<int>(x);
        }
        h->lumps = n;
      }
      double kn = std::pow(k, n);
      // Each side is a geometric chain r0*(1 + k + ... + k^(n-1)), and the two chains together sum
      // to rtot. Example: k = 1.5, n = 3 and rtot = 1000 give r0 = 500/4.75 = 105.26, so each side
      // is 105.26 + 157.9 + 236.8 = 500.
      double r0 = rtot * (k - 1) / (2 * kn - 2);
      // There are n lo shunts and n-1 hi shunts scaled by k^(i-1), and together they sum to ctot.
      double c0 = ctot * (k - 1) / ((1 + k) * std::pow(k, n - 1) - 2);
      bool diodes = m->isperlGiven;
      int shuntKind = diodes ? dioKind : capKind;
      IFuid name = nullptr;
      int err = makeName(ckt, &name, g, diodes ? "diodemod" : "capmod", UID_MODEL);
      if (err) return err;
      GENmodel* shuntModel = nullptr;
      err = CKTmodCrt(ckt, shuntKind, &shuntModel, name);
      if (err) return err;
      if (diodes) {
        err = setModelReal(ckt, dioKind, shuntModel, "cjo", c0);
        // The diode series resistance grows with n, and the saturation current is divided like the
        // capacitance.
        if (!err) err = setModelReal(ckt, dioKind, shuntModel, "rs", n * h->length * m->rsperl);
        if (!err)
          err = setModelReal(ckt, dioKind, shuntModel, "is",
                             m->isperl * h->length * (k - 1) / ((1 + k) * std::pow(k, n - 1) - 2));
        if (err) return err;
      }
      err = makeName(ckt, &name, g, "resmod", UID_MODEL);
      if (err) return err;
      GENmodel* resModel = nullptr;
      err = CKTmodCrt(ckt, resKind, &resModel, name);
      if (err) return err;
      // Each section adds a resistor from left to a new lo node and from a new hi node to right,
      // with shunts at both nodes. Left and right then move inward, so the largest sections sit in
      // the middle. At i = n, lo equals hi, and the two chains meet at one middle node with one
      // shunt.
      int left = h->gen.GENnode[0], right = h->p2Node;
      char suffix[32];
      for (int i = 1; i <= n; i++) {
        double u = std::pow(k, i - 1);
        CKTnodeEntry* node = nullptr;
        snprintf(suffix, sizeof suffix, "hi%d", i);
        err = CKTmakeVoltNode(ckt, &node, g->GENname, suffix);
        if (err) return err;
        int hi = node->number, lo = hi;
        if (i < n) {
          snprintf(suffix, sizeof suffix, "lo%d", i);
          err = CKTmakeVoltNode(ckt, &node, g->GENname, suffix);
          if (err) return err;
          lo = node->number;
        }
        GENinstance* e = nullptr;
        snprintf(suffix, sizeof suffix, "rlo%d", i);
        err = element(ckt, resModel, g, suffix, left, lo, &e);
        if (!err) err = setReal(ckt, resKind, e, "resistance", r0 * u);
        if (err) return err;
        snprintf(suffix, sizeof suffix, "rhi%d", i);
        err = element(ckt, resModel, g, suffix, hi, right, &e);
        if (!err) err = setReal(ckt, resKind, e, "resistance", r0 * u);
        if (err) return err;
        snprintf(suffix, sizeof suffix, diodes ? "dlo%d" : "clo%d", i);
        err = element(ckt, shuntModel, g, suffix, lo, h->refNode, &e);
        // Diodes are scaled by area, since the model already holds cjo = c0.
        if (!err) err = diodes ? setReal(ckt, dioKind, e, "area", u) : setReal(ckt, capKind, e, "capacitance", c0 * u);
        if (err) return err;
        if (i < n) {
          snprintf(suffix, sizeof suffix, diodes ? "dhi%d" : "chi%d", i);
          err = element(ckt, shuntModel, g, suffix, hi, h->refNode, &e);
          if (!err)
            err = diodes ? setReal(ckt, dioKind, e, "area", u) : setReal(ckt, capKind, e, "capacitance", c0 * u);
          if (err) return err;
          left = lo;
          right = hi;
        }
      }
    }
  }
  return OK;
}

// The generated models are found again by name, and a missing one gives E_NOMOD. Each shunt's
// first node is an internal lo or hi node and is deleted before its model.
int unsetup(GENmodel* models, CKTcircuit* ckt) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    URCmodel* m = reinterpret_cast<URCmodel*>(gm);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      IFuid name = nullptr;
      makeName(ckt, &name, g, m->isperlGiven ? "diodemod" : "capmod", UID_MODEL);
      GENmodel* shunt = CKTfndMod(ckt, name);
      if (!shunt) return E_NOMOD;
      for (GENinstance* e = shunt->GENinstances; e; e = e->GENnextInstance) CKTdltNNum(ckt, e->GENnode[0]);
      CKTdltMod(ckt, shunt);
      makeName(ckt, &name, g, "resmod", UID_MODEL);
      GENmodel* res = CKTfndMod(ckt, name);
      if (!res) return E_NOMOD;
      CKTdltMod(ckt, res);
    }
  }
  return OK;
}

// The same setup serves DC/transient and pole-zero analysis. There is no load function, so the
// generated elements carry the line's behaviour.
SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "URC";
  d.DEVpublic.description = "Uniform R.C. line";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  d.DEVparam = param;
  d.DEVmodParam = modParam;
  d.DEVsetup = setup;
  d.DEVpzSetup = setup;
  d.DEVunsetup = unsetup;
  d.DEVask = ask;
  d.DEVmodAsk = modAsk;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  return d;
}();

}  // namespace

SPICEdev* get_urc_info() { return &record; }
int URCregister() { return DEVregisterBuiltin("URC", get_urc_info); }
