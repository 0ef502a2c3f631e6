#pragma once
// The device interface record and the device registry. Every device kind (resistor,
// diode, each transistor model, each loaded code model or compiled model) is described by
// one `SPICEdev`: a public part with its names and parameter tables, then a fixed sequence
// of 33 operations that the engine calls for all models of that kind at once. The
// registry is the ordered array of these records; its index is the device kind stored in
// every model.

#include "ifsim.h"
#include "smpdefs.h"

struct SENstruct;
struct wordlist;
struct Ndata;

// Head of every model record; the kind-specific fields follow.
struct GENmodel {
  int GENmodType;          // registry index of the kind
  GENmodel* GENnextModel;  // next model of the same kind
  GENinstance* GENinstances;
  IFuid GENmodName;
  wordlist* defaults;  // instance-parameter defaults from the model card (name, value words)
};

// Head of every instance record; the terminal node numbers and the kind-specific fields
// follow `GENstate`.
struct GENinstance {
  GENmodel* GENmodPtr;
  GENinstance* GENnextInstance;
  IFuid GENname;
  int GENstate;   // first entry of the instance in the state vectors
  int GENnode[1]; // terminal node numbers, terminal 1 first (as many as the kind has)
};
// Address of terminal I (1-based) of an instance.
inline int* GENnodePtr(GENinstance* inst, int terminal) { return &inst->GENnode[0] + (terminal - 1); }

// The public part of a device record (`SPICEdev::DEVpublic`).
struct IFdevice {
  const char* name;
  const char* description;
  int* terms;
  int* numNames;
  const char* const* termNames;
  int* numInstanceParms;
  IFparm* instanceParms;
  int* numModelParms;
  IFparm* modelParms;
  // Code-model description (read by the code-model layer); none for built-in kinds.
  void (*cm_func)(void*);
  int num_conn;
  void* conn;
  int num_param;
  void* param;
  int num_inst_var;
  void* inst_var;
  int flags;
  void* osdi_entry;  // descriptor entry of a compiled kind
};

struct SPICEdev {
  IFdevice DEVpublic;

  int (*DEVparam)(int id, IFvalue* value, GENinstance* inst, IFvalue* select);           // 1
  int (*DEVmodParam)(int id, IFvalue* value, GENmodel* model);                           // 2
  int (*DEVload)(GENmodel* models, CKTcircuit* ckt);                                     // 3
  int (*DEVsetup)(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);    // 4
  int (*DEVunsetup)(GENmodel* models, CKTcircuit* ckt);                                  // 5
  int (*DEVpzSetup)(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);  // 6
  int (*DEVtemperature)(GENmodel* models, CKTcircuit* ckt);                              // 7
  int (*DEVtrunc)(GENmodel* models, CKTcircuit* ckt, double* timeStep);                  // 8
  int (*DEVfindBranch)(CKTcircuit* ckt, GENmodel* models, IFuid name);                   // 9
  int (*DEVacLoad)(GENmodel* models, CKTcircuit* ckt);                                   // 10
  int (*DEVaccept)(CKTcircuit* ckt, GENmodel* models);                                   // 11
  void (*DEVdestroy)();                                                                  // 12
  int (*DEVmodDelete)(GENmodel* model);                                                  // 13
  int (*DEVdelete)(GENinstance* inst);                                                   // 14
  int (*DEVsetic)(GENmodel* models, CKTcircuit* ckt);                                    // 15
  int (*DEVask)(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select);  // 16
  int (*DEVmodAsk)(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value);                 // 17
  int (*DEVpzLoad)(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);                     // 18
  int (*DEVconvTest)(GENmodel* models, CKTcircuit* ckt);                                 // 19
  int (*DEVsenSetup)(SENstruct* info, GENmodel* models);                                 // 20
  int (*DEVsenLoad)(GENmodel* models, CKTcircuit* ckt);                                  // 21
  int (*DEVsenUpdate)(GENmodel* models, CKTcircuit* ckt);                                // 22
  int (*DEVsenAcLoad)(GENmodel* models, CKTcircuit* ckt);                                // 23
  void (*DEVsenPrint)(GENmodel* models, CKTcircuit* ckt);                                // 24
  int (*DEVsenTrunc)(GENmodel* models, CKTcircuit* ckt, double* timeStep);               // 25
  int (*DEVdisto)(int mode, GENmodel* models, CKTcircuit* ckt);                          // 26
  int (*DEVnoise)(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data,
                  double* outNoise);                                                     // 27
  int (*DEVsoaCheck)(CKTcircuit* ckt, GENmodel* models);                                 // 28
  int* DEVinstSize;                                                                      // 29
  int* DEVmodSize;                                                                       // 30
  int (*DEVbindCSC)(GENmodel* models, CKTcircuit* ckt);                                  // 31
  int (*DEVbindCSCComplex)(GENmodel* models, CKTcircuit* ckt);                           // 32
  int (*DEVbindCSCComplexToReal)(GENmodel* models, CKTcircuit* ckt);                     // 33
};

// ---- the registry ------------------------------------------------------------------------

// Indices of the built-in kinds, in registry order.
enum : int {
#define DEVKIND(index, ident, name, description, terms, instParms, modParms, flag, ...) DEVKIND_##ident = index,
#include "devices.def"
#undef DEVKIND
  DEVKIND_BUILTIN_COUNT
};

// Current number of device kinds and the registry array. An entry of a built-in kind
// whose device family has not registered its record is a named record without
// operations (the engine skips it).
extern int DEVkindCount;
extern SPICEdev** DEVices;
// Per-kind flag: 1 for kinds from code-model libraries (and the built-in kinds the table
// marks), 0 otherwise.
extern int* DEVicesfl;

int devNum();
SPICEdev** devices();

// A device family hands over the getter of one built-in kind's record, by the kind's
// name, at program start-up (before `ENGinit`, or later: the registry entry is then
// replaced at once). Returns 0, or E_NODEV for a name that is not a built-in kind.
int DEVregisterBuiltin(const char* name, SPICEdev* (*getter)());

// Registry start-up: 52 built-in kinds, the one built-in digital node type. Called once
// by ENGinit; calling it again rebuilds the built-in entries.
void DEVregistryInit();
// Releases the registry arrays and sets the count to 0.
void DEVregistryRelease();

// Registry index of the kind with exactly that name, or -1.
int CKTkindIndex(const char* name);
// The per-kind flag, or -1 outside the registry.
int device_kind_flag(int kind);

// Appends code-model kinds: their instance and model sizes are replaced by the engine's
// own code-model record sizes and their flag becomes 1. Returns 0.
int DEVaddCodeModels(int count, SPICEdev** devs);
// Appends compiled-model kinds (flag 0). Returns 0.
int DEVaddCompiledModels(int count, SPICEdev** devs);
// User-defined digital node types (opaque descriptors of the code-model layer).
int DEVaddNodeTypes(int count, void** types);
int DEVnodeTypeCount();
void** DEVnodeTypes();

// Loads a code-model library (the `codemodel` command): 0 on success, 1 on failure.
int load_codemodel_library(const char* path);
// The system's message for the last library-loading error (a new string, freed with tfree).
char* dlerr();
// Loads a compiled-model library (the `osdi` command): 0 or the loader's negative error.
int load_osdi_library(const char* path);
