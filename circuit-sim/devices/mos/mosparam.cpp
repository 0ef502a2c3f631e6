// Set and ask of MOSFET instance and model parameters, all five levels.
#include <cmath>

#include "alloc.h"
#include "devsens.h"
#include "devnode.h"
#include "mosdefs.h"

namespace {

// Routine name used in refusal messages. Any level other than 1, 2, 3 or 6 gets the level 9 name.
const char* askRoutine(int level) {
  switch (level) {
    case 1: return "MOS1ask";
    case 2: return "MOS2ask";
    case 3: return "MOS3ask";
    case 6: return "MOS6ask";
    default: return "MOS9ask";
  }
}

// Model fields reached by a real keyword, with their given flags.
struct RealField {
  // Points at the model value, and its given flag is set alongside.
  double* v;
  bool* given;
};

// Maps each real keyword to its field and its Given flag. Unlisted symbols return null, which both
// callers report as E_BADPARM.
RealField modelReal(MOSmodel* m, MOSsym s) {
  switch (s) {
#define F(sym, field) \
  case MOS_M_##sym: return {&m->field, &m->field##Given};
    F(VTO, vto) F(KP, kp) F(GAMMA, gamma) F(PHI, phi) F(LAMBDA, lambda) F(RD, rd) F(RS, rs) F(CBD, cbd)
    F(CBS, cbs) F(IS, is) F(PB, pb) F(CGSO, cgso) F(CGDO, cgdo) F(CGBO, cgbo) F(RSH, rsh) F(CJ, cj) F(MJ, mj)
    F(CJSW, cjsw) F(MJSW, mjsw) F(JS, js) F(TOX, tox) F(LD, ld) F(U0, u0) F(FC, fc) F(NSUB, nsub) F(NSS, nss)
    F(UEXP, uexp) F(UCRIT, ucrit) F(VMAX, vmax) F(XJ, xj) F(NEFF, neff) F(NFS, nfs) F(KF, kf) F(AF, af)
    F(GDSNOI, gdsnoi) F(XL, xl) F(WD, wd) F(XW, xw) F(DELVTO, delvto) F(ETA, eta) F(THETA, theta)
    F(KAPPA, kappa) F(KV, kv) F(NV, nv) F(KC, kc) F(NC, nc) F(NVTH, nvth) F(PS, ps) F(GAMMA1, gamma1)
    F(SIGMA, sigma) F(LAMBDA0, lambda0) F(LAMBDA1, lambda1)
#undef F
    default: return {nullptr, nullptr};
  }
}

}  // namespace

// Sets one instance parameter and its given flag. Lengths scale by the scale option and areas by
// its square, so with scale = 1e-6, w = 2 becomes 2e-6 and ad = 4 becomes 4e-12.
int MOSparam(int id, IFvalue* value, GENinstance* inst, IFvalue*) {
  MOSinstance* h = reinterpret_cast<MOSinstance*>(inst);
  int level = MOSlevelOf(inst->GENmodPtr);
  // Levels 1 to 3 read lengths in units of the "scale" variable.
  double scale = level <= 3 ? DEVscaleOption() : 1.0;
  double v = value->rValue;
  switch (MOSinstanceSym(level, id)) {
    case MOS_I_W: h->w = v * scale; h->wGiven = true; break;
    case MOS_I_L: h->l = v * scale; h->lGiven = true; break;
    case MOS_I_PD: h->pd = v * scale; h->pdGiven = true; break;
    case MOS_I_PS: h->ps = v * scale; h->psGiven = true; break;
    case MOS_I_AD: h->ad = v * scale * scale; h->adGiven = true; break;
    case MOS_I_AS: h->as = v * scale * scale; h->asGiven = true; break;
    case MOS_I_NRD: h->nrd = v; h->nrdGiven = true; break;
    case MOS_I_NRS: h->nrs = v; h->nrsGiven = true; break;
    case MOS_I_M: h->m = v; h->mGiven = true; break;
    case MOS_I_DTEMP: h->dtemp = v; h->dtempGiven = true; break;
    case MOS_I_ICVDS: h->icvds = v; h->icvdsGiven = true; break;
    case MOS_I_ICVGS: h->icvgs = v; h->icvgsGiven = true; break;
    case MOS_I_ICVBS: h->icvbs = v; h->icvbsGiven = true; break;
    // Temperature is entered in Celsius and kept in kelvin. Ask subtracts the offset again.
    case MOS_I_TEMP: h->temp = v + CONSTCtoK; h->tempGiven = true; break;
    case MOS_I_OFF: h->off = value->iValue != 0; break;
    // One to three values, in the order vds, vgs, vbs. Entries not supplied keep their earlier
    // values.
    case MOS_I_IC: {
      int n = value->v.numValue;
      const double* x = value->v.vec.rVec;
      if (n < 1 || n > 3 || !x) return E_BADPARM;
      h->icvds = x[0];
      h->icvdsGiven = true;
      if (n >= 2) h->icvgs = x[1], h->icvgsGiven = true;
      if (n >= 3) h->icvbs = x[2], h->icvbsGiven = true;
      break;
    }
    // Both flags set senParmNo to 1. The width's number is derived from it when asked.
    case MOS_I_SENS_L:
      if (value->iValue) h->sensL = true, h->senParmNo = 1;
      break;
    case MOS_I_SENS_W:
      if (value->iValue) h->sensW = true, h->senParmNo = 1;
      break;
    default: return E_BADPARM;
  }
  return OK;
}

// Symbols with integer, converted or level-dependent storage are handled first. The rest go
// through the real-field table.
int MOSmParam(int id, IFvalue* value, GENmodel* gm) {
  MOSmodel* m = reinterpret_cast<MOSmodel*>(gm);
  int level = MOSlevelOf(gm);
  MOSsym s = MOSmodelSym(level, id);
  switch (s) {
    case MOS_M_TPG: m->tpg = value->iValue; m->tpgGiven = true; return OK;
    case MOS_M_NLEV: m->nlev = value->iValue; m->nlevGiven = true; return OK;
    case MOS_M_TNOM: m->tnom = value->rValue + CONSTCtoK; m->tnomGiven = true; return OK;
    // A false value leaves the type unchanged.
    case MOS_M_NMOS:
      if (value->iValue) m->type = 1, m->typeGiven = true;
      return OK;
    case MOS_M_PMOS:
      if (value->iValue) m->type = -1, m->typeGiven = true;
      return OK;
    // Levels 3 and 9 keep the entered delta separately from delta. The other levels store it
    // directly.
    case MOS_M_DELTA:
      if (level == 3 || level == 9) {
        m->inputDelta = value->rValue;
      } else {
        m->delta = value->rValue;
      }
      m->deltaGiven = true;
      return OK;
    default: break;
  }
  RealField f = modelReal(m, s);
  if (!f.v) return E_BADPARM;  // `type`, the derived `xd`, `alpha`, `input_delta`, unknown identifiers
  *f.v = value->rValue;
  *f.given = true;
  return OK;
}

// Answers model queries. tnom comes back in Celsius and the type as a string.
int MOSmAsk(CKTcircuit*, GENmodel* gm, int id, IFvalue* value) {
  MOSmodel* m = reinterpret_cast<MOSmodel*>(gm);
  int level = MOSlevelOf(gm);
  MOSsym s = MOSmodelSym(level, id);
  switch (s) {
    case MOS_M_TPG: value->iValue = m->tpg; return OK;
    case MOS_M_NLEV: value->iValue = m->nlev; return OK;
    case MOS_M_TNOM: value->rValue = m->tnom - CONSTCtoK; return OK;
    case MOS_M_TYPE: value->sValue = const_cast<char*>(m->type > 0 ? "nmos" : "pmos"); return OK;
    case MOS_M_DELTA: value->rValue = m->delta; return OK;
    case MOS_M_INPUT_DELTA: value->rValue = m->inputDelta; return OK;
    case MOS_M_XD: value->rValue = m->xd; return OK;
    case MOS_M_ALPHA: value->rValue = m->alpha; return OK;
    default: break;
  }
  RealField f = modelReal(m, s);
  if (!f.v) return E_BADPARM;
  value->rValue = *f.v;
  return OK;
}

// Answers instance queries. Values needing state or temperature are checked for readiness first.
int MOSask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select) {
  MOSinstance* h = reinterpret_cast<MOSinstance*>(inst);
  MOSmodel* m = MOSmodelOf(h);
  int level = MOSlevelOf(inst->GENmodPtr);
  // Level 6 keeps single-device values and scales its answers to the whole instance.
  double mm = level == 6 ? h->m : 1.0;
  MOSsym sym = MOSinstanceSym(level, id);
  // Voltages, charges, capacitances and terminal currents live in the state block, which
  // exists only once the circuit is set up; the temperature only after its step.
  const double* s0 = nullptr;
  switch (sym) {
    case MOS_I_VBD: case MOS_I_VBS: case MOS_I_VGS: case MOS_I_VDS: case MOS_I_QGS: case MOS_I_CQGS:
    case MOS_I_QGD: case MOS_I_CQGD: case MOS_I_QGB: case MOS_I_CQGB: case MOS_I_QBD: case MOS_I_CQBD:
    case MOS_I_QBS: case MOS_I_CQBS: case MOS_I_CGS: case MOS_I_CGD: case MOS_I_CGB: case MOS_I_IB:
    case MOS_I_IG: case MOS_I_IS: case MOS_I_P:
      // Currents and power during AC skip the state check, because they are refused below.
      if ((sym == MOS_I_IB || sym == MOS_I_IG || sym == MOS_I_IS || sym == MOS_I_P) && DEVinAc(ckt)) break;
      s0 = DEVaskStates(ckt, inst, "this operating-point value");
      if (!s0) return E_ASKNOTREADY;
      break;
    case MOS_I_TEMP:
      if (!DEVaskTemperatureReady(inst, h->temp, "the temperature")) return E_ASKNOTREADY;
      break;
    default: break;
  }
  // Yields zero when no state block was fetched.
  auto state = [&](int slot) { return s0 ? s0[slot] : 0.0; };
  double& r = value->rValue;
  switch (sym) {
    case MOS_I_W: r = h->w * mm; return OK;
    case MOS_I_L: r = h->l; return OK;
    case MOS_I_AD: r = h->ad * mm; return OK;
    case MOS_I_AS: r = h->as * mm; return OK;
    case MOS_I_PD: r = h->pd * mm; return OK;
    case MOS_I_PS: r = h->ps * mm; return OK;
    case MOS_I_NRD: r = h->nrd * mm; return OK;
    case MOS_I_NRS: r = h->nrs * mm; return OK;
    case MOS_I_M: r = h->m; return OK;
    case MOS_I_DTEMP: r = h->dtemp; return OK;
    case MOS_I_ICVDS: r = h->icvds; return OK;
    case MOS_I_ICVGS: r = h->icvgs; return OK;
    case MOS_I_ICVBS: r = h->icvbs; return OK;
    case MOS_I_TEMP: r = h->temp - CONSTCtoK; return OK;
    case MOS_I_DNODE: value->iValue = MOSdnode(h); return OK;
    case MOS_I_GNODE: value->iValue = h->gnode; return OK;
    case MOS_I_SNODE: value->iValue = h->snode; return OK;
    case MOS_I_BNODE: value->iValue = h->bnode; return OK;
    case MOS_I_DNODEPRIME: value->iValue = h->dnodeprime; return OK;
    case MOS_I_SNODEPRIME: value->iValue = h->snodeprime; return OK;
    case MOS_I_ID: r = h->id * mm; return OK;
    case MOS_I_IBD: r = h->ibd * mm; return OK;
    case MOS_I_IBS: r = h->ibs * mm; return OK;
    case MOS_I_GM: r = h->gm * mm; return OK;
    case MOS_I_GDS: r = h->gds * mm; return OK;
    case MOS_I_GMB: r = h->gmbs * mm; return OK;
    case MOS_I_GMBS: r = h->gmbs * mm; return OK;
    case MOS_I_GBD: r = h->gbd * mm; return OK;
    case MOS_I_GBS: r = h->gbs * mm; return OK;
    case MOS_I_CBD: r = h->cbd * mm; return OK;
    case MOS_I_CBS: r = h->cbs * mm; return OK;
    case MOS_I_CBD0: r = h->cbd0 * mm; return OK;
    case MOS_I_CBDSW0: r = h->cbdsw0 * mm; return OK;
    case MOS_I_CBS0: r = h->cbs0 * mm; return OK;
    case MOS_I_CBSSW0: r = h->cbssw0 * mm; return OK;
    case MOS_I_VON: r = h->von; return OK;
    case MOS_I_VDSAT: r = h->vdsat; return OK;
    case MOS_I_SOURCEVCRIT: r = h->sourcevcrit; return OK;
    case MOS_I_DRAINVCRIT: r = h->drainvcrit; return OK;
    case MOS_I_SOURCECONDUCTANCE: r = h->sourceconductance * mm; return OK;
    case MOS_I_DRAINCONDUCTANCE: r = h->drainconductance * mm; return OK;
    case MOS_I_VBD: r = state(MOSvbd); return OK;
    case MOS_I_VBS: r = state(MOSvbs); return OK;
    case MOS_I_VGS: r = state(MOSvgs); return OK;
    case MOS_I_VDS: r = state(MOSvds); return OK;
    case MOS_I_QGS: r = state(MOSqgs) * mm; return OK;
    case MOS_I_CQGS: r = state(MOScqgs) * mm; return OK;
    case MOS_I_QGD: r = state(MOSqgd) * mm; return OK;
    case MOS_I_CQGD: r = state(MOScqgd) * mm; return OK;
    case MOS_I_QGB: r = state(MOSqgb) * mm; return OK;
    case MOS_I_CQGB: r = state(MOScqgb) * mm; return OK;
    case MOS_I_QBD: r = state(MOSqbd) * mm; return OK;
    case MOS_I_CQBD: r = state(MOScqbd) * mm; return OK;
    case MOS_I_QBS: r = state(MOSqbs) * mm; return OK;
    case MOS_I_CQBS: r = state(MOScqbs) * mm; return OK;
    case MOS_I_RS:
      // Zero when the node is merged or the conductance is zero. Otherwise it is 1/(g·mm), so g =
      // 0.1 with mm = 2 gives 5.
      r = h->snode == h->snodeprime || h->sourceconductance == 0 ? 0.0 : 1.0 / h->sourceconductance / mm;
      return OK;
    case MOS_I_RD:
      r = MOSdnode(h) == h->dnodeprime || h->drainconductance == 0 ? 0.0 : 1.0 / h->drainconductance / mm;
      return OK;
    case MOS_I_CGS:
    case MOS_I_CGD:
    case MOS_I_CGB: {
      double weff = MOSweff(m, h), leff = MOSleff(m, h);
      double mo = level == 6 ? 1.0 : h->m;  // level 6 applies m to the whole sum
      // Reported as twice the stored Meyer half-value plus the overlap. For level 6 the overlap is
      // per device and the whole sum is scaled by mm.
      if (sym == MOS_I_CGS) r = (2 * state(MOScapgs) + m->cgso * mo * weff) * mm;
      else if (sym == MOS_I_CGD) r = (2 * state(MOScapgd) + m->cgdo * mo * weff) * mm;
      else r = (2 * state(MOScapgb) + m->cgbo * mo * leff) * mm;
      return OK;
    }
    case MOS_I_IB:
    case MOS_I_IG:
    case MOS_I_IS:
    case MOS_I_P: {
      if (DEVinAc(ckt)) {
        // The message buffer is freed right after DEVaskRefused returns.
        char* text = static_cast<char*>(tmalloc(48));
        snprintf(text, 48, "%s", "Current and power not available for ac analysis");
        int code = DEVaskRefused(text, askRoutine(level), sym == MOS_I_P ? E_NOPOWER : E_NOCURRENT);
        tfree(text);
        return code;
      }
      // The bulk current is both junction currents minus the gate-bulk charge current.
      double ib = h->ibd + h->ibs - state(MOScqgb);
      double ig = state(MOScqgs) + state(MOScqgd) + state(MOScqgb);
      int kind = ckt->CKTactiveAnalysis;
      // The gate charge current counts toward the source current and the power only when bit 0x8
      // is set outside the transient operating point.
      bool dynamic = (kind & 0x8) && !(ckt->CKTmodeWord & MODETRANOP);
      if (sym == MOS_I_IB) {
        r = ib * mm;
      } else if (sym == MOS_I_IG) {
        bool dc = (kind & 0x3) || ((kind & 0x8) && (ckt->CKTmodeWord & MODETRANOP));
        r = dc ? 0.0 : ig * mm;
      } else if (sym == MOS_I_IS) {
        // The source current is what remains by current balance after drain and bulk.
        r = (-h->id - ib - (dynamic ? ig : 0.0)) * mm;
      } else {
        const double* v = ckt->CKTrhsOld;
        if (!v) {
          r = 0;
          return OK;
        }
        // Power is the sum of terminal voltage times terminal current at the external nodes. It is
        // zero when no solution vector exists.
        double p = v[MOSdnode(h)] * h->id + v[h->bnode] * ib + v[h->snode] * (-h->id - h->ibd - h->ibs);
        if (dynamic) p += v[h->gnode] * ig - v[h->snode] * ig;
        r = p * mm;
      }
      return OK;
    }
    case MOS_I_SENS_L_DC: case MOS_I_SENS_L_REAL: case MOS_I_SENS_L_IMAG: case MOS_I_SENS_L_CPLX:
    case MOS_I_SENS_L_MAG: case MOS_I_SENS_L_PH: case MOS_I_SENS_W_DC: case MOS_I_SENS_W_REAL:
    case MOS_I_SENS_W_IMAG: case MOS_I_SENS_W_CPLX: case MOS_I_SENS_W_MAG: case MOS_I_SENS_W_PH:
    {
      // Read from the circuit's sensitivity record when there is one (untouched otherwise).
      const bool width = sym >= MOS_I_SENS_W_DC && sym <= MOS_I_SENS_W_CPLX;
      // Returns OK without writing anything when the matching parameter is not flagged.
      if (width ? !h->sensW : !h->sensL) return OK;
      // The width's parameter number follows the length's when both are flagged. For example,
      // senParmNo = 1 with length flagged gives width number 2.
      const int p = width ? h->senParmNo + (h->sensL ? 1 : 0) : h->senParmNo;
      int which = 0;
      switch (sym) {
        case MOS_I_SENS_L_REAL: case MOS_I_SENS_W_REAL: which = 1; break;
        case MOS_I_SENS_L_IMAG: case MOS_I_SENS_W_IMAG: which = 2; break;
        case MOS_I_SENS_L_MAG: case MOS_I_SENS_W_MAG: which = 3; break;
        case MOS_I_SENS_L_PH: case MOS_I_SENS_W_PH: which = 4; break;
        case MOS_I_SENS_L_CPLX: case MOS_I_SENS_W_CPLX: which = 5; break;
        default: which = 6; break;
      }
      return DEVsenAsk(ckt, which, p, value, select);
    }
    default: return E_BADPARM;
  }
}
