/*
 * Declares the loader's interface to the parser of a qvx file. Builders create nets and record
 * them under labels with define_functor_symbol or compile_vpi_symbol. References to labels that
 * cannot be found yet become resolv_list_s objects, passed to resolv_submit and later asked to
 * resolve themselves. compile_design runs the parser over a path, and yyline and yypath hold the
 * position that the error reporters print.
 */
#pragma once
// The loader: symbol tables, pending references, input connection and the builders that
// the statements of a qvx file call.

#include <cstdint>
#include <string>
#include <vector>

#include "codespace.h"
#include "net.h"

// Kept as an incomplete type, because this header only passes pointers to it.
struct __vpiHandle;

extern "C" {
// Declared with C linkage, so code compiled as C can define or update the current line and path
// that yyerror prints.
extern unsigned yyline;
extern const char* yypath;
}

// Reports a loader error at the current line ("path:line: message"), counted or not.
void yyerror(const char* msg);
void compile_error_msg(const char* msg);

// A pending reference that linking resolves.
class resolv_list_s {
 public:
  // Takes the label by value and moves it in, so a caller passing a temporary pays no copy.
  explicit resolv_list_s(std::string label) : label_(std::move(label)) {}
  virtual ~resolv_list_s() = default;
  // Each kind of pending reference implements its own lookup here and returns a bool result; the
  // report flag is passed through to that implementation.
  virtual bool resolve(bool report) = 0;
  const std::string& label() const { return label_; }
  // Intrusive link that chains pending references into a singly linked list; it starts as nullptr,
  // which ends the chain.
  resolv_list_s* next = nullptr;

 private:
  std::string label_;
};

void compile_init();
// Forgets the loader state of a finished design (symbol tables, pending references).
void compile_reset();
void compile_cleanup();
// Accepts a raw pointer to a pending reference to be resolved later.
void resolv_submit(resolv_list_s* res);

// Binds a label to a net so that later lookups by that label find it.
void define_functor_symbol(const std::string& label, qvx_net_t* net);
void compile_vpi_symbol(const std::string& label, __vpiHandle* obj);
qvx_net_t* qvx_net_lookup(const std::string& label);
// The pointer-to-pointer form lets the lookup write the found net into the caller's own slot
// instead of returning it.
void functor_ref_lookup(qvx_net_t** ref, const std::string& label);
void compile_vpi_lookup(__vpiHandle** objref, const std::string& label);
void code_label_lookup(qvx_code_s* code, const std::string& label, bool cptr2);
void compile_compiletf(struct __vpiSysTaskCall* call);

// Input connection.
void input_connect(qvx_net_t* fdx, unsigned port, const std::string& label);
// One label per input; the concatenation builders reject more than four labels and the
// substitution builder more than two before calling this.
void inputs_connect(qvx_net_t* fdx, const std::vector<std::string>& labels);
qvx_net_t* create_constant_node(const std::string& label);
class qvx_wide_fun_core;
// The wide-function counterpart of inputs_connect, working on the core object that is only
// forward-declared here.
void wide_inputs_connect(qvx_wide_fun_core* core, const std::vector<std::string>& labels);

// Operands of an instruction line.
struct comp_operand_s {
  // kind tells which field carries the operand: numb for NUMBER, text for SYMBOL and STRING.
  enum kind_t { NUMBER, SYMBOL, STRING } kind;
  uint64_t numb = 0;
  std::string text;
};

// Builds one instruction from a mnemonic and its parsed operands, with an optional label passed as
// a pointer.
void compile_code(const std::string* label, const std::string& mnem, const std::vector<comp_operand_s>& opa);
void compile_codelabel(const std::string& label);
void compile_file_line(const std::string* label, long file_idx, long lineno, const std::string* description);
void compile_vpi_call(const std::string* label, const std::string& name, bool func_as_task_err, bool func_as_task_warn,
                      long file_idx, long lineno, std::vector<__vpiHandle*>& args, std::vector<std::string>& pending,
                      unsigned vec4_stack, unsigned real_stack, unsigned string_stack);
void compile_vpi_func_call(const std::string* label, const std::string& name, int val_type, unsigned val_wid, long file_idx,
                           long lineno, std::vector<__vpiHandle*>& args, std::vector<std::string>& pending, unsigned vec4_stack,
                           unsigned real_stack, unsigned string_stack);
void compile_thread(const std::string& start_sym, const std::string* flag);

// Data builders.
void compile_variable(const std::string& label, const std::string& name, int msb, int lsb, int vpi_type_code, bool signed_flag,
                      bool local_flag);
void compile_var_real(const std::string& label, const std::string& name);
void compile_var_string(const std::string& label, const std::string& name);
void compile_net(const std::string& label, const std::string& name, int msb, int lsb, int vpi_type_code, bool signed_flag,
                 bool local_flag, const std::vector<std::string>& inputs);
void compile_net_real(const std::string& label, const std::string& name, int msb, int lsb, bool local_flag,
                      const std::vector<std::string>& inputs);
void compile_param_logic(const std::string& label, const std::string& name, const std::string& value, bool signed_flag,
                         bool local_flag, long file_idx, long lineno);
void compile_param_string(const std::string& label, const std::string& name, const std::string& value, bool local_flag,
                          long file_idx, long lineno);
void compile_param_real(const std::string& label, const std::string& name, const std::string& value, bool local_flag,
                        long file_idx, long lineno);

// The parser entry (returns 0 accepted, 1 syntax error).
int compile_design(const char* path);
void verify_version(const std::string& version, const std::string* text);
void set_delay_selection(const std::string& value);
