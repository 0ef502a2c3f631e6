// BJT set-up: model and instance defaults, state slots, internal nodes and matrix elements;
// undoing it, initial conditions from a solution, and binding to the KLU solver.
#include "alloc.h"
#include "bjtdefs.h"
#include "devnode.h"
#include "devsens.h"

namespace {

// Sets the default only when the card left the parameter out, so a value the card gave is kept
// even if it is 0.
void def(double& v, bool given, double d) {
  if (!given) v = d;
}

// Fills in one model card in place. BJTsetup calls it first for each model, before refuseDivisors.
void modelDefaults(BJTmodel* m) {
  // Any type other than 1 or -1 becomes 1. A given subs outside 1 and -1 is replaced by the type's
  // sign, the same as a missing one.
  if (m->type != 1 && m->type != -1) m->type = 1;
  if (!m->subsGiven || (m->subs != 1 && m->subs != -1)) m->subs = m->type == 1 ? 1 : -1;
  def(m->is, m->isGiven, 1e-16);
  def(m->ibe, m->ibeGiven, 0);
  def(m->ibc, m->ibcGiven, 0);
  def(m->bf, m->bfGiven, 100);
  def(m->nf, m->nfGiven, 1);
  def(m->ne, m->neGiven, 1.5);
  def(m->br, m->brGiven, 1);
  def(m->nr, m->nrGiven, 1);
  def(m->nc, m->ncGiven, 2);
  def(m->rb, m->rbGiven, 0);
  def(m->re, m->reGiven, 0);
  def(m->rc, m->rcGiven, 0);
  def(m->cje, m->cjeGiven, 0);
  def(m->vje, m->vjeGiven, 0.75);
  def(m->mje, m->mjeGiven, 0.33);
  def(m->tf, m->tfGiven, 0);
  def(m->xtf, m->xtfGiven, 0);
  def(m->itf, m->itfGiven, 0);
  def(m->ptf, m->ptfGiven, 0);
  def(m->cjc, m->cjcGiven, 0);
  def(m->vjc, m->vjcGiven, 0.75);
  def(m->mjc, m->mjcGiven, 0.33);
  def(m->xcjc, m->xcjcGiven, 1);
  def(m->tr, m->trGiven, 0);
  def(m->cjs, m->cjsGiven, 0);
  def(m->vjs, m->vjsGiven, 0.75);
  def(m->mjs, m->mjsGiven, 0);
  def(m->xtb, m->xtbGiven, 0);
  def(m->eg, m->egGiven, 1.11);
  def(m->xti, m->xtiGiven, 3);
  def(m->kf, m->kfGiven, 0);
  def(m->af, m->afGiven, 1);
  def(m->iss, m->issGiven, 0);
  def(m->ns, m->nsGiven, 1);
  def(m->vo, m->voGiven, 10);
  def(m->gamma, m->gammaGiven, 1e-11);
  def(m->qco, m->qcoGiven, 0);
  // These selectors are assigned directly, not through def.
  if (!m->tlevGiven) m->tlev = 0;
  if (!m->tlevcGiven) m->tlevc = 0;
  if (!m->quasimodGiven) m->quasimod = 0;
  // Every first- and second-order temperature coefficient defaults to 0, which the zero
  // filled record already holds for a coefficient that was not given.
  def(m->vg, m->vgGiven, 1.206);
  // An absent limit becomes 1e99, so BJTsoaCheck warns only against limits near or below that.
  def(m->vbe_max, m->vbe_maxGiven, 1e99);
  def(m->vbc_max, m->vbc_maxGiven, 1e99);
  def(m->vce_max, m->vce_maxGiven, 1e99);
  def(m->ic_max, m->ic_maxGiven, 1e99);
  def(m->ib_max, m->ib_maxGiven, 1e99);
  def(m->pd_max, m->pd_maxGiven, 1e99);
  def(m->te_max, m->te_maxGiven, 1e99);
  // Leakage saturation currents above 1e-4 are multiples of IS.
  if (m->iseGiven) {
    // For example, ise=2 with is=1e-16 becomes 2e-16, while ise=1e-14 is kept as an absolute
    // current.
    if (m->ise > 1e-4) m->ise *= m->is;
  } else {
    m->ise = 0;
  }
  if (m->iscGiven) {
    if (m->isc > 1e-4) m->isc *= m->is;
  } else {
    m->isc = 0;
  }
  // rco is floored at 0.01 whether or not it was given: rco=0.001 becomes 0.01.
  if (!m->rcoGiven || m->rco < 0.01) m->rco = 0.01;
  // A given nkf above 1 is clamped with a warning. Any smaller value is kept as given.
  if (!m->nkfGiven) {
    m->nkf = 0.5;
  } else if (m->nkf > 1.0) {
    ENGprintf(stdout, "Warning: NKF has been set to its maximum value: 1.0\n");
    m->nkf = 1.0;
  }
  // These defaults depend on type, so type must already be settled above.
  def(m->cn, m->cnGiven, m->type == 1 ? 2.42 : 2.2);
  def(m->d, m->dGiven, m->type == 1 ? 0.87 : 0.52);
}

// Parameters the equations divide by: a card that sets one of them to zero or below is
// refused, so no infinity or NaN reaches the matrix. (Early voltages, knee currents, the
// transit-time voltage and current and the thermal resistance mean "absent" at 0 instead.)
int refuseDivisors(const BJTmodel* m) {
  // Each row holds a name for the message, the value and whether this card uses it as a divisor.
  const struct {
    const char* name;
    double value;
    bool used;
  } divisors[] = {
      {"bf", m->bf, true},  {"br", m->br, true},  {"nf", m->nf, true},  {"nr", m->nr, true},
      {"ne", m->ne, true},  {"nc", m->nc, true},  {"ns", m->ns, true},  {"vje", m->vje, true},
      {"vjc", m->vjc, true}, {"vjs", m->vjs, true}, {"vo", m->vo, m->rcoGiven},
  };
  // vo is checked only when rco is given, which is the same condition that adds the extra
  // collector elements in BJTelements. The test `!(value > 0)` rejects NaN as well as zero and
  // negatives.
  for (const auto& d : divisors)
    if (d.used && !(d.value > 0)) {
      // The first bad parameter sets the pending error text, reports it as fatal and ends the
      // check with E_PARMVAL.
      char* text = tprintf("BJT model %s: parameter %s = %g must be positive", m->gen.GENmodName, d.name, d.value);
      setPendingErrorText(text);
      DEVreport(ERR_FATAL, "%s", text);
      tfree(text);
      return E_PARMVAL;
    }
  return OK;
}

}  // namespace

// Makes the substrate-contact node and m_sc_sc aliases of the base-prime or collector-prime node
// and its diagonal pointer. It runs before BJTelements, which uses SC. It runs again after
// elements are fetched or bound, so m_sc_sc copies the final pointer.
void BJTsubstrateLink(BJTmodel* m, BJTinstance* h) {
  if (m->subs == -1) {
    h->substconnode = h->baseprimenode;
    h->m_sc_sc = h->m_bp_bp;
  } else {
    h->substconnode = h->colprimenode;
    h->m_sc_sc = h->m_cp_cp;
  }
}

// Returns 24 elements, or 28 when rco is given; m_sc_sc is not listed because it is an alias.
// Setup and binding both use this list, so they see the same set of elements.
int BJTelements(BJTinstance* h, DEVelem* out) {
  const int C = BJTcolnode(h), B = h->basenode, E = h->emitnode, S = h->substnode, CX = h->collcxnode,
            CP = h->colprimenode, BP = h->baseprimenode, EP = h->emitprimenode, SC = h->substconnode;
  int n = 0;
  out[n++] = {&h->m_c_cx, C, CX};
  out[n++] = {&h->m_b_bp, B, BP};
  out[n++] = {&h->m_e_ep, E, EP};
  out[n++] = {&h->m_cx_c, CX, C};
  out[n++] = {&h->m_cp_bp, CP, BP};
  out[n++] = {&h->m_cp_ep, CP, EP};
  out[n++] = {&h->m_bp_b, BP, B};
  out[n++] = {&h->m_bp_cp, BP, CP};
  out[n++] = {&h->m_bp_ep, BP, EP};
  out[n++] = {&h->m_ep_e, EP, E};
  out[n++] = {&h->m_ep_cp, EP, CP};
  out[n++] = {&h->m_ep_bp, EP, BP};
  out[n++] = {&h->m_c_c, C, C};
  out[n++] = {&h->m_b_b, B, B};
  out[n++] = {&h->m_e_e, E, E};
  out[n++] = {&h->m_cp_cp, CP, CP};
  out[n++] = {&h->m_bp_bp, BP, BP};
  out[n++] = {&h->m_ep_ep, EP, EP};
  out[n++] = {&h->m_s_s, S, S};
  out[n++] = {&h->m_sc_s, SC, S};
  out[n++] = {&h->m_s_sc, S, SC};
  out[n++] = {&h->m_b_cp, B, CP};
  out[n++] = {&h->m_cp_b, CP, B};
  out[n++] = {&h->m_cx_cx, CX, CX};
  // The CX-to-prime couplings exist only with rco, matching the separate collector-prime node that
  // BJTsetup makes.
  if (BJTmodelOf(h)->rcoGiven) {
    out[n++] = {&h->m_cx_bp, CX, BP};
    out[n++] = {&h->m_bp_cx, BP, CX};
    out[n++] = {&h->m_cp_cx, CP, CX};
    out[n++] = {&h->m_cx_cp, CX, CP};
  }
  return n;
}

// Any error returns at once, so later models and instances are left unset.
int BJTsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel) {
    BJTmodel* m = reinterpret_cast<BJTmodel*>(gm);
    modelDefaults(m);
    if (int err = refuseDivisors(m)) return err;
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      BJTinstance* h = reinterpret_cast<BJTinstance*>(g);
      // areab and areac default to the instance's area, not to 1.
      if (!h->areaGiven) h->area = 1;
      if (!h->areabGiven) h->areab = h->area;
      if (!h->areacGiven) h->areac = h->area;
      if (!h->mGiven) h->m = 1;
      if (!(h->area > 0) || !(h->areab > 0) || !(h->areac > 0)) {
        char* text = tprintf("BJT %s: area factors must be positive", g->GENname);
        setPendingErrorText(text);
        DEVreport(ERR_FATAL, "%s", text);
        tfree(text);
        return E_PARMVAL;
      }
      // For example, with *states at 40, the instance starts at slot 40 and the total grows by
      // BJTnumStates. During transient sensitivity it also grows by 8 per sensitivity parameter.
      g->GENstate = *states;
      *states += BJTnumStates + (DEVsenTranStates(ckt) ? 8 * CKTsenInfo(ckt)->SENparms : 0);
      // The collector's outer node behind RC carries no nodeset of the terminal.
      if (m->rc == 0) {
        h->collcxnode = BJTcolnode(h);
      } else if (h->collcxnode == 0) {
        CKTnodeEntry* node = nullptr;
        int err = CKTmakeVoltNode(ckt, &node, g->GENname, "collCX");
        if (err) return err;
        h->collcxnode = node->number;
      }
      // Without rco, colprimenode equals collcxnode; BJTunsetup checks this before deleting.
      if (!m->rcoGiven) {
        h->colprimenode = h->collcxnode;
      } else if (h->colprimenode == 0) {
        int err = DEVinternalNode(ckt, g, 1, "collector", &h->colprimenode);
        if (err) return err;
      }
      // The emitter node is tried only if the base node succeeded.
      int err = DEVinternalNodeIf(ckt, g, m->rb != 0, 2, "base", &h->baseprimenode);
      if (!err) err = DEVinternalNodeIf(ckt, g, m->re != 0, 3, "emitter", &h->emitprimenode);
      if (err) return err;
      BJTsubstrateLink(m, h);
      DEVelem e[DEV_MAX_ELEMENTS];
      int n = BJTelements(h, e);
      if ((err = DEVgetElements(matrix, e, n))) return err;
      // Copies the diagonal pointer that DEVgetElements just stored.
      BJTsubstrateLink(m, h);
    }
  }
  return OK;
}

// Deletes the nodes in reverse order of creation.
int BJTunsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<BJTmodel, BJTinstance>(models, [&](BJTmodel*, BJTinstance* h) {
    DEVinternalNodeDelete(ckt, &h->gen, 3, &h->emitprimenode);
    DEVinternalNodeDelete(ckt, &h->gen, 2, &h->baseprimenode);
    // An aliased colprimenode is left to the CX delete below. It is zeroed either way, so the next
    // setup rebuilds it.
    if (h->colprimenode > 0 && h->colprimenode != h->collcxnode) CKTdltNNum(ckt, h->colprimenode);
    h->colprimenode = 0;
    DEVinternalNodeDelete(ckt, &h->gen, 1, &h->collcxnode);
  });
  return OK;
}

// Only conditions the instance did not give are overwritten, using the outer terminals of CKTrhs.
int BJTsetic(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<BJTmodel, BJTinstance>(models, [&](BJTmodel*, BJTinstance* h) {
    const double* v = ckt->CKTrhs;
    if (!h->icvbeGiven) h->icvbe = v[h->basenode] - v[h->emitnode];
    if (!h->icvceGiven) h->icvce = v[BJTcolnode(h)] - v[h->emitnode];
  });
  return OK;
}

namespace {

// BIND selects the real, complex or complex-to-real binding; the instance walk is shared.
template <int (*BIND)(CKTcircuit*, double**, int, int)>
int bindAll(GENmodel* models, CKTcircuit* ckt) {
  // Binding continues after a failure, and only the first error is returned.
  int first = OK;
  DEVforEach<BJTmodel, BJTinstance>(models, [&](BJTmodel* m, BJTinstance* h) {
    DEVelem e[DEV_MAX_ELEMENTS];
    int n = BJTelements(h, e);
    for (int k = 0; k < n; k++) {
      int err = BIND(ckt, e[k].ptr, e[k].row, e[k].col);
      if (err && first == OK) first = err;
    }
    // Re-aliases m_sc_sc to the freshly bound diagonal.
    BJTsubstrateLink(m, h);
  });
  return first;
}

}  // namespace

int BJTbindCSC(GENmodel* models, CKTcircuit* ckt) { return bindAll<DEVbindElement>(models, ckt); }
int BJTbindCSCComplex(GENmodel* models, CKTcircuit* ckt) { return bindAll<DEVbindElementComplex>(models, ckt); }
int BJTbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt) { return bindAll<DEVbindElementReal>(models, ckt); }
