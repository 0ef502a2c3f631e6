// Creation and deletion of the circuit record, and growth of its per-kind arrays when
// the device registry grows.

#include <cstring>

#include "alloc.h"
#include "cktdefs.h"
#include "enghooks.h"
#include "hash.h"
#include "niter.h"
#include "wordlist.h"

// The circuit most recently created by CKTinit; CKTdestroy resets it to null only when it destroys
// that same circuit.
CKTcircuit* ENGcurrentCircuit = nullptr;

// Resizes the per-kind arrays to the registry's current DEVkindCount and keeps the existing
// entries. It never shrinks them, so a circuit whose count already reaches the registry's is left
// untouched. The time and count statistics carry one slot more than there are kinds.
int CKTgrowKinds(CKTcircuit* ckt) {
  int n = DEVkindCount;
  if (ckt->CKTkindCount >= n) return OK;
  int old = ckt->CKTkindCount;
  ckt->CKTmodelHeads = TREALLOC(GENmodel*, ckt->CKTmodelHeads, n);
  CKTstatistics* st = ckt->CKTstat;
  st->STATdevNum = TREALLOC(int, st->STATdevNum, n);
  st->devTimes = TREALLOC(double, st->devTimes, n + 1);
  st->devCounts = TREALLOC(int, st->devCounts, n + 1);
  for (int i = old; i < n; i++) {
    ckt->CKTmodelHeads[i] = nullptr;
    st->STATdevNum[i] = 0;
  }
  // The n+1-slot arrays held old+1 slots before, so only slots old+1..n are new. For example, old
  // 3 and n 5 clears slots 4 and 5 here, and slots 3 and 4 of the n-slot arrays above. With old 0,
  // every slot 0..n is set, since nothing is kept.
  for (int i = old ? old + 1 : 0; i <= n; i++) {
    st->devTimes[i] = 0.0;
    st->devCounts[i] = 0;
  }
  ckt->CKTkindCount = n;
  return OK;
}

int CKTinit(CKTcircuit** out) {
  CKTcircuit* ckt = TMALLOC(CKTcircuit, 1);
  ckt->CKTstat = TMALLOC(CKTstatistics, 1);
  ckt->CKTkindCount = 0;
  // Sizes the per-kind arrays to the kinds registered at this moment; kinds added later need
  // another CKTgrowKinds call.
  CKTgrowKinds(ckt);
  // Temperatures are kept in kelvin; OPTaskQuestion subtracts CONSTCtoK when it reports them.
  ckt->CKTcircTemp = 300.15;
  ckt->CKTnominalTemp = 300.15;
  ckt->CKTintegOrder = 1;
  ckt->CKTintegMaxOrder = 2;
  ckt->CKTintegMethod = TRAPEZOIDAL;
  ckt->CKTtrapMix = 0.5;
  ckt->CKTcouplingCheckLevel = 2;
  ckt->CKTnextEqNumber = 1;
  ckt->CKTopIterLimit = 100;
  ckt->CKTsweepIterLimit = 50;
  ckt->CKTtranIterLimit = 10;
  ckt->CKTcurrentTol = 1e-12;
  ckt->CKTpivotAbsMin = 1e-13;
  ckt->CKTpivotRelMin = 1e-3;
  ckt->CKTrelativeTol = 1e-3;
  ckt->CKTchargeTol = 1e-14;
  ckt->CKTvoltageTol = 1e-6;
  ckt->CKTgminValue = 1e-12;
  ckt->CKTtruncFactor = 7;
  ckt->CKTsourceScale = 1;
  ckt->CKTsourceStepCount = 1;
  ckt->CKTgminStepCount = 1;
  ckt->CKTgminStepFactor = 10;
  ckt->CKTmosDefaultM = 1;
  ckt->CKTmosDefaultL = 1e-4;
  ckt->CKTmosDefaultW = 1e-4;
  ckt->CKTmaxAbsVoltStep = 0.5;
  ckt->CKTmaxRelVoltStep = 2.0;
  ckt->CKTlogArgMin = 1e-28;
  ckt->CKTkluGrowth = 1.2;
  // Without the event hook the circuit carries no event data.
  ckt->evt = ENGhook.evt_create ? ENGhook.evt_create(ckt) : nullptr;
  CKTenhData* enh = TMALLOC(CKTenhData, 1);
  enh->breakpointCurrent = 1e30;
  enh->breakpointLast = 1e30;
  enh->convLimitOn = 1;
  enh->convAbsStep = 0.1;
  enh->convStep = 0.25;
  ckt->enh = enh;
  ckt->CKTinstTable = cvhash_init(100);
  ckt->CKTmodelTable = cvhash_init(100);
  ckt->CKTnodeTable = cvhash_init_pointer(100);
  // A new circuit becomes the current one at once, and the code-model layer is told of it.
  ENGcurrentCircuit = ckt;
  if (ENGhook.cm_set_circuit) ENGhook.cm_set_circuit(ckt);
  *out = ckt;
  return OK;
}

int CKTdestroy(CKTcircuit* ckt) {
  if (!ckt) return E_NOTFOUND;
  // Instances are freed before their model, and each next pointer is read before its record is
  // freed. A kind index past the present registry gets no device, so its records are freed without
  // device callbacks.
  for (int kind = 0; kind < ckt->CKTkindCount; kind++) {
    SPICEdev* dev = kind < DEVkindCount ? DEVices[kind] : nullptr;
    GENmodel* model = ckt->CKTmodelHeads[kind];
    while (model) {
      GENinstance* inst = model->GENinstances;
      while (inst) {
        GENinstance* next = inst->GENnextInstance;
        if (dev && dev->DEVdelete) dev->DEVdelete(inst);
        tfree(inst);
        inst = next;
      }
      GENmodel* nextModel = model->GENnextModel;
      if (dev && dev->DEVmodDelete) dev->DEVmodDelete(model);
      wordlist_free(model->defaults);
      tfree(model);
      model = nextModel;
    }
    // The head pointer is only compared with null here, so DEVdestroy runs once for each kind that
    // had at least one model.
    if (ckt->CKTmodelHeads[kind] && dev && dev->DEVdestroy) dev->DEVdestroy();
  }
  // Each state vector pointer is reset to null after it is freed.
  for (int i = 0; i < CKT_MAX_STATES; i++) {
    tfree(ckt->CKTstates[i]);
    ckt->CKTstates[i] = nullptr;
  }
  NIfree(ckt);
  tfree(ckt->CKTbreaks);
  for (CKTnodeEntry* node = ckt->CKTnodeHead; node;) {
    CKTnodeEntry* next = node->next;
    tfree(node);
    node = next;
  }
  CKTstatistics* st = ckt->CKTstat;
  tfree(st->STATdevNum);
  tfree(st->devTimes);
  tfree(st->devCounts);
  tfree(st);
  tfree(ckt->CKTmodelHeads);
  if (ENGhook.evt_free) ENGhook.evt_free(ckt);
  if (ckt->enh) tfree(ckt->enh->rshuntDiag);
  tfree(ckt->enh);
  tfree(ckt->CKTtimePointList);
  cvhash_free(ckt->CKTinstTable, nullptr, nullptr);
  cvhash_free(ckt->CKTmodelTable, nullptr, nullptr);
  cvhash_free(ckt->CKTnodeTable, nullptr, nullptr);
  // The current-circuit pointer and the code-model hook are cleared only if they referred to this
  // circuit, so another current circuit stays in place.
  if (ENGcurrentCircuit == ckt) {
    ENGcurrentCircuit = nullptr;
    if (ENGhook.cm_set_circuit) ENGhook.cm_set_circuit(nullptr);
  }
  tfree(ckt);
  return OK;
}
