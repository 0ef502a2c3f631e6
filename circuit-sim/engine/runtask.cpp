// Running a task: options into the circuit, set-up (device set-up, matrix creation and
// binding), temperature, .ic/.nodeset application, and the jobs in analysis-table order.

#include <algorithm>
#include <cstring>
#ifdef _OPENMP
#include <omp.h>
#endif

#include "alloc.h"
#include "cktdefs.h"
#include "enghooks.h"
#include "frontend.h"
#include "niter.h"
#include "tskdefs.h"

namespace {

// Runs one analysis task over a circuit. CKTrunTask copies the task's options into the circuit. On
// restart it tears down and rebuilds the device set-up and temperature state, then runs each job
// through its analysis in analysis-table order. CKTsetup creates the matrix and lets every kind
// with models claim matrix entries and state slots; under KLU it compresses the matrix and rebinds
// the stored element pointers. CKTunsetup undoes this and must find the node list back where
// set-up left it. CKTapplyIc writes .nodeset and .ic values into the right-hand sides, and
// CKTpoleZeroLoad loads the complex matrix at one point s.
bool hasModels(CKTcircuit* ckt, int kind) { return ckt->CKTmodelHeads[kind] != nullptr; }
SPICEdev* dev(int kind) { return DEVices[kind]; }

// Integration order, at least 2, plus 2. For example, max order 6 gives 8 vectors and max order 1
// gives 4.
int stateVectorCount(CKTcircuit* ckt) { return std::max(ckt->CKTintegMaxOrder, 2) + 2; }

// Overwrites the circuit's values with the task's on every run, so option values set directly on
// the circuit do not survive a task. The blame node and blame instance are reset as well.
void copyOptions(CKTcircuit* ckt, TSKtask* task) {
  ckt->CKTcircTemp = task->TSKtemp;
  ckt->CKTnominalTemp = task->TSKnomTemp;
  ckt->CKTintegMaxOrder = task->TSKmaxOrder;
  ckt->CKTintegMethod = task->TSKintegrateMethod;
  ckt->CKTtrapMix = task->TSKxmu;
  ckt->CKTcouplingCheckLevel = task->TSKindverbosity;
  ckt->CKTbypassOn = task->TSKbypass;
  ckt->CKTopIterLimit = task->TSKdcMaxIter;
  ckt->CKTsweepIterLimit = task->TSKdcTrcvMaxIter;
  ckt->CKTtranIterLimit = task->TSKtranMaxIter;
  ckt->CKTsourceStepCount = task->TSKnumSrcSteps;
  ckt->CKTgminStepCount = task->TSKnumGminSteps;
  ckt->CKTgminStepFactor = task->TSKgminFactor;
  ckt->CKTbreakMinGap = task->TSKminBreak;
  ckt->CKTcurrentTol = task->TSKabstol;
  ckt->CKTpivotAbsMin = task->TSKpivotAbsTol;
  ckt->CKTpivotRelMin = task->TSKpivotRelTol;
  ckt->CKTrelativeTol = task->TSKreltol;
  ckt->CKTchargeTol = task->TSKchgtol;
  ckt->CKTvoltageTol = task->TSKvoltTol;
  ckt->CKTgminValue = task->TSKgmin;
  ckt->CKTshuntG = task->TSKgshunt;
  ckt->CKTshuntC = task->TSKcshunt;
  ckt->CKTminStep = task->TSKdelmin;
  ckt->CKTtruncFactor = task->TSKtrtol;
  ckt->CKTmosDefaultM = task->TSKdefaultMosM;
  ckt->CKTmosDefaultL = task->TSKdefaultMosL;
  ckt->CKTmosDefaultW = task->TSKdefaultMosW;
  ckt->CKTmosDefaultAD = task->TSKdefaultMosAD;
  ckt->CKTmosDefaultAS = task->TSKdefaultMosAS;
  // Sets or clears one bit. Any nonzero masked task bit counts as on.
  auto set = [](unsigned char& byte, unsigned char bit, bool on) {
    if (on)
      byte |= bit;
    else
      byte &= static_cast<unsigned char>(~bit);
  };
  set(ckt->CKTflags, CKTF_OLDLIMIT, task->TSKflags & TSK_OLDLIMIT);
  set(ckt->CKTflags, CKTF_NOOPITER, task->TSKflags & TSK_NOOPITER);
  set(ckt->CKTmodelFlags, CKTM_TRYTOCOMPACT, task->TSKflags & TSK_TRYTOCOMPACT);
  set(ckt->CKTmodelFlags, CKTM_BADMOS3, task->TSKflags & TSK_BADMOS3);
  set(ckt->CKTmodelFlags, CKTM_KEEPOPINFO, task->TSKflags & TSK_KEEPOPINFO);
  set(ckt->CKTmodelFlags, CKTM_COPYNODESETS, task->TSKflags & TSK_COPYNODESETS);
  set(ckt->CKTmodelFlags, CKTM_NODEDAMPING, task->TSKflags & TSK_NODEDAMPING);
  ckt->CKTmaxAbsVoltStep = task->TSKabsDv;
  ckt->CKTmaxRelVoltStep = task->TSKrelDv;
  set(ckt->CKTlinearFlags, CKTL_NOOPAC, (task->TSKflags & TSK_NOOPAC) && (ckt->CKTlinearFlags & CKTL_ISLINEAR));
  ckt->CKTlogArgMin = task->TSKepsmin;
  ckt->CKTsolverFlags = task->TSKsolverFlags;
  ckt->CKTkluGrowth = task->TSKkluMemGrowFactor;
  ckt->CKTblameNode = 0;
  ckt->CKTblameInstance = nullptr;
}

}  // namespace

int CKTrunTask(CKTcircuit* ckt, int restart, TSKtask* task) {
  double start = ENGseconds();
  copyOptions(ckt, task);
  // In code-model circuits a trtol above 1 is replaced by the xtrtol variable when it is set, and
  // otherwise by 1. For example, trtol 7 becomes 1, or 3 if xtrtol is 3.
  if ((ckt->CKTflags & CKTF_HAS_CODE_MODELS) && ckt->CKTtruncFactor > 1) {
    int xtrtol = 0;
    if (ENGvarInt("xtrtol", &xtrtol)) {
      ENGprintf(stdout, "Override trtol to %d for plexa 'A' devices\n", xtrtol);
      ckt->CKTtruncFactor = xtrtol;
    } else {
      ENGprintf(stdout, "Reducing trtol to 1 for plexa 'A' devices\n");
      ckt->CKTtruncFactor = 1;
    }
  }
  ENGprintf(stdout, "Doing analysis at TEMP = %f and TNOM = %f\n\n", ckt->CKTcircTemp - CONSTCtoK,
            ckt->CKTnominalTemp - CONSTCtoK);
  if (ENGhook.apply_param_changes) ENGhook.apply_param_changes(ckt);
  // Restart clears the active analysis and the time, then runs unsetup, setup and temperature in
  // that order. The first failure stops the chain and is reported through the ipc_error hook when
  // one is present.
  if (restart) {
    ckt->CKTactiveAnalysis = 0;
    ckt->CKTactiveJob = nullptr;
    ckt->CKTcurTime = 0;
    ckt->CKTcurStep = 0;
    int err = CKTunsetup(ckt);
    if (!err) err = CKTsetup(ckt);
    if (!err) err = CKTtemperature(ckt);
    if (err) {
      if (ENGhook.ipc_error) ENGhook.ipc_error();
      return err;
    }
  }
  int result = OK;
  // Outer loop over analysis kinds, inner loop over jobs. Jobs therefore run grouped by kind in
  // table order, and in list order within a kind.
  for (int kind = 0; kind < ANAL_COUNT; kind++) {
    SPICEanalysis* a = analInfo[kind];
    for (JOB* job = task->jobs; job; job = job->JOBnextJob) {
      if (job->JOBtype != kind) continue;
      ckt->CKTactiveJob = job;
      if (a->an_init) {
        int err = a->an_init(ckt, job);
        if (err) {
          result = err;
          continue;
        }
      }
      if (a->do_ic) {
        int err = CKTapplyIc(ckt);
        if (err) {
          result = err;
          continue;
        }
      }
      // On a restart run, event set-up runs again for every job.
      if (restart && ENGhook.evt_setup) {
        int err = ENGhook.evt_setup(ckt);
        if (err) {
          ckt->CKTstat->STATtotAnalTime += ENGseconds() - start;
          return err;
        }
      }
      if (!a->an_func) {
        result = E_NOANAL;
        continue;
      }
      int err = a->an_func(ckt, restart);
      // E_SKIPKIND leaves the remaining jobs of this kind unrun and moves on to the next kind
      // without recording an error.
      if (err == E_SKIPKIND) break;
      if (err) result = err;
    }
  }
  ckt->CKTstat->STATtotAnalTime += ENGseconds() - start;
  return result;
}

// Returns 1 when there are no model heads or no device table, and terminates under strict errors.
// Returns E_NOCHANGE when the circuit is already set up. CKTF_ISSETUP is raised right after
// NIcreate, so a later device error still leaves the circuit marked as set up.
int CKTsetup(CKTcircuit* ckt) {
  if (!ckt->CKTmodelHeads || !DEVices) {
    ENGprintf(stderr, ckt->CKTmodelHeads ? "Error: No device list found, device setup not possible!\n"
                                         : "Error: No model list found, device setup not possible!\n");
    if (ENGstrictErrors()) ENGterminate(1);
    return 1;
  }
  // Devices add their state slots to this counter during set-up, so it must start from zero.
  ckt->CKTstateCount = 0;
  if (CKTisSetup(ckt)) return E_NOCHANGE;
  int err = NIcreate(ckt);
  if (err) return err;
  ckt->CKTflags |= CKTF_ISSETUP;
  SMPmatrix* matrix = ckt->CKTsolver;

  // The thread count comes from num_threads; a missing or non-positive value becomes 2 and is
  // written back. An engine hook, when present, is used instead of OpenMP.
  int threads = 2;
  if (!ENGvarInt("num_threads", &threads) || threads < 1) {
    threads = 2;
    ENGsetVarInt("num_threads", threads);
  }
  if (ENGhook.set_num_threads)
    ENGhook.set_num_threads(threads);
#ifdef _OPENMP
  else
    omp_set_num_threads(threads);
#endif
  ENGprogress("Device Setup", 0.0);

  // Records the node tail before devices add internal nodes; CKTunsetup checks that the list is
  // back at this point.
  ckt->CKTsetupNodeTail = ckt->CKTnodeTail;
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    if (dev(kind) && dev(kind)->DEVsetup && hasModels(ckt, kind)) {
      err = dev(kind)->DEVsetup(matrix, ckt->CKTmodelHeads[kind], ckt, &ckt->CKTstateCount);
      if (err) return err;
    }
  }

  CKTenhData* enh = ckt->enh;
  // With rshunt on, collects the diagonal element of every non-ground voltage node in two passes,
  // first counting and then filling. For example, voltage nodes numbered 0, 1 and 2 give two
  // entries.
  if (enh && enh->rshuntOn) {
    int count = 0;
    for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next)
      if (n->type == SP_VOLTAGE && n->number != 0) count++;
    tfree(enh->rshuntDiag);
    enh->rshuntDiag = count ? TMALLOC(double*, count) : nullptr;
    enh->rshuntNumElements = count;
    int i = 0;
    for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next)
      if (n->type == SP_VOLTAGE && n->number != 0) enh->rshuntDiag[i++] = SMPgetElement(matrix, n->number, n->number);
  }

  // KLU compression moves the elements, so device pointers are rebound by DEVbindCSC and the shunt
  // pointers through SMPbindLookup. A lookup miss is printed and leaves a null entry.
  if (SMPisKLU(matrix)) {
    ENGprintf(stdout, "Using KLU as Direct Linear Solver\n");
    SMPcompressKLU(matrix);
    for (int kind = 0; kind < CKTkinds(ckt); kind++)
      if (dev(kind) && dev(kind)->DEVbindCSC && hasModels(ckt, kind)) dev(kind)->DEVbindCSC(ckt->CKTmodelHeads[kind], ckt);
    if (enh && enh->rshuntOn)
      for (int i = 0; i < enh->rshuntNumElements; i++) {
        double* bound = SMPbindLookup(matrix, enh->rshuntDiag[i], false);
        if (!bound) ENGprintf(stderr, "Error: Ptr %p not found in BindStruct Table\n", static_cast<void*>(enh->rshuntDiag[i]));
        enh->rshuntDiag[i] = bound;
      }
  } else {
    ENGprintf(stdout, "Using SPARSE 1.3 as Direct Linear Solver\n");
  }

  // Each of the first stateVectorCount vectors, up to CKT_MAX_STATES, gets CKTstateCount doubles.
  // Nothing is allocated when no device asked for state.
  if (ckt->CKTstateCount > 0) {
    int vectors = stateVectorCount(ckt);
    for (int i = 0; i < vectors && i < CKT_MAX_STATES; i++) ckt->CKTstates[i] = TMALLOC(double, ckt->CKTstateCount);
  }
  // Solution vectors are allocated only while NIUNINITIALIZED is still set.
  if (ckt->CKTnewtonFlags & NIUNINITIALIZED) return NIallocVectors(ckt);
  return OK;
}

// Does nothing unless the circuit is set up. Frees the state vectors and drops the cached
// .ic/.nodeset element pointers, which point into this set-up's matrix; CKTapplyIc looks them up
// again next time.
int CKTunsetup(CKTcircuit* ckt) {
  if (!CKTisSetup(ckt)) return OK;
  for (int i = 0; i < CKT_MAX_STATES; i++) {
    tfree(ckt->CKTstates[i]);
    ckt->CKTstates[i] = nullptr;
  }
  for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next)
    if (n->flags & (NODE_IC_GIVEN | NODE_NODESET_GIVEN)) n->ptr = nullptr;
  // Every kind is unset even after a failure. The first error is kept and returned, and NIfree
  // runs only when no kind failed.
  int kept = OK;
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    if (dev(kind) && dev(kind)->DEVunsetup && hasModels(ckt, kind)) {
      int err = dev(kind)->DEVunsetup(ckt->CKTmodelHeads[kind], ckt);
      if (err && !kept) kept = err;
    }
  }
  // If a device added nodes during set-up and did not remove them, the tail has moved, and the run
  // is terminated.
  if (ckt->CKTnodeTail != ckt->CKTsetupNodeTail) {
    ENGprintf(stderr,
              "Internal Error: incomplete CKTunsetup(), this will cause serious problems, please report this "
              "issue !\n");
    ENGterminate(1);
  }
  ckt->CKTflags &= static_cast<unsigned char>(~CKTF_ISSETUP);
  ckt->CKTsetupNodeTail = nullptr;
  if (kept) return kept;
  NIfree(ckt);
  return OK;
}

int CKTtemperature(CKTcircuit* ckt) {
  // Thermal voltage is the circuit temperature in kelvin times CONSTKoverQ. Devices are then
  // called in kind order, and the first error stops the pass.
  ckt->CKTthermalVolt = ckt->CKTcircTemp * CONSTKoverQ;
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    if (dev(kind) && dev(kind)->DEVtemperature && hasModels(ckt, kind)) {
      int err = dev(kind)->DEVtemperature(ckt->CKTmodelHeads[kind], ckt);
      if (err) return err;
    }
  }
  return OK;
}

// Returns the diagonal element of the node's row. Under KLU no new element can be created, so a
// missing one is warned about and returned as null; otherwise SMPgetElement supplies it.
static double* icElement(CKTcircuit* ckt, CKTnodeEntry* n, const char* what) {
  SMPmatrix* m = ckt->CKTsolver;
  if (SMPisKLU(m)) {
    double* e = SMPfindElement(m, n->number, n->number, 0);
    if (!e) {
      ENGprintf(stdout, "Warning: The needed element doesn't exist in the matrix, but KLU mode cannot create a new element. ");
      ENGprintf(stdout, "Please specify an existing element for %s\n", what);
    }
    return e;
  }
  return SMPgetElement(m, n->number, n->number);
}

// Clears size+1 right-hand-side entries, row 0 included. It then writes each node's nodeset and
// then its ic into both CKTrhs and CKTrhsOld, so a node with both ends up with the ic value. A
// missing element gives E_NOMEM.
int CKTapplyIc(CKTcircuit* ckt) {
  int size = SMPsize(ckt->CKTsolver);
  for (int i = 0; i <= size; i++) ckt->CKTrhs[i] = 0.0;
  for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next) {
    if (n->flags & NODE_NODESET_GIVEN) {
      if (!n->ptr) {
        n->ptr = icElement(ckt, n, ".nodeset");
        if (!n->ptr) return E_NOMEM;
      }
      ckt->CKTflags |= CKTF_NODESET_APPLIED;
      ckt->CKTrhs[n->number] = ckt->CKTrhsOld[n->number] = n->nodeset;
    }
    if (n->flags & NODE_IC_GIVEN) {
      if (!n->ptr) {
        n->ptr = icElement(ckt, n, ".ic");
        if (!n->ptr) return E_NOMEM;
      }
      ckt->CKTrhs[n->number] = ckt->CKTrhsOld[n->number] = n->ic;
    }
  }
  // Under MODEUIC, each kind with models also sets its own initial conditions, and the first error
  // is returned.
  if (ckt->CKTmodeWord & MODEUIC) {
    for (int kind = 0; kind < CKTkinds(ckt); kind++) {
      if (dev(kind) && dev(kind)->DEVsetic && hasModels(ckt, kind)) {
        int err = dev(kind)->DEVsetic(ckt->CKTmodelHeads[kind], ckt);
        if (err) return err;
      }
    }
  }
  return OK;
}

// Zeroes both right-hand sides and the complex matrix, then loads every kind at s. After that it
// applies the optional column edits: with both columns given, SMPaddColumn combines them before
// the solution column is zeroed. The drive entries get +1 and -1.
int CKTpoleZeroLoad(CKTcircuit* ckt, SPcomplex* s, const PZloadColumns* cols) {
  int size = SMPsize(ckt->CKTsolver);
  for (int i = 0; i <= size; i++) ckt->CKTrhs[i] = ckt->CKTirhs[i] = 0.0;
  SMPzeroComplex(ckt->CKTsolver);
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    if (dev(kind) && dev(kind)->DEVpzLoad && hasModels(ckt, kind)) {
      int err = dev(kind)->DEVpzLoad(ckt->CKTmodelHeads[kind], ckt, s);
      if (err) return err;
    }
  }
  if (!cols) return OK;
  if (cols->balanceCol && cols->solutionCol) {
    SMPaddColumn(ckt->CKTsolver, cols->balanceCol, cols->solutionCol);
    SMPzeroColumn(ckt->CKTsolver, cols->solutionCol);
  } else if (cols->solutionCol) {
    SMPzeroColumn(ckt->CKTsolver, cols->solutionCol);
  }
  if (cols->drivePos) *cols->drivePos = 1.0;
  if (cols->driveNeg) *cols->driveNeg = -1.0;
  return OK;
}
