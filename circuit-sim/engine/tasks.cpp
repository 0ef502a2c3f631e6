// Tasks, jobs and the analysis table. Analysis Parts hand over their records with
// ANALregister; until then a kind has a named record without a run operation.

#include <cstring>

#include "alloc.h"
#include "cktdefs.h"
#include "tskdefs.h"

extern const IFparm OPTtbl[];
extern const int OPTcount;

namespace {

// Ids 1..5 set the first sweep and 6..10 the second, and id-5 folds the second range onto the same
// five cases. For example, id 8 sets TRCVvStep[1]. Any accepted id marks its sweep as set and
// raises TRCVnestLevel to at least that sweep's index.
int dcSetParm(CKTcircuit* ckt, JOB* anal, int id, IFvalue* value) {
  (void)ckt;
  TRCVjob* job = reinterpret_cast<TRCVjob*>(anal);
  int sweep = (id >= 6 && id <= 10) ? 1 : 0;
  // The range check comes before any write, so an out-of-range id changes nothing.
  if (id < 1 || id > 10) return E_BADPARM;
  switch (id <= 5 ? id : id - 5) {
    case 1: job->TRCVvStart[sweep] = value->rValue; break;
    case 2: job->TRCVvStop[sweep] = value->rValue; break;
    case 3: job->TRCVvStep[sweep] = value->rValue; break;
    case 4: job->TRCVvName[sweep] = value->uValue; break;
    case 5: job->TRCVvType[sweep] = value->iValue; break;
  }
  job->TRCVset[sweep] = 1;
  if (job->TRCVnestLevel < sweep) job->TRCVnestLevel = sweep;
  return OK;
}

// OP has no parameters, so every id is rejected.
int opSetParm(CKTcircuit*, JOB*, int, IFvalue*) { return E_BADPARM; }

// The ids here must match the cases in dcSetParm. The table lists them in a different order from
// their id values.
const IFparm dcParms[] = {
    {"start1", 1, IP(IF_REAL), "starting voltage/current"}, {"stop1", 2, IP(IF_REAL), "ending voltage/current"},
    {"step1", 3, IP(IF_REAL), "voltage/current step"},       {"start2", 6, IP(IF_REAL), "starting voltage/current"},
    {"stop2", 7, IP(IF_REAL), "ending voltage/current"},     {"step2", 8, IP(IF_REAL), "voltage/current step"},
    {"name1", 4, IP(IF_INSTANCE), "name of source to step"}, {"name2", 9, IP(IF_INSTANCE), "name of source to step"},
    {"type1", 5, IP(IF_INTEGER), "type of source to step"},  {"type2", 10, IP(IF_INTEGER), "type of source to step"},
};

// Fields in order are name, description, parameter count, parameter table, job size, domain, a
// flag, setParm, askQuest and two further operations. options starts without a parameter table.
SPICEanalysis options = {"options", "Task option selection", 0, nullptr, 0, NODOMAIN, 0,
                         CKTsetOpt, OPTaskQuestion, nullptr, nullptr};
SPICEanalysis ac = {"AC", "A.C. Small signal analysis", 0, nullptr, sizeof(JOB), FREQUENCYDOMAIN, 1,
                    nullptr, nullptr, nullptr, nullptr};
SPICEanalysis dc = {"DC", "D.C. Transfer curve analysis", 10, dcParms, sizeof(TRCVjob), SWEEPDOMAIN, 1,
                    dcSetParm, nullptr, nullptr, nullptr};
SPICEanalysis op = {"OP", "D.C. Operating point analysis", 0, nullptr, sizeof(JOB), NODOMAIN, 1,
                    opSetParm, nullptr, nullptr, nullptr};
SPICEanalysis tran = {"TRAN", "Transient analysis", 0, nullptr, sizeof(JOB), TIMEDOMAIN, 1,
                      nullptr, nullptr, nullptr, nullptr};
SPICEanalysis pz = {"PZ", "pole-zero analysis", 0, nullptr, sizeof(JOB), NODOMAIN, 1, nullptr, nullptr, nullptr, nullptr};
SPICEanalysis tf = {"TF", "transfer function analysis", 0, nullptr, sizeof(JOB), NODOMAIN, 0,
                    nullptr, nullptr, nullptr, nullptr};
SPICEanalysis disto = {"DISTO", "Small signal distortion analysis", 0, nullptr, sizeof(JOB), FREQUENCYDOMAIN, 1,
                       nullptr, nullptr, nullptr, nullptr};
SPICEanalysis noise = {"NOISE", "Noise analysis", 0, nullptr, sizeof(JOB), FREQUENCYDOMAIN, 1,
                       nullptr, nullptr, nullptr, nullptr};
SPICEanalysis sens = {"SENS", "Sensitivity analysis", 0, nullptr, sizeof(JOB), FREQUENCYDOMAIN, 1,
                      nullptr, nullptr, nullptr, nullptr};
SPICEanalysis sp = {"SP", "S-Parameters analysis", 0, nullptr, sizeof(JOB), FREQUENCYDOMAIN, 1,
                    nullptr, nullptr, nullptr, nullptr};

// A static object's constructor fills in the options record's count and table. OPTcount, being
// declared extern, is not a constant expression in this file.
struct OptionsTable {
  OptionsTable() {
    options.numParms = OPTcount;
    options.analysisParms = OPTtbl;
  }
} optionsTable;

}  // namespace

// Indexed by analysis kind, as JOBtype is. Entries start as the local records above and may be
// replaced through ANALregister.
SPICEanalysis* analInfo[ANAL_COUNT] = {&options, &ac, &dc, &op, &tran, &pz, &tf, &disto, &noise, &sens, &sp};

int spice_num_analysis() { return ANAL_COUNT; }
SPICEanalysis** spice_analysis_ptr() { return analInfo; }
const char* spice_analysis_name(int index) {
  return (index >= 0 && index < ANAL_COUNT) ? analInfo[index]->name : nullptr;
}
const char* spice_analysis_description(int index) {
  return (index >= 0 && index < ANAL_COUNT) ? analInfo[index]->description : nullptr;
}

// A replacement is accepted only for an index in range and a record whose name equals the current
// one, so a record cannot land in another kind's slot.
int ANALregister(int index, SPICEanalysis* record) {
  if (index < 0 || index >= ANAL_COUNT || !record || strcmp(record->name, analInfo[index]->name) != 0)
    return E_NOANAL;
  analInfo[index] = record;
  return OK;
}

static void setTaskDefaults(TSKtask* t) {
  t->TSKtemp = 300.15;
  t->TSKnomTemp = 300.15;
  t->TSKmaxOrder = 2;
  t->TSKintegrateMethod = TRAPEZOIDAL;
  t->TSKxmu = 0.5;
  t->TSKindverbosity = 2;
  t->TSKbypass = 0;
  t->TSKdcMaxIter = 100;
  t->TSKdcTrcvMaxIter = 50;
  t->TSKtranMaxIter = 10;
  t->TSKnumSrcSteps = 1;
  t->TSKnumGminSteps = 1;
  t->TSKgminFactor = 10;
  t->TSKminBreak = 0;
  t->TSKabstol = 1e-12;
  t->TSKpivotAbsTol = 1e-13;
  t->TSKpivotRelTol = 1e-3;
  t->TSKreltol = 1e-3;
  t->TSKchgtol = 1e-14;
  t->TSKvoltTol = 1e-6;
  t->TSKgmin = 1e-12;
  t->TSKgshunt = 0;
  t->TSKcshunt = -1;
  t->TSKdelmin = 0;
  t->TSKtrtol = 7;
  t->TSKdefaultMosM = 1;
  t->TSKdefaultMosL = 1e-4;
  t->TSKdefaultMosW = 1e-4;
  t->TSKdefaultMosAD = 0;
  t->TSKdefaultMosAS = 0;
  t->TSKflags = 0;
  t->TSKabsDv = 0.5;
  t->TSKrelDv = 2;
  t->TSKepsmin = 1e-28;
  t->TSKsolverFlags = 0;
  t->TSKkluMemGrowFactor = 1.2;
}

// Frees any task already in *task and then builds a new one. The name "special" with an existing
// task copies that task's settings. Any other name takes the defaults.
int CKTnewTask(CKTcircuit* ckt, TSKtask** task, IFuid name, TSKtask** existing) {
  (void)ckt;
  tfree(*task);
  TSKtask* t = TMALLOC(TSKtask, 1);
  t->TSKname = name;
  TSKtask* from = existing ? *existing : nullptr;
  if (name && strcmp(name, "special") == 0 && from) {
    // The struct copy would overwrite taskOptions and jobs with the source's, so the new head is
    // saved and restored and the job list cleared. TSKminBreak and the TSK_OLDLIMIT flag are reset
    // after the copy.
    JOB head = t->taskOptions;
    *t = *from;
    t->taskOptions = head;
    t->jobs = nullptr;
    t->TSKname = name;
    t->TSKminBreak = 0;
    t->TSKflags &= static_cast<unsigned char>(~TSK_OLDLIMIT);
  } else {
    setTaskDefaults(t);
  }
  // Both branches end with an empty job list.
  t->jobs = nullptr;
  *task = t;
  return OK;
}

// Frees every job on the list and then the task. taskOptions is embedded in the task and goes with
// it.
int CKTdelTask(CKTcircuit* ckt, TSKtask* task) {
  (void)ckt;
  if (!task) return OK;
  for (JOB* job = task->jobs; job;) {
    JOB* next = job->JOBnextJob;
    tfree(job);
    job = next;
  }
  tfree(task);
  return OK;
}

int CKTnewAnal(CKTcircuit* ckt, int kind, IFuid name, JOB** job, TSKtask* task) {
  (void)ckt;
  if (kind < 0 || kind >= ANAL_COUNT) return E_NOANAL;
  // The options kind is not allocated; it reuses the task's embedded taskOptions, so asking for it
  // twice returns the same job.
  if (kind == ANAL_OPTIONS) {
    *job = &task->taskOptions;
    (*job)->JOBtype = 0;
    (*job)->JOBname = name;
    return OK;
  }
  // Allocates the kind's own job size, but never less than a plain JOB, so the common header
  // always fits. Each new job is pushed at the head of the task's list, so the list runs newest
  // first.
  size_t size = static_cast<size_t>(analInfo[kind]->size);
  if (size < sizeof(JOB)) size = sizeof(JOB);
  JOB* j = static_cast<JOB*>(tmalloc(size));
  j->JOBtype = kind;
  j->JOBname = name;
  j->JOBnextJob = task->jobs;
  task->jobs = j;
  *job = j;
  return OK;
}

int CKTsetAnalPm(CKTcircuit* ckt, JOB* job, int id, IFvalue* value, IFvalue* selector) {
  (void)selector;
  // Dispatches through whichever record analInfo holds now. A kind without setParm rejects every
  // id.
  SPICEanalysis* a = analInfo[job->JOBtype];
  if (!a->setParm) return E_BADPARM;
  return a->setParm(ckt, job, id, value);
}

int CKTaskAnalQ(CKTcircuit* ckt, JOB* job, int id, IFvalue* value, IFvalue* selector) {
  (void)selector;
  SPICEanalysis* a = analInfo[job->JOBtype];
  if (!a->askQuest) return E_BADPARM;
  return a->askQuest(ckt, job, id, value);
}

int CKTfndAnal(CKTcircuit* ckt, int* unused, JOB** job, IFuid name, TSKtask* task) {
  (void)ckt;
  (void)unused;
  // Linear search from the newest job, and the first name match wins. A null name never matches.
  // taskOptions is not on this list, so the options job is never found here.
  for (JOB* j = task->jobs; j; j = j->JOBnextJob)
    if (j->JOBname && name && strcmp(j->JOBname, name) == 0) {
      *job = j;
      return OK;
    }
  return E_NOTFOUND;
}

int CKTfndTask(CKTcircuit*, TSKtask**, IFuid) { return E_UNSUPP; }
