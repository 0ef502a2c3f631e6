#pragma once
// Tasks, jobs and the analysis table. A run is described by a task: the option values of
// the run plus a list of jobs, one per requested analysis. The task's head is that of a
// job, so the task itself serves as the job of the options analysis.

#include "ifsim.h"

struct CKTcircuit;
struct GENinstance;

// Head of every analysis job; the analysis-specific fields follow.
struct JOB {
  int JOBtype;  // index into the analysis table
  JOB* JOBnextJob;
  IFuid JOBname;
};

// Task flag byte.
enum : unsigned char {
  TSK_OLDLIMIT = 1,
  TSK_NOOPITER = 2,
  TSK_TRYTOCOMPACT = 4,
  TSK_BADMOS3 = 8,
  TSK_KEEPOPINFO = 16,
  TSK_COPYNODESETS = 32,
  TSK_NODEDAMPING = 64,
  TSK_NOOPAC = 128,
};

struct TSKtask {
  JOB taskOptions;  // JOBtype 0
  JOB* jobs;        // newest first
  IFuid TSKname;
  double TSKtemp;
  double TSKnomTemp;
  int TSKmaxOrder;
  int TSKintegrateMethod;
  double TSKxmu;
  int TSKindverbosity;
  int TSKbypass;
  int TSKdcMaxIter;
  int TSKdcTrcvMaxIter;
  int TSKtranMaxIter;
  int TSKnumSrcSteps;
  int TSKnumGminSteps;
  double TSKgminFactor;
  double TSKminBreak;
  double TSKabstol;
  double TSKpivotAbsTol;
  double TSKpivotRelTol;
  double TSKreltol;
  double TSKchgtol;
  double TSKvoltTol;
  double TSKgmin;
  double TSKgshunt;
  double TSKcshunt;
  double TSKdelmin;  // copied into CKTminStep; no option sets it
  double TSKtrtol;
  double TSKdefaultMosM;
  double TSKdefaultMosL;
  double TSKdefaultMosW;
  double TSKdefaultMosAD;
  double TSKdefaultMosAS;
  unsigned char TSKflags;
  double TSKabsDv;
  double TSKrelDv;
  double TSKepsmin;
  unsigned char TSKsolverFlags;  // bit 0: KLU
  double TSKkluMemGrowFactor;
};

struct SPICEanalysis {
  const char* name;
  const char* description;
  int numParms;
  const IFparm* analysisParms;
  int size;    // size of the job record; 0 for the options analysis
  int domain;  // NODOMAIN, TIMEDOMAIN, FREQUENCYDOMAIN, SWEEPDOMAIN
  int do_ic;
  int (*setParm)(CKTcircuit* ckt, JOB* job, int id, IFvalue* value);
  int (*askQuest)(CKTcircuit* ckt, JOB* job, int id, IFvalue* value);
  int (*an_init)(CKTcircuit* ckt, JOB* job);
  int (*an_func)(CKTcircuit* ckt, int restart);
};

enum : int { NODOMAIN = 0, TIMEDOMAIN = 1, FREQUENCYDOMAIN = 2, SWEEPDOMAIN = 3 };

// The analysis kinds in table order.
enum : int {
  ANAL_OPTIONS = 0,
  ANAL_AC,
  ANAL_DC,
  ANAL_OP,
  ANAL_TRAN,
  ANAL_PZ,
  ANAL_TF,
  ANAL_DISTO,
  ANAL_NOISE,
  ANAL_SENS,
  ANAL_SP,
  ANAL_COUNT
};

// The analysis table. Entries are records owned by the analysis code; an analysis whose
// code has not registered yet has a record with its name, description, domain and job
// size from the table but no run operation.
extern SPICEanalysis* analInfo[ANAL_COUNT];
int spice_num_analysis();
SPICEanalysis** spice_analysis_ptr();
const char* spice_analysis_name(int index);
const char* spice_analysis_description(int index);
// An analysis Part hands over its record (its name must match the table's entry at that
// index). Returns 0 or E_NOANAL.
int ANALregister(int index, SPICEanalysis* record);

// The DC transfer-curve job (its setter lives with the table); sweep 1 first in each pair.
struct TRCVjob {
  JOB head;
  double TRCVvStart[2];
  double TRCVvStop[2];
  double TRCVvStep[2];
  double TRCVvSave[2];
  int TRCVgSave[2];
  IFuid TRCVvName[2];
  GENinstance* TRCVvElt[2];
  int TRCVvType[2];
  int TRCVset[2];
  int TRCVnestLevel;
  int TRCVnestState;
};
constexpr int TEMP_CODE = 1023;

// Task and job operations of the simulator interface.
int CKTnewTask(CKTcircuit* ckt, TSKtask** task, IFuid name, TSKtask** existing);
int CKTdelTask(CKTcircuit* ckt, TSKtask* task);
int CKTnewAnal(CKTcircuit* ckt, int kind, IFuid name, JOB** job, TSKtask* task);
int CKTsetAnalPm(CKTcircuit* ckt, JOB* job, int id, IFvalue* value, IFvalue* selector);
int CKTaskAnalQ(CKTcircuit* ckt, JOB* job, int id, IFvalue* value, IFvalue* selector);
int CKTfndAnal(CKTcircuit* ckt, int* unused, JOB** job, IFuid name, TSKtask* task);
int CKTfndTask(CKTcircuit* ckt, TSKtask** task, IFuid name);
int CKTrunTask(CKTcircuit* ckt, int restart, TSKtask* task);

// The options analysis: setter and question.
int CKTsetOpt(CKTcircuit* ckt, JOB* task, int id, IFvalue* value);
int OPTaskQuestion(CKTcircuit* ckt, JOB* task, int id, IFvalue* value);
