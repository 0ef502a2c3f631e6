// Bipolar transistor sensitivity with respect to the instance area. The derivatives of the
// terminal currents and charges come from evaluating the instance alone, through the
// ordinary load, at the nominal and at a perturbed area; the load stamps nothing while the
// record's perturbation bit is set.
#include <algorithm>
#include <iterator>

#include "bjtdefs.h"
#include "devsens.h"
#include "niter.h"

namespace {

enum : int { SEN_DQBE = 51, SEN_DQBC, SEN_DQSUB, SEN_DQBX };

inline int senSlot(const BJTinstance* h, int k) { return h->gen.GENstate + BJTnumStates + 8 * (k - 1); }

// Rescales every value that follows the emitter area by r = new area / old area.
void scaleArea(const BJTmodel* m, BJTinstance* h, double r) {
  const bool split = m->ibeGiven && m->ibcGiven;
  h->area *= r;
  for (double* x : {&h->t_is, &h->t_ibe, &h->t_ise, &h->t_cje, &h->t_itf, &h->t_irb, &h->t_gc, &h->t_ge}) *x *= r;
  for (double* x : {&h->t_invikf, &h->t_invikr, &h->t_rb, &h->t_rbm}) *x /= r;
  if (!split) {
    h->t_ibc *= r;
    if (m->issGiven) h->t_iss *= r;
  }
}

int evaluate(BJTmodel* m, BJTinstance* h, CKTcircuit* ckt) {
  GENmodel* next = m->gen.GENnextModel;
  m->gen.GENnextModel = nullptr;  // this model's flagged instance only
  h->senpert = true;
  int err = BJTload(&m->gen, ckt);
  h->senpert = false;
  m->gen.GENnextModel = next;
  return err;
}

}  // namespace

int BJTsenSetup(SENstruct* info, GENmodel* models) {
  DEVforEach<BJTmodel, BJTinstance>(models, [&](BJTmodel*, BJTinstance* h) {
    if (h->sens_area) h->sens_area = ++info->SENparms;
    h->senpert = false;
    std::fill(std::begin(h->sens), std::end(h->sens), 0.0);
  });
  return OK;
}

int BJTsenLoad(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info) return OK;
  const unsigned mode = ckt->CKTmodeWord;
  const bool firstTran = info->SENmode == SEN_TRAN && (mode & MODEINITTRAN);
  const bool history = !DEVsenSkipLoad(ckt, info);
  const double ag0 = ckt->CKTintegCoeffs[0], ag1 = DEVsenAg1(ckt);
  info->SENstatus |= SEN_PERTURB;
  int result = OK;
  for (GENmodel* gm = models; gm && result == OK; gm = gm->GENnextModel) {
    BJTmodel* m = reinterpret_cast<BJTmodel*>(gm);
    const double type = m->type;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      BJTinstance* h = reinterpret_cast<BJTinstance*>(g);
      double* s0 = ckt->CKTstates[0] + g->GENstate;
      double* s1 = ckt->CKTstates[1] ? ckt->CKTstates[1] + g->GENstate : nullptr;
      double saved0[BJTnumStates], saved1[BJTnumStates];
      std::copy(s0, s0 + BJTnumStates, saved0);
      if (s1) std::copy(s1, s1 + BJTnumStates, saved1);
      const double cpi = h->cpi, cmu = h->cmu, csub = h->csub, cbx = h->cbx, capbcx = h->capbcx;
      const int p = h->sens_area, C = BJTcolnode(h), B = h->basenode, E = h->emitnode;
      const int CP = h->colprimenode, BP = h->baseprimenode, EP = h->emitprimenode, S = h->substnode;
      if (p) {
        const double cc0 = s0[BJTcc], cb0 = s0[BJTcb];
        if ((result = evaluate(m, h, ckt))) break;
        const double cc1 = s0[BJTcc], cb1 = s0[BJTcb], gx1 = s0[BJTgx];
        const double q1[4] = {s0[BJTqbe], s0[BJTqbc], s0[BJTqsub], s0[BJTqbx]};
        const double dA = info->SENpertfac * h->area;
        const double r = (h->area + dA) / h->area;
        BJTinstance nominal = *h;
        scaleArea(m, h, r);
        result = evaluate(m, h, ckt);
        const double cc2 = s0[BJTcc], cb2 = s0[BJTcb], gx2 = s0[BJTgx];
        const double q2[4] = {s0[BJTqbe], s0[BJTqbc], s0[BJTqsub], s0[BJTqbx]};
        double sens[4];
        for (int k = 0; k < 4; k++) sens[k] = (q2[k] - q1[k]) / dA;
        *h = nominal;
        if (result) break;
        std::copy(sens, sens + 4, h->sens + SEN_DQBE);
        const double dcc = type * (cc2 - cc1) / dA, dcb = type * (cb2 - cb1) / dA;
        // The series resistances scale with the area too: their currents change by I/A.
        const double sc = C != CP ? info->SENpertfac * type * cc0 / dA : 0.0;
        const double u = dcc - sc;
        const double ve = E != EP ? -info->SENpertfac * type * (cb0 + cc0) / dA : 0.0;
        const double w = B != BP && gx1 != 0 ? (gx2 - gx1) * type * cb0 / (dA * gx1) : 0.0;
        const double x = dcb - w;
        if (!firstTran) {
          const double mm = h->m;
          double** R = info->SEN_RHS;
          R[B][p] -= w * mm;
          R[BP][p] -= x * mm;
          R[C][p] -= sc * mm;
          R[CP][p] -= u * mm;
          R[E][p] -= ve * mm;
          R[EP][p] += (dcc + dcb + ve) * mm;
        }
      }
      if (history && ckt->CKTstates[1]) {
        const double* t1 = ckt->CKTstates[1];
        for (int k = 1; k <= info->SENparms; k++) {
          const int sl = senSlot(h, k);
          double t[4];
          for (int j = 0; j < 4; j++) t[j] = ag0 * t1[sl + 2 * j] + ag1 * t1[sl + 2 * j + 1];
          if (k == p)
            for (int j = 0; j < 4; j++) t[j] -= ag0 * h->sens[SEN_DQBE + j];
          const double mm = h->m * type;
          double** R = info->SEN_RHS;
          R[B][k] += mm * t[3];
          R[BP][k] += mm * (t[0] + t[1]);
          R[CP][k] -= mm * (t[1] + t[2] + t[3]);
          R[EP][k] -= mm * t[0];
          R[S][k] += mm * t[2];
        }
      }
      std::copy(saved0, saved0 + BJTnumStates, s0);
      if (s1) std::copy(saved1, saved1 + BJTnumStates, s1);
      h->cpi = cpi, h->cmu = cmu, h->csub = csub, h->cbx = cbx, h->capbcx = capbcx;
    }
  }
  info->SENstatus &= ~SEN_PERTURB;
  return result;
}

int BJTsenUpdate(GENmodel* models, CKTcircuit* ckt) {
  SENSinfo* info = CKTsenInfo(ckt);
  if (!info || ckt->CKTcurTime == 0) return OK;
  const bool first = (ckt->CKTmodeWord & MODEINITTRAN) != 0;
  double** Sn = info->SEN_Sap;
  DEVforEach<BJTmodel, BJTinstance>(models, [&](BJTmodel* m, BJTinstance* h) {
    const double type = m->type;
    const int C = h->colprimenode, B = h->basenode, BP = h->baseprimenode, EP = h->emitprimenode;
    const int S = h->substnode;
    const double caps[4] = {h->cpi, h->cmu, h->csub, h->cbx};
    for (int k = 1; k <= info->SENparms; k++) {
      double x[4] = {type * (Sn[BP][k] - Sn[EP][k]) * h->cpi, type * (Sn[BP][k] - Sn[C][k]) * h->cmu,
                     type * (Sn[S][k] - Sn[C][k]) * h->csub, type * (Sn[B][k] - Sn[C][k]) * h->cbx};
      if (k == h->sens_area)
        for (int j = 0; j < 4; j++) x[j] += h->sens[SEN_DQBE + j];
      const int sl = senSlot(h, k);
      for (int j = 0; j < 4; j++) {
        ckt->CKTstates[0][sl + 2 * j] = x[j];
        double geq = 0, ceq = 0;
        (void)NIintegrateState(ckt, &geq, &ceq, caps[j], sl + 2 * j);
        if (first) {
          ckt->CKTstates[1][sl + 2 * j] = x[j];
          ckt->CKTstates[1][sl + 2 * j + 1] = 0;
        }
      }
    }
  });
  return OK;
}

void BJTsenPrint(GENmodel* models, CKTcircuit* ckt) {
  ENGprintf(stdout, "BJTS-----------------\n");
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    ENGprintf(stdout, "Model name:%s\n", gm->GENmodName);
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      BJTinstance* h = reinterpret_cast<BJTinstance*>(g);
      ENGprintf(stdout, "    Instance name:%s\n", g->GENname);
      ENGprintf(stdout, "      Collector, Base , Emitter nodes: %s, %s ,%s\n", CKTnodeName(ckt, BJTcolnode(h)),
                CKTnodeName(ckt, h->basenode), CKTnodeName(ckt, h->emitnode));
      ENGprintf(stdout, "      Area: %g ", h->area);
      ENGprintf(stdout, h->areaGiven ? "(specified)\n" : "(default)\n");
      ENGprintf(stdout, "    BJTsenParmNo:%d\n", h->sens_area);
    }
  }
}
