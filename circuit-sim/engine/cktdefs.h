#pragma once
// The circuit record: one per loaded circuit. It holds the model and instance lists of
// every device kind, the node list and equation numbering, the solver matrix and
// right-hand sides, the state vectors of numerical integration, time and step history,
// the numerical options in force, the breakpoint table, statistics, and the attachments
// of the event-driven and code-model layers.

#include "devdefs.h"
#include "ifsim.h"
#include "smpdefs.h"

struct JOB;
struct Evt_Ckt_Data;
struct cvhash_table;
struct SPICEdev;

// ---- mode word --------------------------------------------------------------------------

enum : unsigned {
  MODETRAN = 0x1,
  MODEAC = 0x2,
  MODEACNOISE = 0x8,
  MODEDCOP = 0x10,
  MODETRANOP = 0x20,
  MODEDCTRANCURVE = 0x40,
  MODEDC = 0x70,
  MODEINITFLOAT = 0x100,
  MODEINITJCT = 0x200,
  MODEINITFIX = 0x400,
  MODEINITSMSIG = 0x800,
  MODEINITTRAN = 0x1000,
  MODEINITPRED = 0x2000,
  INITF = 0x3f00,
  MODESP = 0x4000,
  MODEUIC = 0x10000,
};

// Integration methods.
enum : int { TRAPEZOIDAL = 1, GEAR = 2 };

// Node (equation) types.
enum : int { SP_VOLTAGE = 3, SP_CURRENT = 4 };

// Circuit flag byte.
enum : unsigned char {
  CKTF_NODESET_APPLIED = 1,
  CKTF_OLDLIMIT = 2,
  CKTF_NOOPITER = 4,
  CKTF_ISSETUP = 8,
  CKTF_HAS_CODE_MODELS = 16,  // holds code-model (A-device) instances of the event-driven kernel
};
// Model flag byte.
enum : unsigned char {
  CKTM_TRYTOCOMPACT = 1,
  CKTM_BADMOS3 = 2,
  CKTM_KEEPOPINFO = 4,
  CKTM_COPYNODESETS = 8,
  CKTM_NODEDAMPING = 16,
};
// Linear-circuit flag byte.
enum : unsigned char { CKTL_ISLINEAR = 1, CKTL_NOOPAC = 2 };
// Solver flag byte.
enum : unsigned char { CKTS_KLU = 1 };

// Bits of CKTnewtonFlags.
enum : int {
  NISHOULDREORDER = 0x1,
  NIUNINITIALIZED = 0x4,
  NIACSHOULDREORDER = 0x10,
  NIDIDPREORDER = 0x100,
  NIPZSHOULDREORDER = 0x200,
};

constexpr int CKT_MAX_STATES = 8;
constexpr double CONSTCtoK = 273.15;
constexpr double CONSTKoverQ = 8.617330337217213e-05;
constexpr double CONSTboltz = 1.38064852e-23;
constexpr double CHARGE = 1.6021766208e-19;

// One equation of the circuit.
struct CKTnodeEntry {
  IFuid name;
  int type;    // SP_VOLTAGE or SP_CURRENT
  int number;  // equation number; ground is 0
  double ic;
  double nodeset;
  double* ptr;  // diagonal matrix element, filled by the .ic/.nodeset step
  CKTnodeEntry* next;
  unsigned char flags;  // 1: ic given, 2: nodeset given
};
enum : unsigned char { NODE_IC_GIVEN = 1, NODE_NODESET_GIVEN = 2 };

struct CKTstatistics {
  int STATnumIter;
  int STATtranIter;
  int STAToldIter;
  int STATtimePts;
  int STATaccepted;
  int STATrejected;
  int STATtotalDev;
  double STATtotAnalTime;
  double STATloadTime;
  double STATdecompTime;
  double STATsolveTime;
  double STATreorderTime;
  double STATsyncTime;
  double STATtranTime;
  double STATtranDecompTime;
  double STATtranSolveTime;
  double STATtranLoadTime;
  double STATtranTruncTime;
  double STATtranSyncTime;
  double STATacTime;
  double STATacDecompTime;
  double STATacSolveTime;
  double STATacLoadTime;
  double STATacSyncTime;
  int* STATdevNum;    // instances made per kind
  double* devTimes;   // one more entry than device kinds
  int* devCounts;     // one more entry than device kinds
};

// Code-model enhancement data of a circuit.
struct CKTenhData {
  double breakpointCurrent;  // 1e30
  double breakpointLast;     // 1e30
  double rampTime;
  int convLimitOn;
  double convAbsStep;
  double convStep;
  int rshuntOn;
  double rshuntG;
  int rshuntNumElements;
  double** rshuntDiag;  // diagonal elements of the non-ground voltage nodes
};

struct CKTcircuit {
  GENmodel** CKTmodelHeads;
  CKTstatistics* CKTstat;
  double* CKTstates[CKT_MAX_STATES];
  double CKTcurTime;
  double CKTcurStep;
  double CKTpastSteps[7];
  double CKTcircTemp;
  double CKTnominalTemp;
  double CKTthermalVolt;
  double CKTintegCoeffs[7];
  int CKTintegOrder;
  int CKTintegMaxOrder;
  int CKTintegMethod;
  double CKTtrapMix;
  int CKTcouplingCheckLevel;
  SMPmatrix* CKTsolver;
  int CKTnewtonFlags;
  double* CKTrhs;
  double* CKTrhsOld;
  double* CKTrhsSpare;
  double* CKTirhs;
  double* CKTirhsOld;
  double* CKTirhsSpare;
  int CKTnextEqNumber;
  int CKTactiveAnalysis;
  CKTnodeEntry* CKTnodeHead;
  CKTnodeEntry* CKTnodeTail;
  CKTnodeEntry* CKTsetupNodeTail;
  int CKTstateCount;
  unsigned CKTmodeWord;
  int CKTbypassOn;
  int CKTopIterLimit;
  int CKTsweepIterLimit;
  int CKTtranIterLimit;
  int CKTbreakCount;
  int CKTatBreakpoint;
  double CKTsavedDelta;
  double CKTbreakMinGap;
  double* CKTbreaks;
  double CKTcurrentTol;
  double CKTpivotAbsMin;
  double CKTpivotRelMin;
  double CKTrelativeTol;
  double CKTchargeTol;
  double CKTvoltageTol;
  double CKTgminValue;
  double CKTshuntG;
  double CKTshuntC;
  double CKTminStep;
  double CKTtruncFactor;
  double CKTstopTime;
  double CKTprintStep;
  double CKTstepCeiling;
  double CKTstartTime;
  double CKTangularFreq;
  double CKTsourceScale;
  double CKTdiagonalGmin;
  int CKTsourceStepCount;
  int CKTgminStepCount;
  double CKTgminStepFactor;
  int CKTnonconCount;
  double CKTmosDefaultM;
  double CKTmosDefaultL;
  double CKTmosDefaultW;
  double CKTmosDefaultAD;
  double CKTmosDefaultAS;
  unsigned char CKTflags;
  JOB* CKTactiveJob;
  void* CKTsensData;
  double* CKTtimePointList;
  int CKTtimePointSize;
  int CKTtimePointIndex;
  int CKTtimePointIncrement;
  unsigned char CKTmodelFlags;
  double CKTmaxAbsVoltStep;
  double CKTmaxRelVoltStep;
  int CKTblameNode;
  GENinstance* CKTblameInstance;
  Evt_Ckt_Data* evt;
  CKTenhData* enh;
  void* CKTspData;  // S-parameter data, owned by that analysis
  unsigned char CKTlinearFlags;
  int CKTsoaEnabled;
  int CKTsoaWarnLimit;
  double CKTlogArgMin;
  cvhash_table* CKTinstTable;   // instances by name
  cvhash_table* CKTmodelTable;  // models by name
  cvhash_table* CKTnodeTable;   // named nodes by their uid (the first node of each name)
  unsigned char CKTsolverFlags;
  double CKTkluGrowth;

  // Length of this circuit's per-kind arrays (model heads, statistics). Grows with the
  // registry when a code-model or compiled-model library adds kinds.
  int CKTkindCount;
};

inline bool CKTisSetup(const CKTcircuit* c) { return (c->CKTflags & CKTF_ISSETUP) != 0; }
inline bool CKTuseKLU(const CKTcircuit* c) { return (c->CKTsolverFlags & CKTS_KLU) != 0; }

// Loops over device kinds visit the kinds that have models in this circuit.
inline int CKTkinds(const CKTcircuit* c) { return c->CKTkindCount; }
// Grows the circuit's per-kind arrays to the registry's current length. 0 or E_NOMEM.
int CKTgrowKinds(CKTcircuit* ckt);

// ---- circuit kernel -----------------------------------------------------------------------

int CKTinit(CKTcircuit** ckt);
int CKTdestroy(CKTcircuit* ckt);

int CKTmkVolt(CKTcircuit* ckt, CKTnodeEntry** node, IFuid basename, const char* suffix);
int CKTmkCur(CKTcircuit* ckt, CKTnodeEntry** node, IFuid basename, const char* suffix);
int CKTmkNode(CKTcircuit* ckt, CKTnodeEntry** node);
int CKTlinkEq(CKTcircuit* ckt, CKTnodeEntry* node);
int CKTdltNNum(CKTcircuit* ckt, int number);
IFuid CKTnodName(CKTcircuit* ckt, int number);
CKTnodeEntry* CKTnum2nod(CKTcircuit* ckt, int number);
int CKTnames(CKTcircuit* ckt, int* count, IFuid** names);
// Name-based spellings used by the device set-up code.
inline int CKTmakeVoltNode(CKTcircuit* c, CKTnodeEntry** n, IFuid b, const char* s) { return CKTmkVolt(c, n, b, s); }
inline int CKTmakeCurNode(CKTcircuit* c, CKTnodeEntry** n, IFuid b, const char* s) { return CKTmkCur(c, n, b, s); }
inline IFuid CKTnodeName(CKTcircuit* c, int n) { return CKTnodName(c, n); }

int CKTfindBranch(CKTcircuit* ckt, IFuid name);
int CKTacceptAll(CKTcircuit* ckt);

// Simulator-interface operations on nodes, models and instances.
int CKTnewNode(CKTcircuit* ckt, CKTnodeEntry** node, IFuid name);
int CKTground(CKTcircuit* ckt, CKTnodeEntry** node, IFuid name);
int CKTbindNode(CKTcircuit* ckt, GENinstance* inst, int terminal, CKTnodeEntry* node);
int CKTfndNode(CKTcircuit* ckt, CKTnodeEntry** node, IFuid name);
int CKTterminalNode(CKTcircuit* ckt, GENinstance* inst, int terminal, CKTnodeEntry** node, IFuid* name);
int CKTsetNodPm(CKTcircuit* ckt, CKTnodeEntry* node, int id, IFvalue* value, IFvalue* selector);
int CKTaskNodQst(CKTcircuit* ckt, CKTnodeEntry* node, int id, IFvalue* value, IFvalue* selector);
int CKTdltNod(CKTcircuit* ckt, CKTnodeEntry* node);
int CKTcrtElt(CKTcircuit* ckt, GENmodel* model, GENinstance** inst, IFuid name);
int CKTparam(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* selector);
int CKTask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* selector);
GENinstance* CKTfndDev(CKTcircuit* ckt, IFuid name);
int CKTdltInst(CKTcircuit* ckt, GENinstance* inst);
int CKTmodCrt(CKTcircuit* ckt, int kind, GENmodel** model, IFuid name);
int CKTmodParam(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value, IFvalue* selector);
int CKTmodAsk(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value, IFvalue* selector);
GENmodel* CKTfndMod(CKTcircuit* ckt, IFuid name);
int CKTdltMod(CKTcircuit* ckt, GENmodel* model);
int CKTsetModelParmByKeyword(const char* keyword, IFvalue* value, CKTcircuit* ckt, int kind, GENmodel* model);
int CKTsetInstanceParmByKeyword(const char* keyword, IFvalue* value, CKTcircuit* ckt, int kind,
                                GENinstance* inst);

// ---- set-up, run, load -----------------------------------------------------------------------

int CKTsetup(CKTcircuit* ckt);
int CKTunsetup(CKTcircuit* ckt);
int CKTtemperature(CKTcircuit* ckt);
int CKTapplyIc(CKTcircuit* ckt);
// What the pole-zero job contributes to its matrix load: the balance and solution
// columns (0 for none) and the drive element addresses (null for none).
struct PZloadColumns {
  int balanceCol;
  int solutionCol;
  double* drivePos;
  double* driveNeg;
};
int CKTpoleZeroLoad(CKTcircuit* ckt, SPcomplex* s, const PZloadColumns* cols);

int CKTloadReal(CKTcircuit* ckt);
int CKTdeviceConvTest(CKTcircuit* ckt);
int CKTdumpReal(CKTcircuit* ckt, double refValue, void* plot);
// The small-signal load of every device kind (the AC analysis owns the full operation;
// this is the kernel share the small-signal solves need).
int CKTloadAc(CKTcircuit* ckt);

// ---- breakpoints, truncation error, trouble text -----------------------------------------------

int CKTaddBreak(CKTcircuit* ckt, double time);
void CKTchargeTruncError(int qcap, CKTcircuit* ckt, double* timeStep);
char* CKTtroubleText(CKTcircuit* ckt, const char* message);
