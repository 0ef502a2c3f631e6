// Variable functors: procedural stores, continuous assignment and deassignment.

#include "signals.h"

#include <cstdio>
#include <cstring>

// Each variable functor that is built adds one to count_functors_sig.
qvx_fun_signal_base::qvx_fun_signal_base() { count_functors_sig++; }

// Ends a whole continuous assignment: real variables use cassign_active, vector ones the mask,
// which becomes empty.
void qvx_fun_signal_base::deassign() {
  cassign_active = false;
  assign_mask_ = qvx_vector2_t();
}

// Clears the assigned bits base .. base+wid-1 that lie inside the mask; when none stay set the
// mask is emptied, so writes go back to the whole-value path. With bits 2..5 assigned,
// deassign_pv(2, 4) leaves none and empties the mask.
void qvx_fun_signal_base::deassign_pv(unsigned base, unsigned wid) {
  // Without a mask there is nothing assigned to end.
  if (assign_mask_.size() == 0) return;
  for (unsigned i = 0; i < wid && base + i < assign_mask_.size(); i++) assign_mask_.set_bit(base + i, 0);
  if (assign_mask_.is_zero()) assign_mask_ = qvx_vector2_t();
}

static void unsupported_port(unsigned p) {
  fprintf(stderr, "Unsupported port type %u.\n", p);
  QVX_CHECK(0);
}

qvx_fun_signal4_sa::qvx_fun_signal4_sa(unsigned wid, qvx_bit4_t init) : bits4_(wid, init) {}

void qvx_fun_signal4_sa::recv_vec4(qvx_net_ptr_t ptr, const qvx_vector4_t& bit, qvx_context_t) {
  switch (ptr.port()) {
    case 0:
      // Without a continuous assignment a procedural write replaces the value; an exactly equal
      // value is dropped unless it is the first write.
      if (assign_mask_.size() == 0) {
        if (!init_pending && bits4_.eeq(bit)) return;
        QVX_REQUIRE(bit.size() == bits4_.size(), "a value of another width reached a variable");
        bits4_ = bit;
        init_pending = false;
        ptr.ptr()->send_vec4(bits4_, nullptr);
      } else {
        // Under a continuous assignment only bits whose mask bit is 0 take the procedural value,
        // and the node sends only if at least one did.
        QVX_CHECK(bits4_.size() == assign_mask_.size());
        if (bit.size() == 0) return;
        bool written = false;
        unsigned n = std::min(bit.size(), bits4_.size());
        for (unsigned i = 0; i < n; i++) {
          if (!assign_mask_.value(i)) {
            bits4_.set_bit(i, bit.value(i));
            written = true;
          }
        }
        if (written) {
          init_pending = false;
          ptr.ptr()->send_vec4(bits4_, nullptr);
        }
      }
      break;
    case 1:
      // Port 1 is the continuous assignment: the value is fitted to the variable's width and every
      // bit is marked as assigned.
      bits4_ = coerce_to_width(bit, bits4_.size());
      assign_mask_ = qvx_vector2_t(qvx_vector2_t::FILL1, bits4_.size());
      ptr.ptr()->send_vec4(bits4_, nullptr);
      break;
    default: unsupported_port(ptr.port());
  }
}

// The store of a thread into a static variable with no fan-out, no continuation of its input
// chain, no continuous assignment, and a quiet wire: what the functor chain would do, done here.
bool qvx_fun_signal4_sa::store_vec4_direct(qvx_net_t* net, const qvx_vector4_t& val) {
  // Each condition guards something the direct store would skip: fan-out or a following input
  // chain, a continuous assignment, a width change, and callbacks or forces on the wire.
  if (!plain_wire || net->fil != plain_wire || !net->out.is_null() || !net->port[0].is_null() || assign_mask_.size() != 0 ||
      val.size() != bits4_.size() || !plain_wire->quiet())
    return false;
  // An equal value changes nothing either way; no comparison is needed.
  bits4_ = val;
  init_pending = false;
  plain_wire->take_vec4(val);
  return true;
}

void qvx_fun_signal4_sa::recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) { recv_vec4(port, reduce4(bit), nullptr); }

void qvx_fun_signal4_sa::recv_vec4_pv(qvx_net_ptr_t ptr, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  // Bits past the variable's width are dropped: with width 8, base 6 and a 4-bit value only bits 6
  // and 7 are written. A procedural part write with no mask always sends, equal or not.
  QVX_REQUIRE(bits4_.size() == vwid, "a value of another width reached a variable");
  switch (ptr.port()) {
    case 0:
      if (assign_mask_.size() == 0) {
        for (unsigned j = 0; j < bit.size() && base + j < bits4_.size(); j++) bits4_.set_bit(base + j, bit.value(j));
        init_pending = false;
        ptr.ptr()->send_vec4(bits4_, nullptr);
      } else {
        QVX_CHECK(bits4_.size() == assign_mask_.size());
        if (bit.size() == 0) return;
        bool written = false;
        for (unsigned j = 0; j < bit.size() && base + j < bits4_.size(); j++) {
          if (!assign_mask_.value(base + j)) {
            bits4_.set_bit(base + j, bit.value(j));
            written = true;
          }
        }
        if (written) {
          init_pending = false;
          ptr.ptr()->send_vec4(bits4_, nullptr);
        }
      }
      break;
    case 1:
      // A part continuous assignment starts from an all-zero mask and marks only the bits it
      // writes.
      if (assign_mask_.size() == 0) assign_mask_ = qvx_vector2_t(qvx_vector2_t::FILL0, bits4_.size());
      for (unsigned j = 0; j < bit.size() && base + j < bits4_.size(); j++) {
        bits4_.set_bit(base + j, bit.value(j));
        assign_mask_.set_bit(base + j, 1);
      }
      ptr.ptr()->send_vec4(bits4_, nullptr);
      break;
    default: unsupported_port(ptr.port());
  }
}

void qvx_fun_signal4_sa::recv_vec8_pv(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) {
  recv_vec4_pv(port, reduce4(bit), base, vwid, nullptr);
}

// Compares bit patterns, so a NaN equals an identical NaN and 0.0 differs from -0.0.
static bool bits_equal(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

void qvx_fun_signal_real_sa::recv_real(qvx_net_ptr_t ptr, double bit, qvx_context_t) {
  switch (ptr.port()) {
    case 0:
      // A procedural real write is ignored while a continuous assignment holds the variable; a
      // port 1 value always stores and sends.
      if (cassign_active) return;
      if (!init_pending && bits_equal(stored_real, bit)) return;
      init_pending = false;
      break;
    case 1: cassign_active = true; break;
    default: unsupported_port(ptr.port());
  }
  stored_real = bit;
  ptr.ptr()->send_real(bit, nullptr);
}

void qvx_fun_signal_string_sa::recv_string(qvx_net_ptr_t ptr, const std::string& bit, qvx_context_t) {
  QVX_CHECK(ptr.port() == 0);
  // Only procedural writes reach a string variable; an equal string is dropped after the first
  // write.
  if (!init_pending && stored_string == bit) return;
  stored_string = bit;
  init_pending = false;
  ptr.ptr()->send_string(stored_string, nullptr);
}
