// String variables as seen by VPI modules: the handle reads and writes the string kept by
// the variable's functor.

#include <cstdio>
#include <cstring>

#include "../signals.h"
#include "../vthread.h"
#include "vpi_priv.h"

namespace {

// Casts the net's functor to the string-signal functor; QVX_CHECK fails for any other functor, so
// this handle is only valid over string nets. The reference points into the functor, so each
// caller reads the current text.
const std::string& current_string(qvx_net_t* net) {
  auto* fun = dynamic_cast<qvx_fun_signal_string*>(net->fun);
  QVX_CHECK(fun);
  return fun->get_string();
}

}  // namespace

// Sizes count characters. A 5-character string gives vpiSize 5 and range 0..4, and an empty one
// gives size 0 with right range -1. Any other property prints a message and returns 0.
int __vpiStringVar::vpi_get(int code) {
  const std::string& s = current_string(net);
  switch (code) {
    case vpiSize: return int(s.size());
    case vpiLeftRange: return 0;
    case vpiRightRange: return int(s.size()) - 1;
  }
  fprintf(stderr, "vpi sorry: property is not implemented");
  return 0;
}

void __vpiStringVar::vpi_get_value(p_vpi_value val) {
  if (val->format != vpiStringVal && val->format != vpiObjTypeVal) {
    val->format = vpiSuppressVal;
    return;
  }
  const std::string& s = current_string(net);
  // The text is copied with its terminating NUL into the buffer from need_result_buf. A
  // vpiObjTypeVal request is answered as vpiStringVal.
  char* buf = need_result_buf(unsigned(s.size() + 1), RBUF_VAL);
  memcpy(buf, s.c_str(), s.size() + 1);
  val->format = vpiStringVal;
  val->value.str = buf;
}

vpiHandle __vpiStringVar::vpi_put_value(p_vpi_value val, int) {
  // Only a string text can be stored.
  if (val->format != vpiStringVal || !val->value.str) return nullptr;
  // The new text is not written into the functor directly; it is sent to port 0 of the net with
  // the current write context. A null handle is returned in every case.
  qvx_send_string(qvx_net_ptr_t(net, 0), std::string(val->value.str), vthread_get_wt_context());
  return nullptr;
}

vpiHandle vpip_make_string_var(const char* name, qvx_net_t* net) {
  auto* obj = new __vpiStringVar;
  obj->scope = vpip_peek_current_scope();
  obj->name = name ? vpip_name_string(name) : nullptr;
  obj->net = net;
  return obj;
}
