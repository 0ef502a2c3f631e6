// Voltage source set-up, pole-zero set-up, unsetup, temperature (AC phasor, DC check,
// ports), branch lookup and binding.
#include <cmath>
#include <vector>

#include "rng.h"
#include "vsrcdefs.h"

namespace {

// Lists each matrix entry with its row and column: the four port entries first for a port, then
// the four branch entries on the drive node. That makes at most eight, which matches the e[8]
// arrays; brBr is handled apart.
int elements(VSRCinstance* h, DEVelem* out) {
  int n = 0, p = VSRCdrive(h), br = h->branch;
  if (h->isPort) {
    out[n++] = {&h->posPos, VSRCpos(h), VSRCpos(h)};
    out[n++] = {&h->resRes, h->resNode, h->resNode};
    out[n++] = {&h->posRes, VSRCpos(h), h->resNode};
    out[n++] = {&h->resPos, h->resNode, VSRCpos(h)};
  }
  out[n++] = {&h->posBr, p, br};
  out[n++] = {&h->negBr, h->negNode, br};
  out[n++] = {&h->brNeg, br, h->negNode};
  out[n++] = {&h->brPos, br, p};
  return n;
}

}  // namespace

int VSRCsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int*) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      VSRCinstance* h = reinterpret_cast<VSRCinstance*>(g);
      // Reset on every set-up.
      h->wave.breakThreshold = -1.0;
      // Both terminals on one node would give a branch row with no voltage across it, so this is
      // fatal.
      if (VSRCpos(h) == h->negNode) {
        DEVreport(ERR_FATAL, "instance %s is a shorted VSRC", g->GENname);
        return E_UNSUPP;
      }
      // The branch comes first because every branch entry below is indexed by it.
      int err = DEVmakeBranch(ckt, g, &h->branch);
      if (err) return err;
      // The internal node is made once. A resNode left from an earlier set-up is reused.
      if (h->isPort && h->resNode == 0) {
        CKTnodeEntry* node = nullptr;
        err = CKTmakeVoltNode(ckt, &node, g->GENname, "res");
        if (err) return err;
        h->resNode = node->number;
        if (ckt->CKTmodelFlags & CKTM_COPYNODESETS) {
          CKTnodeEntry* pos = nullptr;
          IFuid name = nullptr;
          // With CKTM_COPYNODESETS, a nodeset on terminal 1 is copied to the new node.
          if (CKTterminalNode(ckt, g, 1, &pos, &name) == OK && pos && (pos->flags & NODE_NODESET_GIVEN)) {
            node->nodeset = pos->nodeset;
            node->flags |= NODE_NODESET_GIVEN;
          }
        }
      }
      DEVelem e[8];
      int n = elements(h, e);
      for (int k = 0; k < n; k++)
        if (!DEVgetElement(matrix, e[k].ptr, e[k].row, e[k].col)) return E_NOMEM;
      // Cleared so that loads and binds skip the entry the pole-zero set-up uses.
      h->brBr = nullptr;
    }
  return OK;
}

int VSRCpzSetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int*) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      VSRCinstance* h = reinterpret_cast<VSRCinstance*>(g);
      int err = DEVmakeBranch(ckt, g, &h->branch);
      if (err) return err;
      // Pole-zero set-up stamps on V+ directly and creates no port node, adding brBr for the
      // open-circuit case.
      int p = VSRCpos(h), br = h->branch;
      if (!DEVgetElement(matrix, &h->posBr, p, br) || !DEVgetElement(matrix, &h->negBr, h->negNode, br) ||
          !DEVgetElement(matrix, &h->brNeg, br, h->negNode) || !DEVgetElement(matrix, &h->brPos, br, p) ||
          !DEVgetElement(matrix, &h->brBr, br, br))
        return E_NOMEM;
    }
  return OK;
}

int VSRCunsetup(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<VSRCmodel, VSRCinstance>(models, [&](VSRCmodel*, VSRCinstance* h) {
    DEVdeleteEquation(ckt, &h->branch);
    // The internal node is deleted only for a port that has one. resNode is then reset so the next
    // set-up creates a new one.
    if (h->resNode > 0 && h->isPort) CKTdltNNum(ckt, h->resNode);
    h->resNode = 0;
  });
  return OK;
}

int VSRCtemp(GENmodel* models, CKTcircuit*) {
  std::vector<VSRCinstance*> ports;
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      VSRCinstance* h = reinterpret_cast<VSRCinstance*>(g);
      if (h->acGiven) {
        // Missing AC parts default to magnitude 1 and phase 0. A phase of 90 with magnitude 2
        // yields acReal of about 0 and acImag 2.
        if (!h->acMagGiven) h->acMag = 1.0;
        if (!h->acPhaseGiven) h->acPhase = 0.0;
      }
      double zero;
      if (h->dcGiven && h->wave.funcGiven && SRCtimeZeroValue(&h->wave, &zero)) {
        // A DC value that differs from the waveform's time-zero value by more than 3 ulps only
        // draws an info message; the DC value then sets the operating point.
        if (!almost_equal_ulps(h->dcValue, zero, 3))
          DEVreport(ERR_INFO, "%s: dc value used for op instead of transient time=0 value.", g->GENname);
      } else if (!h->dcGiven && !h->wave.funcGiven) {
        DEVreport(ERR_INFO, "%s: has no value, DC 0 assumed", g->GENname);
      }
      double rad = h->acPhase * M_PI / 180.0;
      h->acReal = h->acMag * std::cos(rad);
      h->acImag = h->acMag * std::sin(rad);
      if (h->portNumGiven) {
        // A port needs a positive number, and a positive z0 when z0 is given; z0 otherwise
        // defaults to 50.
        if (h->z0Given)
          h->isPort = h->z0 > 0 && h->portNum > 0;
        else {
          h->z0 = 50.0;
          h->isPort = h->portNum > 0;
        }
      } else {
        h->isPort = false;
      }
      if (!h->isPort) continue;
      // Port defaults are 1 GHz, 1 mW and phase 0, so 50 ohm gives portVA of about 0.447 V, portG
      // 0.02 and portScale of about 0.0707.
      if (!h->freqGiven) h->freq = 1e9;
      h->portOmega = 2 * M_PI * h->freq;
      if (!h->pwrGiven) h->pwr = 0.001;
      if (!h->phaseGiven) h->phase = 0.0;
      h->portVA = std::sqrt(4 * h->pwr * h->z0);
      h->portG = 1.0 / h->z0;
      h->portScale = 0.5 / std::sqrt(h->z0);
      ports.push_back(h);
    }
  // The ports must be numbered 1 to their count without repetition.
  int count = static_cast<int>(ports.size());
  std::vector<bool> seen(count + 1, false);
  for (VSRCinstance* h : ports) {
    // With two ports numbered 1 and 3, the 3 exceeds the count and is fatal. Numbers are at least
    // 1 here, so seen is indexed from 1.
    if (h->portNum > count) {
      DEVreport(ERR_FATAL, "%s: incorrect port ordering", h->gen.GENname);
      return E_BADPARM;
    }
    if (seen[h->portNum]) {
      DEVreport(ERR_FATAL, "%s: duplicate port Index", h->gen.GENname);
      return E_BADPARM;
    }
    seen[h->portNum] = true;
  }
  return OK;
}

int VSRCfindBranch(CKTcircuit* ckt, GENmodel* models, IFuid name) { return DEVfindBranchOf<VSRCinstance>(ckt, models, name); }

int VSRCbindCSC(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<VSRCmodel, VSRCinstance>(models, [&](VSRCmodel*, VSRCinstance* h) {
    DEVelem e[8];
    int n = elements(h, e);
    for (int k = 0; k < n; k++) DEVbindElement(ckt, e[k].ptr, e[k].row, e[k].col);
    // brBr moves only when the lookup finds bound storage for it; otherwise it keeps its pointer.
    if (h->brBr) {
      double* bound = SMPbindLookup(ckt->CKTsolver, h->brBr, false);
      if (bound) h->brBr = bound;
    }
  });
  return OK;
}

int VSRCbindCSCComplex(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<VSRCmodel, VSRCinstance>(models, [&](VSRCmodel*, VSRCinstance* h) {
    DEVelem e[8];
    int n = elements(h, e);
    for (int k = 0; k < n; k++) DEVbindElementComplex(ckt, e[k].ptr, e[k].row, e[k].col);
    // brBr is switched between its real and complex storage along with the listed entries.
    if (h->brBr) h->brBr = SMPbindRealToComplex(ckt->CKTsolver, h->brBr);
  });
  return OK;
}

int VSRCbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<VSRCmodel, VSRCinstance>(models, [&](VSRCmodel*, VSRCinstance* h) {
    DEVelem e[8];
    int n = elements(h, e);
    for (int k = 0; k < n; k++) DEVbindElementReal(ckt, e[k].ptr, e[k].row, e[k].col);
    if (h->brBr) h->brBr = SMPbindComplexToReal(ckt->CKTsolver, h->brBr);
  });
  return OK;
}
