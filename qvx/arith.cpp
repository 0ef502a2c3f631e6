// Arithmetic, comparison and cast functors and their builder.

#include "arith.h"

#include <cmath>
#include <cstdio>
#include <iostream>

#include "compile.h"

namespace {

// A vector as a two-state value; false when it holds x or z.
bool to_vec2(const qvx_vector4_t& v, qvx_vector2_t& out) {
  if (v.has_xz()) return false;
  out = qvx_vector2_t(v);
  return true;
}

bool top_bit(const qvx_vector4_t& v) { return v.size() && v.value(v.size() - 1) == BIT4_1; }

// Four-state complement: 0 and 1 swap, x and z give x.
qvx_bit4_t bit_not(qvx_bit4_t b) { return b == BIT4_0 ? BIT4_1 : b == BIT4_1 ? BIT4_0 : BIT4_X; }

}  // namespace

// Both operands start all z, so divide, modulo and power give all x until both ports have been
// driven with two-state values. x_val_ is the shared all-x result of width wid_.
qvx_arith_::qvx_arith_(op_t op, unsigned wid, bool is_signed)
    : op_(op), wid_(wid), signed_(is_signed), op_a_(wid, BIT4_Z), op_b_(wid, BIT4_Z), x_val_(wid, BIT4_X) {}

// Port 0 sets the left operand and port 1 the right. Every update recomputes the whole result and
// sends it on, even when only one side changed.
void qvx_arith_::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  switch (port.port()) {
    case 0: op_a_ = bit; break;
    case 1: op_b_ = bit; break;
    default:
      fprintf(stderr, "Unsupported port type %u.\n", port.port());
      qvx_run_error("an arithmetic functor has only two operands");
  }
  port.ptr()->send_vec4(compute_(), nullptr);
}

void qvx_arith_::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  // The part at base must fit inside vwid; for example, a 4-bit part at base 5 fails when vwid is
  // 8, because 5 + 4 > 8.
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the width of an operand");
  recv_vec4_pv_(port, bit, base, vwid);
}

// Subtraction is a + ~b + 1, with the +1 supplied as the initial carry. For 4 bits, 3 - 5 is 0011
// + 1010 + 1 = 1110, which is 14, the wrapped form of -2.
qvx_vector4_t qvx_arith_::sum_(bool subtract) const {
  // Missing high bits of either operand read as 0 (the subtrahend's complement then adds 1s).
  qvx_vector4_t r(wid_, BIT4_0);
  qvx_bit4_t carry = subtract ? BIT4_1 : BIT4_0;
  for (unsigned i = 0; i < wid_; i++) {
    qvx_bit4_t a = i < op_a_.size() ? op_a_.value(i) : BIT4_0;
    qvx_bit4_t b = i < op_b_.size() ? op_b_.value(i) : BIT4_0;
    if (subtract) b = bit_not(b);
    qvx_bit4_t s = add_with_carry(a, b, carry);
    // As soon as add_with_carry yields X for any bit, the whole result is all x rather than a
    // partly known sum.
    if (s == BIT4_X) return x_val_;
    r.set_bit(i, s);
  }
  return r;
}

qvx_vector4_t qvx_arith_::divmod_(bool remainder) const {
  qvx_vector2_t a, b;
  // An x or z in either operand, or a divisor of zero, gives all x.
  if (!to_vec2(op_a_, a) || !to_vec2(op_b_, b) || b.is_zero()) return x_val_;
  bool negate = false;
  // Signed operands are divided as magnitudes and the sign is restored at the end. The quotient is
  // negated when exactly one operand is negative, the remainder only when the dividend is. For
  // example, -7/2 is -3 and -7%2 is -1, while 7%-2 is 1.
  if (signed_ && top_bit(op_a_)) {
    a = -a;
    negate = true;
  }
  if (signed_ && top_bit(op_b_)) {
    b = -b;
    if (!remainder) negate = !negate;
  }
  // The two-state division works on equal widths.
  unsigned w = std::max(a.size(), b.size());
  a = qvx_vector2_t(a, w);
  b = qvx_vector2_t(b, w);
  qvx_vector2_t r = remainder ? a % b : a / b;
  if (negate) r = -r;
  // The remainder keeps the width of the left operand, while the quotient takes the functor width
  // wid_.
  return vector2_to_vector4(r, remainder ? op_a_.size() : wid_);
}

qvx_vector4_t qvx_arith_::pow_() const {
  qvx_vector2_t a, b;
  if (!to_vec2(op_a_, a) || !to_vec2(op_b_, b)) return x_val_;
  // With a signed negative exponent, base 1 gives 1, and base -1 gives -1 or 1 depending on bit 0
  // of the exponent, that is, whether it is odd. Base 0 gives x, and any other base gives 0. A
  // base wider than 32 bits is set to 2, so it takes the zero result.
  if (signed_ && top_bit(op_b_)) {
    // A negative exponent: only bases 1 and -1 keep a non-zero integer result.
    int base = 0;
    vector2_to_value(a, base, true);
    if (a.size() > 32) base = 2;
    if (base == 0) return x_val_;
    double r = base == 1 ? 1.0 : base == -1 ? (b.value(0) ? -1.0 : 1.0) : 0.0;
    return qvx_vector4_t(wid_, r);
  }
  return vector2_to_vector4(pow(a, b), wid_);
}

qvx_vector4_t qvx_arith_::shift_(bool left) const {
  bool overflow = false;
  uint32_t amount = 0;
  // An x or z in the shift amount gives all x.
  if (op_b_.has_xz() || !vector4_to_value(op_b_, overflow, amount)) return x_val_;
  unsigned w = op_a_.size();
  // An amount past the width, or one too large to convert, is clamped to the width, so every bit
  // becomes fill.
  unsigned n = (overflow || amount > w) ? w : amount;
  // Only a signed right shift fills from the top bit. For example, 8-bit 1000_0000 shifted right
  // by 3 becomes 1111_0000. The result keeps the width of the left operand, not wid_.
  qvx_bit4_t fill = (!left && signed_ && w) ? op_a_.value(w - 1) : BIT4_0;
  qvx_vector4_t r(w, fill);
  if (left) {
    for (unsigned i = n; i < w; i++) r.set_bit(i, op_a_.value(i - n));
  } else {
    for (unsigned i = n; i < w; i++) r.set_bit(i - n, op_a_.value(i));
  }
  return r;
}

qvx_bit4_t qvx_arith_::compare_() const {
  // Operands of different widths are accepted only for unsigned GE and GT. Every other comparison
  // reports the widths as mismatched, and signed GE/GT does so without printing the operands
  // first.
  if (op_a_.size() != op_b_.size()) {
    if (op_ == CMP_GE || op_ == CMP_GT) {
      if (!signed_) return compare_gtge(op_a_, op_b_, op_ == CMP_GE ? BIT4_1 : BIT4_0);
    } else {
      std::cerr << "COMPARISON size mismatch. a=" << op_a_ << ", b=" << op_b_ << std::endl;
    }
    qvx_run_error("the operands of a comparison differ in width");
  }
  unsigned w = op_a_.size();
  switch (op_) {
    case CMP_EQ:
    case CMP_NE: {
      qvx_bit4_t r = BIT4_1;
      for (unsigned i = 0; i < w; i++) {
        qvx_bit4_t a = op_a_.value(i), b = op_b_.value(i);
        // An x or z bit (value above 1) makes the result X, but the loop keeps scanning, because a
        // later definite mismatch still decides 0. For example, 1x against 00 gives 0.
        if (a > 1 || b > 1) {
          r = BIT4_X;
        } else if (a != b) {
          r = BIT4_0;
          break;
        }
      }
      return op_ == CMP_NE ? bit_not(r) : r;
    }
    case CMP_EEQ:
    case CMP_NEE: {
      bool eq = op_a_.eeq(op_b_);
      return (eq != (op_ == CMP_NEE)) ? BIT4_1 : BIT4_0;
    }
    case CMP_EQX:
    case CMP_EQZ:
      for (unsigned i = 0; i < w; i++) {
        qvx_bit4_t a = op_a_.value(i), b = op_b_.value(i);
        // Only the right operand's z bits, and for EQX also its x bits, are wildcards. An x or z
        // in the left operand must match the right operand's bit exactly.
        if (b == BIT4_Z || (op_ == CMP_EQX && b == BIT4_X)) continue;
        if (a != b) return BIT4_0;
      }
      return BIT4_1;
    case CMP_WEQ:
    case CMP_WNE: {
      qvx_bit4_t r = BIT4_1;
      for (unsigned i = 0; i < w; i++) {
        qvx_bit4_t a = op_a_.value(i), b = op_b_.value(i);
        // The right operand's x/z bits are skipped. An x/z in the left operand makes the result X
        // unless a definite mismatch elsewhere gives 0.
        if (b > 1) continue;
        if (a > 1) {
          r = BIT4_X;
        } else if (a != b) {
          r = BIT4_0;
          break;
        }
      }
      return op_ == CMP_WNE ? bit_not(r) : r;
    }
    default: {
      // GE and GT share one helper; the third argument is the result to use when the operands are
      // equal.
      qvx_bit4_t eq = op_ == CMP_GE ? BIT4_1 : BIT4_0;
      return signed_ ? compare_gtge_signed(op_a_, op_b_, eq) : compare_gtge(op_a_, op_b_, eq);
    }
  }
}

qvx_vector4_t qvx_arith_::compute_() const {
  switch (op_) {
    case SUM: return sum_(false);
    case SUB: return sum_(true);
    case MULT: {
      if (wid_ <= 64) {
        uint64_t a = 0, b = 0;
        // Up to 64 bits, the product is formed in uint64_t and wraps modulo 2^64 before it is
        // stored into wid_ bits. Wider products go through two-state vectors and need equal
        // operand widths.
        if (!vector4_to_value(op_a_, a, false, true) || !vector4_to_value(op_b_, b, false, true)) return x_val_;
        qvx_vector4_t r(wid_, BIT4_0);
        r.set_small_value(a * b);
        return r;
      }
      qvx_vector2_t a, b;
      if (!to_vec2(op_a_, a) || !to_vec2(op_b_, b)) return x_val_;
      QVX_REQUIRE(a.size() == b.size(), "the operands of a product differ in width");
      return vector2_to_vector4(a * b, wid_);
    }
    case DIV: return divmod_(false);
    case MOD: return divmod_(true);
    case POW: return pow_();
    case SHIFTL: return shift_(true);
    case SHIFTR: return shift_(false);
    // All comparisons return a one-bit vector.
    default: return qvx_vector4_t(1, compare_());
  }
}

// ---- real operators ----------------------------------------------------------------------------

void qvx_arith_real_::recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) {
  // Port 0 sets the left real operand and port 1 the right; every update recomputes and sends the
  // result.
  switch (port.port()) {
    case 0: op_a_ = bit; break;
    case 1: op_b_ = bit; break;
    default:
      fprintf(stderr, "Unsupported port type %u.\n", port.port());
      qvx_run_error("an arithmetic functor has only two operands");
  }
  double a = op_a_, b = op_b_;
  qvx_net_t* node = port.ptr();
  // Comparisons send a one-bit vector, not a real. A NaN operand makes every comparison false
  // except NE.
  auto flag = [node](bool v) { node->send_vec4(qvx_vector4_t(1, v ? BIT4_1 : BIT4_0), nullptr); };
  switch (op_) {
    case SUM: node->send_real(a + b, nullptr); break;
    case SUB: node->send_real(a - b, nullptr); break;
    case MULT: node->send_real(a * b, nullptr); break;
    // Division and fmod by zero follow IEEE 754, giving an infinity or NaN rather than an error.
    case DIV: node->send_real(a / b, nullptr); break;
    case MOD: node->send_real(std::fmod(a, b), nullptr); break;
    case POW: node->send_real(std::pow(a, b), nullptr); break;
    case CMP_EQ: flag(a == b); break;
    case CMP_NE: flag(a != b); break;
    case CMP_GE: flag(a >= b); break;
    case CMP_GT: flag(a > b); break;
  }
}

// ---- casts and absolute value ------------------------------------------------------------------

void qvx_arith_cast_::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) {
  qvx_net_t* node = port.ptr();
  switch (op_) {
    case CAST_INT: qvx_net_fun_t::recv_vec4(port, bit, context); break;
    case CAST_VEC2: {
      // Only bits that are exactly 1 survive, so x and z become 0. The input is cut to wid_ bits,
      // or padded with zeros up to it.
      qvx_vector4_t r(wid_, BIT4_0);
      for (unsigned i = 0; i < wid_ && i < bit.size(); i++)
        if (bit.value(i) == BIT4_1) r.set_bit(i, BIT4_1);
      node->send_vec4(r, nullptr);
      break;
    }
    case CAST_REAL: {
      double r = 0.0;
      vector4_to_value(bit, r, signed_);
      node->send_real(r, nullptr);
      break;
    }
    case ABS: {
      // The sign comes from a signed comparison with an all-zero vector of the same width. For
      // example, 4-bit 1101 (-3) compares below zero and is negated by inverting to 0010 and
      // adding 1, giving 0011. An x result of the comparison makes the output all x.
      qvx_bit4_t ge = compare_gtge_signed(bit, qvx_vector4_t(bit.size(), BIT4_0), BIT4_1);
      if (ge == BIT4_1) {
        node->send_vec4(bit, nullptr);
      } else if (ge == BIT4_0) {
        qvx_vector4_t r(bit);
        r.invert();
        r += 1;
        node->send_vec4(r, nullptr);
      } else {
        node->send_vec4(qvx_vector4_t(bit.size(), BIT4_X), nullptr);
      }
      break;
    }
  }
}

void qvx_arith_cast_::recv_real(qvx_net_ptr_t port, double bit, qvx_context_t context) {
  qvx_net_t* node = port.ptr();
  switch (op_) {
    case CAST_INT:
    // Both integer and two-state casts build a vector of wid_ bits from the real value.
    case CAST_VEC2: node->send_vec4(qvx_vector4_t(wid_, bit), nullptr); break;
    case ABS: node->send_real(std::fabs(bit), nullptr); break;
    case CAST_REAL: qvx_net_fun_t::recv_real(port, bit, context); break;
  }
}

void qvx_arith_cast_::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t context) {
  // CAST_INT hands parts to the base class without the range check applied to the other casts.
  if (op_ == CAST_INT) {
    qvx_net_fun_t::recv_vec4_pv(port, bit, base, vwid, context);
    return;
  }
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the width of an operand");
  recv_vec4_pv_(port, bit, base, vwid);
}

// ---- the builder -------------------------------------------------------------------------------

void compile_arith(const std::string& label, const std::string& kw, unsigned width, const std::vector<std::string>& inputs) {
  static const struct {
    const char* kw;
    qvx_arith_::op_t op;
    bool is_signed;
  } vector_ops[] = {
      {".arith/sum", qvx_arith_::SUM, false},    {".arith/sub", qvx_arith_::SUB, false},
      {".arith/mult", qvx_arith_::MULT, false},  {".arith/div", qvx_arith_::DIV, false},
      {".arith/div.s", qvx_arith_::DIV, true},   {".arith/mod", qvx_arith_::MOD, false},
      {".arith/mod.s", qvx_arith_::MOD, true},   {".arith/pow", qvx_arith_::POW, false},
      {".arith/pow.s", qvx_arith_::POW, true},   {".shift/l", qvx_arith_::SHIFTL, false},
      {".shift/r", qvx_arith_::SHIFTR, false},   {".shift/rs", qvx_arith_::SHIFTR, true},
      {".cmp/eq", qvx_arith_::CMP_EQ, false},    {".cmp/ne", qvx_arith_::CMP_NE, false},
      {".cmp/eeq", qvx_arith_::CMP_EEQ, false},  {".cmp/nee", qvx_arith_::CMP_NEE, false},
      {".cmp/eqx", qvx_arith_::CMP_EQX, false},  {".cmp/eqz", qvx_arith_::CMP_EQZ, false},
      {".cmp/weq", qvx_arith_::CMP_WEQ, false},  {".cmp/wne", qvx_arith_::CMP_WNE, false},
      {".cmp/ge", qvx_arith_::CMP_GE, false},    {".cmp/gt", qvx_arith_::CMP_GT, false},
      {".cmp/ge.s", qvx_arith_::CMP_GE, true},   {".cmp/gt.s", qvx_arith_::CMP_GT, true},
  };
  static const struct {
    const char* kw;
    qvx_arith_real_::op_t op;
  } real_ops[] = {
      {".arith/sum.r", qvx_arith_real_::SUM},   {".arith/sub.r", qvx_arith_real_::SUB}, {".arith/mult.r", qvx_arith_real_::MULT},
      {".arith/div.r", qvx_arith_real_::DIV},   {".arith/mod.r", qvx_arith_real_::MOD}, {".arith/pow.r", qvx_arith_real_::POW},
      {".cmp/eq.r", qvx_arith_real_::CMP_EQ},   {".cmp/ne.r", qvx_arith_real_::CMP_NE}, {".cmp/ge.r", qvx_arith_real_::CMP_GE},
      {".cmp/gt.r", qvx_arith_real_::CMP_GT},
  };
  static const struct {
    const char* kw;
    qvx_arith_cast_::op_t op;
    bool is_signed;
  } cast_ops[] = {
      {".cast/int", qvx_arith_cast_::CAST_INT, false},   {".cast/2", qvx_arith_cast_::CAST_VEC2, false},
      {".cast/real", qvx_arith_cast_::CAST_REAL, false}, {".cast/real.s", qvx_arith_cast_::CAST_REAL, true},
      {".abs", qvx_arith_cast_::ABS, false},
  };
  qvx_net_fun_t* fun = nullptr;
  // Vector and real functors take two inputs; a cast or abs sets this to 1.
  size_t want = 2;
  for (const auto& o : vector_ops)
    if (kw == o.kw) {
      // Vector functors need a width from 1 to QVX_MAX_WIDTH. Casts accept width 0 but not above
      // the maximum, and real functors take no width check.
      if (width == 0 || width > QVX_MAX_WIDTH) {
        compile_error_msg("the width of an arithmetic functor is out of range");
        return;
      }
      fun = new qvx_arith_(o.op, width, o.is_signed);
    }
  for (const auto& o : real_ops)
    if (kw == o.kw) fun = new qvx_arith_real_(o.op);
  for (const auto& o : cast_ops)
    if (kw == o.kw) {
      if (width > QVX_MAX_WIDTH) {
        compile_error_msg("the width of a cast is out of range");
        return;
      }
      fun = new qvx_arith_cast_(o.op, width, o.is_signed);
      want = 1;
    }
  // A keyword found in none of the three tables is reported as unsupported, and no net is created.
  if (!fun) {
    std::string msg = "sorry: the statement " + kw + " is not supported by this run time";
    compile_error_msg(msg.c_str());
    return;
  }
  if (inputs.size() != want) {
    compile_error_msg(want == 1 ? "a cast or absolute value has exactly one input" : "an arithmetic functor has exactly two inputs");
    return;
  }
  // The net is named by its label before the inputs are connected to it.
  auto* net = new qvx_net_t;
  net->fun = fun;
  define_functor_symbol(label, net);
  inputs_connect(net, inputs);
}
