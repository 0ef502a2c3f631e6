// The circuit load of one Newton iteration, the device convergence test, the output of one
// real point, the small-signal load, and the questions of the options analysis.

#include "cktdefs.h"
#include "enghooks.h"
#include "frontend.h"
#include "tskdefs.h"

namespace {

// Clears row N's elements, except those in the columns of current equations; true when
// such a column kept its element.
bool clearRow(CKTcircuit* ckt, CKTnodeEntry* node) {
  // Walks every node as a column. The element lookup is called with 0 as its last argument, and a
  // null result means the row has no element in that column.
  bool marked = false;
  for (CKTnodeEntry* col = ckt->CKTnodeHead; col; col = col->next) {
    double* e = SMPfindElement(ckt->CKTsolver, node->number, col->number, 0);
    if (!e) continue;
    if (col->type == SP_CURRENT)
      marked = true;
    else
      *e = 0.0;
  }
  return marked;
}

}  // namespace

int CKTloadReal(CKTcircuit* ckt) {
  double start = ENGseconds();
  int size = SMPsize(ckt->CKTsolver);
  // The right-hand side has size+1 entries, slot 0 included, so the loop bound is inclusive.
  for (int i = 0; i <= size; i++) ckt->CKTrhs[i] = 0.0;
  SMPzeroReal(ckt->CKTsolver);
  // Devices load in registry order into the freshly zeroed matrix and right-hand side. The first
  // non-zero return ends the load with that error and skips the shunts, the nodesets and the time
  // statistic.
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    SPICEdev* d = DEVices[kind];
    if (!d || !d->DEVload || !ckt->CKTmodelHeads[kind]) continue;
    int err = d->DEVload(ckt->CKTmodelHeads[kind], ckt);
    // Whenever the noncon count is non-zero after a kind has loaded, the blame node is reset to 0.
    if (ckt->CKTnonconCount) ckt->CKTblameNode = 0;
    if (err) return err;
  }
  if (ENGhook.cm_loaded) ENGhook.cm_loaded();
  CKTenhData* enh = ckt->enh;
  // After all devices have loaded, each non-null recorded element gets the shunt conductance
  // added.
  if (enh && enh->rshuntOn)
    for (int i = 0; i < enh->rshuntNumElements; i++)
      if (enh->rshuntDiag[i]) *enh->rshuntDiag[i] += enh->rshuntG;

  unsigned mode = ckt->CKTmodeWord;
  if (mode & MODEDC) {
    // Nodesets are forced only in the DC init-junction and init-fix passes. When clearRow kept a
    // current-equation element, the element at n->ptr and the right-hand value are both weighted
    // by 1e10, so the kept entries become negligible. Otherwise the row is zeroed, the element at
    // n->ptr becomes 1 and the value becomes nodeset times source scale; for example, nodeset 2
    // with source scale 0.5 gives 1.0.
    if (mode & (MODEINITJCT | MODEINITFIX)) {
      for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next) {
        if (!(n->flags & NODE_NODESET_GIVEN) || !n->ptr) continue;
        if (clearRow(ckt, n)) {
          ckt->CKTrhs[n->number] = 1e10 * n->nodeset * ckt->CKTsourceScale;
          *n->ptr = 1e10;
        } else {
          ckt->CKTrhs[n->number] = n->nodeset * ckt->CKTsourceScale;
          *n->ptr = 1.0;
        }
      }
    }
    // Initial conditions are applied the same way during the transient operating point, unless the
    // UIC mode bit is set. In the weighted case, 1e10 is added to the element instead of replacing
    // it.
    if ((mode & MODETRANOP) && !(mode & MODEUIC)) {
      for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next) {
        if (!(n->flags & NODE_IC_GIVEN) || !n->ptr) continue;
        if (clearRow(ckt, n)) {
          ckt->CKTrhs[n->number] = 1e10 * n->ic * ckt->CKTsourceScale;
          *n->ptr += 1e10;
        } else {
          ckt->CKTrhs[n->number] = n->ic * ckt->CKTsourceScale;
          *n->ptr = 1.0;
        }
      }
    }
  }
  // Only a successful load adds its time to the load statistic.
  ckt->CKTstat->STATloadTime += ENGseconds() - start;
  return OK;
}

// Runs each kind's convergence test in registry order and stops after the first kind after which
// the noncon count is non-zero. It then returns OK, so callers read CKTnonconCount for the verdict
// and get an error only when a test fails. A count that is already non-zero on entry stops the
// loop after the first kind.
int CKTdeviceConvTest(CKTcircuit* ckt) {
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    SPICEdev* d = DEVices[kind];
    if (d && d->DEVconvTest && ckt->CKTmodelHeads[kind]) {
      int err = d->DEVconvTest(ckt->CKTmodelHeads[kind], ckt);
      if (err) return err;
    }
    if (ckt->CKTnonconCount) return OK;
  }
  return OK;
}

int CKTdumpReal(CKTcircuit* ckt, double refValue, void* plot) {
  IFvalue ref, values;
  ref.rValue = refValue;
  // Ground (slot 0) is left out: the front end receives nextEqNumber-1 values starting at
  // rhsOld[1]. For example, nextEqNumber 4 sends rhsOld[1..3].
  values.v.numValue = ckt->CKTnextEqNumber - 1;
  values.v.vec.rVec = ckt->CKTrhsOld + 1;
  return ENGfrontEnd()->OUTpData(plot, &ref, &values);
}

int CKTloadAc(CKTcircuit* ckt) {
  double start = ENGseconds();
  int size = SMPsize(ckt->CKTsolver);
  // Both the real and the imaginary right-hand sides are cleared before the complex load.
  for (int i = 0; i <= size; i++) ckt->CKTrhs[i] = ckt->CKTirhs[i] = 0.0;
  SMPzeroComplex(ckt->CKTsolver);
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    SPICEdev* d = DEVices[kind];
    if (!d || !d->DEVacLoad || !ckt->CKTmodelHeads[kind]) continue;
    int err = d->DEVacLoad(ckt->CKTmodelHeads[kind], ckt);
    if (err) return err;
  }
  CKTenhData* enh = ckt->enh;
  // Here the shunts are added before the code-model hook runs, the reverse of the order in
  // CKTloadReal.
  if (enh && enh->rshuntOn)
    for (int i = 0; i < enh->rshuntNumElements; i++)
      if (enh->rshuntDiag[i]) *enh->rshuntDiag[i] += enh->rshuntG;
  if (ENGhook.cm_loaded) ENGhook.cm_loaded();
  ckt->CKTstat->STATloadTime += ENGseconds() - start;
  return OK;
}

// Answers one numeric statistic or setting per id. The task argument is unused, and any id not
// listed returns -1.
int OPTaskQuestion(CKTcircuit* ckt, JOB* task, int id, IFvalue* value) {
  (void)task;
  CKTstatistics* st = ckt->CKTstat;
  switch (id) {
    // Temperatures are reported after subtracting CONSTCtoK from the stored kelvin values.
    case 9: value->rValue = ckt->CKTnominalTemp - CONSTCtoK; return OK;
    case 33: value->rValue = ckt->CKTcircTemp - CONSTCtoK; return OK;
    case 21: value->iValue = st->STATnumIter; return OK;
    case 22: value->iValue = st->STATtranIter; return OK;
    case 23: value->iValue = st->STATtimePts; return OK;
    case 24: value->iValue = st->STATaccepted; return OK;
    case 25: value->iValue = st->STATrejected; return OK;
    // Counts the iterations made since STAToldIter was recorded.
    case 35: value->iValue = st->STATnumIter - st->STAToldIter; return OK;
    case 26: value->rValue = st->STATtotAnalTime; return OK;
    case 27: value->rValue = st->STATtranTime; return OK;
    case 28: value->rValue = st->STATloadTime; return OK;
    case 29: value->rValue = st->STATdecompTime; return OK;
    case 30: value->rValue = st->STATsolveTime; return OK;
    case 31: value->rValue = st->STATtranDecompTime; return OK;
    case 32: value->rValue = st->STATtranSolveTime; return OK;
    case 41: value->rValue = st->STATreorderTime; return OK;
    case 46: value->rValue = st->STATtranLoadTime; return OK;
    case 47: value->rValue = st->STATtranTruncTime; return OK;
    case 48: value->rValue = st->STATacTime; return OK;
    case 49: value->rValue = st->STATacLoadTime; return OK;
    case 50: value->rValue = st->STATacDecompTime; return OK;
    case 51: value->rValue = st->STATacSolveTime; return OK;
    case 58: value->rValue = st->STATsyncTime; return OK;
    case 59: value->rValue = st->STATtranSyncTime; return OK;
    case 60: value->rValue = st->STATacSyncTime; return OK;
    case 40: value->iValue = ckt->CKTnextEqNumber; return OK;
    // The three matrix counts are 0 while the circuit has no solver.
    case 52: value->iValue = ckt->CKTsolver ? SMPoriginalCount(ckt->CKTsolver) : 0; return OK;
    case 53: value->iValue = ckt->CKTsolver ? SMPfillinCount(ckt->CKTsolver) : 0; return OK;
    case 54: value->iValue = ckt->CKTsolver ? SMPtotalCount(ckt->CKTsolver) : 0; return OK;
    default: return -1;
  }
}
