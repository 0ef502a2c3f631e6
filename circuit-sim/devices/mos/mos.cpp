// The five MOSFET device records, their parameter tables and the symbol of every
// identifier.
#include "mos.h"

#include <array>

#include "mosdefs.h"

namespace {

// mosparm.def is included ten times, and these macros decide what each inclusion emits. During the
// instance tables, the symbol and model-parameter rows expand to nothing.
#define MOS_SYM(s)
#define MOS_MP(...)
// Instance rows are routed by level through MOS_IP_<level>; only the level currently bound to
// MOS_ROW produces table entries.
#define MOS_IP(L, sym, kw, id, type, desc) MOS_IP_##L(kw, id, type, desc)
// One IFparm initializer: keyword, id, type and description.
#define MOS_ROW(kw, id, type, desc) {kw, id, type, desc},
#define MOS_IP_1 MOS_ROW
#define MOS_IP_2(...)
#define MOS_IP_3(...)
#define MOS_IP_6(...)
#define MOS_IP_9(...)
// Level 1 instance rows only. Before each later inclusion, the sequence below switches off the
// previous level and switches on the next.
IFparm mos1Inst[] = {
#include "mosparm.def"
};
#undef MOS_IP_1
#define MOS_IP_1(...)
#undef MOS_IP_2
#define MOS_IP_2 MOS_ROW
IFparm mos2Inst[] = {
#include "mosparm.def"
};
#undef MOS_IP_2
#define MOS_IP_2(...)
#undef MOS_IP_3
#define MOS_IP_3 MOS_ROW
IFparm mos3Inst[] = {
#include "mosparm.def"
};
#undef MOS_IP_3
#define MOS_IP_3(...)
#undef MOS_IP_6
#define MOS_IP_6 MOS_ROW
IFparm mos6Inst[] = {
#include "mosparm.def"
};
#undef MOS_IP_6
#define MOS_IP_6(...)
#undef MOS_IP_9
#define MOS_IP_9 MOS_ROW
IFparm mos9Inst[] = {
#include "mosparm.def"
};
#undef MOS_IP_9
#undef MOS_IP
// Instance rows now vanish, and model rows are routed the same way, one level per table.
#define MOS_IP(...)
#undef MOS_MP
#define MOS_MP(L, sym, kw, id, type, desc) MOS_MP_##L(kw, id, type, desc)
#define MOS_MP_1 MOS_ROW
#define MOS_MP_2(...)
#define MOS_MP_3(...)
#define MOS_MP_6(...)
#define MOS_MP_9(...)
IFparm mos1Mod[] = {
#include "mosparm.def"
};
#undef MOS_MP_1
#define MOS_MP_1(...)
#undef MOS_MP_2
#define MOS_MP_2 MOS_ROW
IFparm mos2Mod[] = {
#include "mosparm.def"
};
#undef MOS_MP_2
#define MOS_MP_2(...)
#undef MOS_MP_3
#define MOS_MP_3 MOS_ROW
IFparm mos3Mod[] = {
#include "mosparm.def"
};
#undef MOS_MP_3
#define MOS_MP_3(...)
#undef MOS_MP_6
#define MOS_MP_6 MOS_ROW
IFparm mos6Mod[] = {
#include "mosparm.def"
};
#undef MOS_MP_6
#define MOS_MP_6(...)
#undef MOS_MP_9
#define MOS_MP_9 MOS_ROW
IFparm mos9Mod[] = {
#include "mosparm.def"
};
#undef MOS_MP_9
#undef MOS_MP
#undef MOS_IP
#undef MOS_SYM
#undef MOS_ROW

// Element count of an array, fixed at compile time.
template <class T, size_t N>
constexpr int count(T (&)[N]) {
  return static_cast<int>(N);
}
// Kept as variables because the device records and MOStables hand out pointers to them.
int mos1InstN = count(mos1Inst), mos2InstN = count(mos2Inst), mos3InstN = count(mos3Inst),
    mos6InstN = count(mos6Inst), mos9InstN = count(mos9Inst);
int mos1ModN = count(mos1Mod), mos2ModN = count(mos2Mod), mos3ModN = count(mos3Mod), mos6ModN = count(mos6Mod),
    mos9ModN = count(mos9Mod);

// Identifier -> symbol, per level; identifiers stay below 300 on every level. The first row
// of an identifier wins, so an alias maps to the symbol of the entry it repeats.
constexpr int kMaxId = 300;
// Symbol lookup by level (0 to 9) and identifier, for instance and model parameters. One more pass
// over mosparm.def fills it, with every row writing into its own level's table.
struct SymMaps {
  std::array<std::array<MOSsym, kMaxId>, 10> inst{}, mod{};
  SymMaps() {
// MOS_SYM was undefined after the tables and is made empty again for this pass.
#define MOS_SYM(s)
#define MOS_IP(L, sym, kw, id, type, desc) \
  if (inst[L][id] == MOS_NOSYM) inst[L][id] = MOS_##sym;
#define MOS_MP(L, sym, kw, id, type, desc) \
  if (mod[L][id] == MOS_NOSYM) mod[L][id] = MOS_##sym;
#include "mosparm.def"
#undef MOS_SYM
#undef MOS_IP
#undef MOS_MP
  }
};
const SymMaps& symMaps() {
  // Built once, on first use.
  static const SymMaps maps;
  return maps;
}

// Used for both the terminal count and the name count.
int terminalCount = 4;
const char* const terminalNames[] = {"Drain", "Gate", "Source", "Bulk"};
int instanceSize = sizeof(MOSinstance);
int modelSize = sizeof(MOSmodel);

// Fills a device record: callbacks common to all levels, the small-signal set except for level 6,
// then the level's name, description and load function.
SPICEdev makeRecord(int level) {
  SPICEdev d{};
  MOSlevelTables t = MOStables(level);
  d.DEVpublic.terms = &terminalCount;
  d.DEVpublic.numNames = &terminalCount;
  d.DEVpublic.termNames = terminalNames;
  d.DEVpublic.numInstanceParms = t.instanceCount;
  d.DEVpublic.instanceParms = t.instance;
  d.DEVpublic.numModelParms = t.modelCount;
  d.DEVpublic.modelParms = t.model;
  d.DEVpublic.flags = 1;
  d.DEVparam = MOSparam;
  d.DEVmodParam = MOSmParam;
  d.DEVsetup = MOSsetup;
  d.DEVunsetup = MOSunsetup;
  d.DEVtemperature = MOStemp;
  d.DEVtrunc = MOStrunc;
  d.DEVdelete = MOSdelete;
  d.DEVsetic = MOSsetic;
  d.DEVask = MOSask;
  d.DEVmodAsk = MOSmAsk;
  d.DEVconvTest = MOSconvTest;
  d.DEVinstSize = &instanceSize;
  d.DEVmodSize = &modelSize;
  d.DEVbindCSC = MOSbindCSC;
  d.DEVbindCSCComplex = MOSbindCSCComplex;
  d.DEVbindCSCComplexToReal = MOSbindCSCComplexToReal;
  if (level != 6) {
    // Level 6 takes no part in the small-signal analyses.
    d.DEVpzSetup = MOSsetup;
    d.DEVacLoad = MOSacLoad;
    d.DEVpzLoad = MOSpzLoad;
    d.DEVnoise = MOSnoise;
    d.DEVdisto = MOSdisto;
    d.DEVsenPrint = MOSsenPrint;
    d.DEVsenSetup = MOSsenSetup;
    d.DEVsenLoad = MOSsenLoad;
    d.DEVsenUpdate = MOSsenUpdate;
    d.DEVsenAcLoad = MOSsenAcLoad;
  }
  switch (level) {
    case 1:
      d.DEVpublic.name = "Mos1";
      d.DEVpublic.description = "Level 1 MOSfet model with Meyer capacitance model";
      d.DEVload = MOS1load;
      break;
    case 2:
      d.DEVpublic.name = "Mos2";
      d.DEVpublic.description = "Level 2 MOSfet model with Meyer capacitance model";
      d.DEVload = MOS2load;
      break;
    case 3:
      d.DEVpublic.name = "Mos3";
      d.DEVpublic.description = "Level 3 MOSfet model with Meyer capacitance model";
      d.DEVload = MOS3load;
      break;
    case 6:
      d.DEVpublic.name = "Mos6";
      d.DEVpublic.description = "Level 6 MOSfet model with Meyer capacitance model";
      d.DEVload = MOS6load;
      break;
    // Every level other than 1, 2, 3 and 6 is built as level 9.
    default:
      d.DEVpublic.name = "Mos9";
      d.DEVpublic.description = "Modified Level 3 MOSfet model";
      d.DEVload = MOS9load;
      break;
  }
  return d;
}

// Built during static initialization; the get_ functions hand out their addresses.
SPICEdev mos1Record = makeRecord(1);
SPICEdev mos2Record = makeRecord(2);
SPICEdev mos3Record = makeRecord(3);
SPICEdev mos6Record = makeRecord(6);
SPICEdev mos9Record = makeRecord(9);

}  // namespace

// Returns a level's tables and counts; unknown levels get level 9's, as in makeRecord.
MOSlevelTables MOStables(int level) {
  switch (level) {
    case 1: return {mos1Inst, &mos1InstN, mos1Mod, &mos1ModN};
    case 2: return {mos2Inst, &mos2InstN, mos2Mod, &mos2ModN};
    case 3: return {mos3Inst, &mos3InstN, mos3Mod, &mos3ModN};
    case 6: return {mos6Inst, &mos6InstN, mos6Mod, &mos6ModN};
    default: return {mos9Inst, &mos9InstN, mos9Mod, &mos9ModN};
  }
}

MOSsym MOSinstanceSym(int level, int id) {
  // Levels outside 0..9 or ids outside 0..kMaxId-1 yield MOS_NOSYM instead of indexing past the
  // arrays.
  if (level < 0 || level > 9 || id < 0 || id >= kMaxId) return MOS_NOSYM;
  return symMaps().inst[level][id];
}
MOSsym MOSmodelSym(int level, int id) {
  if (level < 0 || level > 9 || id < 0 || id >= kMaxId) return MOS_NOSYM;
  return symMaps().mod[level][id];
}

// The level of a model record: fixed by the kind the engine created it for.
int MOSlevelOf(GENmodel* model) {
  MOSmodel* m = reinterpret_cast<MOSmodel*>(model);
  // A nonzero stored level is returned directly. Otherwise the level is found by comparing the
  // model's device record with the five records here, and then cached.
  if (m->level) return m->level;
  // A type index outside the registered kinds gives no record, so the level defaults to 1, as it
  // does for any record that is not matched.
  SPICEdev* dev = model->GENmodType >= 0 && model->GENmodType < DEVkindCount ? DEVices[model->GENmodType] : nullptr;
  int level = 1;
  if (dev == &mos2Record) level = 2;
  else if (dev == &mos3Record) level = 3;
  else if (dev == &mos6Record) level = 6;
  else if (dev == &mos9Record) level = 9;
  m->level = level;
  return level;
}

SPICEdev* get_mos1_info() { return &mos1Record; }
SPICEdev* get_mos2_info() { return &mos2Record; }
SPICEdev* get_mos3_info() { return &mos3Record; }
SPICEdev* get_mos6_info() { return &mos6Record; }
SPICEdev* get_mos9_info() { return &mos9Record; }

// Registers the five kinds in order and stops at the first failure, returning its code.
int MOSregister() {
  int err = DEVregisterBuiltin("Mos1", get_mos1_info);
  if (!err) err = DEVregisterBuiltin("Mos2", get_mos2_info);
  if (!err) err = DEVregisterBuiltin("Mos3", get_mos3_info);
  if (!err) err = DEVregisterBuiltin("Mos6", get_mos6_info);
  if (!err) err = DEVregisterBuiltin("Mos9", get_mos9_info);
  return err;
}
