// The BJT's device record, parameter tables and set and ask operations.
#include "bjt.h"

#include <cmath>
#include <cstring>

#include "alloc.h"
#include "bjtdefs.h"
#include "devnode.h"
#include "devsens.h"

namespace {

// X-macro expansion of bjt.def that keeps only the instance rows; every model macro expands to
// nothing here.
IFparm instanceTable[] = {
#define BJT_IP(kw, id, flags, desc) {kw, id, flags, desc},
#define BJT_MP(...)
#define BJT_MI(...)
#define BJT_MR(...)
#define BJT_MX(...)
#include "bjt.def"
#undef BJT_IP
#undef BJT_MP
#undef BJT_MI
#undef BJT_MR
#undef BJT_MX
};
// Every model row kind is emitted into the keyword table. In BJTmParam and BJTmAsk, however, the
// MR and MX rows expand to nothing, so only MP and MI rows get generated cases there.
IFparm modelTable[] = {
#define BJT_IP(...)
#define BJT_MP(kw, id, flags, desc, field) {kw, id, flags, desc},
#define BJT_MI BJT_MP
#define BJT_MR BJT_MP
#define BJT_MX(kw, id, flags, desc) {kw, id, flags, desc},
#include "bjt.def"
#undef BJT_IP
#undef BJT_MP
#undef BJT_MI
#undef BJT_MR
#undef BJT_MX
};

int instanceCount = sizeof instanceTable / sizeof instanceTable[0];
int modelCount = sizeof modelTable / sizeof modelTable[0];
int terminalCount = 4;
const char* const terminalNames[] = {"collector", "base", "emitter", "substrate"};
int instanceSize = sizeof(BJTinstance);
int modelSize = sizeof(BJTmodel);

// The one model id kept in kelvin: BJTmParam adds CONSTCtoK on set and BJTmAsk subtracts it on
// ask.
constexpr int M_TNOM = 151;

SPICEdev record = [] {
  SPICEdev d{};
  d.DEVpublic.name = "BJT";
  d.DEVpublic.description = "Bipolar Junction Transistor";
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = &instanceCount;
  d.DEVpublic.instanceParms = instanceTable;
  d.DEVpublic.numModelParms = &modelCount;
  d.DEVpublic.modelParms = modelTable;
  d.DEVpublic.flags = 1;
  d.DEVparam = BJTparam;
  d.DEVmodParam = BJTmParam;
  d.DEVload = BJTload;
  d.DEVsetup = BJTsetup;
  d.DEVunsetup = BJTunsetup;
  d.DEVpzSetup = BJTsetup;
  d.DEVtemperature = BJTtemperature;
  d.DEVtrunc = BJTtrunc;
  d.DEVacLoad = BJTacLoad;
  d.DEVsetic = BJTsetic;
  d.DEVask = BJTask;
  d.DEVmodAsk = BJTmAsk;
  d.DEVpzLoad = BJTpzLoad;
  d.DEVconvTest = BJTconvTest;
  d.DEVsenPrint = BJTsenPrint;
  d.DEVsenSetup = BJTsenSetup;
  d.DEVsenLoad = BJTsenLoad;
  d.DEVsenUpdate = BJTsenUpdate;
  d.DEVsenAcLoad = BJTsenAcLoad;
  d.DEVdisto = BJTdisto;
  d.DEVnoise = BJTnoise;
  d.DEVsoaCheck = BJTsoaCheck;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = BJTbindCSC;
  d.DEVbindCSCComplex = BJTbindCSCComplex;
  d.DEVbindCSCComplexToReal = BJTbindCSCComplexToReal;
  return d;
}();

// Currents and power are refused while an AC analysis runs.
int refuseInAc(int code) { return DEVaskRefused("Current and power not available for ac analysis", "BJTask", code); }

}  // namespace

SPICEdev* get_bjt_info() { return &record; }
int BJTregister() { return DEVregisterBuiltin("BJT", get_bjt_info); }

// Ids match the instance rows of bjt.def. Each set also raises its Given flag, which separate code
// can use to tell a value from a default.
int BJTparam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  BJTinstance* h = reinterpret_cast<BJTinstance*>(inst);
  switch (id) {
    case 1: h->area = value->rValue, h->areaGiven = true; return OK;
    case 2: h->off = value->iValue != 0; return OK;
    case 3: h->icvbe = value->rValue, h->icvbeGiven = true; return OK;
    case 4: h->icvce = value->rValue, h->icvceGiven = true; return OK;
    case 5:
      switch (value->v.numValue) {
        // A two-element vector sets icvce from element 1 and then falls through to set icvbe from
        // element 0. One element sets only icvbe; any other count returns E_BADPARM.
        case 2: h->icvce = value->v.vec.rVec[1], h->icvceGiven = true; [[fallthrough]];
        case 1: h->icvbe = value->v.vec.rVec[0], h->icvbeGiven = true; return OK;
        default: return E_BADPARM;
      }
    case 6: h->sens_area = value->iValue; return OK;
    // Stored in kelvin, and ask subtracts CONSTCtoK back.
    case 7: h->temp = value->rValue + CONSTCtoK, h->tempGiven = true; return OK;
    case 8: h->dtemp = value->rValue, h->dtempGiven = true; return OK;
    case 9: h->m = value->rValue, h->mGiven = true; return OK;
    case 10: h->areab = value->rValue, h->areabGiven = true; return OK;
    case 11: h->areac = value->rValue, h->areacGiven = true; return OK;
    default: return E_BADPARM;
  }
}

int BJTmParam(int id, IFvalue* value, GENmodel* model) {
  BJTmodel* m = reinterpret_cast<BJTmodel*>(model);
  switch (id) {
    // A zero value leaves the polarity untouched rather than setting the opposite one.
    case 101: if (value->iValue) m->type = 1; return OK;
    case 102: if (value->iValue) m->type = -1; return OK;
#define BJT_IP(...)
// Generated setter for real rows; only M_TNOM gets the Celsius-to-kelvin offset.
#define BJT_MP(kw, id, flags, desc, field) \
  case id: m->field = value->rValue + (id == M_TNOM ? CONSTCtoK : 0.0), m->field##Given = true; return OK;
#define BJT_MI(kw, id, flags, desc, field) \
  case id: m->field = value->iValue, m->field##Given = true; return OK;
#define BJT_MR(...)
#define BJT_MX(...)
#include "bjt.def"
#undef BJT_IP
#undef BJT_MP
#undef BJT_MI
#undef BJT_MR
#undef BJT_MX
    default: return E_BADPARM;
  }
}

// The first switch answers ids whose reply differs from the raw field; its default falls through
// to the second switch, which serves the derived fields and the generated MP and MI cases.
int BJTmAsk(CKTcircuit*, GENmodel* model, int id, IFvalue* value) {
  BJTmodel* m = reinterpret_cast<BJTmodel*>(model);
  // Answers that differ from the stored field.
  switch (id) {
    case M_TNOM: value->rValue = m->tnom - CONSTCtoK; return OK;
    // An unset flicker coefficient answers 0 whatever the field holds.
    case 143: value->rValue = m->afGiven ? m->af : 0.0; return OK;
    case 144: value->rValue = m->kfGiven ? m->kf : 0.0; return OK;
    // Any subs value other than -1 is reported as vertical.
    case 204: value->sValue = const_cast<char*>(m->subs == -1 ? "Lateral" : "Vertical"); return OK;
    default: break;
  }
  switch (id) {
    case 309: value->sValue = const_cast<char*>(m->type == 1 ? "npn" : "pnp"); return OK;
    case 301: value->rValue = m->invearlyvoltf; return OK;
    case 302: value->rValue = m->invearlyvoltr; return OK;
    case 303: value->rValue = m->invrollofff; return OK;
    case 304: value->rValue = m->invrolloffr; return OK;
    case 305: value->rValue = m->collectorconduct; return OK;
    case 306: value->rValue = m->emitterconduct; return OK;
    case 307: value->rValue = m->transtimevbcfact; return OK;
    case 308: value->rValue = m->excessphasefactor; return OK;
#define BJT_IP(...)
#define BJT_MP(kw, id, flags, desc, field) \
  case id: value->rValue = m->field; return OK;
#define BJT_MI(kw, id, flags, desc, field) \
  case id: value->iValue = m->field; return OK;
#define BJT_MR(...)
#define BJT_MX(...)
#include "bjt.def"
#undef BJT_IP
#undef BJT_MP
#undef BJT_MI
#undef BJT_MR
#undef BJT_MX
    default: return E_BADPARM;
  }
}

// Operating-point ids read the instance's state block. Currents are signed by the polarity and
// scaled by m; conductances, charges and capacitances are scaled by m. For example, a pnp (type
// -1) with m 2 and collector current 1e-3 in the state answers -2e-3 for id 222.
int BJTask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select) {
  BJTinstance* h = reinterpret_cast<BJTinstance*>(inst);
  BJTmodel* m = BJTmodelOf(h);
  double& r = value->rValue;
  // Operating-point values live in the state block, which exists only after set-up.
  const bool fromStates = (id >= 220 && id <= 240) || id == 247 || id == 248 || id == 249 || id == 254;
  const bool inAc = DEVinAc(ckt);
  const double* s0 = nullptr;
  // Ids 247-249 refuse during AC before the state block is fetched, so they do not need it then.
  if (fromStates && !(inAc && (id == 247 || id == 248 || id == 249))) {
    s0 = DEVaskStates(ckt, inst, "this operating-point value");
    if (!s0) return E_ASKNOTREADY;
  }
  // True when bit 0x8 of the active analysis is set and the circuit is not in its transient
  // operating point; only then are substrate charge currents included.
  const bool dynamic = (ckt->CKTactiveAnalysis & 0x8) && !(ckt->CKTmodeWord & MODETRANOP);
  switch (id) {
    case 1: r = h->area; return OK;
    case 9: r = h->m; return OK;
    case 10: r = h->areab; return OK;
    case 11: r = h->areac; return OK;
    case 2: value->iValue = h->off; return OK;
    case 3: r = h->icvbe; return OK;
    case 4: r = h->icvce; return OK;
    case 7:
      if (!DEVaskTemperatureReady(inst, h->temp, "the temperature")) return E_ASKNOTREADY;
      r = h->temp - CONSTCtoK;
      return OK;
    case 8: r = h->dtemp; return OK;
    case 212: value->iValue = BJTcolnode(h); return OK;
    case 213: value->iValue = h->basenode; return OK;
    case 214: value->iValue = h->emitnode; return OK;
    case 215: value->iValue = h->substnode; return OK;
    // The node ids 216-219 are internal nodes and may equal their external nodes when no series
    // resistance is modelled.
    case 216: value->iValue = h->collcxnode; return OK;
    case 217: value->iValue = h->colprimenode; return OK;
    case 218: value->iValue = h->baseprimenode; return OK;
    case 219: value->iValue = h->emitprimenode; return OK;
    case 220: r = s0[BJTvbe]; return OK;
    case 221: r = s0[BJTvbc]; return OK;
    case 222: r = m->type * h->m * s0[BJTcc]; return OK;
    case 223: {
      double b = s0[BJTcb];
      // A lateral device (subs -1) removes its substrate diode current from the base current, and
      // also its charge current when dynamic.
      if (m->subs == -1) {
        b -= s0[BJTcdsub];
        if (dynamic) b -= s0[BJTcqsub];
      }
      r = m->type * h->m * b;
      return OK;
    }
    case 224: r = s0[BJTgpi] * h->m; return OK;
    case 225: r = s0[BJTgmu] * h->m; return OK;
    case 226: r = s0[BJTgm] * h->m; return OK;
    case 227: r = s0[BJTgo] * h->m; return OK;
    case 228: r = s0[BJTqbe] * h->m; return OK;
    case 229: r = s0[BJTcqbe] * h->m; return OK;
    case 230: r = s0[BJTqbc] * h->m; return OK;
    case 231: r = s0[BJTcqbc] * h->m; return OK;
    case 232: r = s0[BJTqsub] * h->m; return OK;
    case 233: r = s0[BJTcqsub] * h->m; return OK;
    case 234: r = s0[BJTqbx] * h->m; return OK;
    case 235: r = s0[BJTcqbx] * h->m; return OK;
    case 236: r = s0[BJTgx] * h->m; return OK;
    case 237: r = s0[BJTcexbc] * h->m; return OK;
    case 238: r = s0[BJTgeqcb] * h->m; return OK;
    case 239: r = s0[BJTgcsub] * h->m; return OK;
    case 240: r = s0[BJTgeqbx] * h->m; return OK;
    case 254: r = s0[BJTgdsub] * h->m; return OK;
    case 250: r = h->cpi * h->m; return OK;
    case 251: r = h->cmu * h->m; return OK;
    case 252: r = h->cbx * h->m; return OK;
    case 253: r = h->csub * h->m; return OK;
    case 247: {
      if (inAc) return refuseInAc(E_NOCURRENT);
      // Emitter current is minus the collector and base currents. For a vertical device (subs 1)
      // the substrate currents are added back.
      double e = -s0[BJTcc] - s0[BJTcb];
      if (m->subs == 1) {
        e += s0[BJTcdsub];
        if (dynamic) e += s0[BJTcqsub];
      }
      r = m->type * h->m * e;
      return OK;
    }
    case 248:
      if (inAc) return refuseInAc(E_NOCURRENT);
      // Reported as 0 when either of the two low bits of the active analysis is set, or during a
      // transient's operating point.
      if ((ckt->CKTactiveAnalysis & 0x3) || ((ckt->CKTactiveAnalysis & 0x8) && (ckt->CKTmodeWord & MODETRANOP)))
        r = 0;
      else
        r = m->type * h->m * (-m->subs * (s0[BJTcdsub] + s0[BJTcqsub]));
      return OK;
    case 249: {
      if (inAc) return refuseInAc(E_NOPOWER);
      const double* v = ckt->CKTrhsOld;
      double vsub = v[h->substconnode] - v[h->substnode];
      // Sums the absolute power of the collector-emitter, base-emitter and substrate paths at the
      // last solution, then scales by m.
      double p = std::fabs((v[BJTcolnode(h)] - v[h->emitnode]) * s0[BJTcc]) +
                 std::fabs((v[h->basenode] - v[h->emitnode]) * s0[BJTcb]) + std::fabs(vsub * s0[BJTcdsub]);
      if (dynamic) p += std::fabs(vsub) * s0[BJTcqsub];
      r = h->m * p;
      return OK;
    }
    // Sensitivity answers pass a selector from 1 to 6 and the instance's sensitivity flag to the
    // shared helper.
    case 246: return DEVsenAsk(ckt, 6, h->sens_area, value, select);
    case 241: return DEVsenAsk(ckt, 1, h->sens_area, value, select);
    case 242: return DEVsenAsk(ckt, 2, h->sens_area, value, select);
    case 243: return DEVsenAsk(ckt, 3, h->sens_area, value, select);
    case 244: return DEVsenAsk(ckt, 4, h->sens_area, value, select);
    case 245: return DEVsenAsk(ckt, 5, h->sens_area, value, select);
    default: return E_BADPARM;
  }
}
