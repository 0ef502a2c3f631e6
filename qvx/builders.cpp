// Loader builders of variables, nets and parameters.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "compile.h"
#include "schedule.h"
#include "signals.h"
#include "vpi/vpi_priv.h"

// Reports true only when a current scope exists and is automatic; with no current scope it reports
// false, so callers build the static form of the object.
static bool in_automatic_scope() {
  __vpiScope* sc = vpip_peek_current_scope();
  return sc && sc->is_automatic();
}

// Counts the bits between the bounds in either order: msb=7, lsb=0 gives 8, msb=0, lsb=7 also
// gives 8, and equal bounds give 1.
static unsigned width_of(int msb, int lsb) { return unsigned(msb >= lsb ? msb - lsb : lsb - msb) + 1; }

// Builds the net of a variable, registers it under its label and, unless it is local, makes its
// VPI object in the current scope. In an automatic scope one object serves as both functor and
// filter; in a static scope a separate wire holds the value and the functor reaches it through
// plain_wire.
void compile_variable(const std::string& label, const std::string& name, int msb, int lsb, int vpi_type_code, bool signed_flag,
                      bool local_flag) {
  // A local variable gets no VPI object, so it may be built outside any scope.
  if (!vpip_peek_current_scope() && !local_flag) {
    compile_error_msg("a variable needs a scope");
    return;
  }
  unsigned wid = width_of(msb, lsb);
  // Only vpiIntVar variables start at 0; vpiReg and vpiIntegerVar start at X.
  qvx_bit4_t init = vpi_type_code == vpiIntVar ? BIT4_0 : BIT4_X;
  auto* net = new qvx_net_t;
  qvx_wire_vec4* fil = nullptr;
  if (in_automatic_scope()) {
    auto* fun = new qvx_fun_signal4_aa(wid, init);
    net->fun = fun;
    net->fil = fun;
  } else {
    fil = new qvx_wire_vec4(wid, init);
    net->fil = fil;
    // The functor starts at X while the wire starts at the variable's own initial value.
    auto* fun = new qvx_fun_signal4_sa(wid, BIT4_X);
    fun->plain_wire = fil;
    net->fun = fun;
  }
  define_functor_symbol(label, net);
  if (!local_flag) {
    vpiHandle obj = nullptr;
    // Only these three type codes are accepted; any other prints a message and ends the process
    // through QVX_CHECK.
    switch (vpi_type_code) {
      case vpiReg: obj = vpip_make_var4(name.c_str(), msb, lsb, signed_flag, net); break;
      case vpiIntVar: obj = vpip_make_int2(name.c_str(), msb, lsb, signed_flag, net); break;
      case vpiIntegerVar: obj = vpip_make_int4(name.c_str(), msb, lsb, net); break;
      default:
        fprintf(stderr, "internal error: %s: vpi_type_code=%d\n", name.c_str(), vpi_type_code);
        QVX_CHECK(0);
    }
    compile_vpi_symbol(label, obj);
    vpip_attach_to_current_scope(obj);
  }
  // fil is set only on the static path, so automatic variables get no initial value scheduled.
  if (!fil) return;
  qvx_vector4_t tmp;
  // Reads the wire's starting value, every bit equal to init, and schedules it at port 0 of the
  // net as its initial value.
  fil->vec4_value(tmp);
  schedule_init_vector(qvx_net_ptr_t(net, 0), tmp);
}

// Works like compile_variable for a real variable, but it has no local form and no scope check, so
// a VPI object is always made. Only the static form gets an initial 0.0.
void compile_var_real(const std::string& label, const std::string& name) {
  auto* net = new qvx_net_t;
  bool automatic = in_automatic_scope();
  if (automatic) {
    auto* fun = new qvx_fun_signal_real_aa;
    net->fun = fun;
    net->fil = fun;
  } else {
    net->fil = new qvx_wire_real;
    net->fun = new qvx_fun_signal_real_sa;
  }
  define_functor_symbol(label, net);
  vpiHandle obj = vpip_make_real_var(name.c_str(), net);
  compile_vpi_symbol(label, obj);
  vpip_attach_to_current_scope(obj);
  if (!automatic) schedule_init_vector(qvx_net_ptr_t(net, 0), 0.0);
}

void compile_var_string(const std::string& label, const std::string& name) {
  auto* net = new qvx_net_t;
  if (in_automatic_scope()) {
    auto* fun = new qvx_fun_signal_string_aa;
    net->fun = fun;
    net->fil = fun;
  } else {
    // A static string variable gets a functor but no filter, and no initial value is scheduled for
    // it.
    net->fun = new qvx_fun_signal_string_sa;
  }
  define_functor_symbol(label, net);
  vpiHandle obj = vpip_make_string_var(name.c_str(), net);
  compile_vpi_symbol(label, obj);
  vpip_attach_to_current_scope(obj);
}

// Returns nullptr unless the label is a constant literal, so the caller can go on to treat it as a
// reference. Otherwise it builds a new node driven by a buffer and schedules the literal once as
// that node's initial output.
qvx_net_t* create_constant_node(const std::string& label) {
  const char* tp = label.c_str();
  if (!c4string_test(tp) && !c8string_well_formed(tp) && !crstring_well_formed(tp)) return nullptr;
  auto* net = new qvx_net_t;
  net->fun = new qvx_fun_bufz(net);
  qvx_net_ptr_t ptr(net, 0);
  // The literal kinds are tried in the same order as the test above: four-state first, then
  // eight-state, then real.
  if (c4string_test(tp))
    schedule_init_vector(ptr, c4string_to_vector4(tp));
  else if (c8string_test(tp))
    schedule_init_vector(ptr, c8string_to_vector8(tp));
  else
    schedule_init_vector(ptr, crstring_to_double(tp));
  return net;
}

namespace {

// Finishes a net statement once the node that drives it is known.
struct net_statement {
  std::string label, name;
  __vpiScope* scope;
  int msb, lsb, type_code;
  bool signed_flag, local_flag, is_real;

  // Gives the driving node a wire filter unless it already has a filter that is a wire. It then
  // registers the label and, for a non-local net, makes the VPI net in the scope that was current
  // when the statement was read.
  void finish(qvx_net_t* node) const {
    if (is_real) {
      if (!node->fil || !node->fil->as_wire()) node->fil = new qvx_wire_real;
    } else if (!node->fil || !node->fil->as_wire()) {
      unsigned wid = width_of(msb, lsb);
      // vpiReg gives a four-state wire starting at Z, vpiIntVar a four-state wire starting at 0,
      // and -vpiReg an eight-state wire; any other code ends the process.
      switch (type_code) {
        case vpiReg: node->fil = new qvx_wire_vec4(wid, BIT4_Z); break;
        case vpiIntVar: node->fil = new qvx_wire_vec4(wid, BIT4_0); break;
        case -vpiReg: node->fil = new qvx_wire_vec8(wid); break;
        default: QVX_CHECK(0 && "vsig");
      }
    }
    // A local net gets only its functor symbol and no VPI object.
    if (local_flag) {
      define_functor_symbol(label, node);
      return;
    }
    vpiHandle obj = is_real ? vpip_make_real_net(scope, name.c_str(), node)
                            : vpip_make_net4(scope, name.c_str(), msb, lsb, signed_flag, node);
    compile_vpi_symbol(label, obj);
    define_functor_symbol(label, node);
    vpip_attach_to_scope(scope, obj);
  }
};

// A net statement whose driver label was not yet defined; each linking pass retries the lookup and
// finishes the statement once the driver is found.
struct base_net_resolv : resolv_list_s {
  net_statement st;
  base_net_resolv(const std::string& driver, net_statement s) : resolv_list_s(driver), st(std::move(s)) {}
  bool resolve(bool report) override {
    qvx_net_t* node = qvx_net_lookup(label());
    if (node) {
      st.finish(node);
      return true;
    }
    // Only the final reporting pass prints the label that is still missing.
    if (report) std::cerr << "Unable to resolve label " << label() << std::endl;
    return false;
  }
};

// Requires a scope (unless the net is local) and exactly one non-empty driver label. The label is
// tried first as an existing net and then as a constant literal; only if both fail is the
// statement queued for linking.
void do_compile_net(net_statement st, const std::vector<std::string>& inputs) {
  if (!st.scope && !st.local_flag) {
    compile_error_msg("a net needs a scope");
    return;
  }
  if (inputs.size() != 1 || inputs[0].empty()) {
    compile_error_msg("a net statement needs exactly one driver");
    return;
  }
  qvx_net_t* node = qvx_net_lookup(inputs[0]);
  if (!node) node = create_constant_node(inputs[0]);
  if (node) {
    st.finish(node);
    return;
  }
  resolv_submit(new base_net_resolv(inputs[0], std::move(st)));
}

}  // namespace

void compile_net(const std::string& label, const std::string& name, int msb, int lsb, int vpi_type_code, bool signed_flag,
                 bool local_flag, const std::vector<std::string>& inputs) {
  // The final false marks a vector net; compile_net_real passes true instead.
  do_compile_net({label, name, vpip_peek_current_scope(), msb, lsb, vpi_type_code, signed_flag, local_flag, false}, inputs);
}

void compile_net_real(const std::string& label, const std::string& name, int msb, int lsb, bool local_flag,
                      const std::vector<std::string>& inputs) {
  // A real net must be declared with range 0:0; its type code is passed as 0, which finish never
  // reads for real nets.
  if (msb != 0 || lsb != 0) {
    compile_error_msg("a real net has no range");
    return;
  }
  do_compile_net({label, name, vpip_peek_current_scope(), 0, 0, 0, false, local_flag, true}, inputs);
}

void compile_param_logic(const std::string& label, const std::string& name, const std::string& value, bool signed_flag,
                         bool local_flag, long file_idx, long lineno) {
  // A logic parameter builds no net, only a VPI parameter object, and its value must be a C4
  // literal.
  if (!c4string_test(value.c_str())) {
    compile_error_msg("a logic parameter needs a C4<...> value");
    return;
  }
  qvx_vector4_t bits = c4string_to_vector4(value.c_str());
  vpiHandle obj = vpip_make_binary_param(name.c_str(), bits, signed_flag, local_flag, file_idx, lineno);
  compile_vpi_symbol(label, obj);
  vpip_attach_to_current_scope(obj);
}

void compile_param_string(const std::string& label, const std::string& name, const std::string& value, bool local_flag,
                          long file_idx, long lineno) {
  // Makes a heap copy of the value with its terminator and hands it to the parameter object; the
  // copy is not freed here.
  char* text = new char[value.size() + 1];
  memcpy(text, value.c_str(), value.size() + 1);
  vpiHandle obj = vpip_make_string_param(name.c_str(), text, local_flag, file_idx, lineno);
  compile_vpi_symbol(label, obj);
  vpip_attach_to_current_scope(obj);
}

void compile_param_real(const std::string& label, const std::string& name, const std::string& value, bool local_flag,
                        long file_idx, long lineno) {
  // The value must be a well-formed Cr literal, or the parameter is rejected with a counted error.
  if (!crstring_well_formed(value.c_str())) {
    compile_error_msg("a real parameter needs a Cr<...> value");
    return;
  }
  vpiHandle obj = vpip_make_real_param(name.c_str(), crstring_to_double(value.c_str()), local_flag, file_idx, lineno);
  compile_vpi_symbol(label, obj);
  vpip_attach_to_current_scope(obj);
}
