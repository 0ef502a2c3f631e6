// The device registry: the ordered array of device records. The 52 built-in kinds are
// present by name from start-up; a device family fills its kind's record by handing over
// its getter (DEVregisterBuiltin), so the engine never changes when a family lands. Code-
// model and compiled-model libraries append further kinds at run time.

#include <cerrno>
#include <cstring>
#include <string>

#include "alloc.h"
#include "cktdefs.h"
#include "enghooks.h"
#include "platform.h"

// Keeps the engine's device table. DEVices and DEVicesfl are parallel arrays of DEVkindCount
// entries. The first DEVKIND_BUILTIN_COUNT entries follow devices.def order, and code-model,
// compiled-model and OSDI loading append more after them. DEVregistryInit fills each built-in slot
// from a registered getter or from a named placeholder, and DEVregisterBuiltin may run before or
// after it. Every change to the device array is copied into SIMinfo through
// refreshSimulatorRecord. The CKT loops at the end walk kinds in index order and call an operation
// only where the circuit has models of that kind.
int DEVkindCount = 0;
SPICEdev** DEVices = nullptr;
int* DEVicesfl = nullptr;

namespace {

// Terminal names of each built-in kind.
#define DEVKIND(index, ident, name, description, terms, instParms, modParms, flag, ...) \
  const char* const termNames_##ident[] = {__VA_ARGS__ __VA_OPT__(, ) nullptr};
#include "devices.def"
#undef DEVKIND

// Static description of one built-in kind as written in devices.def; placeholder copies it into a
// SPICEdev record.
struct BuiltinInfo {
  const char* name;
  const char* description;
  int terms;
  int flag;
  const char* const* termNames;
};

// Indexed by the kind's position in devices.def, which is also the index the kind takes in
// DEVices.
const BuiltinInfo builtinInfo[DEVKIND_BUILTIN_COUNT] = {
#define DEVKIND(index, ident, name, description, terms, instParms, modParms, flag, ...) \
  {name, description, terms, flag, termNames_##ident},
#include "devices.def"
#undef DEVKIND
};

// Named records without operations for kinds whose family has not registered yet.
SPICEdev placeholders[DEVKIND_BUILTIN_COUNT];
// Per-kind copy of the terminal count, so that a placeholder's terms and numNames can point at
// storage that stays put.
int placeholderTerms[DEVKIND_BUILTIN_COUNT];
// Shared zero behind every placeholder's parameter counts, so a keyword search over a placeholder
// finds nothing.
int zeroParms = 0;

// Getters handed over by DEVregisterBuiltin; a null entry means the kind gets a placeholder when
// the table is built.
SPICEdev* (*builtinGetters[DEVKIND_BUILTIN_COUNT])() = {};

// Node-type descriptors: DEVregistryInit reserves one slot and DEVaddNodeTypes appends after it.
void** nodeTypes = nullptr;
int nodeTypeCount = 0;

// Filled from ENGhook when code models are added. Every code-model record's DEVinstSize and
// DEVmodSize point here, so all code-model kinds share one pair of sizes.
int mifInstanceSize = 0;
int mifModelSize = 0;

// Clears slot i's static record and rebuilds it from builtinInfo with no operations. Calling it
// again gives the same record, so a kind can fall back to it when its getter is set to null.
SPICEdev* placeholder(int i) {
  SPICEdev* d = &placeholders[i];
  *d = SPICEdev{};
  placeholderTerms[i] = builtinInfo[i].terms;
  d->DEVpublic.name = builtinInfo[i].name;
  d->DEVpublic.description = builtinInfo[i].description;
  d->DEVpublic.terms = &placeholderTerms[i];
  d->DEVpublic.numNames = &placeholderTerms[i];
  d->DEVpublic.termNames = builtinInfo[i].termNames;
  d->DEVpublic.numInstanceParms = &zeroParms;
  d->DEVpublic.numModelParms = &zeroParms;
  d->DEVpublic.flags = builtinInfo[i].flag;
  return d;
}

// SIMinfo keeps its own count and array pointer. It must be refreshed after every change to
// DEVices, because TREALLOC may move the array.
void refreshSimulatorRecord() {
  SIMinfo.numDevices = DEVkindCount;
  SIMinfo.devices = DEVices;
}

// Grows both parallel arrays by one slot per call. DEVicesfl gets 1 for code models and 0 for
// compiled or OSDI kinds.
void append(SPICEdev* dev, int flag) {
  DEVices = TREALLOC(SPICEdev*, DEVices, DEVkindCount + 1);
  DEVicesfl = TREALLOC(int, DEVicesfl, DEVkindCount + 1);
  DEVices[DEVkindCount] = dev;
  DEVicesfl[DEVkindCount] = flag;
  DEVkindCount++;
}

}  // namespace

int devNum() { return DEVkindCount; }
SPICEdev** devices() { return DEVices; }

// Searches built-in kinds only. The getter is remembered for later DEVregistryInit calls. When the
// table already exists, the live slot is replaced at once, and a null getter restores the
// placeholder. An unknown name gives E_NODEV.
int DEVregisterBuiltin(const char* name, SPICEdev* (*getter)()) {
  for (int i = 0; i < DEVKIND_BUILTIN_COUNT; i++) {
    if (strcmp(builtinInfo[i].name, name) != 0) continue;
    builtinGetters[i] = getter;
    if (DEVices && i < DEVkindCount) DEVices[i] = getter ? getter() : placeholder(i);
    return OK;
  }
  return E_NODEV;
}

// Rebuilds the table with built-in kinds only, so kinds appended by earlier library loads are
// dropped. The node types go back to the single reserved slot.
void DEVregistryInit() {
  tfree(DEVices);
  tfree(DEVicesfl);
  DEVkindCount = DEVKIND_BUILTIN_COUNT;
  DEVices = TMALLOC(SPICEdev*, DEVkindCount);
  DEVicesfl = TMALLOC(int, DEVkindCount);
  for (int i = 0; i < DEVKIND_BUILTIN_COUNT; i++) DEVices[i] = builtinGetters[i] ? builtinGetters[i]() : placeholder(i);
  tfree(nodeTypes);
  nodeTypes = TMALLOC(void*, 1);
  nodeTypeCount = 1;  // the built-in digital node type (its descriptor is the code-model layer's)
  refreshSimulatorRecord();
}

// SIMinfo is refreshed after the counts are zeroed, so it no longer points at freed memory.
void DEVregistryRelease() {
  tfree(DEVices);
  tfree(DEVicesfl);
  tfree(nodeTypes);
  DEVices = nullptr;
  DEVicesfl = nullptr;
  nodeTypes = nullptr;
  nodeTypeCount = 0;
  DEVkindCount = 0;
  refreshSimulatorRecord();
}

// Linear search in index order over built-in and appended kinds, skipping null records or names.
// Returns the first match, or -1 when none matches.
int CKTkindIndex(const char* name) {
  for (int i = 0; i < DEVkindCount; i++)
    if (DEVices[i] && DEVices[i]->DEVpublic.name && strcmp(DEVices[i]->DEVpublic.name, name) == 0) return i;
  return -1;
}

// An out-of-range kind gives -1, which is distinct from the 0 and 1 that append stores.
int device_kind_flag(int kind) {
  if (kind < 0 || kind >= DEVkindCount) return -1;
  return DEVicesfl[kind];
}

// Points every given record at the shared code-model sizes before appending it with flag 1. With
// count 0 it only refreshes SIMinfo.
int DEVaddCodeModels(int count, SPICEdev** devs) {
  mifInstanceSize = ENGhook.mif_instance_size;
  mifModelSize = ENGhook.mif_model_size;
  for (int i = 0; i < count; i++) {
    devs[i]->DEVinstSize = &mifInstanceSize;
    devs[i]->DEVmodSize = &mifModelSize;
    append(devs[i], 1);
  }
  refreshSimulatorRecord();
  return OK;
}

int DEVaddCompiledModels(int count, SPICEdev** devs) {
  for (int i = 0; i < count; i++) append(devs[i], 0);
  refreshSimulatorRecord();
  return OK;
}

// Appends count descriptors after the existing ones. SIMinfo is not refreshed here because it
// holds no node types.
int DEVaddNodeTypes(int count, void** types) {
  nodeTypes = TREALLOC(void*, nodeTypes, nodeTypeCount + count);
  for (int i = 0; i < count; i++) nodeTypes[nodeTypeCount++] = types[i];
  return OK;
}

int DEVnodeTypeCount() { return nodeTypeCount; }
void** DEVnodeTypes() { return nodeTypes; }

// Returns an allocated copy of the platform loader's message, or a fallback text carrying errno
// when the loader gives none.
char* dlerr() {
  std::string text = plat_dl_error();
  if (text.empty()) return tprintf("Unable to find message in dlerr(). System code = %lu", static_cast<unsigned long>(errno));
  return copy_string(text.c_str());
}

// Returns 0 once the library's devices and node types are registered and its interface slot is
// filled. On any failure it prints the reason and returns 1.
int load_codemodel_library(const char* path) {
  std::string given(path);
  std::string full;
  if (plat_is_absolute(given)) {
    full = given;
  } else {
    // Relative paths are taken beside the running program, never from a search path.
    full = plat_join(plat_dirname(plat_self_exe_path()), given);
    // Only a relative path is checked for existence here; an absolute path goes straight to the
    // loader, which reports its own error.
    if (!plat_exists(full.c_str())) {
      ENGprintf(stderr, "Error opening code model \"%s\"\n: %s\n", path, "No such file or directory");
      return 1;
    }
  }
  plat_lib lib = plat_dl_open(full.c_str());
  if (!lib) {
    ENGprintf(stderr, "Error opening code model \"%s\"\n: %s\n", path, plat_dl_error().c_str());
    return 1;
  }
  using IntPtrFn = int* (*)();
  using DevsFn = SPICEdev** (*)();
  using VoidsFn = void** (*)();
  using ItfFn = void** (*)();
  auto devNumFn = reinterpret_cast<IntPtrFn>(plat_dl_sym(lib, "CMdevNum"));
  if (!devNumFn) {
    ENGprintf(stderr, "Error finding the number of devices: %s\n", plat_dl_error().c_str());
    return 1;
  }
  auto devsFn = reinterpret_cast<DevsFn>(plat_dl_sym(lib, "CMdevs"));
  if (!devsFn) {
    ENGprintf(stderr, "Error getting the list of devices: %s\n", plat_dl_error().c_str());
    return 1;
  }
  // Devices are added before the node-type symbols are looked up. A library that lacks those
  // symbols still has its devices registered, even though the call returns 1.
  DEVaddCodeModels(*devNumFn(), devsFn());
  auto udnNumFn = reinterpret_cast<IntPtrFn>(plat_dl_sym(lib, "CMudnNum"));
  if (!udnNumFn) {
    ENGprintf(stderr, "Error finding the number of user-defined types: %s\n", plat_dl_error().c_str());
    return 1;
  }
  auto udnsFn = reinterpret_cast<VoidsFn>(plat_dl_sym(lib, "CMudns"));
  if (!udnsFn) {
    ENGprintf(stderr, "Error getting the list of user-defined types: %s\n", plat_dl_error().c_str());
    return 1;
  }
  DEVaddNodeTypes(*udnNumFn(), udnsFn());
  auto itfFn = reinterpret_cast<ItfFn>(plat_dl_sym(lib, "CMgetCoreItfPtr"));
  if (!itfFn) {
    ENGprintf(stderr, "Error getting interface pointer: %s\n", plat_dl_error().c_str());
    return 1;
  }
  *itfFn() = ENGhook.core_itf;
  return 0;
}

// Returns -1 when either OSDI hook is missing, and passes a negative entry count through
// unchanged. Entries for which osdi_build returns null are skipped, so fewer than count kinds may
// be appended.
int load_osdi_library(const char* path) {
  if (!ENGhook.osdi_read || !ENGhook.osdi_build) return -1;
  void* entries = nullptr;
  int count = ENGhook.osdi_read(path, &entries);
  if (count < 0) return count;
  for (int i = 0; i < count; i++) {
    SPICEdev* dev = ENGhook.osdi_build(entries, i);
    if (dev) append(dev, 0);
  }
  refreshSimulatorRecord();
  return 0;
}

// Asks each kind that has models, in index order, and returns the first nonzero equation number. A
// return of 0 means no kind claimed the name.
int CKTfindBranch(CKTcircuit* ckt, IFuid name) {
  for (int i = 0; i < CKTkinds(ckt); i++) {
    SPICEdev* d = DEVices[i];
    if (d && d->DEVfindBranch && ckt->CKTmodelHeads[i]) {
      int eq = d->DEVfindBranch(ckt, ckt->CKTmodelHeads[i], name);
      if (eq) return eq;
    }
  }
  return 0;
}

// Stops at the first kind whose DEVaccept fails and returns that error; kinds later in the order
// are not called.
int CKTacceptAll(CKTcircuit* ckt) {
  for (int i = 0; i < CKTkinds(ckt); i++) {
    SPICEdev* d = DEVices[i];
    if (d && d->DEVaccept && ckt->CKTmodelHeads[i]) {
      int err = d->DEVaccept(ckt, ckt->CKTmodelHeads[i]);
      if (err) return err;
    }
  }
  return OK;
}
