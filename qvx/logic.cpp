// Logic gate functors and the ".functor" builder.

#include "logic.h"

#include <cstdio>

#include "compile.h"

namespace {

// Bit 0 of the 64-bit four-state integer of a real: what a gate input makes of a real value.
qvx_vector4_t real_bit0(double x) { return qvx_vector4_t(qvx_vector4_t(64, x), 0, 1); }

// Complement for the tri-state buffers: 0 and 1 swap, X and Z give X.
qvx_vector4_t complement(const qvx_vector4_t& v) {
  // Uses the vector's invert, which follows the rule stated above.
  qvx_vector4_t r(v);
  r.invert();
  return r;
}

}  // namespace

// ---- boolean gates -----------------------------------------------------------------------------

qvx_fun_boolean_::qvx_fun_boolean_(unsigned wid) {
  // Every input starts as Z at the gate's width, so an input that is never driven stays Z.
  for (qvx_vector4_t& in : input_) in = qvx_vector4_t(wid, BIT4_Z);
  count_functors_logic++;
}

void qvx_fun_boolean_::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  qvx_vector4_t& in = input_[port.port()];
  // The width check runs only for changed values; an equal value returns before it.
  if (in.eeq(bit)) return;
  // Every input is combined at the gate's width.
  QVX_REQUIRE(bit.size() == input_[0].size(), "a gate input of another width than the gate's");
  in = bit;
  // Evaluation is deferred; run_run takes the node back with take_eval_net_.
  schedule_eval_(port.ptr());
}

void qvx_fun_boolean_::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  // The whole part must lie inside vwid, and vwid must equal the gate's width. set_vec's result
  // decides whether an evaluation is scheduled.
  QVX_REQUIRE(base + bit.size() <= vwid && vwid == input_[0].size(), "a part of a gate input reaches past the gate's width");
  if (input_[port.port()].set_vec(base, bit)) schedule_eval_(port.ptr());
}

void qvx_fun_boolean_::recv_real(qvx_net_ptr_t port, double bit, qvx_context_t context) {
  // A real becomes a one-bit vector, so the width check in recv_vec4 passes only on a one-bit
  // gate.
  recv_vec4(port, real_bit0(bit), context);
}

void qvx_fun_and::run_run() {
  qvx_net_t* node = take_eval_net_();
  qvx_vector4_t r(input_[0]);
  // All four inputs take part; inputs beyond those connected still hold their initial Z.
  for (unsigned i = 1; i < 4; i++) r &= input_[i];
  if (invert_) r.invert();
  node->send_vec4(r, nullptr);
}

void qvx_fun_or::run_run() {
  qvx_net_t* node = take_eval_net_();
  qvx_vector4_t r(input_[0]);
  for (unsigned i = 1; i < 4; i++) r |= input_[i];
  if (invert_) r.invert();
  node->send_vec4(r, nullptr);
}

void qvx_fun_xor::run_run() {
  qvx_net_t* node = take_eval_net_();
  qvx_vector4_t r(input_[0]);
  for (unsigned i = 1; i < 4; i++) r ^= input_[i];
  if (invert_) r.invert();
  node->send_vec4(r, nullptr);
}

void qvx_fun_equiv::run_run() {
  qvx_net_t* node = take_eval_net_();
  qvx_bit4_t a = input_[0].value(0), b = input_[1].value(0);
  // Only bit 0 of each input is used. An input code above 1 gives X; otherwise equal inputs give 1
  // and unequal inputs give 0.
  qvx_bit4_t r = (a > 1 || b > 1) ? BIT4_X : (a == b ? BIT4_1 : BIT4_0);
  node->send_vec4(qvx_vector4_t(1, r), nullptr);
}

void qvx_fun_impl::run_run() {
  qvx_net_t* node = take_eval_net_();
  qvx_bit4_t a = input_[0].value(0), b = input_[1].value(0);
  // A 0 on a or a 1 on b gives 1, a = 1 with b = 0 gives 0, and anything else is X. Example: a = X
  // with b = 1 gives 1.
  qvx_bit4_t r = BIT4_X;
  if (a == BIT4_0 || b == BIT4_1)
    r = BIT4_1;
  else if (a == BIT4_1 && b == BIT4_0)
    r = BIT4_0;
  node->send_vec4(qvx_vector4_t(1, r), nullptr);
}

// ---- buffers and inverters ---------------------------------------------------------------------

qvx_fun_buf_not_::qvx_fun_buf_not_(unsigned wid) : input_(wid, BIT4_Z) { count_functors_logic++; }

void qvx_fun_buf_not_::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  // Only port 0 carries data; values on other ports are ignored.
  if (port.port() != 0 || input_.eeq(bit)) return;
  input_ = bit;
  schedule_eval_(port.ptr());
}

void qvx_fun_buf_not_::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  if (port.port() != 0) return;
  QVX_REQUIRE(base + bit.size() <= vwid && base + bit.size() <= input_.size(), "a part of a gate input reaches past the gate's width");
  if (input_.set_vec(base, bit)) schedule_eval_(port.ptr());
}

void qvx_fun_buf_not_::recv_real(qvx_net_ptr_t port, double bit, qvx_context_t context) {
  recv_vec4(port, real_bit0(bit), context);
}

void qvx_fun_buf::run_run() {
  qvx_net_t* node = take_eval_net_();
  qvx_vector4_t r(input_);
  // A buffer passes 0, 1 and X, and turns Z into X.
  r.change_z2x();
  node->send_vec4(r, nullptr);
}

void qvx_fun_not::run_run() {
  qvx_net_t* node = take_eval_net_();
  node->send_vec4(complement(input_), nullptr);
}

void qvx_fun_buft::recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) {
  // A BUFT passes port 0's eight-state value, strengths included, straight to its output without
  // scheduling.
  if (port.port() == 0) port.ptr()->send_vec8(bit);
}

// ---- multiplexers ------------------------------------------------------------------------------

qvx_fun_muxz::qvx_fun_muxz(unsigned wid) : a_(wid, BIT4_Z), b_(wid, BIT4_Z) { count_functors_logic++; }

// A data port took a value: nothing more when it is unchanged after the first evaluation or
// when the other port is the selected one.
void qvx_fun_muxz::data_changed_(qvx_net_t* node, unsigned port, bool changed) {
  // Until the first run, every data value schedules an evaluation, changed or not.
  if (!changed && has_run_) return;
  // A change on the unselected input is ignored; with an unknown select (2), both inputs matter.
  if (select_value_ == (port == 0 ? 1u : 0u)) return;
  schedule_eval_(node);
}

void qvx_fun_muxz::select_(qvx_net_t* node, const qvx_vector4_t& bit) {
  QVX_REQUIRE(bit.size() <= 1, "the select of a multiplexer is not one bit wide");
  qvx_bit4_t code = bit.size() ? bit.value(0) : BIT4_X;
  unsigned sel = code == BIT4_0 ? 0 : code == BIT4_1 ? 1 : 2;
  // A repeated unknown select still schedules until the first run has happened.
  if (sel == select_value_ && (sel != 2 || has_run_)) return;
  select_value_ = sel;
  schedule_eval_(node);
}

void qvx_fun_muxz::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  switch (port.port()) {
    case 0: {
      bool changed = !a_.eeq(bit);
      a_ = bit;
      data_changed_(port.ptr(), 0, changed);
      break;
    }
    case 1: {
      bool changed = !b_.eeq(bit);
      b_ = bit;
      data_changed_(port.ptr(), 1, changed);
      break;
    }
    case 2: select_(port.ptr(), bit); break;
    default: break;
  }
}

void qvx_fun_muxz::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  QVX_REQUIRE(base + bit.size() <= vwid, "a part of a multiplexer input reaches past its width");
  switch (port.port()) {
    case 0:
    case 1: {
      qvx_vector4_t& data = port.port() == 0 ? a_ : b_;
      QVX_REQUIRE(base + bit.size() <= data.size(), "a part of a multiplexer input reaches past its width");
      // set_vec's result tells whether the part changed the input.
      data_changed_(port.ptr(), port.port(), data.set_vec(base, bit));
      break;
    }
    case 2:
      QVX_REQUIRE(base == 0 && bit.size() == 1, "the select of a multiplexer is not one bit wide");
      select_(port.ptr(), bit);
      break;
    default: break;
  }
}

void qvx_fun_muxz::run_run() {
  has_run_ = true;
  qvx_net_t* node = take_eval_net_();
  if (select_value_ == 0) {
    node->send_vec4(a_, nullptr);
    return;
  }
  if (select_value_ == 1) {
    node->send_vec4(b_, nullptr);
    return;
  }
  // An unknown select: bits on which both inputs agree keep their code, all others are X.
  unsigned wide = std::max(a_.size(), b_.size()), narrow = std::min(a_.size(), b_.size());
  qvx_vector4_t r(wide, BIT4_X);
  for (unsigned i = 0; i < narrow; i++)
    if (a_.value(i) == b_.value(i)) r.set_bit(i, a_.value(i));
  node->send_vec4(r, nullptr);
}

qvx_fun_muxr::qvx_fun_muxr() { count_functors_logic++; }

void qvx_fun_muxr::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  // Only the select arrives as a vector; data comes through recv_real.
  if (port.port() != 2) return;
  QVX_REQUIRE(bit.size() <= 1, "the select of a multiplexer is not one bit wide");
  qvx_bit4_t code = bit.size() ? bit.value(0) : BIT4_X;
  unsigned sel = code == BIT4_0 ? 0 : code == BIT4_1 ? 1 : 2;
  if (sel == select_value_) return;
  select_value_ = sel;
  schedule_eval_(port.ptr());
}

void qvx_fun_muxr::recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) {
  unsigned p = port.port();
  QVX_REQUIRE(p < 2, "a real value on the select of a multiplexer");
  double& slot = p == 0 ? a_ : b_;
  // Equal reals return early; a NaN never compares equal, so it always goes on to the select test.
  if (slot == bit) return;
  slot = bit;
  if (select_value_ == (p == 0 ? 1u : 0u)) return;
  schedule_eval_(port.ptr());
}

void qvx_fun_muxr::run_run() {
  qvx_net_t* node = take_eval_net_();
  // With an unknown select, equal inputs give that value and unequal inputs give 0.0.
  double r = select_value_ == 0 ? a_ : select_value_ == 1 ? b_ : (a_ == b_ ? a_ : 0.0);
  node->send_real(r, nullptr);
}

// ---- tri-state buffers -------------------------------------------------------------------------

qvx_fun_bufif::qvx_fun_bufif(bool pol, bool inv, unsigned drive0, unsigned drive1)
    : pol_(pol), inv_(inv), drive0_(drive0), drive1_(drive1) {
  // Both drive strengths must lie in 0..7.
  QVX_CHECK(drive0 <= 7 && drive1 <= 7);
  count_functors_bufif++;
}

void qvx_fun_bufif::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  switch (port.port()) {
    // inv_ (NOTIF) complements the data, and pol_ (the ...IF0 kinds) complements the enable, so
    // below an enable of 1 always means on.
    case 0: bit_ = inv_ ? complement(bit) : bit; break;
    case 1: en_ = pol_ ? complement(bit) : bit; break;
    default: return;
  }
  const unsigned d0 = drive0_, d1 = drive1_;
  // The byte of a scalar that may be driven from "lo" (0 side) to "hi" (1 side); all strengths
  // 0 is high impedance.
  auto range = [](unsigned s0, unsigned s1, unsigned flags) -> unsigned char {
    return (s0 == 0 && s1 == 0) ? 0 : (unsigned char)(s0 | (s1 << 4) | flags);
  };
  // The output width follows the value just received. Bits past the stored data or enable count as
  // X.
  qvx_vector8_t out(bit.size());
  for (unsigned i = 0; i < bit.size(); i++) {
    qvx_bit4_t e = i < en_.size() ? en_.value(i) : BIT4_X;
    qvx_bit4_t d = i < bit_.size() ? bit_.value(i) : BIT4_X;
    unsigned char b;
    // Enable 0 drives nothing on that bit; enable 1 drives the data at its strengths; an unknown
    // enable leaves a range from nothing up to the driven value.
    if (e == BIT4_0)
      b = 0;
    else if (e == BIT4_1)
      b = d == BIT4_0 ? range(d0, d0, 0) : d == BIT4_1 ? range(d1, d1, 0x88) : range(d0, d1, 0x80);
    else
      b = d == BIT4_0 ? range(d0, 0, 0x80) : d == BIT4_1 ? range(0, d1, 0x80) : range(d0, d1, 0x80);
    out.set_bit(i, qvx_scalar_t::from_byte(b));
  }
  port.ptr()->send_vec8(out);
}

void qvx_fun_bufif::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  QVX_REQUIRE(base + bit.size() <= vwid, "a part of a buffer input reaches past its width");
  recv_vec4_pv_(port, bit, base, vwid);
}

void qvx_fun_bufif::recv_real(qvx_net_ptr_t port, double bit, qvx_context_t context) {
  recv_vec4(port, real_bit0(bit), context);
}

// ---- reductions --------------------------------------------------------------------------------

void qvx_reduce_base::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) {
  // Every value, changed or not, is reduced and sent at once with the caller's context, with no
  // scheduling.
  bits_ = bit;
  port.ptr()->send_vec4(qvx_vector4_t(1, calculate_result()), context);
}

void qvx_reduce_base::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t context) {
  // The first part fixes the width at vwid, with all bits X until written.
  if (bits_.size() == 0) bits_ = qvx_vector4_t(vwid, BIT4_X);
  QVX_REQUIRE(bits_.size() == vwid && base + bit.size() <= vwid, "a part of a reduction input does not fit its width");
  bits_.set_vec(base, bit);
  port.ptr()->send_vec4(qvx_vector4_t(1, calculate_result()), context);
}

namespace {

// One reduction and whether its result is complemented.
template <qvx_bit4_t (qvx_vector4_t::*reduce)() const, bool invert>
class reduce_fun : public qvx_reduce_base {
 public:
  qvx_bit4_t calculate_result() const override {
    // Calls the chosen member reduction on the stored bits and complements the result for the N
    // kinds.
    qvx_bit4_t r = (bits_.*reduce)();
    return invert ? bit4_not(r) : r;
  }
};

}  // namespace

void compile_reduce(const std::string& label, const std::string& kind, const std::string& input) {
  qvx_reduce_base* fun = nullptr;
  // Each kind maps to one reduction and an invert flag. An unknown kind reports an error and
  // defines no symbol.
  if (kind == "and")
    fun = new reduce_fun<&qvx_vector4_t::reduce_and, false>;
  else if (kind == "or")
    fun = new reduce_fun<&qvx_vector4_t::reduce_or, false>;
  else if (kind == "xor")
    fun = new reduce_fun<&qvx_vector4_t::reduce_xor, false>;
  else if (kind == "nand")
    fun = new reduce_fun<&qvx_vector4_t::reduce_and, true>;
  else if (kind == "nor")
    fun = new reduce_fun<&qvx_vector4_t::reduce_or, true>;
  else if (kind == "xnor")
    fun = new reduce_fun<&qvx_vector4_t::reduce_xor, true>;
  else {
    std::string msg = "sorry: the statement .reduce/" + kind + " is not supported by this run time";
    compile_error_msg(msg.c_str());
    return;
  }
  auto* net = new qvx_net_t;
  net->fun = fun;
  define_functor_symbol(label, net);
  input_connect(net, 0, input);
}

// ---- the builder -------------------------------------------------------------------------------

void compile_functor(const std::string& label, const std::string& type, unsigned width, unsigned drive0, unsigned drive1,
                     const std::vector<std::string>& inputs) {
  // Boolean gates combine four input slots, so more than four inputs are refused.
  if (inputs.size() > 4) {
    compile_error_msg("a functor has at most four inputs");
    return;
  }
  auto* net = new qvx_net_t;
  bool tristate = false;
  qvx_net_fun_t* fun = nullptr;
  if (type == "AND")
    fun = new qvx_fun_and(width, false);
  else if (type == "NAND")
    fun = new qvx_fun_and(width, true);
  else if (type == "OR")
    fun = new qvx_fun_or(width, false);
  else if (type == "NOR")
    fun = new qvx_fun_or(width, true);
  else if (type == "XOR")
    fun = new qvx_fun_xor(width, false);
  else if (type == "XNOR")
    fun = new qvx_fun_xor(width, true);
  else if (type == "EQUIV")
    fun = new qvx_fun_equiv();
  else if (type == "IMPL")
    fun = new qvx_fun_impl();
  else if (type == "BUF")
    fun = new qvx_fun_buf(width);
  else if (type == "NOT")
    fun = new qvx_fun_not(width);
  else if (type == "BUFZ")
    fun = new qvx_fun_bufz(net), count_functors_logic++;
  else if (type == "BUFT")
    fun = new qvx_fun_buft(net), count_functors_logic++;
  else if (type == "MUXZ")
    fun = new qvx_fun_muxz(width);
  else if (type == "MUXR")
    fun = new qvx_fun_muxr();
  else if (type == "BUFIF0" || type == "BUFIF1" || type == "NOTIF0" || type == "NOTIF1") {
    if (drive0 > 7 || drive1 > 7) {
      compile_error_msg("a drive strength is out of range");
      return;
    }
    // The data polarity comes from the first letter ('N' inverts), and the enable polarity comes
    // from the last letter ('0' gives an active-low enable). Example: NOTIF1 gives pol false and
    // inv true.
    fun = new qvx_fun_bufif(type.back() == '0', type[0] == 'N', drive0, drive1);
    tristate = true;
  } else {
    // Not counted: the label stays undefined, and a reference to it fails to resolve.
    yyerror("invalid functor type.");
    return;
  }
  net->fun = fun;
  // Each listed input is connected to the gate's ports.
  inputs_connect(net, inputs);
  qvx_net_t* out = net;
  // A non-tristate gate with drives other than 6/6 gets a drive node after it. Example: drive0 4
  // with drive1 6 adds one.
  if (!tristate && (drive0 != 6 || drive1 != 6)) {
    if (drive0 > 7 || drive1 > 7) {
      compile_error_msg("a drive strength is out of range");
      return;
    }
    out = new qvx_net_t;
    auto* drive = new qvx_fun_drive(drive0, drive1);
    drive->node = out;
    out->fun = drive;
    net->link(qvx_net_ptr_t(out, 0));
  }
  // The label names the last node, so fan-out sees the drive node's strengths when one was added.
  define_functor_symbol(label, out);
}
