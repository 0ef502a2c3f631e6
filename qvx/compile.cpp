// Loader core: symbol tables, pending references and linking, input connection, and the
// builders of code lines, system calls and threads.

#include "compile.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <unordered_map>

#include "entry.h"
#include "ops.h"
#include "retire.h"
#include "island.h"
#include "udp.h"
#include "event_fun.h"
#include "signals.h"
#include "schedule.h"
#include "vpi/vpi_array.h"
#include "vpi/vpi_priv.h"
#include "vthread.h"

extern "C" {
// The line and file of the statement being loaded, used in error messages; compile_reset clears
// them.
unsigned yyline = 0;
const char* yypath = "";
}

void yyerror(const char* msg) { fprintf(stderr, "%s:%u: %s\n", yypath, yyline, msg); }

// Counts the error and lets loading go on, so a single load can report many faults.
void compile_error_msg(const char* msg) {
  yyerror(msg);
  compile_errors += 1;
}

namespace {

// A string-keyed table where a lookup of an absent key enters it with the null value.
class symbol_table_s {
 public:
  // Looking up an absent key adds it with a null value, so even failed lookups grow the table.
  void* get(const std::string& key) {
    auto it = map_.find(key);
    if (it == map_.end()) {
      map_.emplace(key, nullptr);
      return nullptr;
    }
    return it->second;
  }
  // A later set overwrites an earlier one, so a duplicate label keeps its last definition.
  void set(const std::string& key, void* val) { map_[key] = val; }

 private:
  std::unordered_map<std::string, void*> map_;
};

// Separate label spaces for nets, VPI objects and code addresses; compile_cleanup drops all three
// once linking is done.
std::unique_ptr<symbol_table_s> sym_functors, sym_vpi, sym_codespace;
// Pending references, newest first.
resolv_list_s* resolv_list = nullptr;
// Calls whose task definition has a compiletf routine, run in this order by compile_cleanup after
// linking.
std::vector<__vpiSysTaskCall*> compiletf_list;
// Cells whose object operand must turn out to be a scope, checked once linking is done.
struct scope_operand_check {
  qvx_code_s* code;
  std::string mnemonic;
  unsigned line;
};
std::vector<scope_operand_check> scope_checks;

// What a net operand's node must provide for the instruction that names it.
enum net_need { NEED_NONE, NEED_WAITABLE, NEED_SIGNAL_VALUE, NEED_SIGNAL_FUNCTOR, NEED_FILTER };

// Opcodes not listed here put no condition on their net operand.
net_need net_operand_need(qvx_code_fun fn) {
  if (fn == &of_WAIT || fn == &of_EVCTL || fn == &of_EVCTLI || fn == &of_EVCTLS) return NEED_WAITABLE;
  if (fn == &of_LOAD_VEC4 || fn == &of_STORE_VEC4 || fn == &of_ASSIGN_VEC4D || fn == &of_ASSIGN_VEC4E ||
      fn == &of_ASSIGN_VEC4_OFF_D || fn == &of_ASSIGN_VEC4_OFF_E || fn == &of_IX_GETV || fn == &of_IX_GETV_S ||
      fn == &of_FORCE_VEC4_OFF || fn == &of_FORCE_VEC4_OFF_D)
    return NEED_SIGNAL_VALUE;
  if (fn == &of_CASSIGN_LINK || fn == &of_CASSIGN_VEC4 || fn == &of_CASSIGN_VEC4_OFF || fn == &of_CASSIGN_WR ||
      fn == &of_DEASSIGN || fn == &of_DEASSIGN_WR)
    return NEED_SIGNAL_FUNCTOR;
  if (fn == &of_FORCE_LINK || fn == &of_FORCE_VEC4 || fn == &of_FORCE_WR || fn == &of_RELEASE_NET || fn == &of_RELEASE_REG ||
      fn == &of_RELEASE_WR)
    return NEED_FILTER;
  return NEED_NONE;
}

struct net_operand_check {
  qvx_code_s* code;
  std::string mnemonic;
  unsigned line;
  net_need need;
};
std::vector<net_operand_check> net_checks;

// A null net never fits. NEED_SIGNAL_FUNCTOR needs both a signal functor and a filter that carries
// a signal value.
bool net_fits(const qvx_net_t* net, net_need need) {
  if (!net) return false;
  switch (need) {
    case NEED_WAITABLE: return net->fun && net->fun->as_waitable();
    case NEED_SIGNAL_VALUE: return net->fil && net->fil->as_signal_value();
    case NEED_SIGNAL_FUNCTOR: return net->fun && net->fun->as_signal() && net->fil && net->fil->as_signal_value();
    case NEED_FILTER: return net->fil != nullptr;
    case NEED_NONE: return true;
  }
  return true;
}

bool needs_scope_operand(qvx_code_fun fn) {
  return fn == &of_FORK || fn == &of_CALLF_VEC4 || fn == &of_CALLF_REAL || fn == &of_CALLF_STR || fn == &of_CALLF_VOID ||
         fn == &of_DISABLE || fn == &of_DISABLE_FLOW || fn == &of_ALLOC || fn == &of_FREE;
}
// Makes sure the implicit event E_0x0 is built at most once per load.
bool implicit_event_made = false;

}  // namespace

// Must run before any builder, since those use the tables without checking that they exist.
void compile_init() {
  sym_functors = std::make_unique<symbol_table_s>();
  sym_vpi = std::make_unique<symbol_table_s>();
  sym_codespace = std::make_unique<symbol_table_s>();
  codespace_init();
}

void compile_reset() {
  sym_functors.reset();
  sym_vpi.reset();
  sym_codespace.reset();
  // Pending references of an abandoned load point into its objects; they are dropped unread.
  qvx_retire(resolv_list);
  resolv_list = nullptr;
  compiletf_list.clear();
  scope_checks.clear();
  net_checks.clear();
  implicit_event_made = false;
  udp_delete_symbols();
  udp_retire_definitions();
  compile_island_cleanup();
  compile_array_cleanup();
  yyline = 0;
  yypath = "";
}

void define_functor_symbol(const std::string& label, qvx_net_t* net) { sym_functors->set(label, net); }
void compile_vpi_symbol(const std::string& label, __vpiHandle* obj) { sym_vpi->set(label, obj); }

// Returns null once the tables have been dropped; before that, a miss also adds the label to the
// table.
vpiHandle qvx_lookup_handle(const char* label) { return sym_vpi ? static_cast<vpiHandle>(sym_vpi->get(label)) : nullptr; }

// The VPI table is searched first, so a label that names a signal yields that signal's node.
// Functor labels come next, and E_0x0 last.
qvx_net_t* qvx_net_lookup(const std::string& label) {
  if (auto* vpi = static_cast<vpiHandle>(sym_vpi->get(label))) {
    switch (vpi->get_type_code()) {
      case vpiIntegerVar:
      case vpiNet:
      case vpiReg:
      case vpiLongIntVar:
      case vpiShortIntVar:
      case vpiIntVar:
      case vpiByteVar:
      case vpiBitVar: return static_cast<__vpiSignal*>(vpi)->node;
      case vpiNamedEvent: return static_cast<__vpiNamedEvent*>(vpi)->funct;
      case vpiRealVar: return static_cast<__vpiRealVar*>(vpi)->net;
      case vpiStringVar: return static_cast<__vpiStringVar*>(vpi)->net;
      default:
        // A label of another kind of object cannot stand for a net; the reference then
        // stays unresolved and is reported with the others.
        return nullptr;
    }
  }
  if (auto* net = static_cast<qvx_net_t*>(sym_functors->get(label))) return net;
  // On its first reference the implicit event is built as a named event in the current scope,
  // which must not be automatic, and is triggered at time 0.
  if (label == "E_0x0" && !implicit_event_made) {
    implicit_event_made = true;
    QVX_CHECK(!(vpip_peek_current_scope() && vpip_peek_current_scope()->is_automatic()));
    compile_named_event(label, "", true);
    qvx_net_t* net = static_cast<qvx_net_t*>(sym_functors->get(label));
    QVX_CHECK(net);
    schedule_t0_trigger(qvx_net_ptr_t(net, 0));
    return net;
  }
  return nullptr;
}

// ---- pending references ----------------------------------------------------------------------

void resolv_submit(resolv_list_s* res) {
  // Tries to resolve at once; on success the entry is deleted, otherwise it is queued for
  // compile_cleanup.
  if (res->resolve(false)) {
    delete res;
    return;
  }
  res->next = resolv_list;
  resolv_list = res;
}

namespace {

struct qvx_net_resolv_list_s : resolv_list_s {
  qvx_net_ptr_t port;
  qvx_net_resolv_list_s(std::string l, qvx_net_ptr_t p) : resolv_list_s(std::move(l)), port(p) {}
  bool resolve(bool report) override {
    qvx_net_t* tmp = qvx_net_lookup(label());
    if (tmp) {
      // Connects the node that was found to the waiting input port.
      tmp->link(port);
      return true;
    }
    if (report) fprintf(stderr, "unresolved qvx_net reference: %s\n", label().c_str());
    return false;
  }
};

struct functor_gen_resolv_list_s : resolv_list_s {
  qvx_net_t** ref;
  functor_gen_resolv_list_s(std::string l, qvx_net_t** r) : resolv_list_s(std::move(l)), ref(r) {}
  bool resolve(bool report) override {
    qvx_net_t* tmp = qvx_net_lookup(label());
    if (tmp) {
      *ref = tmp;
      return true;
    }
    if (report) fprintf(stderr, "unresolved functor reference: %s\n", label().c_str());
    return false;
  }
};

// Accepts only three label forms, and each must use the whole label. For example "W<3,r>" gives
// word 3 of type "r", and "S<2,vec4,s8>" gives a=2, signed, b=8; a letter other than s or u is
// rejected.
vpiHandle lookup_thread_reference(const std::string& label) {
  unsigned a = 0, b = 0;
  char t[4] = {0};
  char su = 0;
  int n = 0;
  const char* s = label.c_str();
  if (sscanf(s, "W<%u,%1[r]>%n", &a, t, &n) == 2 && s[n] == 0) return vpip_make_vthr_word(a, t);
  if (sscanf(s, "S<%u,str>%n", &a, &n) == 1 && s[n] == 0) return vpip_make_vthr_str_stack(a);
  if (sscanf(s, "S<%u,vec4,%c%u>%n", &a, &su, &b, &n) == 3 && s[n] == 0 && (su == 's' || su == 'u'))
    return vpip_make_vthr_vec4_stack(a, su == 's', b);
  return nullptr;
}

struct vpi_handle_resolv_list_s : resolv_list_s {
  vpiHandle* handle;
  vpi_handle_resolv_list_s(std::string l, vpiHandle* h) : resolv_list_s(std::move(l)), handle(h) {}
  bool resolve(bool report) override {
    vpiHandle val = nullptr;
    // The name "null" is recognised before the table is searched, so each lookup of it makes a new
    // null constant and stores it under the label.
    if (label() == "null") {
      val = vpip_make_null_const();
      sym_vpi->set(label(), val);
    } else {
      val = static_cast<vpiHandle>(sym_vpi->get(label()));
      if (!val) {
        // A thread reference that parses is stored in the table, so later lookups of the same
        // label find it there.
        val = lookup_thread_reference(label());
        if (val) sym_vpi->set(label(), val);
      }
    }
    if (val) {
      *handle = val;
      return true;
    }
    if (report) fprintf(stderr, "unresolved vpi name lookup: %s\n", label().c_str());
    return false;
  }
};

struct code_label_resolv_list_s : resolv_list_s {
  qvx_code_s* code;
  bool cptr2_flag;
  code_label_resolv_list_s(std::string l, qvx_code_s* c, bool f) : resolv_list_s(std::move(l)), code(c), cptr2_flag(f) {}
  bool resolve(bool report) override {
    auto* val = static_cast<qvx_code_s*>(sym_codespace->get(label()));
    if (val) {
      if (cptr2_flag)
        code->cptr2 = val;
      else
        code->cptr = val;
      return true;
    }
    if (report) fprintf(stderr, "unresolved code label: %s\n", label().c_str());
    return false;
  }
};

}  // namespace

void functor_ref_lookup(qvx_net_t** ref, const std::string& label) { resolv_submit(new functor_gen_resolv_list_s(label, ref)); }

// The four time system names are resolved at once against the current scope, except $simtime,
// which has no scope. Any other name waits for linking.
void compile_vpi_lookup(vpiHandle* objref, const std::string& label) {
  if (label == "$time") {
    *objref = vpip_sim_time(vpip_peek_current_scope(), false);
    return;
  }
  if (label == "$stime") {
    *objref = vpip_sim_time(vpip_peek_current_scope(), true);
    return;
  }
  if (label == "$realtime") {
    *objref = vpip_sim_realtime(vpip_peek_current_scope());
    return;
  }
  if (label == "$simtime") {
    *objref = vpip_sim_time(nullptr, false);
    return;
  }
  resolv_submit(new vpi_handle_resolv_list_s(label, objref));
}

void code_label_lookup(qvx_code_s* code, const std::string& label, bool cptr2) {
  resolv_submit(new code_label_resolv_list_s(label, code, cptr2));
}

void compile_compiletf(__vpiSysTaskCall* call) {
  if (call->defn->info.compiletf) compiletf_list.push_back(call);
}

// Resolves pending references, checks operand kinds, drops the symbol tables and runs the
// compiletf routines, in that order.
void compile_cleanup() {
  if (verbose_flag) {
    fprintf(stderr, " ... Linking\n");
    fflush(stderr);
  }
  // Passes repeat while they make progress; the pass after two passes that left the same
  // number of entries reports what is still unresolved.
  int last = -1, current = 0;
  for (;;) {
    resolv_list_s* tmp_list = resolv_list;
    resolv_list = nullptr;
    // Example: if passes leave 5, then 3, then 3 entries, then last=3 and current=3 before the
    // fourth pass, so that pass reports the 3 that remain and adds them to compile_errors.
    bool report = last == current;
    int nerrs = 0;
    while (tmp_list) {
      resolv_list_s* res = tmp_list;
      tmp_list = res->next;
      if (res->resolve(report)) {
        delete res;
      } else {
        res->next = resolv_list;
        resolv_list = res;
        nerrs++;
      }
    }
    if (report && nerrs) {
      fprintf(stderr, "compile_cleanup: %d unresolved items\n", nerrs);
      compile_errors += unsigned(nerrs);
      break;
    }
    if (nerrs != 0 && last != current) {
      last = current;
      current = nerrs;
      continue;
    }
    break;
  }
  // Only checked when every reference resolved: a scope operand that names another kind of
  // object would make the thread run with a wrong object.
  if (resolv_list == nullptr) {
    for (const scope_operand_check& c : scope_checks) {
      // dynamic_cast gives null for any handle that is not a scope. A %callf/vec4 operand must
      // also be a function scope, and an %alloc or %free operand must be an automatic scope.
      auto* scope = dynamic_cast<__vpiScope*>(c.code->handle);
      bool ok = scope != nullptr;
      if (ok && c.code->opcode == &of_CALLF_VEC4) ok = scope->get_type_code() == vpiFunction;
      if (ok && (c.code->opcode == &of_ALLOC || c.code->opcode == &of_FREE)) ok = scope->is_automatic();
      if (!ok) {
        fprintf(stderr, "%s:%u: the operand of %s is not a suitable scope\n", yypath, c.line, c.mnemonic.c_str());
        compile_errors += 1;
      }
    }
  }
  // Likewise a net operand must be the kind of node its instruction works on.
  if (resolv_list == nullptr) {
    for (const net_operand_check& c : net_checks) {
      if (!net_fits(c.code->net, c.need)) {
        fprintf(stderr, "%s:%u: the net operand of %s is not a suitable net\n", yypath, c.line, c.mnemonic.c_str());
        compile_errors += 1;
      }
    }
  }
  // The pending checks and references are cleared whether or not linking succeeded.
  net_checks.clear();
  scope_checks.clear();
  while (resolv_list) {
    resolv_list_s* r = resolv_list;
    resolv_list = r->next;
    delete r;
  }
  if (verbose_flag) {
    fprintf(stderr, " ... Removing symbol tables\n");
    fflush(stderr);
  }
  // After this, qvx_lookup_handle returns null, so no label can be resolved again for this load.
  sym_vpi.reset();
  sym_codespace.reset();
  sym_functors.reset();
  udp_delete_symbols();
  compile_island_cleanup();
  compile_array_cleanup();
  if (verbose_flag) {
    fprintf(stderr, " ... Compiletf functions\n");
    fflush(stderr);
  }
  // Each compiletf routine runs with the VPI mode set to compiletf and vpip_cur_task set to its
  // own call.
  QVX_CHECK(vpi_mode_flag == VPI_MODE_NONE);
  vpi_mode_flag = VPI_MODE_COMPILETF;
  for (__vpiSysTaskCall* call : compiletf_list) {
    vpip_cur_task = call;
    call->defn->info.compiletf(call->defn->info.user_data);
    vpip_cur_task = nullptr;
  }
  compiletf_list.clear();
  vpi_mode_flag = VPI_MODE_NONE;
}

// ---- input connection ------------------------------------------------------------------------

void input_connect(qvx_net_t* fdx, unsigned port, const std::string& label) {
  // A literal whose first letter is lowercase 'c' is scheduled as an initial value and any other
  // literal as a set value. Malformed eight-state and real literals are errors, and anything that
  // is not a literal is treated as a net label.
  qvx_net_ptr_t ifdx(fdx, port);
  const char* tp = label.c_str();
  if (c4string_test(tp)) {
    qvx_vector4_t tmp = c4string_to_vector4(tp);
    if (tp[0] == 'c')
      schedule_init_vector(ifdx, tmp);
    else
      schedule_set_vector(ifdx, tmp);
    return;
  }
  if ((c8string_test(tp) && !c8string_well_formed(tp)) || (crstring_test(tp) && !crstring_well_formed(tp))) {
    compile_error_msg("malformed constant input");
    return;
  }
  if (c8string_test(tp)) {
    qvx_vector8_t tmp = c8string_to_vector8(tp);
    if (tp[0] == 'c')
      schedule_init_vector(ifdx, tmp);
    else
      schedule_set_vector(ifdx, tmp);
    return;
  }
  if (crstring_test(tp)) {
    double tmp = crstring_to_double(tp);
    if (tp[0] == 'c')
      schedule_init_vector(ifdx, tmp);
    else
      schedule_set_vector(ifdx, tmp);
    return;
  }
  resolv_submit(new qvx_net_resolv_list_s(label, ifdx));
}

void inputs_connect(qvx_net_t* fdx, const std::vector<std::string>& labels) {
  // A node has at most four input ports; more labels print the first label and end the process.
  if (labels.size() > 4) {
    fprintf(stderr, "XXXX argv[0] = %s\n", labels[0].c_str());
    QVX_CHECK(labels.size() <= 4);
  }
  for (size_t i = 0; i < labels.size(); i++) {
    // An empty label leaves that port unconnected.
    if (labels[i].empty()) continue;
    input_connect(fdx, unsigned(i), labels[i]);
  }
}

// One input group node per four inputs, each a wide-functor port group of the core.
void wide_inputs_connect(qvx_wide_fun_core* core, const std::vector<std::string>& labels) {
  // Example: 10 labels make nodes at bases 0, 4 and 8, using ports 0 to 3, 0 to 3 and 0 to 1; the
  // base tells the core which group fed a value.
  for (size_t base = 0; base < labels.size(); base += 4) {
    auto* net = new qvx_net_t;
    net->fun = new qvx_wide_fun_t(core, unsigned(base));
    for (size_t i = base; i < labels.size() && i < base + 4; i++) {
      if (labels[i].empty()) continue;
      input_connect(net, unsigned(i - base), labels[i]);
    }
  }
}

// ---- code ------------------------------------------------------------------------------------

void compile_codelabel(const std::string& label) { sym_codespace->set(label, codespace_next()); }

// A label before the mnemonic names the cell about to be allocated.
void compile_code(const std::string* label, const std::string& mnem, const std::vector<comp_operand_s>& opa) {
  if (label) compile_codelabel(*label);
  const opcode_table_s* op = opcode_lookup(mnem.c_str());
  if (!op) {
    compile_error_msg("Invalid opcode");
    return;
  }
  qvx_code_s* code = codespace_allocate();
  code->opcode = op->opcode;
  if (opa.size() != op->argc) {
    compile_error_msg("operand count");
    return;
  }
  for (unsigned idx = 0; idx < op->argc; idx++) {
    const comp_operand_s& o = opa[idx];
    // The operand is range-checked as a 64-bit value before it is cut to 32 bits. RC_CODE4 allows
    // 0 to 3, and RC_WIDTH allows up to QVX_MAX_WIDTH inclusive.
    uint64_t num = o.numb;
    switch (op->argt[idx]) {
      case OA_NONE: break;
      case OA_NUMBER:
      case OA_BIT1:
      case OA_BIT2: {
        if (o.kind != comp_operand_s::NUMBER) {
          compile_error_msg("operand format");
          break;
        }
        // Flag, register and code operands index fixed arrays of the thread.
        const char* range_err = nullptr;
        switch (op->range[idx]) {
          case RC_FLAG:
            if (num >= vthread_s::FLAGS_COUNT) range_err = "flag operand out of range";
            break;
          case RC_REG:
            if (num >= vthread_s::WORDS_COUNT) range_err = "index register operand out of range";
            break;
          case RC_CODE4:
            if (num >= 4) range_err = "flag value operand out of range";
            break;
          case RC_WIDTH:
            if (num > QVX_MAX_WIDTH) range_err = "width operand out of range";
            break;
          case RC_ANY: break;
        }
        if (range_err) {
          compile_error_msg(range_err);
          break;
        }
        // OA_BIT1 and OA_BIT2 fill the two halves of the second union; OA_NUMBER fills the first.
        if (op->argt[idx] == OA_NUMBER)
          code->number = uint32_t(num);
        else if (op->argt[idx] == OA_BIT1)
          code->bit_idx[0] = uint32_t(num);
        else
          code->bit_idx[1] = uint32_t(num);
        break;
      }
      case OA_ARR_PTR:
        if (o.kind != comp_operand_s::SYMBOL) {
          compile_error_msg("operand format");
          break;
        }
        compile_array_lookup(&code->array, o.text);
        break;
      case OA_CODE_PTR:
      case OA_CODE_PTR2:
        if (o.kind != comp_operand_s::SYMBOL) {
          compile_error_msg("operand format");
          break;
        }
        // The OA_CODE_PTR2 kind makes the resolved address go into cptr2 instead of cptr.
        code_label_lookup(code, o.text, op->argt[idx] == OA_CODE_PTR2);
        break;
      case OA_FUNC_PTR:
        if (o.kind != comp_operand_s::SYMBOL) {
          compile_error_msg("operand format");
          break;
        }
        functor_ref_lookup(&code->net, o.text);
        // The net's kind can be checked only after linking, so the opcode and the current line are
        // saved for compile_cleanup.
        if (net_operand_need(op->opcode) != NEED_NONE)
          net_checks.push_back({code, mnem, yyline, net_operand_need(op->opcode)});
        break;
      case OA_FUNC_PTR2:
        if (o.kind != comp_operand_s::SYMBOL) {
          compile_error_msg("operand format");
          break;
        }
        functor_ref_lookup(&code->net2, o.text);
        break;
      case OA_VPI_PTR:
        if (o.kind != comp_operand_s::SYMBOL) {
          compile_error_msg("operand format");
          break;
        }
        compile_vpi_lookup(&code->handle, o.text);
        if (needs_scope_operand(op->opcode)) scope_checks.push_back({code, mnem, yyline});
        break;
      case OA_STRING:
        if (o.kind != comp_operand_s::STRING) {
          compile_error_msg("operand format");
          break;
        }
        // The cell keeps its own heap copy of the string.
        code->text = strdup(o.text.c_str());
        break;
    }
  }
  // Runs once all operands are stored, even when some references are still pending.
  prebuild_immediate(code);
}

void compile_file_line(const std::string* label, long file_idx, long lineno, const std::string* description) {
  if (label) compile_codelabel(*label);
  qvx_code_s* code = codespace_allocate();
  code->opcode = &of_FILE_LINE;
  // The description is copied for the call and freed right after it.
  char* desc = description ? strdup(description->c_str()) : nullptr;
  code->handle = vpip_build_file_line(desc, file_idx, lineno);
  free(desc);
  QVX_CHECK(code->handle);
  // Loading any file and line marker marks the code as instrumented.
  code_is_instrumented = true;
}

// None of the three stack counts may exceed the number of arguments.
static bool check_stack_counts(unsigned argc, unsigned vec4_stack, unsigned real_stack, unsigned string_stack) {
  if (vec4_stack > argc || real_stack > argc || string_stack > argc) {
    compile_error_msg("system call stack counts exceed its argument count");
    return false;
  }
  return true;
}

static void build_call(const std::string* label, const std::string& name, int val_type, unsigned val_wid, bool err, bool warn,
                       long file_idx, long lineno, std::vector<vpiHandle>& args, std::vector<std::string>& pending,
                       unsigned vec4_stack, unsigned real_stack, unsigned string_stack) {
  if (label) compile_codelabel(*label);
  qvx_code_s* code = codespace_allocate();
  code->opcode = &of_VPI_CALL;
  // A null handle in args marks an argument whose label, at the same index in pending, is still to
  // be looked up.
  unsigned argc = unsigned(args.size());
  if (!check_stack_counts(argc, vec4_stack, real_stack, string_stack)) {
    for (vpiHandle h : args) delete h;
    return;
  }
  // The call owns its argument array; labels still to be looked up are resolved into it
  // once the call exists, in argument order.
  vpiHandle* argv = argc ? new vpiHandle[argc] : nullptr;
  for (unsigned i = 0; i < argc; i++) argv[i] = args[i];
  __vpiSysTaskCall* call = vpip_build_vpi_call(name.c_str(), val_type, val_wid, nullptr, err, warn, argc, argv, vec4_stack,
                                               real_stack, string_stack, file_idx, lineno);
  code->handle = call;
  // If the call cannot be built, the handles and the array are freed here and one error is
  // counted.
  if (!call) {
    for (vpiHandle h : args) delete h;
    delete[] argv;
    compile_errors += 1;
    return;
  }
  for (unsigned i = 0; i < argc; i++)
    if (!argv[i]) compile_vpi_lookup(&argv[i], pending[i]);
}

void compile_vpi_call(const std::string* label, const std::string& name, bool func_as_task_err, bool func_as_task_warn,
                      long file_idx, long lineno, std::vector<vpiHandle>& args, std::vector<std::string>& pending,
                      unsigned vec4_stack, unsigned real_stack, unsigned string_stack) {
  // The task form passes value type 0 and width 0.
  build_call(label, name, 0, 0, func_as_task_err, func_as_task_warn, file_idx, lineno, args, pending, vec4_stack, real_stack,
             string_stack);
}

void compile_vpi_func_call(const std::string* label, const std::string& name, int val_type, unsigned val_wid, long file_idx,
                           long lineno, std::vector<vpiHandle>& args, std::vector<std::string>& pending, unsigned vec4_stack,
                           unsigned real_stack, unsigned string_stack) {
  // The function form always reports a function used as a task as an error, not a warning.
  build_call(label, name, val_type, val_wid, true, false, file_idx, lineno, args, pending, vec4_stack, real_stack, string_stack);
}

void compile_thread(const std::string& start_sym, const std::string* flag) {
  // The start label is read directly rather than queued, so it must already be defined when the
  // thread statement is read.
  auto* pc = static_cast<qvx_code_s*>(sym_codespace->get(start_sym));
  if (!pc) {
    // A thread without code cannot run: the design is not runnable.
    compile_error_msg("unresolved address");
    return;
  }
  if (!vpip_peek_current_scope()) {
    compile_error_msg("a thread needs a scope");
    return;
  }
  vthread_t thr = vthread_new(pc, vpip_peek_current_scope());
  // "$init" and "$final" threads go to their own schedules; "$push" schedules the thread with
  // true, and any other flag or none with false.
  if (flag && *flag == "$init")
    schedule_init_vthread(thr);
  else if (flag && *flag == "$final")
    schedule_final_vthread(thr);
  else if (flag && *flag == "$push")
    schedule_vthread(thr, 0, true);
  else
    schedule_vthread(thr, 0, false);
}
