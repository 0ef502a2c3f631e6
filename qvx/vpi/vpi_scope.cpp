// Scopes, ports, simulation time objects and time scaling, named events and file-line records.

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "../compile.h"
#include "../vthread.h"
#include "vpi_priv.h"
#include "../retire.h"

extern "C" {
// Counts scope declarations; each compile_scope_decl call adds one, and vpip_scopes_reset sets it
// back to zero.
unsigned long count_vpi_scopes = 0;
// Cleared by vpip_scopes_reset; nothing in this file sets it.
bool code_is_instrumented = false;
}
// Indexed by the file_idx of scopes and file-line records; file_name_of turns an index past the
// end into "<unknown>" instead of reading out of range.
std::vector<std::string> file_names;

namespace {
// The scope that new ports, named events, real variables and signals attach to; compile_scope_decl
// and compile_scope_recall set it, and it stays set until the next of those calls or a reset.
__vpiScope* current_scope = nullptr;
// The design lives as long as the process; the root list is never destroyed.
std::vector<vpiHandle>& root_scopes = *new std::vector<vpiHandle>;
// Power-of-ten exponent of one simulation tick; root scopes copy it as both units and precision
// when they are declared, so it must be set before the first root scope.
int sim_time_precision = 0;

const char* file_name_of(unsigned idx) { return idx < file_names.size() ? file_names[idx].c_str() : "<unknown>"; }

struct vpiPortInfo;
// One handle per bit of a port; its parent is the port, and vpiBit gives the bit's position within
// that port.
struct vpiPortBitInfo : public __vpiHandle {
  int get_type_code() const override { return vpiPortBit; }
  int vpi_get(int code) override { return code == vpiBit ? int(bit_index) : 0; }
  vpiHandle vpi_handle(int code) override;
  vpiPortInfo* port = nullptr;
  unsigned bit_index = 0;
};

// A module port as seen through VPI; compile_port_info creates it together with one vpiPortBitInfo
// per bit, and all of them become children of the module scope.
struct vpiPortInfo : public __vpiHandle {
  int get_type_code() const override { return vpiPort; }
  int vpi_get(int code) override {
    switch (code) {
      case vpiSize: return int(width);
      case vpiDirection: return direction;
      case vpiPortIndex: return int(port_index);
      default: return vpiUndefined;
    }
  }
  char* vpi_get_str(int code) override { return code == vpiName ? simple_set_rbuf_str(name.c_str()) : nullptr; }
  vpiHandle vpi_handle(int code) override {
    return (code == vpiModule || code == vpiParent || code == vpiScope) ? module : nullptr;
  }
  vpiHandle vpi_iterate(int code) override {
    // Only vpiBit can be iterated, and a zero-width port has no bits, so both cases yield null
    // instead of an empty iterator.
    if (code != vpiBit || bits.empty()) return nullptr;
    auto* args = new vpiHandle[bits.size()];
    for (size_t i = 0; i < bits.size(); i++) args[i] = bits[i];
    return vpip_make_iterator(unsigned(bits.size()), args, true);
  }
  std::vector<vpiPortBitInfo*> bits;
  __vpiScope* module = nullptr;
  unsigned port_index = 0;
  int direction = 0;
  unsigned width = 0;
  std::string name;
  qvx_net_t* net = nullptr;
};

vpiHandle vpiPortBitInfo::vpi_handle(int code) { return code == vpiParent ? port : nullptr; }

// vpiScope matches every child, including ports and signals, while the category codes match groups
// of types; for example, a vpiTask child matches vpiTask, vpiScope and vpiInternalScope, but not
// vpiInstance.
bool child_matches(int child_type, int type) {
  if (child_type == type || type == vpiScope) return true;
  switch (type) {
    case vpiInternalScope:
      return child_type == vpiFunction || child_type == vpiModule || child_type == vpiNamedBegin ||
             child_type == vpiNamedFork || child_type == vpiTask || child_type == vpiGenScope;
    case vpiVariables:
      return child_type == vpiIntegerVar || child_type == vpiRealVar || child_type == vpiTimeVar ||
             child_type == vpiLongIntVar || child_type == vpiShortIntVar || child_type == vpiIntVar ||
             child_type == vpiByteVar || child_type == vpiBitVar;
    case vpiInstance:
      return child_type == vpiModule || child_type == vpiPackage || child_type == vpiInterface || child_type == vpiProgram;
  }
  return false;
}

// Counts matches first so the argument array has exactly n entries, then fills it in a second
// pass; when nothing matches, the result is null rather than an empty iterator.
vpiHandle make_child_iterator(const std::vector<vpiHandle>& children, int type) {
  unsigned n = 0;
  for (vpiHandle h : children)
    if (child_matches(h->get_type_code(), type)) n++;
  if (n == 0) return nullptr;
  auto* args = new vpiHandle[n];
  unsigned i = 0;
  for (vpiHandle h : children)
    if (child_matches(h->get_type_code(), type)) args[i++] = h;
  return vpip_make_iterator(n, args, true);
}
}  // namespace

// ---- scopes ----------------------------------------------------------------------------------

std::string __vpiScope::full_name() const {
  std::string res;
  // Package names already end in "::", so no dot follows them: scope s inside package p gives
  // "p::s", while u inside module top gives "top.u".
  if (parent) {
    res = parent->full_name();
    if (parent->type_code_ != vpiPackage) res += ".";
  }
  res += name;
  // A package's own full name ends in "::", so package p reports "p::".
  if (type_code_ == vpiPackage) res += "::";
  return res;
}

int __vpiScope::vpi_get(int code) {
  switch (code) {
    case vpiLineNo: return int(lineno);
    // A scope counts as top only when it has no parent; root scopes recorded after a
    // missing-parent error also report 1.
    case vpiTopModule: return parent == nullptr ? 1 : 0;
    case vpiCellInstance: return cell_instance;
    case vpiTimeUnit: return time_units;
    case vpiTimePrecision: return time_precision;
    case vpiDefLineNo: return int(def_lineno);
    case vpiAutomatic: return automatic ? 1 : 0;
    case vpiFuncType:
      // Only function scopes have a meaningful func_type; every other scope returns vpiUndefined.
      if (type_code_ == vpiFunction) return func_type;
      return vpiUndefined;
  }
  return vpiUndefined;
}

char* __vpiScope::vpi_get_str(int code) {
  switch (code) {
    case vpiName: return simple_set_rbuf_str(name);
    case vpiFullName: {
      std::string fn = full_name();
      // Long hierarchical names are cut to 4095 characters before being copied into the result
      // buffer.
      if (fn.size() > 4095) fn.resize(4095);
      return simple_set_rbuf_str(fn.c_str());
    }
    case vpiFile: return simple_set_rbuf_str(file_name_of(file_idx));
    case vpiDefFile: return simple_set_rbuf_str(file_name_of(def_file_idx));
    case vpiDefName: return simple_set_rbuf_str(def_name);
  }
  // Any unlisted code prints an error and returns null.
  fprintf(stderr, "VPI error: invalid scope string code %d.\n", code);
  return nullptr;
}

vpiHandle __vpiScope::vpi_handle(int code) {
  // Both codes give the direct parent, which may be a task, begin block or generate scope rather
  // than a module; vpip_module climbs further up to the enclosing module.
  if (code == vpiModule || code == vpiScope) return parent;
  return nullptr;
}

vpiHandle __vpiScope::vpi_iterate(int code) { return make_child_iterator(children, code); }

vpiHandle vpip_make_root_iterator(int type) { return make_child_iterator(root_scopes, type); }

const std::vector<vpiHandle>& vpip_root_scopes() { return root_scopes; }

// Returns the scope itself when it is a module; otherwise climbs parents and yields null if no
// module is found, for example above a package.
vpiHandle vpip_module(__vpiScope* scope) {
  while (scope && scope->get_type_code() != vpiModule) scope = scope->parent;
  return scope;
}

void compile_scope_decl(char* label, char* type, char* name, char* def_name, char* parent, long file_idx, long lineno,
                        long def_file_idx, long def_lineno, long cell_instance) {
  count_vpi_scopes++;
  auto* scope = new __vpiScope;
  std::string t = type;
  char vk = 0, sg = 0;
  unsigned wid = 0;
  int n = 0;
  bool is_func = false;
  // The type string decides the VPI type code; a vector function type such as "function.vec4.u8"
  // parses as vk '4', sg 'u', wid 8, and the type[n] check rejects trailing text.
  if (t == "module") {
    scope->type_code_ = vpiModule;
  } else if ((sscanf(type, "function.vec%c.%c%u%n", &vk, &sg, &wid, &n) == 3 && type[n] == 0) ||
             (sscanf(type, "autofunction.vec%c.%c%u%n", &vk, &sg, &wid, &n) == 3 && type[n] == 0)) {
    is_func = true;
    // The "auto" prefix marks automatic functions; 'i' signedness is accepted only for
    // non-automatic ones.
    scope->automatic = t.rfind("auto", 0) == 0;
    scope->func_type = sg == 's' ? vpiSizedSignedFunc : sg == 'u' ? vpiSizedFunc : vpiIntFunc;
    if (sg != 's' && sg != 'u' && (sg != 'i' || scope->automatic)) {
      // An error is reported, but the scope is still created and registered.
      compile_error_msg("unknown function signedness in a scope declaration");
    }
    scope->func_width = wid;
    // A vk of '4' makes the initial bit X; any other vk makes it 0.
    scope->func_init_bit = vk == '4' ? BIT4_X : BIT4_0;
  } else if (t == "function.obj" || t == "autofunction.obj") {
    is_func = true;
    scope->func_type = vpiSizedFunc;
  } else if (t == "function.real" || t == "autofunction.real") {
    is_func = true;
    scope->func_type = vpiRealFunc;
  } else if (t == "function.str" || t == "autofunction.str" || t == "function.void" || t == "autofunction.void") {
    is_func = true;
    scope->func_type = vpiOtherFunc;
  } else if (t == "task" || t == "autotask") {
    scope->type_code_ = vpiTask;
  } else if (t == "fork" || t == "autofork") {
    scope->type_code_ = vpiNamedFork;
  } else if (t == "begin" || t == "autobegin") {
    scope->type_code_ = vpiNamedBegin;
  } else if (t == "generate") {
    scope->type_code_ = vpiGenScope;
  } else if (t == "package") {
    scope->type_code_ = vpiPackage;
  } else if (t == "class") {
    scope->type_code_ = vpiClassTypespec;
  } else {
    // An unknown type is reported, and the scope keeps its default type code.
    compile_error_msg("unknown scope type");
  }
  // Every function variant ends up with the single code vpiFunction; func_type carries the
  // difference.
  if (is_func) scope->type_code_ = vpiFunction;
  // Tasks, forks and begin blocks with the "auto" prefix also become automatic here, not only
  // functions.
  if (t.rfind("auto", 0) == 0) scope->automatic = true;
  scope->name = vpip_name_string(name);
  scope->def_name = vpip_name_string(def_name ? def_name : "");
  scope->file_idx = unsigned(file_idx);
  scope->lineno = unsigned(lineno);
  scope->def_file_idx = unsigned(def_file_idx);
  scope->def_lineno = unsigned(def_lineno);
  scope->cell_instance = cell_instance != 0;
  // The per-scope $time, $stime and $realtime objects point back to this scope so that they read
  // its time units.
  scope->scoped_time.scope = scope;
  scope->scoped_stime.scope = scope;
  scope->scoped_realtime.scope = scope;
  // The parent is looked up before the new scope takes its label: a scope that names itself
  // as its parent would otherwise become its own child.
  __vpiScope* sp = parent ? dynamic_cast<__vpiScope*>(qvx_lookup_handle(parent)) : nullptr;
  // The new scope becomes current even when its parent is missing, so the items that follow still
  // attach to it.
  current_scope = scope;
  compile_vpi_symbol(label, scope);
  if (parent) {
    if (!sp) {
      compile_error_msg("the parent of a scope must be declared before it");
      // Keeping it as a root leaves it reachable through root iteration; it returns before any
      // time units are copied.
      root_scopes.push_back(scope);
      return;
    }
    vpip_attach_to_scope(sp, scope);
    scope->parent = sp;
    // Children inherit the parent's timescale as it stands now; a later compile_timescale on the
    // parent does not reach children that already exist.
    scope->time_units = sp->time_units;
    scope->time_precision = sp->time_precision;
  } else {
    root_scopes.push_back(scope);
    scope->time_units = (signed char)sim_time_precision;
    scope->time_precision = (signed char)sim_time_precision;
  }
}

// Makes a scope declared earlier current again, so the declarations that follow attach to it
// instead of the last scope declared.
void compile_scope_recall(char* label) {
  auto* sp = dynamic_cast<__vpiScope*>(qvx_lookup_handle(label));
  if (!sp) {
    compile_error_msg("recall of a scope that was not declared");
    return;
  }
  current_scope = sp;
}

// Changes only the current scope; children declared after this call copy the new values.
void compile_timescale(long units, long precision) {
  if (!current_scope) {
    compile_error_msg("a timescale needs a scope");
    return;
  }
  current_scope->time_units = (signed char)units;
  current_scope->time_precision = (signed char)precision;
}

void compile_port_info(unsigned index, int direction, unsigned width, const char* name, char* net_label) {
  if (!current_scope) {
    compile_error_msg("a port needs a scope");
    return;
  }
  // The port and each of its width bit objects are attached as children of the current scope, so
  // iterating that module with vpiScope returns them too; a width of 0 creates no bits.
  auto* port = new vpiPortInfo;
  port->module = current_scope;
  port->port_index = index;
  port->direction = direction;
  port->width = width;
  port->name = name;
  // The net is resolved through functor_ref_lookup; without a label it stays null.
  if (net_label) functor_ref_lookup(&port->net, net_label);
  vpip_attach_to_current_scope(port);
  for (unsigned i = 0; i < width; i++) {
    auto* bit = new vpiPortBitInfo;
    bit->port = port;
    bit->bit_index = i;
    port->bits.push_back(bit);
    vpip_attach_to_current_scope(bit);
  }
}

void vpip_scopes_reset() {
  current_scope = nullptr;
  // The root list is handed to qvx_retire; clearing it after the move leaves it in a known empty
  // state for the next design.
  qvx_retire(std::move(root_scopes));
  root_scopes.clear();
  sim_time_precision = 0;
  file_names.clear();
  code_is_instrumented = false;
  count_vpi_scopes = 0;
}

__vpiScope* vpip_peek_current_scope() { return current_scope; }

// With no current scope, the object is not attached anywhere.
void vpip_attach_to_current_scope(vpiHandle obj) {
  if (current_scope) vpip_attach_to_scope(current_scope, obj);
}

void vpip_attach_to_scope(__vpiScope* scope, vpiHandle obj) {
  QVX_CHECK(scope);
  scope->children.push_back(obj);
}

// Climbs while the parent is automatic; for example, with current begin block B inside automatic
// task T whose parent is a module, it returns T.
__vpiScope* vpip_peek_context_scope() {
  __vpiScope* scope = current_scope;
  while (scope && scope->parent && scope->parent->is_automatic()) scope = scope->parent;
  return scope;
}

// The scope must be automatic; the returned index is the item's position plus 2, so the first item
// gets 2.
unsigned vpip_add_item_to_context(automatic_hooks_s* item, __vpiScope* scope) {
  QVX_CHECK(scope && scope->is_automatic());
  scope->auto_items.push_back(item);
  return unsigned(scope->auto_items.size() - 1 + 2);
}

// ---- time ------------------------------------------------------------------------------------

extern "C" int vpip_get_time_precision() { return sim_time_precision; }
extern "C" void vpip_set_time_precision(int pres) { sim_time_precision = pres; }

// A null scope gives one static object shared by every caller; otherwise each scope has its own
// $time and $stime objects.
vpiHandle vpip_sim_time(__vpiScope* scope, bool is_stime) {
  static __vpiSystemTime global_time;
  if (!scope) return &global_time;
  return is_stime ? &scope->scoped_stime : &scope->scoped_time;
}

// There is no null check here, so a scope is required.
vpiHandle vpip_sim_realtime(__vpiScope* scope) { return &scope->scoped_realtime; }

// Splits 64-bit ticks into 32-bit halves; for example, 0x100000005 gives high 1 and low 5.
void vpip_time_to_timestruct(s_vpi_time* ts, uint64_t ti) {
  ts->high = uint32_t(ti >> 32);
  ts->low = uint32_t(ti);
}

uint64_t vpip_timestruct_to_time(const s_vpi_time* ts) { return (uint64_t(ts->high) << 32) | ts->low; }

// Maps a handle to the scope whose timescale applies; unlisted types print an error and return
// null.
__vpiScope* vpip_timescale_scope_from_handle(vpiHandle obj) {
  switch (obj->get_type_code()) {
    case vpiMemory:
    case vpiMemoryWord:
    case vpiPartSelect: return dynamic_cast<__vpiScope*>(obj->vpi_handle(vpiScope));
    case vpiModule: return static_cast<__vpiScope*>(obj);
    case vpiNamedEvent: return static_cast<__vpiNamedEvent*>(obj)->scope;
    case vpiRealVar: return static_cast<__vpiRealVar*>(obj)->scope;
    case vpiSysTaskCall:
    case vpiSysFuncCall:
      if (auto* call = dynamic_cast<__vpiSysTaskCall*>(obj)) return call->scope;
      return nullptr;
    case vpiIntegerVar:
    case vpiNet:
    case vpiReg:
    case vpiLongIntVar:
    case vpiShortIntVar:
    case vpiIntVar:
    case vpiByteVar:
    case vpiBitVar: return static_cast<__vpiSignal*>(obj)->scope;
  }
  fprintf(stderr, "ERROR: vpip_scope_from_handle called with object handle type=%d\n", obj->get_type_code());
  return nullptr;
}

int vpip_time_units_from_handle(vpiHandle obj) {
  // A null handle, or one with no scope, uses the simulation precision, which means no scaling.
  if (!obj) return sim_time_precision;
  __vpiScope* scope = vpip_timescale_scope_from_handle(obj);
  return scope ? scope->time_units : sim_time_precision;
}

double vpip_time_to_scaled_real(uint64_t ti, __vpiScope* scope) {
  double x = double(ti);
  if (!scope) return x;
  int u = scope->time_units, p = sim_time_precision;
  // For example, ti 1500 with units -9 and precision -12 gives 1500 / 10^3 = 1.5.
  return u > p ? x / pow(10.0, u - p) : x * pow(10.0, p - u);
}

double vpip_scaled_time_from_handle(uint64_t ti, vpiHandle obj) {
  double x = double(ti);
  int u = vpip_time_units_from_handle(obj), p = sim_time_precision;
  return u > p ? x / pow(10.0, u - p) : x * pow(10.0, p - u);
}

// Scales a real value into scope precision, rounds it by adding 0.5 and truncating, then
// multiplies by 10 for each step down to the simulation precision; for example, 1.5 with units -9,
// scope precision -10 and simulation precision -12 gives 15, then 1500.
uint64_t vpip_scaled_real_to_time64(double val, __vpiScope* scope) {
  if (!scope) return uint64_t(val + 0.5);
  double v = val * pow(10.0, scope->time_units - scope->time_precision) + 0.5;
  uint64_t r = uint64_t(v);
  for (int p = scope->time_precision; p > sim_time_precision; p--) r *= 10;
  return r;
}

extern "C" void vpi_get_time(vpiHandle obj, s_vpi_time* vp) {
  if (!vp) return;
  switch (vp->type) {
    // Scaled time uses the units of the handle's scope; vpiSimTime reports raw ticks.
    case vpiScaledRealTime: vp->real = vpip_scaled_time_from_handle(schedule_simtime(), obj); break;
    case vpiSimTime: vpip_time_to_timestruct(vp, schedule_simtime()); break;
    default: fprintf(stderr, "vpi_get_time: unknown type: %d\n", vp->type); break;
  }
}

int __vpiSystemTime::vpi_get(int code) {
  switch (code) {
    // $stime is 32 bits, $realtime reports 1, and the other kinds report 64.
    case vpiSize: return kind == STIME ? 32 : kind == REALTIME ? 1 : 64;
    case vpiFuncType: return kind == REALTIME ? vpiRealFunc : vpiTimeFunc;
    case vpiAutomatic:
    case vpiSigned: return 0;
  }
  fprintf(stderr, "Code: %d\n", code);
  return vpiUndefined;
}

char* __vpiSystemTime::vpi_get_str(int code) {
  if (code == vpiName) {
    // kind indexes this array, so the entries must follow the order of the kind values.
    static const char* names[] = {"$simtime", "$time", "$stime", "$realtime"};
    return simple_set_rbuf_str(names[kind]);
  }
  fprintf(stderr, "Code: %d\n", code);
  return nullptr;
}

vpiHandle __vpiSystemTime::vpi_handle(int code) { return code == vpiScope ? scope : nullptr; }

void __vpiSystemTime::vpi_get_value(p_vpi_value vp) {
  uint64_t t = schedule_simtime();
  int p = sim_time_precision;
  int u = scope ? scope->time_units : p;
  bool integer_form = kind != REALTIME;
  // Integer forms are rounded to scope units with halves going up; for example, t 1500 with p -12
  // and u -9 gives d 1000 and rem 500, so the result is 2, while 1499 gives 1.
  if (integer_form && p < u) {
    uint64_t d = 1;
    for (int i = p; i < u; i++) d *= 10;
    uint64_t rem = t % d;
    t = t / d + (rem >= d / 2 ? 1 : 0);
  }
  // $stime keeps only the low 32 bits of the rounded time.
  uint64_t v = kind == STIME ? (t & 0xffffffffu) : t;
  char* rbuf;
  switch (vp->format) {
    case vpiObjTypeVal: vp->format = vpiTimeVal; [[fallthrough]];
    case vpiTimeVal: {
      // One static record is shared, so each call overwrites the time that an earlier caller was
      // given.
      static s_vpi_time time_rec;
      time_rec.type = vpiSimTime;
      vpip_time_to_timestruct(&time_rec, v);
      vp->value.time = &time_rec;
      break;
    }
    case vpiBinStrVal:
      rbuf = need_result_buf(128, RBUF_VAL);
      // Binary output always has 64 digits, including leading zeros.
      for (int i = 0; i < 64; i++) rbuf[i] = ((v >> (63 - i)) & 1) ? '1' : '0';
      rbuf[64] = 0;
      vp->value.str = rbuf;
      break;
    case vpiOctStrVal:
      rbuf = need_result_buf(128, RBUF_VAL);
      snprintf(rbuf, 128, "%" PRIo64, v);
      vp->value.str = rbuf;
      break;
    case vpiDecStrVal:
      rbuf = need_result_buf(128, RBUF_VAL);
      snprintf(rbuf, 128, "%" PRIu64, v);
      vp->value.str = rbuf;
      break;
    case vpiHexStrVal:
      rbuf = need_result_buf(128, RBUF_VAL);
      snprintf(rbuf, 128, "%" PRIx64, v);
      vp->value.str = rbuf;
      break;
    case vpiRealVal:
      // $realtime is scaled from the raw tick count without rounding; the other kinds give the
      // rounded integer as a double.
      vp->value.real = kind == REALTIME ? vpip_time_to_scaled_real(schedule_simtime(), scope) : double(v);
      break;
    default: fprintf(stderr, "vpi_time: unknown format: %d\n", vp->format); break;
  }
}

// ---- named events ----------------------------------------------------------------------------

int __vpiNamedEvent::vpi_get(int code) {
  if (code == vpiAutomatic) return scope && scope->is_automatic() ? 1 : 0;
  return vpiUndefined;
}

char* __vpiNamedEvent::vpi_get_str(int code) {
  if (code == vpiName) return simple_set_rbuf_str(name ? name : "");
  if (code == vpiFullName) return generic_get_str(code, scope, name, nullptr);
  return nullptr;
}

vpiHandle __vpiNamedEvent::vpi_handle(int code) {
  if (code == vpiScope) return scope;
  if (code == vpiModule) return vpip_module(scope);
  return nullptr;
}

vpiHandle vpip_make_named_event(const char* name, qvx_net_t* funct) {
  auto* obj = new __vpiNamedEvent;
  obj->name = vpip_name_string(name);
  // The event belongs to whichever scope is current when it is made, which may be null.
  obj->scope = vpip_peek_current_scope();
  obj->funct = funct;
  return obj;
}

// ---- file-line records -----------------------------------------------------------------------

int __vpiFileLine::vpi_get(int code) { return code == vpiLineNo ? int(lineno) : vpiUndefined; }

char* __vpiFileLine::vpi_get_str(int code) {
  if (code == vpiFile) return simple_set_rbuf_str(file_name_of(file_idx));
  // The description is reported only when one was given at build time; otherwise the result is
  // null.
  if (code == _vpiDescription) return has_description ? simple_set_rbuf_str(description.c_str()) : nullptr;
  return nullptr;
}

vpiHandle vpip_build_file_line(char* description, long file_idx, long lineno) {
  auto* obj = new __vpiFileLine;
  if (description) {
    obj->description = description;
    obj->has_description = true;
  }
  obj->file_idx = unsigned(file_idx);
  obj->lineno = unsigned(lineno);
  return obj;
}
