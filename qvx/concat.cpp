// Concatenation, replication, sign-extension and substitution functors and their builders.

#include "concat.h"

#include <cstdio>

#include "compile.h"

namespace {

// The bit offset of a concatenation port: the widths of the ports below it.
unsigned port_offset(const unsigned wid[4], unsigned port) {
  // Sums the widths of the ports before this one. For widths {8,4,2,1}, port 0 starts at bit 0 and
  // port 2 starts at 8+4=12.
  unsigned off = 0;
  for (unsigned i = 0; i < port; i++) off += wid[i];
  return off;
}

// vwid is the full width of the driving vector, even when only a part arrives. The port index must
// be below 4 because it indexes wid directly.
void check_port_width(const unsigned wid[4], unsigned port, unsigned vwid) {
  if (vwid == wid[port]) return;
  // Prints the exact widths on stderr before handing over to qvx_run_error.
  fprintf(stderr, "internal error: port %u expects wid=%u, got wid=%u\n", port, wid[port], vwid);
  qvx_run_error("a concatenation input of another width than its port's");
}

}  // namespace

// ---- four-state concatenation ------------------------------------------------------------------

qvx_fun_concat::qvx_fun_concat(unsigned w0, unsigned w1, unsigned w2, unsigned w3)
    : wid_{w0, w1, w2, w3}, val_(w0 + w1 + w2 + w3, BIT4_Z) {}

// A whole-vector update is the part case with base 0 and vwid equal to the vector's own size.
void qvx_fun_concat::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) {
  recv_vec4_pv(port, bit, 0, bit.size(), context);
}

// A part lands at the port's offset plus base. With widths {8,4,…}, a 2-bit part at base 2 of port
// 1 fills bits 10 and 11 of val_, which starts as all Z.
void qvx_fun_concat::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  unsigned p = port.port();
  check_port_width(wid_, p, vwid);
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the width of a concatenation input");
  // Evaluation is scheduled only when set_vec returns true; the strength variant below schedules
  // on every update.
  if (val_.set_vec(port_offset(wid_, p) + base, bit)) schedule_eval_(port.ptr());
}

void qvx_fun_concat::run_run() {
  // Sends the whole accumulated vector, not just the port that changed.
  take_eval_net_()->send_vec4(val_, nullptr);
}

// ---- strength concatenation --------------------------------------------------------------------

qvx_fun_concat8::qvx_fun_concat8(unsigned w0, unsigned w1, unsigned w2, unsigned w3)
    : wid_{w0, w1, w2, w3}, val_(w0 + w1 + w2 + w3) {}

void qvx_fun_concat8::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  // Four-state input is converted into a strength vector, so both input kinds take the same path.
  recv_vec8(port, qvx_vector8_t(bit, 6, 6));
}

void qvx_fun_concat8::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  recv_vec8_pv(port, qvx_vector8_t(bit, 6, 6), base, vwid);
}

void qvx_fun_concat8::recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) { recv_vec8_pv(port, bit, 0, bit.size()); }

void qvx_fun_concat8::recv_vec8_pv(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) {
  unsigned p = port.port();
  check_port_width(wid_, p, vwid);
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the width of a concatenation input");
  val_.set_vec(port_offset(wid_, p) + base, bit);
  schedule_eval_(port.ptr());
}

void qvx_fun_concat8::run_run() {
  take_eval_net_()->send_vec8(val_);
}

// ---- replication, sign extension, substitution -------------------------------------------------

void qvx_fun_repeat::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  // The input must be exactly one copy wide. With wid_ 12 and rep_ 3, a 4-bit input is written at
  // bits 0, 4 and 8. compile_repeat rejects a count of 0, so this division is never by zero.
  QVX_REQUIRE(bit.size() == wid_ / rep_, "a replicated input of another width than the replication's part");
  qvx_vector4_t r(wid_, BIT4_X);
  for (unsigned k = 0; k < rep_; k++) r.set_vec(k * bit.size(), bit);
  port.ptr()->send_vec4(r, nullptr);
}

void qvx_fun_repeat::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the width of its input");
  recv_vec4_pv_(port, bit, base, vwid);
}

void qvx_fun_extend_signed::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  // An input at least as wide as wid_ passes through unchanged, without truncation.
  if (bit.size() >= wid_) {
    port.ptr()->send_vec4(bit, nullptr);
    return;
  }
  // The top bit fills the result. With wid_ 8 and input 1011, the result is 11111011. An empty
  // input gives all 0.
  qvx_bit4_t top = bit.size() ? bit.value(bit.size() - 1) : BIT4_0;
  qvx_vector4_t r(wid_, top);
  if (bit.size()) r.set_vec(0, bit);
  port.ptr()->send_vec4(r, nullptr);
}

void qvx_fun_extend_signed::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid,
                                         qvx_context_t) {
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the width of its input");
  recv_vec4_pv_(port, bit, base, vwid);
}

void qvx_fun_substitute::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  unsigned p = port.port();
  QVX_REQUIRE(p <= 1, "a substitution has only two inputs");
  if (p == 0) {
    QVX_REQUIRE(bit.size() == wid_, "a substituted vector of another width than the substitution's");
    // Port 0 updates only the bits outside the substituted window. With wid_ 8, soff_ 2 and swid_
    // 3, those are bits 0, 1, 5, 6 and 7.
    for (unsigned i = 0; i < wid_; i++)
      if (i < soff_ || i >= soff_ + swid_) val_.set_bit(i, bit.value(i));
  } else {
    QVX_REQUIRE(bit.size() == swid_, "a substituted part of another width than the substitution's");
    val_.set_vec(soff_, bit);
  }
  // Every update resends the whole merged vector, whichever port it came from.
  port.ptr()->send_vec4(val_, nullptr);
}

void qvx_fun_substitute::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the width of its input");
  recv_vec4_pv_(port, bit, base, vwid);
}

// ---- builders ----------------------------------------------------------------------------------

namespace {
void make_node(const std::string& label, qvx_net_fun_t* fun, const std::vector<std::string>& inputs) {
  auto* net = new qvx_net_t;
  net->fun = fun;
  // The label is defined before the inputs are connected.
  define_functor_symbol(label, net);
  inputs_connect(net, inputs);
}
}  // namespace

void compile_concat(const std::string& label, bool strength, const unsigned wid[4], const std::vector<std::string>& inputs) {
  // Summed in 64 bits, so four large widths cannot wrap around to a small total and slip past the
  // range check.
  uint64_t total = uint64_t(wid[0]) + wid[1] + wid[2] + wid[3];
  if (total > QVX_MAX_WIDTH || inputs.size() > 4) {
    compile_error_msg(inputs.size() > 4 ? "a concatenation has at most four inputs" : "the width of a concatenation is out of range");
    // On error no node is created, so the label stays undefined.
    return;
  }
  // The cast gives both arms of the conditional a common pointer type.
  qvx_net_fun_t* fun = strength ? static_cast<qvx_net_fun_t*>(new qvx_fun_concat8(wid[0], wid[1], wid[2], wid[3]))
                                : new qvx_fun_concat(wid[0], wid[1], wid[2], wid[3]);
  make_node(label, fun, inputs);
}

void compile_repeat(const std::string& label, unsigned width, unsigned count, const std::string& input) {
  if (count == 0 || width > QVX_MAX_WIDTH) {
    compile_error_msg("the width or count of a replication is out of range");
    return;
  }
  make_node(label, new qvx_fun_repeat(width, count), {input});
}

void compile_extend_signed(const std::string& label, unsigned width, const std::string& input) {
  if (width > QVX_MAX_WIDTH) {
    compile_error_msg("the width of a sign extension is out of range");
    return;
  }
  make_node(label, new qvx_fun_extend_signed(width), {input});
}

void compile_substitute(const std::string& label, unsigned width, unsigned soff, unsigned swid,
                        const std::vector<std::string>& inputs) {
  // The window is checked in 64 bits. With width 8, soff 4 and swid 5, the sum 9 exceeds 8 and is
  // rejected. More than two inputs are also refused, since the functor has only two ports.
  if (width > QVX_MAX_WIDTH || uint64_t(soff) + swid > width || inputs.size() > 2) {
    compile_error_msg("the widths of a substitution are out of range");
    return;
  }
  make_node(label, new qvx_fun_substitute(width, soff, swid), inputs);
}
