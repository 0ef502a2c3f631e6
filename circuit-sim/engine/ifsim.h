#pragma once
// The simulator interface: the records through which the front end (netlist parser,
// commands, output) and the engine talk to each other. The front end never touches the
// engine's records directly; it calls the operations of `IFsimulator`. The engine calls
// back through the front end's `IFfrontEnd` record for names, messages, the clock and
// output plots. Both records are plain tables of function pointers.

#include <cstdarg>
#include <cstddef>

struct CKTcircuit;
struct CKTnodeEntry;
struct GENmodel;
struct GENinstance;
struct JOB;
struct TSKtask;
struct SPICEdev;
struct SPICEanalysis;
struct IFparseTree;

// Names are identifiers handed out by the front end (`IFmakeUid`); the engine keeps the
// pointer and compares names by identity where the operations say so.
using IFuid = char*;

// ---- error codes ------------------------------------------------------------------------

enum : int {
#define ERRCODE(name, value, text) name = value,
#include "errors.def"
#undef ERRCODE
};
// Returned by an analysis to end the jobs of its kind (the job runner then moves on).
constexpr int E_SKIPKIND = 1111;

// Standard text of an engine error code ("Unknown error code" for codes not in the table,
// "" for 0). The text is static.
const char* errorCodeText(int code);

// The engine's pending error message: one process-wide string, owned by the engine. A
// failing routine may replace it with a more specific text; the front end reads and
// clears it (`errorTextOf`).
extern char* pendingErrorText;
// Replaces the pending error text with a copy of TEXT (null clears it).
void setPendingErrorText(const char* text);
// Hands the pending text to the caller (who frees it with free) and clears it.
char* takePendingErrorText();

// ---- parameter descriptors and values ----------------------------------------------------

enum : int {
  IF_FLAG = 0x1,
  IF_INTEGER = 0x2,
  IF_REAL = 0x4,
  IF_COMPLEX = 0x8,
  IF_NODE = 0x10,
  IF_STRING = 0x20,
  IF_INSTANCE = 0x40,
  IF_PARSETREE = 0x80,
  IF_VARTYPES = 0xff,
  IF_VECTOR = 0x8000,
  IF_ASK = 0x1000,
  IF_SET = 0x2000,
  IF_REDUNDANT = 0x10000,
  IF_PRINCIPAL = 0x20000,
  IF_AC = 0x40000,
  IF_AC_ONLY = 0x80000,
  IF_NONSENSE = 0x100000,
  IF_SETQUERY = 0x200000,
  IF_ORQUERY = 0x400000,
  IF_CHKQUERY = 0x800000,
  IF_UNINTERESTING = 0x1000000,
  IF_UNIMPORTANT = 0x2000000,
};
constexpr int IOP(int t) { return t | IF_ASK | IF_SET; }
constexpr int OP(int t) { return t | IF_ASK; }
constexpr int IP(int t) { return t | IF_SET; }

// One parameter of a device, an analysis or a node.
struct IFparm {
  const char* keyword;
  int id;
  int dataType;
  const char* description;
};

struct IFcomplex {
  double real;
  double imag;
};

// Argument of every set and ask operation; which member is valid follows the
// parameter's dataType.
union IFvalue {
  int iValue;
  double rValue;
  IFcomplex cValue;
  char* sValue;
  IFuid uValue;
  CKTnodeEntry* nValue;
  IFparseTree* tValue;
  struct {
    int numValue;
    union {
      int* iVec;
      double* rVec;
      IFcomplex* cVec;
      char** sVec;
      IFuid* uVec;
      CKTnodeEntry** nVec;
    } vec;
  } v;
};

// ---- the front end's callback record ------------------------------------------------------

// Kinds of names for IFmakeUid / IFreleaseUid.
enum : int {
  UID_ANALYSIS = 0x1,
  UID_TASK = 0x2,
  UID_INSTANCE = 0x4,
  UID_MODEL = 0x8,
  UID_SIGNAL = 0x10,
  UID_OTHER = 0x20,
};

// Severity bits of IFreportf.
enum : int {
  ERR_WARNING = 0x1,
  ERR_FATAL = 0x2,
  ERR_PANIC = 0x4,
  ERR_INFO = 0x8,
};

// Output attribute kinds of OUTpAttribute.
enum : int {
  OUT_SCALE_LIN = 1,
  OUT_SCALE_LOG = 2,
};

struct IFfrontEnd {
  // 1: make a unique name ("%s#%s" of owner and name when an owner is given); kind 16
  // enters it in the node-name table and returns the existing node through NODE.
  int (*IFmakeUid)(CKTcircuit* ckt, IFuid* out, IFuid owner, IFuid name, int kind, CKTnodeEntry** node);
  // 2: release a name of the given kind.
  int (*IFreleaseUid)(CKTcircuit* ckt, IFuid name, int kind);
  // 3: 1 once after the user asked the running analysis to pause.
  int (*IFpause)();
  // 4: wall-clock seconds since start-up.
  double (*IFelapsedSeconds)();
  // 5: report with "%s" arguments taken from an array of names.
  int (*IFerror)(int severity, const char* format, IFuid* names);
  // 6: formatted report: severity labels, text, line end.
  int (*IFreportf)(int severity, const char* format, ...);
  // 7: open the plot that receives the following points of a run.
  int (*OUTpOpen)(CKTcircuit* ckt, JOB* job, IFuid plotName, IFuid refName, int refType, int numNames,
                  IFuid* dataNames, int dataType, void** plot);
  // 8: add one point.
  int (*OUTpData)(void* plot, IFvalue* refValue, IFvalue* values);
  // 9-12: windowed output (not used by the engine core).
  int (*OUTwBeginPlot)(CKTcircuit* ckt, JOB* job, IFuid plotName, IFuid refName, int refType, int numNames,
                       IFuid* dataNames, int dataType, void** plot);
  int (*OUTwReference)(void* plot, IFvalue* refValue, void** refHandle);
  int (*OUTwData)(void* plot, int dataIndex, IFvalue* value, void* refHandle);
  int (*OUTwEnd)(void* plot);
  // 13: end and store the plot.
  int (*OUTpClose)(void* plot);
  // 14-15: domains (not used by the engine core).
  int (*OUTbeginDomain)(void* plot, IFuid refName, int refType, IFvalue* outerRef);
  int (*OUTendDomain)(void* plot);
  // 16: mark the scale (or a named vector) with an attribute.
  int (*OUTpAttribute)(void* plot, IFuid varName, int kind, IFvalue* value);
};

// The front end's record, kept by the engine from start-up (`ENGinit`). Null until then:
// the engine then uses its own quiet defaults (plain clock, messages on stderr, no pause).
extern IFfrontEnd* SPfrontEnd;

// ---- the simulator-interface record --------------------------------------------------------

struct IFsimulator {
  const char* simulator;
  const char* description;
  const char* version;

  int (*newCircuit)(CKTcircuit** ckt);
  int (*deleteCircuit)(CKTcircuit* ckt);
  int (*newNode)(CKTcircuit* ckt, CKTnodeEntry** node, IFuid name);
  int (*groundNode)(CKTcircuit* ckt, CKTnodeEntry** node, IFuid name);
  int (*bindNode)(CKTcircuit* ckt, GENinstance* inst, int terminal, CKTnodeEntry* node);
  int (*findNode)(CKTcircuit* ckt, CKTnodeEntry** node, IFuid name);
  int (*terminalNode)(CKTcircuit* ckt, GENinstance* inst, int terminal, CKTnodeEntry** node, IFuid* name);
  int (*setNodeParm)(CKTcircuit* ckt, CKTnodeEntry* node, int id, IFvalue* value, IFvalue* selector);
  int (*askNodeParm)(CKTcircuit* ckt, CKTnodeEntry* node, int id, IFvalue* value, IFvalue* selector);
  int (*deleteNode)(CKTcircuit* ckt, CKTnodeEntry* node);
  int (*newInstance)(CKTcircuit* ckt, GENmodel* model, GENinstance** inst, IFuid name);
  int (*setInstanceParm)(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* selector);
  int (*askInstanceParm)(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* selector);
  GENinstance* (*findInstance)(CKTcircuit* ckt, IFuid name);
  int (*deleteInstance)(CKTcircuit* ckt, GENinstance* inst);
  int (*newModel)(CKTcircuit* ckt, int kind, GENmodel** model, IFuid name);
  int (*setModelParm)(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value, IFvalue* selector);
  int (*askModelParm)(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value, IFvalue* selector);
  GENmodel* (*findModel)(CKTcircuit* ckt, IFuid name);
  int (*deleteModel)(CKTcircuit* ckt, GENmodel* model);
  int (*newTask)(CKTcircuit* ckt, TSKtask** task, IFuid name, TSKtask** existing);
  int (*newAnalysis)(CKTcircuit* ckt, int kind, IFuid name, JOB** job, TSKtask* task);
  int (*setAnalysisParm)(CKTcircuit* ckt, JOB* job, int id, IFvalue* value, IFvalue* selector);
  int (*askAnalysisParm)(CKTcircuit* ckt, JOB* job, int id, IFvalue* value, IFvalue* selector);
  int (*findAnalysis)(CKTcircuit* ckt, int* unused, JOB** job, IFuid name, TSKtask* task);
  int (*findTask)(CKTcircuit* ckt, TSKtask** task, IFuid name);
  int (*deleteTask)(CKTcircuit* ckt, TSKtask* task);
  int (*doAnalyses)(CKTcircuit* ckt, int restart, TSKtask* task);
  char* (*troubleText)(CKTcircuit* ckt, const char* message);

  int numDevices;
  SPICEdev** devices;
  int numAnalyses;
  SPICEanalysis** analyses;
  int numNodeParms;
  const IFparm* nodeParms;
  int numSpecSigs;
  const char* const* specSigs;
};

// The engine's simulator-interface record (device and analysis fields are kept current).
extern IFsimulator SIMinfo;

// Engine start-up, called once by the simulator's start-up: keeps the front end's record,
// runs the device-registry start-up and fills SIMinfo. Returns 0.
int ENGinit(IFfrontEnd* frontend, IFsimulator** simulator);
