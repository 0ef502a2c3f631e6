// Part-select functors and their builders.

#include "part.h"

#include <climits>
#include <iostream>

#include "compile.h"
#include "vpi/vpi_priv.h"

namespace {

// Result bit i is input bit base + i where that bit exists, else X.
qvx_vector4_t select(const qvx_vector4_t& in, int64_t base, unsigned wid) {
  // Starting from all X makes positions outside the input come out X. With an 8-bit input, base 6
  // and wid 4, bits 0 and 1 get input bits 6 and 7, and bits 2 and 3 stay X. Base -2 gives X, X,
  // in[0], in[1].
  qvx_vector4_t r(wid, BIT4_X);
  for (unsigned i = 0; i < wid; i++) {
    int64_t k = base + i;
    if (k >= 0 && k < int64_t(in.size())) r.set_bit(i, in.value(unsigned(k)));
  }
  return r;
}

}  // namespace

// ---- constant part select ----------------------------------------------------------------------

void qvx_fun_part_sa::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  // Only port 0 carries data; a value arriving on any other port is dropped.
  if (port.port() != 0) return;
  qvx_vector4_t part = select(bit, base_, wid_);
  // An exactly equal selection, with X and Z compared as values, schedules nothing, so changes
  // outside the selected bits cause no event.
  if (part.eeq(val_)) return;
  val_ = std::move(part);
  // The send is deferred to run_run, which sends val_ as it is then, so only the latest selection
  // goes out.
  schedule_eval_(port.ptr());
}

void qvx_fun_part_sa::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t ctx) {
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the width of its input");
  // Bits of the selected range that the arriving part does not cover keep their last values.
  qvx_vector4_t full(vwid, BIT4_Z);
  // The full input is rebuilt with Z filler, and only positions base_ to base_ + wid_ - 1 are
  // refilled from val_, since select reads no others. With base_ 4, wid_ 2 and a 2-bit part at
  // base 0 of an 8-bit vector, bits 4 and 5 come back from val_, the selection is unchanged and
  // nothing is scheduled.
  for (unsigned i = 0; i < val_.size() && base_ + i < vwid; i++) full.set_bit(base_ + i, val_.value(i));
  full.set_vec(base, bit);
  // Going through recv_vec4 reuses its port check and its change test.
  recv_vec4(port, full, ctx);
}

void qvx_fun_part_sa::run_run() {
  take_eval_net_()->send_vec4(val_, nullptr);
}

// ---- part into a vector ------------------------------------------------------------------------

void qvx_fun_part_pv::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) {
  // The width must match exactly; a mismatch prints the functor's state and raises a run error.
  if (bit.size() != wid_) {
    std::cerr << "internal error: part_pv data mismatch. base_=" << base_ << ", wid_=" << wid_ << ", vwid_=" << vwid_
              << ", bit=" << bit << std::endl;
    qvx_run_error("a part of another width than its part select");
  }
  // The value passes unchanged, tagged so that receivers place it at bits base_ to base_ + wid_ -
  // 1 of a vwid_-bit vector; base_ 8 and wid_ 4 in 16 bits mean bits 8 to 11.
  port.ptr()->send_vec4_pv(bit, base_, vwid_, context);
}

void qvx_fun_part_pv::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t context) {
  // Here vwid counts this functor's own input, so it must equal wid_, not vwid_.
  QVX_REQUIRE(base + bit.size() <= vwid && vwid == wid_, "a part reaches past the width of its part select");
  // Bits the arriving part leaves out become Z: with wid_ 4 and a 2-bit part at base 1, tmp is Z,
  // b0, b1, Z from bit 0 up.
  qvx_vector4_t tmp(wid_, BIT4_Z);
  tmp.set_vec(base, bit);
  recv_vec4(port, tmp, context);
}

// Strength values skip send_vec4_pv: the node's filter runs here, and each fan-out receiver gets
// the part with base_ and vwid_ directly.
void qvx_fun_part_pv::recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) {
  if (bit.size() != wid_) {
    std::cerr << "internal error: part_pv (strength-aware) data mismatch. base_=" << base_ << ", wid_=" << wid_
              << ", vwid_=" << vwid_ << ", bit=" << bit << std::endl;
    qvx_run_error("a part of another width than its part select");
  }
  qvx_net_t* node = port.ptr();
  qvx_vector8_t rep;
  const qvx_vector8_t* out = &bit;
  if (node->fil) {
    // STOP drops the value, PROP passes it as it came, and REPL sends the filter's replacement
    // from rep.
    switch (node->fil->filter_vec8(bit, rep, base_, vwid_)) {
      case qvx_net_fil_t::STOP: return;
      case qvx_net_fil_t::PROP: break;
      case qvx_net_fil_t::REPL: out = &rep; break;
    }
  }
  for (qvx_net_ptr_t p = node->out; !p.is_null();) {
    qvx_net_t* cur = p.ptr();
    // The next link is read before the receiver runs, so the walk does not depend on cur's port
    // entry afterwards.
    qvx_net_ptr_t next = cur->port[p.port()];
    if (cur->fun) cur->fun->recv_vec8_pv(p, *out, base_, vwid_);
    p = next;
  }
}

// ---- indexed part select -----------------------------------------------------------------------

void qvx_fun_part_var_sa::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  // Port 0 replaces the data and port 1 sets the base; either one recomputes the selection.
  switch (port.port()) {
    case 0: data_ = bit; break;
    case 1: {
      // INT32_MIN marks a base that cannot be read; select then returns all X, since base + i
      // stays negative for any width below 2^31.
      int32_t nb = INT32_MIN;
      if (!bit.has_xz()) {
        uint32_t v = 0;
        unsigned n = bit.size() < 32 ? bit.size() : 32;
        for (unsigned i = 0; i < n; i++)
          if (bit.value(i) == BIT4_1) v |= uint32_t(1) << i;
        // A signed base narrower than 32 bits with its top bit set is sign-extended: the 4-bit
        // 1110 gives 0xFFFFFFFE, that is -2, so result bits 0 and 1 are X.
        if (signed_ && n > 0 && n < 32 && bit.value(n - 1) == BIT4_1) v |= ~uint32_t(0) << n;
        nb = int32_t(v);
        // An unsigned base whose reading is negative selects nothing.
        if (!signed_ && nb < 0) nb = INT32_MIN;
      }
      if (nb == base_) return;
      base_ = nb;
      break;
    }
    default: fprintf(stderr, "Unsupported port type %u.\n", port.port()); return;
  }
  qvx_vector4_t r = select(data_, base_, wid_);
  // Unlike the constant select, a change is sent at once, not deferred.
  if (r.eeq(result_)) return;
  result_ = r;
  port.ptr()->send_vec4(result_, nullptr);
}

void qvx_fun_part_var_sa::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the width of its input");
  // A part on port 0 is merged into the held data, so its other bits keep their values. On port 1,
  // or before any data, the rest is X, which makes a partly sent base read as unknown.
  qvx_vector4_t full = port.port() == 0 && data_.size() ? data_ : qvx_vector4_t(vwid, BIT4_X);
  QVX_REQUIRE(full.size() == vwid, "a part of an indexed part select's data of another width than the data");
  full.set_vec(base, bit);
  recv_vec4(port, full, nullptr);
}

// ---- builders ----------------------------------------------------------------------------------

namespace {
// Reports a compile error and returns true when the scope being compiled is automatic; the callers
// then build nothing.
bool refuse_automatic() {
  __vpiScope* sc = vpip_peek_current_scope();
  if (sc && sc->is_automatic()) {
    compile_error_msg("sorry: part selects in automatic scopes are not supported by this run time");
    return true;
  }
  return false;
}

// The label is defined before the inputs connect; port 1 takes the base only when base_source is
// given.
void link_node(const std::string& label, const std::string& source, qvx_net_fun_t* fun, const std::string* base_source) {
  auto* net = new qvx_net_t;
  net->fun = fun;
  define_functor_symbol(label, net);
  input_connect(net, 0, source);
  if (base_source) input_connect(net, 1, *base_source);
}
}  // namespace

void compile_part_select(const std::string& label, const std::string& source, unsigned base, unsigned width) {
  if (refuse_automatic()) return;
  link_node(label, source, new qvx_fun_part_sa(base, width), nullptr);
}

void compile_part_select_pv(const std::string& label, const std::string& source, unsigned base, unsigned width, unsigned vwid) {
  // The sum is taken in 64 bits so it cannot wrap: base 4294967295 with width 2 would come to 1 in
  // unsigned arithmetic and pass.
  if (uint64_t(base) + width > vwid) {
    compile_error_msg("a part reaches past the width of its vector");
    return;
  }
  link_node(label, source, new qvx_fun_part_pv(base, width, vwid), nullptr);
}

void compile_part_select_var(const std::string& label, const std::string& source, const std::string& base_source,
                             unsigned width, bool is_signed) {
  if (refuse_automatic()) return;
  link_node(label, source, new qvx_fun_part_var_sa(width, is_signed), &base_source);
}
