// D flip-flop functors and their builder.

#include "dff.h"

#include "compile.h"
#include "schedule.h"

namespace {
// An empty vector reads as X; anything wider than one bit is rejected.
qvx_bit4_t one_bit(const qvx_vector4_t& bit) {
  QVX_REQUIRE(bit.size() <= 1, "a flip-flop clock, enable or asynchronous input is not one bit wide");
  return bit.size() ? bit.value(0) : BIT4_X;
}
}  // namespace

// The active clock level is 0 for a negative-edge flip-flop and 1 otherwise; the stored data
// starts as all X.
qvx_dff::qvx_dff(unsigned width, bool negedge) : clk_active_(negedge ? BIT4_0 : BIT4_1), d_(width, BIT4_X) {}

void qvx_dff::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  switch (port.port()) {
    case 0: d_ = bit; break;
    case 1: {
      qvx_bit4_t code = one_bit(bit);
      // While the enable is not 1 or the asynchronous input is not 0, the clock is ignored and
      // clk_cur_ is not updated. The next edge is then judged against the last level seen while
      // enabled.
      if (enable_ != BIT4_1 || async_ != BIT4_0) break;
      qvx_bit4_t prev = clk_cur_;
      clk_cur_ = code;
      // Only a change into the active level from any other level, X included, captures d_.
      if (prev != clk_active_ && code == clk_active_) schedule_propagate_vector(port.ptr(), 0, d_);
      break;
    }
    case 2: enable_ = one_bit(bit); break;
    case 3: {
      qvx_bit4_t prev = async_;
      async_ = one_bit(bit);
      if (async_ == BIT4_1) {
        // Rising to 1 triggers recv_async once; further 1s do nothing.
        if (prev != BIT4_1) recv_async(port);
      } else if (prev == BIT4_Z) {
        port.ptr()->send_vec4(qvx_vector4_t(d_.size(), BIT4_X), nullptr);
      }
      break;
    }
  }
}

void qvx_dff::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the width of a flip-flop input");
  recv_vec4_pv_(port, bit, base, vwid);
}

// A plain flip-flop has no asynchronous function, so activation is a run-time error.
void qvx_dff::recv_async(qvx_net_ptr_t) { qvx_run_error("the asynchronous input of a flip-flop without one became active"); }

void qvx_dff_async::recv_async(qvx_net_ptr_t port) { schedule_propagate_vector(port.ptr(), 0, value_); }

void qvx_latch::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  switch (port.port()) {
    case 0:
      data_ = bit;
      // While enabled, each new data value is scheduled out.
      if (enable_ == BIT4_1) schedule_propagate_vector(port.ptr(), 0, data_);
      break;
    case 1: {
      qvx_bit4_t prev = enable_;
      enable_ = one_bit(bit);
      if (prev != BIT4_1 && enable_ == BIT4_1) schedule_propagate_vector(port.ptr(), 0, data_);
      break;
    }
    // Port 3 ignores its value and sends an all-X output of the data width at once.
    case 3: port.ptr()->send_vec4(qvx_vector4_t(data_.size(), BIT4_X), nullptr); break;
    default: break;
  }
}

void qvx_latch::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the width of a latch input");
  recv_vec4_pv_(port, bit, base, vwid);
}

void compile_latch(const std::string& label, unsigned width, const std::string& data, const std::string& enable) {
  if (width == 0 || width > QVX_MAX_WIDTH) {
    compile_error_msg("the width of a latch is out of range");
    return;
  }
  auto* net = new qvx_net_t;
  net->fun = new qvx_latch(width);
  define_functor_symbol(label, net);
  input_connect(net, 0, data);
  input_connect(net, 1, enable);
  // The one-bit X on port 3 makes the latch announce its X output when the simulation initialises.
  schedule_init_vector(qvx_net_ptr_t(net, 3), qvx_vector4_t(1, BIT4_X));
}

void compile_dff(const std::string& label, const std::string& kind, unsigned width, bool negedge, const std::string& d,
                 const std::string& clk, const std::string& ce, const std::string& async, const std::string& set_value) {
  if (width == 0 || width > QVX_MAX_WIDTH) {
    compile_error_msg("the width of a flip-flop is out of range");
    return;
  }
  qvx_dff* fun = nullptr;
  if (kind.empty()) {
    fun = new qvx_dff(width, negedge);
  } else if (kind == "aclr") {
    fun = new qvx_dff_async(width, negedge, qvx_vector4_t(width, BIT4_0));
  } else if (set_value.empty()) {
    fun = new qvx_dff_async(width, negedge, qvx_vector4_t(width, BIT4_1));
  } else {
    // The set value must parse as a four-state constant.
    if (!c4string_test(set_value.c_str())) {
      compile_error_msg("the set value of a flip-flop must be a four-state constant");
      return;
    }
    fun = new qvx_dff_async(width, negedge, c4string_to_vector4(set_value.c_str()));
  }
  auto* net = new qvx_net_t;
  net->fun = fun;
  define_functor_symbol(label, net);
  input_connect(net, 0, d);
  input_connect(net, 1, clk);
  input_connect(net, 2, ce);
  // Only the asynchronous forms take the async input name; a plain flip-flop ignores it.
  if (kind.empty())
    // A plain flip-flop's asynchronous input leaves Z when the simulation initialises.
    schedule_init_vector(qvx_net_ptr_t(net, 3), qvx_vector4_t(1, BIT4_0));
  else
    input_connect(net, 3, async);
}
