#pragma once
// Services of neighbouring subsystems that the engine calls without depending on them:
// shell variables, the output layer, progress display, and the event-driven code-model
// layer. Each subsystem fills its entries at start-up; an empty entry gives the quiet
// default stated beside it, so the engine runs on its own (tests, benchmarks).

#include <cstdarg>
#include <cstddef>
#include <cstdio>

struct CKTcircuit;
struct Evt_Ckt_Data;
union IFvalue;

// Kinds of shell-variable lookups.
enum : int { CP_BOOL = 0, CP_NUM = 1, CP_REAL = 2, CP_STRING = 3, CP_LIST = 4 };

struct ENGhooks {
  // Shell variable lookup: true when NAME exists with a value convertible to KIND
  // (default: no variable is set).
  bool (*getvar)(const char* name, int kind, void* out, size_t size);
  // Formatted output on a stream through the output layer (default: vfprintf).
  int (*vprint)(FILE* stream, const char* format, va_list ap);
  // Progress text of the window build (default: nothing).
  void (*show_progress)(const char* label, double value);
  // Ends the program with a status (default: exit).
  void (*terminate)(int status);  // must not return

  // Event-driven layer (default: none of it).
  Evt_Ckt_Data* (*evt_create)(CKTcircuit* ckt);
  void (*evt_free)(CKTcircuit* ckt);
  int (*evt_setup)(CKTcircuit* ckt);
  int (*evt_node_count)(CKTcircuit* ckt);
  int (*evt_set_option)(CKTcircuit* ckt, int id, IFvalue* value);
  // Code-model layer: the current circuit changed; the first load of an analysis is over;
  // the auto-partial switch.
  void (*cm_set_circuit)(CKTcircuit* ckt);
  void (*cm_loaded)();
  void (*cm_set_autopartial)();
  // Deck level: apply pending parameter changes before a run.
  void (*apply_param_changes)(CKTcircuit* ckt);
  // Sizes of the code-model instance and model records.
  int mif_instance_size;
  int mif_model_size;
  // Address of the simulator-services table stored into code-model libraries.
  void* core_itf;
  // Compiled-model layer: read a library's descriptors; build one kind's record.
  int (*osdi_read)(const char* path, void** entries);
  struct SPICEdev* (*osdi_build)(void* entries, int index);
  // The inter-process channel: a run's set-up failed.
  void (*ipc_error)();
  // Thread count of parallel device loads.
  void (*set_num_threads)(int n);
};

extern ENGhooks ENGhook;

// The current circuit of the code-model layer (set by CKTinit, cleared when it is deleted).
extern CKTcircuit* ENGcurrentCircuit;

// Output through the output layer.
int ENGprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Shell variable helpers.
bool ENGvarSet(const char* name);
bool ENGvarInt(const char* name, int* out);
void ENGsetVarInt(const char* name, int value);
// cvdebug and strict_errorhandling.
bool ENGcvdebug();
bool ENGstrictErrors();
[[noreturn]] void ENGterminate(int status);
void ENGprogress(const char* label, double value);
