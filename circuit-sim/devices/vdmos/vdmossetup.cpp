// VDMOS set-up: model and instance defaults, state slots, internal and thermal nodes and
// matrix elements; undoing it, initial conditions from a solution, and binding to the KLU
// solver.
#include "alloc.h"
#include "devnode.h"
#include "vdmosdefs.h"

namespace {

// Applies the default only to parameters the netlist left unset.
void def(double& v, bool given, double d) {
  if (!given) v = d;
}

// type defaults to 1 before vto and kp are set, because their defaults depend on it: type -1 gives
// vto = -3 and kp = 15.
int modelDefaults(VDMOSmodel* m, CKTcircuit* ckt) {
  if (!m->typeGiven) m->type = 1;
  def(m->vto, m->vtoGiven, 3.0 * m->type);
  def(m->kp, m->kpGiven, 10.0 * m->type + 25.0);
  def(m->phi, m->phiGiven, 0.6);
  def(m->lambda, m->lambdaGiven, 0);
  def(m->theta, m->thetaGiven, 0);
  def(m->mtriode, m->mtriodeGiven, 1);
  def(m->subshift, m->subshiftGiven, 0);
  def(m->ksubthres, m->ksubthresGiven, 0.1);
  def(m->tksubthres1, m->tksubthres1Given, 0);
  def(m->tksubthres2, m->tksubthres2Given, 0);
  def(m->tcvth, m->tcvthGiven, 0);
  def(m->mu, m->muGiven, -1.5);
  def(m->rd, m->rdGiven, 0);
  def(m->rs, m->rsGiven, 0);
  def(m->rg, m->rgGiven, 0);
  def(m->rds, m->rdsGiven, 1e15);
  def(m->texp0, m->texp0Given, 1.5);
  def(m->texp1, m->texp1Given, 0.3);
  def(m->trd1, m->trd1Given, 0);
  def(m->trd2, m->trd2Given, 0);
  def(m->trg1, m->trg1Given, 0);
  def(m->trg2, m->trg2Given, 0);
  def(m->trs1, m->trs1Given, 0);
  def(m->trs2, m->trs2Given, 0);
  def(m->kf, m->kfGiven, 0);
  def(m->af, m->afGiven, 1);
  def(m->cgdmin, m->cgdminGiven, 2e-11);
  def(m->cgdmax, m->cgdmaxGiven, 2e-9);
  def(m->a, m->aGiven, 1);
  def(m->cgs, m->cgsGiven, 1.4e-9);
  def(m->is, m->isGiven, 1e-14);
  def(m->vj, m->vjGiven, 0.8);
  def(m->cjo, m->cjoGiven, 5e-10);
  def(m->mj, m->mjGiven, 0.5);
  def(m->fc, m->fcGiven, 0.5);
  def(m->rb, m->rbGiven, 0);
  def(m->bv, m->bvGiven, 1e99);
  def(m->ibv, m->ibvGiven, 1e-10);
  def(m->nbv, m->nbvGiven, 1);
  def(m->n, m->nGiven, 1);
  def(m->tt, m->ttGiven, 0);
  def(m->eg, m->egGiven, 1.11);
  def(m->xti, m->xtiGiven, 3);
  def(m->trb1, m->trb1Given, 0);
  def(m->trb2, m->trb2Given, 0);
  def(m->rthjc, m->rthjcGiven, 1);
  def(m->rthca, m->rthcaGiven, 1000);
  def(m->cthj, m->cthjGiven, 1e-5);
  // rth_ext defaults to rthca, so this line must follow rthca's own default.
  def(m->rth_ext, m->rth_extGiven, m->rthca);
  def(m->vgs_max, m->vgs_maxGiven, 1e99);
  def(m->vgd_max, m->vgd_maxGiven, 1e99);
  def(m->vds_max, m->vds_maxGiven, 1e99);
  def(m->vgsr_max, m->vgsr_maxGiven, 1e99);
  def(m->vgdr_max, m->vgdr_maxGiven, 1e99);
  def(m->pd_max, m->pd_maxGiven, 1e99);
  def(m->id_max, m->id_maxGiven, 1e99);
  def(m->idr_max, m->idr_maxGiven, 1e99);
  def(m->te_max, m->te_maxGiven, 1e99);
  def(m->derating, m->deratingGiven, 0);
  // Quasi-saturation is on only when both rq and vq are given.
  m->qsMod = m->rqGiven && m->vqGiven;
  if (!m->rqGiven) m->rq = 0;
  if (!m->vqGiven) m->vq = 0;
  if (!m->tnomGiven) m->tnom = ckt->CKTnominalTemp;
  // A non-positive or NaN phi stops set-up with E_BADPARM.
  if (!(m->phi > 0)) {
    DEVreport(ERR_FATAL, "%s: Phi is not positive.", m->gen.GENmodName);
    return E_BADPARM;
  }
  // A fixed value, not taken from any model parameter.
  m->oxideCapFactor = 3.9 * 8.854214871e-12 / 1e-7;
  if (m->eg < 0.1) {
    DEVreport(ERR_WARNING, "%s: body diode activation energy too small, limited to 0.1", m->gen.GENmodName);
    m->eg = 0.1;
  }
  if (m->fc > 0.95) {
    DEVreport(ERR_WARNING, "%s: coefficient Fc too large, limited to 0.95", m->gen.GENmodName);
    m->fc = 0.95;
  }
  if (m->is < ckt->CKTlogArgMin) m->is = ckt->CKTlogArgMin;
  return OK;
}

// The conductance of m parallel resistors of r each, or 0 when r is not positive. For example, m =
// 2 and r = 0.5 give 4.
double inverse(double m, double r) { return r > 0 ? m / r : 0; }

// A thermal terminal left unconnected gets a node of its own, remembered so that unsetup
// can remove it again.
int thermalTerminal(CKTcircuit* ckt, VDMOSinstance* h, int* node, bool* made, const char* suffix) {
  // -1 marks an unconnected terminal; a connected terminal keeps its node.
  if (*node != -1) return OK;
  CKTnodeEntry* n = nullptr;
  if (int err = CKTmakeVoltNode(ckt, &n, h->gen.GENname, suffix)) return err;
  *node = n->number;
  *made = true;
  return OK;
}

}  // namespace

// Lists every matrix element the instance uses as (pointer, row, column) and returns the count.
// That is 25, plus 22 for a thermal instance, so out needs room for 47. Set-up and all three CSC
// bindings take their elements from here, so they bind the same set.
int VDMOSelements(VDMOSinstance* h, DEVelem* out) {
  const int D = VDMOSdNode(h), G = h->gNode, S = h->sNode, DP = h->dNodePrime, GP = h->gNodePrime,
            SP = h->sNodePrime, B = h->bNode, TJ = h->tempNode, TC = h->tcaseNode, TA = h->tNodeAmb,
            BR = h->vcktTbranch;
  int n = 0;
  out[n++] = {&h->DdPtr, D, D};
  out[n++] = {&h->GgPtr, G, G};
  out[n++] = {&h->SsPtr, S, S};
  out[n++] = {&h->DPdpPtr, DP, DP};
  out[n++] = {&h->SPspPtr, SP, SP};
  out[n++] = {&h->GPgpPtr, GP, GP};
  out[n++] = {&h->DdpPtr, D, DP};
  out[n++] = {&h->GPdpPtr, GP, DP};
  out[n++] = {&h->GPspPtr, GP, SP};
  out[n++] = {&h->SspPtr, S, SP};
  out[n++] = {&h->DPspPtr, DP, SP};
  out[n++] = {&h->DPdPtr, DP, D};
  out[n++] = {&h->DPgpPtr, DP, GP};
  out[n++] = {&h->SPgpPtr, SP, GP};
  out[n++] = {&h->SPsPtr, SP, S};
  out[n++] = {&h->SPdpPtr, SP, DP};
  out[n++] = {&h->GgpPtr, G, GP};
  out[n++] = {&h->GPgPtr, GP, G};
  out[n++] = {&h->DsPtr, D, S};
  out[n++] = {&h->SdPtr, S, D};
  out[n++] = {&h->BdPtr, B, D};
  out[n++] = {&h->DbPtr, D, B};
  out[n++] = {&h->SbPtr, S, B};
  out[n++] = {&h->BsPtr, B, S};
  out[n++] = {&h->BbPtr, B, B};
  if (VDMOSisThermal(VDMOSmodelOf(h), h)) {
    out[n++] = {&h->TemptempPtr, TJ, TJ};
    out[n++] = {&h->TempdpPtr, TJ, DP};
    out[n++] = {&h->TempspPtr, TJ, SP};
    out[n++] = {&h->TempgpPtr, TJ, GP};
    out[n++] = {&h->GPtempPtr, GP, TJ};
    out[n++] = {&h->DPtempPtr, DP, TJ};
    out[n++] = {&h->SPtempPtr, SP, TJ};
    out[n++] = {&h->TempbPtr, TJ, B};
    out[n++] = {&h->TempdPtr, TJ, D};
    out[n++] = {&h->BtempPtr, B, TJ};
    out[n++] = {&h->DtempPtr, D, TJ};
    out[n++] = {&h->TempsPtr, TJ, S};
    out[n++] = {&h->StempPtr, S, TJ};
    out[n++] = {&h->TcasetcasePtr, TC, TC};
    out[n++] = {&h->TcasetempPtr, TC, TJ};
    out[n++] = {&h->TemptcasePtr, TJ, TC};
    out[n++] = {&h->TptpPtr, TA, TA};
    out[n++] = {&h->TptcasePtr, TA, TC};
    out[n++] = {&h->TcasetpPtr, TC, TA};
    out[n++] = {&h->CktTcktTPtr, BR, BR};
    out[n++] = {&h->CktTtpPtr, BR, TA};
    out[n++] = {&h->TpcktTPtr, TA, BR};
  }
  return n;
}

// For each model, fills in defaults. For each instance, assigns state slots, conductances, and
// internal and thermal nodes, then the matrix elements.
int VDMOSsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    VDMOSmodel* m = reinterpret_cast<VDMOSmodel*>(gm);
    if (int err = modelDefaults(m, ckt)) return err;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      VDMOSinstance* h = reinterpret_cast<VDMOSinstance*>(g);
      // States are laid out back to back: each instance takes VDMOSnumStates slots from the
      // running counter.
      g->GENstate = *states;
      *states += VDMOSnumStates;
      if (!h->icVDSGiven) h->icVDS = 0;
      if (!h->icVGSGiven) h->icVGS = 0;
      if (!h->mGiven) h->m = 1;
      h->drainConductance = inverse(h->m, m->rd);
      h->sourceConductance = inverse(h->m, m->rs);
      h->gateConductance = inverse(h->m, m->rg);
      h->gbody = inverse(h->m, m->rb);
      // Without a given positive rds, the shunt is a fixed 1e-15, independent of m. With rds = 1e6
      // and m = 2 it is 2e-6.
      h->gshunt = m->rdsGiven && m->rds > 0 ? h->m / m->rds : 1e-15;
      // Each internal node is requested only when the matching resistance is positive.
      int err = DEVinternalNodeIf(ckt, g, m->rd > 0, 1, "drain", &h->dNodePrime);
      if (!err) err = DEVinternalNodeIf(ckt, g, m->rg > 0, 2, "gate", &h->gNodePrime);
      if (!err) err = DEVinternalNodeIf(ckt, g, m->rs > 0, 3, "source", &h->sNodePrime);
      if (!err) err = DEVinternalNodeIf(ckt, g, m->rb > 0, 3, "body_diode", &h->bNode);
      if (err) return err;
      if (VDMOSisThermal(m, h)) {
        err = thermalTerminal(ckt, h, &h->tempNode, &h->tjMade, "Tj");
        if (!err) err = thermalTerminal(ckt, h, &h->tcaseNode, &h->tcMade, "Tc");
        // The branch and the ambient node are made only while their number is 0.
        if (!err && h->vcktTbranch == 0) {
          CKTnodeEntry* n = nullptr;
          err = CKTmakeCurNode(ckt, &n, g->GENname, "VcktTemp");
          if (!err) h->vcktTbranch = n->number;
        }
        if (!err && h->tNodeAmb == 0) {
          CKTnodeEntry* n = nullptr;
          err = CKTmakeVoltNode(ckt, &n, g->GENname, "cktTemp");
          if (!err) h->tNodeAmb = n->number;
        }
        if (err) return err;
      } else {
        // Non-thermal instances use node 0 for both, which the bypass tests in load read as having
        // no temperature node.
        h->tempNode = 0;
        h->tcaseNode = 0;
      }
      DEVelem e[DEV_MAX_ELEMENTS];
      // VDMOSelements fills e, and its returned count tells DEVgetElements how many entries to
      // take.
      if (int err2 = DEVgetElements(matrix, e, VDMOSelements(h, e))) return err2;
    }
  }
  return OK;
}

// Removes every node set-up made, the thermal terminals it gave nodes of their own
// included, so a second set-up of the same circuit starts from the netlist's nodes.
int VDMOSunsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<VDMOSmodel, VDMOSinstance>(models, [&](VDMOSmodel* m, VDMOSinstance* h) {
    // Newest first, so that every node removed is the last one the circuit holds.
    if (VDMOSisThermal(m, h)) {
      DEVdeleteEquation(ckt, &h->tNodeAmb);
      DEVdeleteEquation(ckt, &h->vcktTbranch);
      if (h->tcMade) {
        DEVdeleteEquation(ckt, &h->tcaseNode);
        // Reset to -1 so that the next set-up gives the terminal a node of its own again.
        h->tcaseNode = -1;
        h->tcMade = false;
      }
      if (h->tjMade) {
        DEVdeleteEquation(ckt, &h->tempNode);
        h->tempNode = -1;
        h->tjMade = false;
      }
    }
    // Internal nodes are removed in reverse creation order, following the rule above.
    DEVinternalNodeDelete(ckt, &h->gen, 3, &h->bNode);
    DEVinternalNodeDelete(ckt, &h->gen, 3, &h->sNodePrime);
    DEVinternalNodeDelete(ckt, &h->gen, 2, &h->gNodePrime);
    DEVinternalNodeDelete(ckt, &h->gen, 1, &h->dNodePrime);
  });
  return OK;
}

// Fills only the initial conditions that were not given, from the external terminals in the
// present solution CKTrhs.
int VDMOSsetic(GENmodel* models, CKTcircuit* ckt) {
  const double* v = ckt->CKTrhs;
  DEVforEach<VDMOSmodel, VDMOSinstance>(models, [&](VDMOSmodel*, VDMOSinstance* h) {
    if (!h->icVDSGiven) h->icVDS = v[VDMOSdNode(h)] - v[h->sNode];
    if (!h->icVGSGiven) h->icVGS = v[h->gNode] - v[h->sNode];
  });
  return OK;
}

// These bind through VDMOSelements, the same list that set-up used.
int VDMOSbindCSC(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSC<VDMOSmodel, VDMOSinstance, VDMOSelements>(models, ckt);
}
int VDMOSbindCSCComplex(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplex<VDMOSmodel, VDMOSinstance, VDMOSelements>(models, ckt);
}
int VDMOSbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplexToReal<VDMOSmodel, VDMOSinstance, VDMOSelements>(models, ckt);
}
