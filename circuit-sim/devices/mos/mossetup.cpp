// MOSFET setup and unsetup: model defaults, state slots, internal drain and source nodes
// behind the series resistances, and the 22 matrix elements.
#include "devsens.h"
#include "devnode.h"
#include "mosdefs.h"

namespace {

// Prepares MOSFET models and instances for analysis. MOSsetup sets each model's level first,
// because the defaults filled in next depend on it. For each instance it then reserves state
// slots, with sensitivity charge slots for every level but 6, and fills unset instance values. It
// adds internal drain and source nodes when a series resistance needs them and obtains the 22
// matrix pointers that MOSelements lists. For level 2, an unset kp keeps its present value.
// MOSunsetup removes the internal nodes that setup created and zeroes the node numbers.
void modelDefaults(MOSmodel* m) {
  const int L = m->level;
  const bool l39 = L == 3 || L == 9;
  auto def = [](double& v, bool given, double d) {
    if (!given) v = d;
  };
  if (!m->typeGiven) m->type = 1;
  def(m->ld, m->ldGiven, 0);
  def(m->js, m->jsGiven, 0);
  def(m->is, m->isGiven, 1e-14);
  if (L != 6) def(m->kp, m->kpGiven, L == 2 ? m->kp : 2e-5);
  if (L == 2 || l39) {
    def(m->rd, m->rdGiven, 0);
    def(m->rs, m->rsGiven, 0);
    def(m->rsh, m->rshGiven, 0);
    def(m->cbd, m->cbdGiven, 0);
    def(m->cbs, m->cbsGiven, 0);
  }
  def(m->cgso, m->cgsoGiven, 0);
  def(m->cgdo, m->cgdoGiven, 0);
  def(m->cgbo, m->cgboGiven, 0);
  def(m->vto, m->vtoGiven, 0);
  if (L != 2) def(m->cj, m->cjGiven, 0);
  def(m->cjsw, m->cjswGiven, 0);
  def(m->pb, m->pbGiven, 0.8);
  def(m->mj, m->mjGiven, 0.5);
  def(m->mjsw, m->mjswGiven, (L == 1 || L == 6) ? 0.5 : 0.33);
  def(m->fc, m->fcGiven, 0.5);
  def(m->phi, m->phiGiven, 0.6);
  def(m->gamma, m->gammaGiven, 0);
  if (L == 1 || L == 2) def(m->lambda, m->lambdaGiven, 0);
  if (l39) def(m->tox, m->toxGiven, 1e-7);
  if (L != 6) {
    def(m->kf, m->kfGiven, 0);
    def(m->af, m->afGiven, 1);
  }
  if (L == 1 || L == 2 || L == 3) {
    if (!m->nlevGiven) m->nlev = 2;
    def(m->gdsnoi, m->gdsnoiGiven, 1);
  }
  if (L == 2) {
    def(m->delta, m->deltaGiven, 0);
    def(m->uexp, m->uexpGiven, 0);
    def(m->ucrit, m->ucritGiven, 1e4);
    def(m->neff, m->neffGiven, 1);
  }
  if (l39) def(m->inputDelta, m->deltaGiven, 0);
  if (L == 2 || l39) {
    def(m->vmax, m->vmaxGiven, 0);
    def(m->xj, m->xjGiven, 0);
    def(m->nfs, m->nfsGiven, 0);
  }
  if (l39) {
    def(m->xl, m->xlGiven, 0);
    def(m->wd, m->wdGiven, 0);
    def(m->xw, m->xwGiven, 0);
    def(m->delvto, m->delvtoGiven, 0);
    def(m->eta, m->etaGiven, 0);
    def(m->theta, m->thetaGiven, 0);
    def(m->kappa, m->kappaGiven, 0.2);
  }
  if (L == 6) {
    def(m->kv, m->kvGiven, 2);
    def(m->nv, m->nvGiven, 0.5);
    def(m->kc, m->kcGiven, 5e-5);
    def(m->nc, m->ncGiven, 1);
    def(m->nvth, m->nvthGiven, 0.5);
    def(m->ps, m->psGiven, 0);
    def(m->lambda0, m->lambda0Given, m->lambdaGiven ? m->lambda : 0);
    def(m->lambda1, m->lambda1Given, 0);
    def(m->sigma, m->sigmaGiven, 0);
    def(m->gamma1, m->gamma1Given, 0);
  }
}

}  // namespace

// Writes six diagonal entries followed by sixteen couplings, so out must hold 22 entries; the
// count is returned. When no resistance is present, the internal nodes may equal the outer ones.
int MOSelements(MOSinstance* h, DEVelem* out) {
  const int D = MOSdnode(h), G = h->gnode, S = h->snode, B = h->bnode, DP = h->dnodeprime, SP = h->snodeprime;
  int n = 0;
  out[n++] = {&h->DdPtr, D, D};
  out[n++] = {&h->GgPtr, G, G};
  out[n++] = {&h->SsPtr, S, S};
  out[n++] = {&h->BbPtr, B, B};
  out[n++] = {&h->DPdpPtr, DP, DP};
  out[n++] = {&h->SPspPtr, SP, SP};
  out[n++] = {&h->DdpPtr, D, DP};
  out[n++] = {&h->GbPtr, G, B};
  out[n++] = {&h->GdpPtr, G, DP};
  out[n++] = {&h->GspPtr, G, SP};
  out[n++] = {&h->SspPtr, S, SP};
  out[n++] = {&h->BdpPtr, B, DP};
  out[n++] = {&h->BspPtr, B, SP};
  out[n++] = {&h->DPspPtr, DP, SP};
  out[n++] = {&h->DPdPtr, DP, D};
  out[n++] = {&h->BgPtr, B, G};
  out[n++] = {&h->DPgPtr, DP, G};
  out[n++] = {&h->SPgPtr, SP, G};
  out[n++] = {&h->SPsPtr, SP, S};
  out[n++] = {&h->DPbPtr, DP, B};
  out[n++] = {&h->SPbPtr, SP, B};
  out[n++] = {&h->SPdpPtr, SP, DP};
  return n;
}

int MOSsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    MOSmodel* m = reinterpret_cast<MOSmodel*>(gm);
    MOSlevelOf(gm);
    modelDefaults(m);
    const int L = m->level;
    const bool twoWord = L == 2 || L == 3 || L == 9;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      MOSinstance* h = reinterpret_cast<MOSinstance*>(g);
      // The instance's states begin at the running counter, which is then advanced past its slots.
      h->gen.GENstate = *states;
      // Transient sensitivity keeps ten charge slots per parameter behind the ordinary ones.
      *states += MOSnumStates + (L == 6 ? 0 : MOS_SEN_STATES / 2 * DEVsenTranStates(ckt));

      if (!h->pdGiven) h->pd = 0;
      if (!h->psGiven) h->ps = 0;
      if (L != 6) {
        if (!h->nrdGiven) h->nrd = 1;
        if (!h->nrsGiven) h->nrs = 1;
      }
      if (!h->icvdsGiven) h->icvds = 0;
      if (!h->icvgsGiven) h->icvgs = 0;
      if (!h->icvbsGiven) h->icvbs = 0;
      h->vdsat = 0;
      if (L != 2) h->von = 0;
      if (L == 6 && !h->mGiven) h->m = 1;
      // Levels 3 and 9 take an unset drain area from the circuit-wide default.
      if ((L == 3 || L == 9) && !h->adGiven) h->ad = ckt->CKTmosDefaultAD;
      if (L == 3 || L == 9) h->mode = 1;

      // An internal drain node is needed for an explicit drain resistance, or for a sheet
      // resistance with a nonzero number of squares.
      bool needD = m->rd != 0 || (m->rsh != 0 && h->nrd != 0);
      int err = DEVinternalNodeIf(ckt, &h->gen, needD, 1, twoWord ? "internal#drain" : "drain", &h->dnodeprime);
      if (err) return err;
      bool needS = m->rs != 0 || (m->rsh != 0 && h->nrs != 0);
      err = DEVinternalNodeIf(ckt, &h->gen, needS, 3, twoWord ? "internal#source" : "source", &h->snodeprime);
      if (err) return err;

      // Sized to the 22 entries MOSelements writes. A failed element lookup stops setup with
      // E_NOMEM.
      DEVelem e[22];
      MOSelements(h, e);
      for (const DEVelem& el : e)
        if (!DEVgetElement(matrix, el.ptr, el.row, el.col)) return E_NOMEM;
    }
  }
  return OK;
}

int MOSunsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<MOSmodel, MOSinstance>(models, [&](MOSmodel*, MOSinstance* h) {
    // Only internal nodes distinct from the outer node are deleted; zeroing lets a later setup
    // create them again.
    if (h->snodeprime > 0 && h->snodeprime != h->snode) CKTdltNNum(ckt, h->snodeprime);
    h->snodeprime = 0;
    if (h->dnodeprime > 0 && h->dnodeprime != MOSdnode(h)) CKTdltNNum(ckt, h->dnodeprime);
    h->dnodeprime = 0;
  });
  return OK;
}
