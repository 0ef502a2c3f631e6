// System task and function definitions, their call objects, and the execution of calls.

#include <cstdio>
#include <cstring>
#include <memory>

#include "../compile.h"
#include "../vthread.h"
#include "vpi_priv.h"
#include "../retire.h"

extern "C" {
// vpip_execute_vpi_call sets both before running a calltf. vpip_cur_task is cleared afterwards,
// but the thread pointer keeps its last value until the next call or vpip_systf_reset.
__vpiSysTaskCall* vpip_cur_task = nullptr;
vthread_s* vpip_current_vthread = nullptr;
}

namespace {

// Definitions live as long as the process; the table is never destroyed.
std::vector<__vpiUserSystf*>& def_table = *new std::vector<__vpiUserSystf*>;

enum problem_t { NOT_DEFINED, TASK_AS_FUNC, FUNC_AS_TASK, FUNC_AS_TASK_WARN };
// Holds one diagnostic from vpip_build_vpi_call with its file index and line.
// print_vpi_call_errors reports these later, so a whole file can be built before any errors are
// printed.
struct problem_rec {
  problem_t kind;
  std::string name;
  unsigned file_idx, lineno;
};
std::vector<problem_rec> problems;

// An index outside file_names yields "<unknown>" instead of reading past the table.
const char* file_of(unsigned idx) { return idx < file_names.size() ? file_names[idx].c_str() : "<unknown>"; }

// Call objects differ mainly by type code. Every function variant derives from sysfunc_def and
// reports vpiSysFuncCall, and vpip_execute_vpi_call uses that to decide whether a default result
// must be put.
struct systask_def : public __vpiSysTaskCall {
  int get_type_code() const override { return vpiSysTaskCall; }
};

struct sysfunc_def : public systask_def {
  int get_type_code() const override { return vpiSysFuncCall; }
};

struct sysfunc_vec4 : public sysfunc_def {
  qvx_vector4_t return_value;
  // The result starts as wid X bits and stays so until a value is put.
  explicit sysfunc_vec4(unsigned wid) : return_value(wid, BIT4_X) {}
  int vpi_get(int code) override {
    if (code == vpiSize) return int(return_value.size());
    return sysfunc_def::vpi_get(code);
  }
  // Sets put_value so vpip_execute_vpi_call does not overwrite the result with its default 0.
  // vpiScalarVal changes only bit 0. vpiIntVal sign-extends from bit 31, so -1 put into 40 bits
  // gives 40 ones. vpiTimeVal zero-fills above bit 63, and an unsupported format leaves the old
  // bits.
  vpiHandle vpi_put_value(p_vpi_value vp, int) override {
    put_value = true;
    unsigned w = return_value.size();
    switch (vp->format) {
      case vpiScalarVal:
        if (w == 0) break;
        switch (vp->value.scalar) {
          case vpi0: return_value.set_bit(0, BIT4_0); break;
          case vpi1: return_value.set_bit(0, BIT4_1); break;
          case vpiZ: return_value.set_bit(0, BIT4_Z); break;
          case vpiX: return_value.set_bit(0, BIT4_X); break;
          default: fprintf(stderr, "Unsupported value %d.\n", vp->value.scalar); break;
        }
        break;
      case vpiIntVal: {
        uint32_t v = uint32_t(vp->value.integer);
        for (unsigned i = 0; i < w; i++) return_value.set_bit(i, ((i < 32 ? v >> i : v >> 31) & 1) ? BIT4_1 : BIT4_0);
        break;
      }
      case vpiStringVal: {
        const char* s = vp->value.str;
        size_t len = strlen(s);
        // The last character fills bits 0..7, the one before it bits 8..15, and so on, with zeros
        // above the text. For "AB" in 24 bits, 'B' is the low byte, 'A' the next, and the top byte
        // is 0.
        for (unsigned i = 0; i < w; i++) {
          unsigned byte = i / 8;
          bool one = byte < len && (((unsigned char)s[len - 1 - byte] >> (i % 8)) & 1);
          return_value.set_bit(i, one ? BIT4_1 : BIT4_0);
        }
        break;
      }
      case vpiVectorVal:
        for (unsigned i = 0; i < w; i++) {
          // Bit i comes from word i/32. The aval bit becomes bit 0 of the qvx_bit4_t value and the
          // bval bit becomes bit 1.
          unsigned a = (uint32_t(vp->value.vector[i / 32].aval) >> (i % 32)) & 1;
          unsigned b = (uint32_t(vp->value.vector[i / 32].bval) >> (i % 32)) & 1;
          return_value.set_bit(i, qvx_bit4_t(a | (b << 1)));
        }
        break;
      case vpiTimeVal: {
        uint64_t t = vpip_timestruct_to_time(vp->value.time);
        for (unsigned i = 0; i < w; i++) return_value.set_bit(i, (i < 64 && ((t >> i) & 1)) ? BIT4_1 : BIT4_0);
        break;
      }
      default: fprintf(stderr, "Unsupported format %d setting sysfunc vec4 value.\n", vp->format); break;
    }
    return nullptr;
  }
  void push_result(vthread_s* thr) override { vthread_push(thr, return_value); }
};

struct sysfunc_real : public sysfunc_def {
  double return_value = 0.0;
  vpiHandle vpi_put_value(p_vpi_value vp, int) override {
    put_value = true;
    // The result is cleared first, so an unsupported format yields 0.0 rather than a stale value.
    return_value = 0.0;
    if (vp->format == vpiRealVal)
      return_value = vp->value.real;
    else
      fprintf(stderr, "Unsupported format %d.\n", vp->format);
    return nullptr;
  }
  void push_result(vthread_s* thr) override { vthread_push(thr, return_value); }
};

struct sysfunc_str : public sysfunc_def {
  std::string return_value;
  int vpi_get(int code) override {
    if (code == vpiSize) return int(return_value.size());
    return sysfunc_def::vpi_get(code);
  }
  vpiHandle vpi_put_value(p_vpi_value vp, int) override {
    put_value = true;
    // Unlike the real variant, an unsupported format keeps the previous string.
    if (vp->format == vpiStringVal)
      return_value = vp->value.str;
    else
      fprintf(stderr, "Unsupported format %d.\n", vp->format);
    return nullptr;
  }
  void push_result(vthread_s* thr) override { vthread_push(thr, return_value); }
};

// Used when a function is called as a task. The put is recorded but the value is discarded.
struct sysfunc_no : public sysfunc_def {
  vpiHandle vpi_put_value(p_vpi_value, int) override {
    put_value = true;
    return nullptr;
  }
};

// Walks def_table from next and yields only user-defined entries. When the table is exhausted it
// frees itself and returns null, so the handle must not be used after that null.
struct systf_iterator : public __vpiHandle {
  size_t next = 0;
  int get_type_code() const override { return vpiIterator; }
  vpiHandle vpi_index(int) override {
    while (next < def_table.size()) {
      __vpiUserSystf* d = def_table[next++];
      if (d->is_user_defn) return d;
    }
    vpi_free_object(this);
    return nullptr;
  }
  free_object_fun_t free_object_fun() override {
    return [](vpiHandle h) {
      delete static_cast<systf_iterator*>(h);
      return 1;
    };
  }
};

}  // namespace

// ---- call object properties ------------------------------------------------------------------

int __vpiSysTaskCall::vpi_get(int code) {
  // Time unit and precision are answered only for task calls that have a scope. Function calls and
  // unknown codes get vpiUndefined.
  switch (code) {
    case vpiLineNo: return int(lineno);
    case vpiUserDefn: return defn->is_user_defn ? 1 : 0;
    case vpiTimeUnit:
      if (get_type_code() == vpiSysTaskCall && scope) return scope->time_units;
      return vpiUndefined;
    case vpiTimePrecision:
      if (get_type_code() == vpiSysTaskCall && scope) return scope->time_precision;
      return vpiUndefined;
  }
  return vpiUndefined;
}

char* __vpiSysTaskCall::vpi_get_str(int code) {
  if (code == vpiName) return simple_set_rbuf_str(defn->name.c_str());
  if (code == vpiFile) return simple_set_rbuf_str(file_of(file_idx));
  return nullptr;
}

vpiHandle __vpiSysTaskCall::vpi_handle(int code) {
  if (code == vpiScope) return scope;
  if (code == vpiUserSystf) return defn->is_user_defn ? defn : nullptr;
  return nullptr;
}

vpiHandle __vpiSysTaskCall::vpi_iterate(int) {
  // With no arguments no iterator is made, as VPI expects for an empty set.
  if (nargs == 0) return nullptr;
  return vpip_make_iterator(nargs, args, false);
}

// ---- registration ----------------------------------------------------------------------------

extern "C" vpiHandle vpi_register_systf(const s_vpi_systf_data* ss) {
  // Only task and function definitions are accepted. The name is copied into the definition and
  // info.tfname is pointed at that copy, so the caller's string need not outlive the call. A null
  // tfname becomes an empty name. Entries are appended, so vpip_find_systf returns the earliest
  // registration for a name.
  if (ss->type != vpiSysTask && ss->type != vpiSysFunc) {
    fprintf(stderr, "Unsupported type %d.\n", ss->type);
    return nullptr;
  }
  auto* def = new __vpiUserSystf;
  def->info = *ss;
  def->name = ss->tfname ? ss->tfname : "";
  def->info.tfname = def->name.c_str();
  def->is_user_defn = true;
  def_table.push_back(def);
  return def;
}

extern "C" void vpi_get_systf_info(vpiHandle ref, p_vpi_systf_data data) {
  // Accepts a definition or a call handle; for a call, its defn is used. Nothing is written for
  // other handles, system-defined entries or a null data pointer.
  __vpiUserSystf* def = dynamic_cast<__vpiUserSystf*>(ref);
  if (!def) {
    if (auto* call = dynamic_cast<__vpiSysTaskCall*>(ref)) def = call->defn;
  }
  if (!def || !def->is_user_defn || !data) return;
  *data = def->info;
}

extern "C" vpiHandle vpip_make_systf_system_defined(vpiHandle ref) {
  // Clearing is_user_defn hides the entry from the systf iterator, from vpi_get_systf_info and
  // from a call's vpiUserSystf handle. Name lookup still finds it.
  if (auto* def = dynamic_cast<__vpiUserSystf*>(ref)) def->is_user_defn = false;
  return ref;
}

extern "C" PLI_INT32 vpi_put_userdata(vpiHandle ref, void* data) {
  // Userdata is stored per call object, not per definition, so each call site keeps its own.
  // Non-call handles return 0.
  auto* call = dynamic_cast<__vpiSysTaskCall*>(ref);
  if (!call) return 0;
  call->userdata = data;
  return 1;
}

extern "C" void* vpi_get_userdata(vpiHandle ref) {
  auto* call = dynamic_cast<__vpiSysTaskCall*>(ref);
  return call ? call->userdata : nullptr;
}

void vpip_systf_reset() {
  // The old definitions go to qvx_retire and the table is then cleared, so it is empty whatever
  // the moved-from vector holds. Queued problems and both current-call globals are dropped too.
  qvx_retire(std::move(def_table));
  def_table.clear();
  problems.clear();
  vpip_cur_task = nullptr;
  vpip_current_vthread = nullptr;
}

__vpiUserSystf* vpip_find_systf(const char* name) {
  // Linear search by exact name; the first registered match wins.
  for (__vpiUserSystf* d : def_table)
    if (d->name == name) return d;
  return nullptr;
}

vpiHandle vpip_make_systf_iterator() {
  // The iterator starts at the first user-defined entry. If there is none, including an empty
  // table, no iterator is made.
  for (size_t i = 0; i < def_table.size(); i++) {
    if (def_table[i]->is_user_defn) {
      auto* it = new systf_iterator;
      it->next = i;
      return it;
    }
  }
  return nullptr;
}

// ---- building calls --------------------------------------------------------------------------

__vpiSysTaskCall* vpip_build_vpi_call(const char* name, int val_code, unsigned return_width, qvx_net_t* fnet, bool func_as_task_err,
                                      bool func_as_task_warn, unsigned argc, vpiHandle* argv, unsigned vec4_stack,
                                      unsigned real_stack, unsigned string_stack, long file_idx, long lineno) {
  // Problems are queued and null is returned; nothing is printed here. A task given a value code
  // or fnet is rejected. A function with val_code 0 and no fnet is a function called as a task: an
  // error if func_as_task_err, otherwise a sysfunc_no with an optional warning. Negative value
  // codes choose the result type, where real and vector need no fnet but string accepts one. Any
  // other combination prints at once and is not queued.
  __vpiUserSystf* defn = vpip_find_systf(name);
  if (!defn) {
    problems.push_back({NOT_DEFINED, name, unsigned(file_idx), unsigned(lineno)});
    return nullptr;
  }
  __vpiSysTaskCall* obj = nullptr;
  if (defn->info.type == vpiSysTask) {
    if (val_code != 0 || fnet) {
      problems.push_back({TASK_AS_FUNC, name, unsigned(file_idx), unsigned(lineno)});
      return nullptr;
    }
    obj = new systask_def;
  } else if (val_code == 0 && !fnet) {
    if (func_as_task_err) {
      problems.push_back({FUNC_AS_TASK, name, unsigned(file_idx), unsigned(lineno)});
      return nullptr;
    }
    if (func_as_task_warn) problems.push_back({FUNC_AS_TASK_WARN, name, unsigned(file_idx), unsigned(lineno)});
    obj = new sysfunc_no;
  } else if (val_code == -vpiRealVal && !fnet) {
    obj = new sysfunc_real;
  } else if (val_code == -vpiVectorVal && !fnet) {
    obj = new sysfunc_vec4(return_width);
  } else if (val_code == -vpiStringVal) {
    obj = new sysfunc_str;
  } else {
    fprintf(stderr, "XXXX fnet=%p, val_code=%d\n", (void*)fnet, val_code);
    return nullptr;
  }
  // Every field is filled before compile_compiletf so the compiletf callback sees a complete call.
  // put_value starts false.
  obj->scope = vpip_peek_current_scope();
  obj->defn = defn;
  obj->fnet = fnet;
  obj->nargs = argc;
  obj->args = argv;
  obj->userdata = nullptr;
  obj->put_value = false;
  obj->vec4_stack = vec4_stack;
  obj->real_stack = real_stack;
  obj->string_stack = string_stack;
  obj->file_idx = unsigned(file_idx);
  obj->lineno = unsigned(lineno);
  compile_compiletf(obj);
  return obj;
}

void print_vpi_call_errors() {
  // Each entry is printed as file:line. The warning kind takes two lines. The list is emptied
  // afterwards, so repeating the call prints nothing already shown.
  for (const problem_rec& p : problems) {
    const char* f = file_of(p.file_idx);
    switch (p.kind) {
      case NOT_DEFINED:
        fprintf(stderr, "%s:%u: Error: System task/function %s() is not defined by any module.\n", f, p.lineno, p.name.c_str());
        break;
      case TASK_AS_FUNC:
        fprintf(stderr, "%s:%u: Error: %s() is a system task, it cannot be called as a function.\n", f, p.lineno, p.name.c_str());
        break;
      case FUNC_AS_TASK:
        fprintf(stderr, "%s:%u: Error: %s() is a system function, it cannot be called as a task.\n", f, p.lineno, p.name.c_str());
        break;
      case FUNC_AS_TASK_WARN:
        fprintf(stderr, "%s:%u: Warning: Calling system function %s() as a task.\n", f, p.lineno, p.name.c_str());
        fprintf(stderr, "%s:%u:          The functions return value will be ignored.\n", f, p.lineno);
        break;
    }
  }
  problems.clear();
  fflush(stderr);
}

void vpip_execute_vpi_call(vthread_s* thr, vpiHandle ref) {
  // The globals let VPI routines called during calltf find the current call and thread.
  // vpi_mode_flag must be NONE on entry and is CALLTF only while the callback runs.
  auto* call = static_cast<__vpiSysTaskCall*>(ref);
  vpip_current_vthread = thr;
  vpip_cur_task = call;
  if (call->defn->info.calltf) {
    QVX_CHECK(vpi_mode_flag == VPI_MODE_NONE);
    vpi_mode_flag = VPI_MODE_CALLTF;
    call->put_value = false;
    call->defn->info.calltf(call->defn->info.user_data);
    vpi_mode_flag = VPI_MODE_NONE;
    // If a function's calltf never put a value, integer 0 is put so the pushed result is defined.
    // A definition without calltf skips this and pushes the result unchanged.
    if (call->get_type_code() == vpiSysFuncCall && !call->put_value) {
      s_vpi_value val;
      val.format = vpiIntVal;
      val.value.integer = 0;
      call->vpi_put_value(&val, vpiNoDelay);
    }
  }
  // With a thread, the argument entries counted at build time are popped from the vec4, real and
  // string stacks before the result is pushed. With a null thread nothing is popped or pushed.
  if (thr) {
    if (call->vec4_stack) vthread_pop_vec4(thr, call->vec4_stack);
    if (call->real_stack) vthread_pop_real(thr, call->real_stack);
    if (call->string_stack) vthread_pop_str(thr, call->string_stack);
    call->push_result(thr);
  }
  vpip_cur_task = nullptr;
}
