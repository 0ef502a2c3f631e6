// The options analysis: numerical options reach the engine as parameters of the task,
// which is the options job. Most are copied into the circuit at the start of every run;
// those of the event-driven and code-model layers go straight into the circuit.

#include <cstring>

#include "cktdefs.h"
#include "enghooks.h"
#include "tskdefs.h"

// Each OPTION entry in options.def becomes one row of the table.
extern const IFparm OPTtbl[] = {
#define OPTION(keyword, id, type, description) {keyword, id, type, description},
#include "options.def"
#undef OPTION
};
extern const int OPTcount = sizeof(OPTtbl) / sizeof(OPTtbl[0]);

static void setFlag(TSKtask* task, unsigned char bit, int on) {
  if (on)
    task->TSKflags |= bit;
  else
    task->TSKflags &= static_cast<unsigned char>(~bit);
}

int CKTsetOpt(CKTcircuit* ckt, JOB* anal, int id, IFvalue* value) {
  // The job handed in is the task itself, so its fields are written directly.
  TSKtask* task = reinterpret_cast<TSKtask*>(anal);
  CKTenhData* enh = ckt ? ckt->enh : nullptr;
  // Ids 100 to 108 go to the circuit's enh record or to the hooks, and are silently dropped when
  // the circuit, enh or hook is absent. Any id not listed returns -1.
  switch (id) {
    case 100:
    case 102:
    case 103:
      // The event-driven options are forwarded with their id unchanged.
      if (ENGhook.evt_set_option) ENGhook.evt_set_option(ckt, id, value);
      return OK;
    case 101:
      if (enh) enh->rampTime = value->rValue;
      return OK;
    case 104:
      // Option 104 only switches limiting on; its value is not read.
      if (enh) enh->convLimitOn = 1;
      return OK;
    case 105:
      if (enh) {
        enh->convAbsStep = value->rValue;
        enh->convLimitOn = 1;
      }
      return OK;
    case 106:
      if (enh) {
        enh->convStep = value->rValue;
        enh->convLimitOn = 1;
      }
      return OK;
    case 107:
      if (ENGhook.cm_set_autopartial) ENGhook.cm_set_autopartial();
      return OK;
    case 108:
      // Values above 1e-30 are stored as a conductance, so 1e6 gives 1e-6. Zero or a negative
      // value prints a warning and leaves the settings as they were.
      if (value->rValue > 1e-30) {
        if (enh) {
          enh->rshuntOn = 1;
          enh->rshuntG = 1.0 / value->rValue;
        }
      } else {
        ENGprintf(stdout, "WARNING - Rshunt option too small.  Ignored.\n");
      }
      return OK;
    case 72: task->TSKcshunt = value->rValue; return OK;
    case 39: setFlag(task, TSK_NOOPITER, value->iValue != 0); return OK;
    case 1: task->TSKgmin = value->rValue; return OK;
    case 61: task->TSKgshunt = value->rValue; return OK;
    case 2: task->TSKreltol = value->rValue; return OK;
    case 3: task->TSKabstol = value->rValue; return OK;
    case 4: task->TSKvoltTol = value->rValue; return OK;
    case 5: task->TSKtrtol = value->rValue; return OK;
    case 6: task->TSKchgtol = value->rValue; return OK;
    case 7: task->TSKpivotAbsTol = value->rValue; return OK;
    case 8: task->TSKpivotRelTol = value->rValue; return OK;
    // Temperatures are given in Celsius and stored in Kelvin by adding CONSTCtoK.
    case 9: task->TSKnomTemp = value->rValue + CONSTCtoK; return OK;
    case 33: task->TSKtemp = value->rValue + CONSTCtoK; return OK;
    case 10: task->TSKdcMaxIter = value->iValue; return OK;
    case 11: task->TSKdcTrcvMaxIter = value->iValue; return OK;
    case 12:
    case 14: return OK;  // accepted and ignored
    case 13: task->TSKtranMaxIter = value->iValue; return OK;
    case 36: task->TSKnumSrcSteps = value->iValue; return OK;
    case 37: task->TSKnumGminSteps = value->iValue; return OK;
    case 63: task->TSKgminFactor = value->rValue; return OK;
    case 34: setFlag(task, TSK_OLDLIMIT, value->iValue != 0); return OK;
    case 42:
      // "trap" is matched as a prefix, so "trapezoidal" passes, while "gear" must match exactly.
      // Any other text returns E_METHOD and leaves the method unchanged.
      if (strncmp(value->sValue, "trap", 4) == 0)
        task->TSKintegrateMethod = TRAPEZOIDAL;
      else if (strcmp(value->sValue, "gear") == 0)
        task->TSKintegrateMethod = GEAR;
      else
        return E_METHOD;
      return OK;
    case 20:
      // The order is clamped to the range 1 to 6 with a warning on stderr, so 0 becomes 1 and 8
      // becomes 6.
      if (value->iValue <= 0) {
        ENGprintf(stderr, "\nWarning -- Option maxord < 1 not allowed in corvane\nSet to 1\n\n");
        task->TSKmaxOrder = 1;
      } else if (value->iValue > 6) {
        ENGprintf(stderr, "\nWarning -- Option maxord > 6 not allowed in corvane\nSet to 6\n\n");
        task->TSKmaxOrder = 6;
      } else {
        task->TSKmaxOrder = value->iValue;
      }
      return OK;
    case 70: task->TSKindverbosity = value->iValue; return OK;
    case 69: task->TSKxmu = value->rValue; return OK;
    case 62: task->TSKdefaultMosM = value->rValue; return OK;
    case 15: task->TSKdefaultMosL = value->rValue; return OK;
    case 16: task->TSKdefaultMosW = value->rValue; return OK;
    case 38: task->TSKminBreak = value->rValue; return OK;
    case 17: task->TSKdefaultMosAD = value->rValue; return OK;
    case 18: task->TSKdefaultMosAS = value->rValue; return OK;
    case 19: task->TSKbypass = value->iValue; return OK;
    case 43: setFlag(task, TSK_TRYTOCOMPACT, value->iValue != 0); return OK;
    case 44: setFlag(task, TSK_BADMOS3, value->iValue != 0); return OK;
    case 45: setFlag(task, TSK_KEEPOPINFO, value->iValue != 0); return OK;
    case 64: setFlag(task, TSK_COPYNODESETS, value->iValue != 0); return OK;
    case 65: setFlag(task, TSK_NODEDAMPING, value->iValue != 0); return OK;
    case 66: task->TSKabsDv = value->rValue; return OK;
    case 67: task->TSKrelDv = value->rValue; return OK;
    case 68: setFlag(task, TSK_NOOPAC, value->iValue != 0); return OK;
    case 71: task->TSKepsmin = value->rValue; return OK;
    case 73:
      // Options 73 and 74 have opposite senses: a nonzero 73 clears the solver flags, while a
      // nonzero 74 selects KLU. Both replace the whole flags word.
      task->TSKsolverFlags = value->iValue ? 0 : CKTS_KLU;
      return OK;
    case 74:
      task->TSKsolverFlags = value->iValue ? CKTS_KLU : 0;
      return OK;
    case 75:
      // The factor given is the factor used.
      task->TSKkluMemGrowFactor = value->rValue;
      return OK;
    default:
      return -1;
  }
}
