/*
 * Declares the run time's VPI object model and the services around it. Every VPI object derives
 * from __vpiHandle, whose virtual methods stand for the VPI calls made on a handle. Each concrete
 * class reports its object kind through get_type_code and overrides only the calls it answers.
 * Scopes hold their children and three embedded time objects. Parameter classes reuse the constant
 * classes and add naming through vpip_param_info, and system task calls bind a scope, a definition
 * and argument handles. The free functions that follow are entry points used by the loader, the
 * engine and the reset path.
 */
#pragma once
// The VPI object model of the run time: the handle base with its virtual operations, and
// the handle classes of scopes, signals, constants, parameters, time objects, system task
// calls and callbacks, plus the services the loader and the engine call.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "../net.h"
#include "../schedule.h"
#include "../values.h"
#include "vpi_user.h"

class vthread_s;

// vpi_mode_flag holds one of these; vpip_load_module sets REGISTER while a module's start-up
// routines run and NONE afterwards.
enum vpi_mode_t { VPI_MODE_NONE = 0, VPI_MODE_REGISTER = 1, VPI_MODE_COMPILETF = 2, VPI_MODE_CALLTF = 3, VPI_MODE_RWSYNC = 4, VPI_MODE_ROSYNC = 5 };

// Run-time-specific property and object codes.
#define _vpiNexusId 0x1000000
// Property and type codes private to this run time, numbered consecutively from _vpiNexusId;
// __vpiFileLine reports _vpiFileLine as its type code.
#define _vpiValueSource 0x1000001
#define _vpiDelaySelection 0x1000002
#define _vpiFileLine 0x1000003
#define _vpiDescription 0x1000004

extern "C" {
extern int vpi_mode_flag;
// When non-null, vpi_mcd_open and vpi_mcd_vprintf write one line to it per call.
extern FILE* vpi_trace;
extern int vpip_delay_selection;
// When true, channel 1 output skips stdout but still reaches the log file.
extern bool vpip_mcd0_disable;
extern vthread_s* vpip_current_vthread;
extern unsigned long count_vpi_nets, count_vpi_scopes;
extern bool code_is_instrumented;
}
extern std::vector<std::string> file_names;

// get_type_code is the only pure virtual, so each concrete class must name its object kind. Every
// other call has a base definition to fall back on.
struct __vpiHandle {
  typedef int (*free_object_fun_t)(vpiHandle);
  __vpiHandle() = default;
  // Virtual, so deleting through a vpiHandle runs the derived destructor.
  virtual ~__vpiHandle();
  virtual int get_type_code() const = 0;
  virtual int vpi_get(int code);
  virtual int64_t vpi_get64(int code);
  virtual char* vpi_get_str(int code);
  virtual void vpi_get_value(p_vpi_value val);
  virtual vpiHandle vpi_put_value(p_vpi_value val, int flags);
  virtual vpiHandle vpi_handle(int code);
  virtual vpiHandle vpi_iterate(int code);
  virtual vpiHandle vpi_index(int idx);
  virtual void vpi_get_delays(p_vpi_delay del);
  virtual void vpi_put_delays(p_vpi_delay del);
  // Lets a class choose the routine that releases it; __vpiIterator and __vpiStringConstTEMP
  // replace it.
  virtual free_object_fun_t free_object_fun();
};

struct __vpiIterator : public __vpiHandle {
  int get_type_code() const override { return vpiIterator; }
  free_object_fun_t free_object_fun() override;
  // Points at nargs handles, as passed to vpip_make_iterator together with free_args_flag.
  vpiHandle* args = nullptr;
  unsigned nargs = 0;
  unsigned next = 0;
  bool free_args_flag = false;
};
vpiHandle vpip_make_iterator(unsigned nargs, vpiHandle* args, bool free_args_flag);

// ---- time objects ----
struct __vpiScope;
// Reports vpiSysFuncCall as its type; kind selects which of the four time forms it stands for,
// SIMTIME by default.
struct __vpiSystemTime : public __vpiHandle {
  enum kind_t { SIMTIME, TIME, STIME, REALTIME };
  explicit __vpiSystemTime(kind_t k = SIMTIME) : kind(k) {}
  int get_type_code() const override { return vpiSysFuncCall; }
  int vpi_get(int code) override;
  char* vpi_get_str(int code) override;
  void vpi_get_value(p_vpi_value val) override;
  vpiHandle vpi_handle(int code) override;
  kind_t kind;
  __vpiScope* scope = nullptr;
};

// ---- scopes ----
struct __vpiScope : public __vpiHandle {
  int get_type_code() const override { return type_code_; }
  int vpi_get(int code) override;
  char* vpi_get_str(int code) override;
  vpiHandle vpi_handle(int code) override;
  vpiHandle vpi_iterate(int code) override;
  bool is_automatic() const { return automatic; }
  std::string full_name() const;

  // get_type_code returns this field, so the reported kind is set per object rather than per
  // class, vpiModule by default.
  int type_code_ = vpiModule;
  __vpiScope* parent = nullptr;
  unsigned file_idx = 0, lineno = 0, def_file_idx = 0, def_lineno = 0;
  bool cell_instance = false;
  // Each scope embeds one time object each for TIME, STIME and REALTIME, so these objects live
  // exactly as long as the scope.
  __vpiSystemTime scoped_time{__vpiSystemTime::TIME};
  __vpiSystemTime scoped_stime{__vpiSystemTime::STIME};
  __vpiSystemTime scoped_realtime{__vpiSystemTime::REALTIME};
  // vpi_handle_by_name walks this list to descend the scope tree.
  std::vector<vpiHandle> children;
  std::vector<automatic_hooks_s*> auto_items;
  qvx_context_t live_contexts = nullptr, free_contexts = nullptr;
  std::set<vthread_s*> threads;
  signed char time_units = 0, time_precision = 0;
  // Both names start as empty strings rather than null.
  const char* name = "";
  const char* def_name = "";
  bool automatic = false;
  // Function scopes only.
  int func_type = 0;
  unsigned func_width = 0;
  qvx_bit4_t func_init_bit = BIT4_0;
};

void compile_scope_decl(char* label, char* type, char* name, char* def_name, char* parent, long file_idx, long lineno,
                        long def_file_idx, long def_lineno, long cell_instance);
void compile_scope_recall(char* label);
void compile_timescale(long units, long precision);
void compile_port_info(unsigned index, int direction, unsigned width, const char* name, char* net_label);
__vpiScope* vpip_peek_current_scope();
void vpip_attach_to_current_scope(vpiHandle obj);
void vpip_attach_to_scope(__vpiScope* scope, vpiHandle obj);
__vpiScope* vpip_peek_context_scope();
unsigned vpip_add_item_to_context(automatic_hooks_s* item, __vpiScope* scope);
vpiHandle vpip_make_root_iterator(int type);
const std::vector<vpiHandle>& vpip_root_scopes();
vpiHandle vpip_module(__vpiScope* scope);

// ---- constants and parameters ----
struct __vpiStringConst : public __vpiHandle {
  __vpiStringConst(char* text, unsigned len);
  ~__vpiStringConst() override;
  int get_type_code() const override { return vpiConstant; }
  int vpi_get(int code) override;
  void vpi_get_value(p_vpi_value val) override;
  char* text;
  unsigned length;
};
// Differs from its base only in free_object_fun.
struct __vpiStringConstTEMP : public __vpiStringConst {
  using __vpiStringConst::__vpiStringConst;
  free_object_fun_t free_object_fun() override;
};
struct __vpiBinaryConst : public __vpiHandle {
  int get_type_code() const override { return vpiConstant; }
  int vpi_get(int code) override;
  void vpi_get_value(p_vpi_value val) override;
  qvx_vector4_t value;
  bool signed_flag = false;
};
struct __vpiDecConst : public __vpiHandle {
  explicit __vpiDecConst(int v = 0) : value(v) {}
  int get_type_code() const override { return vpiConstant; }
  int vpi_get(int code) override;
  void vpi_get_value(p_vpi_value val) override;
  int value;
};
struct __vpiRealConst : public __vpiHandle {
  explicit __vpiRealConst(double v = 0) : value(v) {}
  int get_type_code() const override { return vpiConstant; }
  int vpi_get(int code) override;
  void vpi_get_value(p_vpi_value val) override;
  double value;
};
struct __vpiNullConst : public __vpiHandle {
  int get_type_code() const override { return vpiConstant; }
  int vpi_get(int code) override;
  void vpi_get_value(p_vpi_value val) override;
};
// The naming part shared by the three parameter kinds.
struct vpip_param_info {
  __vpiScope* scope = nullptr;
  std::string param_name;
  bool local_flag = false;
  int file_idx = 0, lineno = 0;
};
// The using-declaration gives it the string constant's constructor and value handling. It reports
// vpiParameter and adds the name, scope and location from vpip_param_info; the binary and real
// parameters follow the same pattern.
struct __vpiStringParam : public __vpiStringConst, vpip_param_info {
  using __vpiStringConst::__vpiStringConst;
  int get_type_code() const override { return vpiParameter; }
  int vpi_get(int code) override;
  char* vpi_get_str(int code) override;
  vpiHandle vpi_handle(int code) override;
};
struct __vpiBinaryParam : public __vpiBinaryConst, vpip_param_info {
  int get_type_code() const override { return vpiParameter; }
  int vpi_get(int code) override;
  char* vpi_get_str(int code) override;
  vpiHandle vpi_handle(int code) override;
};
struct __vpiRealParam : public __vpiRealConst, vpip_param_info {
  int get_type_code() const override { return vpiParameter; }
  int vpi_get(int code) override;
  char* vpi_get_str(int code) override;
  vpiHandle vpi_handle(int code) override;
};

vpiHandle vpip_make_string_const(char* text, bool persistent = true);
vpiHandle vpip_make_string_param(const char* name, char* text, bool local_flag, long file_idx, long lineno);
vpiHandle vpip_make_binary_const(unsigned width, const char* text);
vpiHandle vpip_make_binary_param(const char* name, const qvx_vector4_t& bits, bool signed_flag, bool local_flag, long file_idx,
                                 long lineno);
vpiHandle vpip_make_real_const(double value);
vpiHandle vpip_make_real_param(const char* name, double value, bool local_flag, long file_idx, long lineno);
vpiHandle vpip_make_null_const();
qvx_vector4_t vector4_from_text(const char* text, unsigned width);

// ---- signals ----
struct __vpiSignal : public __vpiHandle {
  int get_type_code() const override { return type_code_; }
  int vpi_get(int code) override;
  int64_t vpi_get64(int code) override;
  char* vpi_get_str(int code) override;
  void vpi_get_value(p_vpi_value val) override;
  vpiHandle vpi_put_value(p_vpi_value val, int flags) override;
  vpiHandle vpi_handle(int code) override;
  vpiHandle vpi_index(int idx) override;
  unsigned width() const;
  vpiHandle get_index(int idx);

  // get_type_code returns this field, vpiReg by default, so one class serves several signal kinds.
  int type_code_ = vpiReg;
  // This first use also declares struct __vpiBit.
  struct __vpiBit* bits = nullptr;
  __vpiScope* scope = nullptr;
  const char* name = nullptr;
  // The bounds are held as decimal-constant handles rather than plain ints.
  __vpiDecConst msb, lsb;
  bool is_signed = false;
  qvx_net_t* node = nullptr;
};
vpiHandle vpip_make_var4(const char* name, int msb, int lsb, bool is_signed, qvx_net_t* net);
vpiHandle vpip_make_int4(const char* name, int msb, int lsb, qvx_net_t* net);
vpiHandle vpip_make_int2(const char* name, int msb, int lsb, bool is_signed, qvx_net_t* net);
// This maker and vpip_make_real_net take the scope as an argument; the other signal makers do not.
vpiHandle vpip_make_net4(__vpiScope* scope, const char* name, int msb, int lsb, bool is_signed, qvx_net_t* net);
qvx_vector4_t vec4_from_vpi_value(p_vpi_value vp, unsigned width);

struct __vpiRealVar : public __vpiHandle {
  int get_type_code() const override { return vpiRealVar; }
  int vpi_get(int code) override;
  char* vpi_get_str(int code) override;
  void vpi_get_value(p_vpi_value val) override;
  vpiHandle vpi_put_value(p_vpi_value val, int flags) override;
  vpiHandle vpi_handle(int code) override;
  __vpiScope* scope = nullptr;
  const char* name = nullptr;
  qvx_net_t* net = nullptr;
  bool is_net = false;
};
vpiHandle vpip_make_real_var(const char* name, qvx_net_t* net);
vpiHandle vpip_make_real_net(__vpiScope* scope, const char* name, qvx_net_t* net);

struct __vpiStringVar : public __vpiHandle {
  int get_type_code() const override { return vpiStringVar; }
  int vpi_get(int code) override;
  void vpi_get_value(p_vpi_value val) override;
  vpiHandle vpi_put_value(p_vpi_value val, int flags) override;
  __vpiScope* scope = nullptr;
  const char* name = nullptr;
  qvx_net_t* net = nullptr;
};
vpiHandle vpip_make_string_var(const char* name, qvx_net_t* net);

struct __vpiNamedEvent : public __vpiHandle {
  int get_type_code() const override { return vpiNamedEvent; }
  int vpi_get(int code) override;
  char* vpi_get_str(int code) override;
  vpiHandle vpi_handle(int code) override;
  void run_vpi_callbacks();
  __vpiScope* scope = nullptr;
  const char* name = nullptr;
  qvx_net_t* funct = nullptr;
  value_callback* callbacks = nullptr;
};
vpiHandle vpip_make_named_event(const char* name, qvx_net_t* funct);

struct __vpiFileLine : public __vpiHandle {
  int get_type_code() const override { return _vpiFileLine; }
  int vpi_get(int code) override;
  char* vpi_get_str(int code) override;
  std::string description;
  bool has_description = false;
  unsigned file_idx = 0, lineno = 0;
};
vpiHandle vpip_build_file_line(char* description, long file_idx, long lineno);

// Handles that read a value from the calling thread's stacks.
vpiHandle vpip_make_vthr_vec4_stack(unsigned depth, bool is_signed, unsigned wid);
vpiHandle vpip_make_vthr_str_stack(unsigned depth);
vpiHandle vpip_make_vthr_word(unsigned base, const char* type);

// ---- value formats and text conversions ----
enum vpi_rbuf_t { RBUF_VAL = 0, RBUF_STR = 1, RBUF_DEL = 2 };
char* need_result_buf(unsigned cnt, vpi_rbuf_t type);
char* simple_set_rbuf_str(const char* s1);
char* generic_get_str(int code, vpiHandle ref, const char* name, const char* index);
void vpip_vec4_get_value(const qvx_vector4_t& word_val, unsigned width, bool signed_flag, p_vpi_value vp);
void vpip_vec2_get_value(const qvx_vector2_t& word_val, unsigned width, bool signed_flag, p_vpi_value vp);
void vpip_real_get_value(double real, p_vpi_value vp);
double real_from_vpi_value(p_vpi_value vp);
void vpip_string_get_value(const std::string& val, p_vpi_value vp);
void vpip_bin_str_to_vec4(qvx_vector4_t& vec4, const char* buf);
void vpip_oct_str_to_vec4(qvx_vector4_t& val, const char* str);
void vpip_dec_str_to_vec4(qvx_vector4_t& vec, const char* buf);
void vpip_hex_str_to_vec4(qvx_vector4_t& val, const char* str);
void vpip_vec4_to_oct_str(const qvx_vector4_t& bits, char* buf, unsigned nbuf);
void vpip_vec4_to_hex_str(const qvx_vector4_t& bits, char* buf, unsigned nbuf);
void vpip_vec4_to_dec_str(const qvx_vector4_t& bits, char* buf, unsigned nbuf, int signed_flag);
// C linkage; this routine is also an entry of vpi_routines.
extern "C" void vpip_format_strength(char* str, s_vpi_value* value, unsigned idx);

// ---- time ----
extern "C" {
int vpip_get_time_precision();
void vpip_set_time_precision(int pres);
}
vpiHandle vpip_sim_time(__vpiScope* scope, bool is_stime);
vpiHandle vpip_sim_realtime(__vpiScope* scope);
__vpiScope* vpip_timescale_scope_from_handle(vpiHandle obj);
int vpip_time_units_from_handle(vpiHandle obj);
double vpip_scaled_time_from_handle(uint64_t ti, vpiHandle obj);
double vpip_time_to_scaled_real(uint64_t ti, __vpiScope* scope);
uint64_t vpip_scaled_real_to_time64(double val, __vpiScope* scope);
void vpip_time_to_timestruct(s_vpi_time* ts, uint64_t ti);
uint64_t vpip_timestruct_to_time(const s_vpi_time* ts);

// ---- system tasks ----
struct __vpiUserSystf : public __vpiHandle {
  int get_type_code() const override { return vpiUserSystf; }
  s_vpi_systf_data info{};
  std::string name;
  bool is_user_defn = true;
};

// Provides no get_type_code, so it stays abstract and only derived classes can be created.
struct __vpiSysTaskCall : public __vpiHandle {
  int vpi_get(int code) override;
  char* vpi_get_str(int code) override;
  vpiHandle vpi_handle(int code) override;
  vpiHandle vpi_iterate(int code) override;
  __vpiScope* scope = nullptr;
  __vpiUserSystf* defn = nullptr;
  unsigned nargs = 0;
  vpiHandle* args = nullptr;
  unsigned vec4_stack = 0, real_stack = 0, string_stack = 0;
  void* userdata = nullptr;
  qvx_net_t* fnet = nullptr;
  unsigned file_idx = 0, lineno = 0;
  bool put_value = false;
  // Pushes the call's result on the thread's stack after the run (functions only).
  virtual void push_result(vthread_s*) {}
};

extern "C" {
extern __vpiSysTaskCall* vpip_cur_task;
vpiHandle vpip_make_systf_system_defined(vpiHandle ref);
}
__vpiUserSystf* vpip_find_systf(const char* name);
vpiHandle vpip_make_systf_iterator();
__vpiSysTaskCall* vpip_build_vpi_call(const char* name, int val_code, unsigned return_width, qvx_net_t* fnet, bool func_as_task_err,
                                      bool func_as_task_warn, unsigned argc, vpiHandle* argv, unsigned vec4_stack,
                                      unsigned real_stack, unsigned string_stack, long file_idx, long lineno);
void print_vpi_call_errors();
void vpip_execute_vpi_call(vthread_s* thr, vpiHandle ref);

// ---- callbacks ----
struct __vpiCallback : public __vpiHandle {
  int get_type_code() const override { return vpiCallback; }
  __vpiCallback* next = nullptr;
  s_cb_data cb_data{};
};

// Adds storage for a time and a value; test_value_callback_ready returns true unless a subclass
// overrides it.
class value_callback : public __vpiCallback {
 public:
  explicit value_callback(p_cb_data data);
  virtual bool test_value_callback_ready() { return true; }
  s_vpi_time cb_time{};
  s_vpi_value cb_value{};
  value_callback* next_vc = nullptr;
};

void vpiEndOfCompile();
void vpiStartOfSim();
void vpiNextSimTime();
void vpiPostsim();
int callback_execute(__vpiCallback* cur);

// ---- modules and output ----
extern "C" {
// vpip_mcd_rawwrite, vpip_count_drivers and vpip_calc_clog2 also appear in vpi_routines, so
// modules reach them through that record.
void vpip_clear_module_paths();
void vpip_add_module_path(const char* path);
void vpip_mcd_rawwrite(PLI_UINT32 mcd, const char* buf, size_t count);
PLI_INT32 vpip_count_drivers(vpiHandle ref, unsigned idx, unsigned counts[4]);
PLI_INT32 vpip_calc_clog2(vpiHandle arg);
}
// Does nothing once vpip_clear_module_paths has run. Otherwise it appends the environment
// directories, then the lib/qbl default, and ends the process if the executable path has fewer
// than two slashes.
void vpip_add_env_and_default_module_paths();
// A bare name needs the search path set first; a name containing a slash is used as a path.
void vpip_load_module(const char* name);
void load_module_delete();
// Builds the channel tables and makes the given file receive a copy of channel 1 output; a null
// log means no copy.
void vpip_mcd_init(FILE* log);
void vpi_set_vlog_info(int argc, char** argv);
void qvx_vpi_init();
// Return the VPI layer to its state before initialisation, so that another design can be
// loaded in the same process: callbacks, channels, scopes, system task definitions, modules.
void vpip_reset();
void vpip_callbacks_reset();
// Closes channels 1 to 30 and descriptors from 3 up, forgets the log file without closing it, and
// clears vpip_mcd0_disable.
void vpip_mcd_reset();
void vpip_scopes_reset();
void vpip_systf_reset();
// Clears the directories and the cleared flag but leaves loaded libraries open; load_module_delete
// closes those.
void vpip_reset_module_paths();

// Name pools.
const char* vpip_name_string(const char* str);
const char* vpip_string(const char* str);

// Handle lookup of the loader (defined with the symbol tables).
vpiHandle qvx_lookup_handle(const char* label);
