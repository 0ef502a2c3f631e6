// Internal nodes of devices and the readiness guards of their queries.
#include "devnode.h"

#include "alloc.h"
#include "ifsim.h"

int DEVinternalNode(CKTcircuit* ckt, GENinstance* inst, int terminal, const char* suffix, int* node) {
  const int own = *GENnodePtr(inst, terminal);
  // A number other than 0 and other than the terminal's own means a node was already made, and
  // that node is kept. A number equal to the terminal's node is replaced by a new node.
  if (*node != 0 && *node != own) return OK;
  CKTnodeEntry* made = nullptr;
  int err = CKTmakeVoltNode(ckt, &made, inst->GENname, suffix);
  if (err) return err;
  *node = made->number;
  if (ckt->CKTmodelFlags & CKTM_COPYNODESETS) {
    CKTnodeEntry* term = nullptr;
    IFuid name = nullptr;
    // The nodeset is copied only when the terminal lookup succeeds and the terminal has a nodeset
    // given.
    if (CKTterminalNode(ckt, inst, terminal, &term, &name) == OK && term && (term->flags & NODE_NODESET_GIVEN)) {
      made->nodeset = term->nodeset;
      made->flags |= NODE_NODESET_GIVEN;
    }
  }
  return OK;
}

int DEVinternalNodeIf(CKTcircuit* ckt, GENinstance* inst, bool needed, int terminal, const char* suffix, int* node) {
  if (!needed) {
    *node = *GENnodePtr(inst, terminal);
    return OK;
  }
  return DEVinternalNode(ckt, inst, terminal, suffix, node);
}

void DEVinternalNodeDelete(CKTcircuit* ckt, GENinstance* inst, int terminal, int* node) {
  // Ground (0) and the terminal's own node are left alone; only a node made for the instance is
  // deleted.
  if (*node > 0 && *node != *GENnodePtr(inst, terminal)) CKTdltNNum(ckt, *node);
  *node = 0;
}

namespace {

void notReady(const GENinstance* inst, const char* what, const char* step) {
  char* text = tprintf("%s: %s is not available before %s", inst->GENname, what, step);
  setPendingErrorText(text);
  tfree(text);
}

}  // namespace

const double* DEVaskStates(const CKTcircuit* ckt, const GENinstance* inst, const char* what) {
  // The check needs the circuit set up, state vector 0 allocated, and the instance's state offset
  // inside the state count.
  if (ckt && CKTisSetup(ckt) && ckt->CKTstates[0] && inst->GENstate >= 0 && inst->GENstate < ckt->CKTstateCount)
    return ckt->CKTstates[0] + inst->GENstate;
  notReady(inst, what, "the circuit is set up");
  return nullptr;
}

bool DEVaskTemperatureReady(const GENinstance* inst, double temp, const char* what) {
  // A temperature of 0 K or below means the temperature step has not run.
  if (temp > 0) return true;
  notReady(inst, what, "the temperature step");
  return false;
}
