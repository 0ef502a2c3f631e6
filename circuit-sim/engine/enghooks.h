#pragma once
// Services of neighbouring subsystems that the engine calls without depending on them: the
// event-driven code-model layer, compiled models and the thread count. Each subsystem fills
// its entries at start-up; an empty entry gives the quiet default stated beside it, so the
// engine runs on its own (tests, benchmarks). Shell variables, output, progress and the
// program end come through the front-end seam (frontend_services.h); the ENG helpers below
// are the engine's spellings of it.

#include <cstdarg>
#include <cstddef>
#include <cstdio>

struct CKTcircuit;
struct Evt_Ckt_Data;
union IFvalue;

struct ENGhooks {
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
