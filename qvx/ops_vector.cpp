// Vector stack shaping and real arithmetic instructions.

#include <cmath>

#include "ops.h"
#include "vthread.h"

bool of_PUSHI_VEC4(vthread_t thr, qvx_code_s* cp) {
  thr->push_vec4(make_immediate_vec4(cp->number, cp->bit_idx[0], cp->bit_idx[1]));
  return true;
}

bool of_PUSHI_VEC4_K(vthread_t thr, qvx_code_s* cp) {
  // Pushes a copy of the prebuilt vector that cp->imm points to.
  thr->push_vec4(*cp->imm);
  return true;
}

bool of_DUP_VEC4(vthread_t thr, qvx_code_s*) {
  thr->push_vec4(thr->peek_vec4());
  return true;
}

bool of_POP_VEC4(vthread_t thr, qvx_code_s* cp) {
  thr->pop_vec4(cp->number);
  return true;
}

bool of_PAD_U(vthread_t thr, qvx_code_s* cp) {
  // Resizes the top vector in place to cp->number bits, and any new bits are 0.
  thr->peek_vec4().resize(cp->number, BIT4_0);
  return true;
}

bool of_PAD_S(vthread_t thr, qvx_code_s* cp) {
  qvx_vector4_t& v = thr->peek_vec4();
  // Sign extension repeats the most significant bit. A zero-width vector has no such bit, so it is
  // extended with X.
  qvx_bit4_t fill = v.size() ? v.value(v.size() - 1) : BIT4_X;
  v.resize(cp->number, fill);
  return true;
}

// Replaces v with the w bits that start at bit b of v; b may be negative or run past the end, and
// bits outside v are X. For an 8-bit v with b=-2 and w=4: dst=2, start=0, len=2, so result bits
// 0–1 are X and bits 2–3 are v's bits 0–1.
static void part_select(qvx_vector4_t& v, int64_t b, unsigned w) {
  qvx_vector4_t res(w, BIT4_X);
  int64_t g = v.size();
  // The select lies wholly outside v: it starts at or past the top, or ends at or below bit 0.
  if (b >= g || b + int64_t(w) <= 0) {
    v = std::move(res);
    return;
  }
  int64_t dst = 0, start = b, len = w;
  if (b < 0) {
    dst = -b;
    start = 0;
    len = int64_t(w) + b;
  }
  // Clips the copy at the top of v. For an 8-bit v with b=6 and w=4, len becomes 2 and result bits
  // 2–3 stay X.
  if (len > g - start) len = g - start;
  res.set_vec(unsigned(dst), qvx_vector4_t(v, unsigned(start), unsigned(len)));
  v = std::move(res);
}

// The base is on top and is popped. The source vector below it is replaced in place by the
// selected part.
static bool part_from_stack(vthread_t thr, unsigned w, bool signed_flag) {
  qvx_vector4_t base = thr->pop_vec4();
  qvx_vector4_t& v = thr->peek_vec4();
  int64_t b;
  bool ok;
  // A signed base is read as int32, so it can be negative and select below bit 0. An unsigned base
  // is read as uint32 and never is.
  if (signed_flag) {
    int32_t t;
    ok = vector4_to_value(base, t, true);
    b = t;
  } else {
    uint32_t t;
    ok = vector4_to_value(base, t, false);
    b = t;
  }
  // When vector4_to_value reports failure, the part becomes all X at width w.
  if (!ok) {
    v = qvx_vector4_t(w, BIT4_X);
    return true;
  }
  part_select(v, b, w);
  return true;
}

bool of_PART_U(vthread_t thr, qvx_code_s* cp) { return part_from_stack(thr, cp->number, false); }
bool of_PART_S(vthread_t thr, qvx_code_s* cp) { return part_from_stack(thr, cp->number, true); }

bool of_PARTI_U(vthread_t thr, qvx_code_s* cp) {
  // The base is the immediate bit_idx[0], and cp->number gives the width.
  part_select(thr->peek_vec4(), cp->bit_idx[0], cp->number);
  return true;
}

bool of_PARTI_S(vthread_t thr, qvx_code_s* cp) {
  int64_t b = cp->bit_idx[0];
  unsigned bw = cp->bit_idx[1];
  // bit_idx[1] is the width of the immediate base, and the base is sign-extended from it. With
  // bw=4 and b=0xE, bit 3 is set, so b becomes -2. Widths of 0 or above 32 leave b unchanged.
  if (bw > 0 && bw <= 31 && ((b >> (bw - 1)) & 1)) b |= ~int64_t(0) << bw;
  // A 32-bit base is sign-extended by the int32 cast instead.
  if (bw == 32) b = int32_t(uint32_t(b));
  part_select(thr->peek_vec4(), b, cp->number);
  return true;
}

// The top vector is the low part and the one below it the high part. The result replaces the lower
// entry, so pushing A then B leaves {A,B} with B in the low bits.
bool of_CONCAT_VEC4(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t low = thr->pop_vec4();
  qvx_vector4_t& high = thr->peek_vec4();
  qvx_vector4_t res(low.size() + high.size(), BIT4_X);
  res.set_vec(0, low);
  res.set_vec(low.size(), high);
  high = std::move(res);
  return true;
}

bool of_CONCATI_VEC4(vthread_t thr, qvx_code_s* cp) {
  // The immediate takes the low bits and the top vector the high bits, and the top entry is
  // replaced.
  qvx_vector4_t imm = make_immediate_vec4(cp->number, cp->bit_idx[0], cp->bit_idx[1]);
  qvx_vector4_t& high = thr->peek_vec4();
  qvx_vector4_t res(imm.size() + high.size(), BIT4_X);
  res.set_vec(0, imm);
  res.set_vec(imm.size(), high);
  high = std::move(res);
  return true;
}

bool of_REPLICATE(vthread_t thr, qvx_code_s* cp) {
  qvx_vector4_t v = thr->pop_vec4();
  unsigned n = cp->number;
  // Copy i goes at bit i*width, so a 2-bit 10 repeated 3 times gives 101010. A count of 0 gives an
  // empty vector.
  qvx_vector4_t res(v.size() * n, BIT4_X);
  for (unsigned i = 0; i < n; i++) res.set_vec(i * v.size(), v);
  thr->push_vec4(std::move(res));
  return true;
}

// The upper part stays in place and the low lsb_wid bits are pushed above it. Splitting an 8-bit
// vector at 3 leaves bits 3–7 (5 bits) below and bits 0–2 on top. The check keeps the upper part
// at least one bit wide.
bool of_SPLIT_VEC4(vthread_t thr, qvx_code_s* cp) {
  unsigned lsb_wid = cp->number;
  qvx_vector4_t& val = thr->peek_vec4();
  QVX_REQUIRE(lsb_wid < val.size(), "%split/vec4 splits at or past the width of its vector");
  qvx_vector4_t low(val, 0, lsb_wid);
  val = qvx_vector4_t(val, lsb_wid, val.size() - lsb_wid);
  thr->push_vec4(std::move(low));
  return true;
}

bool of_BLEND(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t valb = thr->pop_vec4();
  qvx_vector4_t vala = thr->pop_vec4();
  QVX_REQUIRE(vala.size() == valb.size(), "the operands of the instruction differ in width");
  // Bits where the operands agree are kept and every other bit becomes X, so 0101 blended with
  // 0110 gives 01XX.
  for (unsigned i = 0; i < vala.size(); i++)
    if (vala.value(i) != valb.value(i)) vala.set_bit(i, BIT4_X);
  thr->push_vec4(std::move(vala));
  return true;
}

bool of_CAST2(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t& v = thr->peek_vec4();
  // Works word by word on the a/b arrays. Each bit whose b bit is set ends with both a and b
  // cleared, bits with b clear keep their a bit, and every b bit ends 0.
  uint32_t* a = v.aw();
  uint32_t* b = v.bw();
  for (unsigned i = 0; i < v.nwords(); i++) {
    a[i] &= ~b[i];
    b[i] = 0;
  }
  return true;
}

// ---- reals -----------------------------------------------------------------------------------

#define REAL_BINOP(name, expr)           \
  bool name(vthread_t thr, qvx_code_s*) { \
    double r = thr->pop_real();          \
    double l = thr->pop_real();          \
    thr->push_real(expr);                \
    return true;                         \
  }

// The right operand is on top and is popped first, and the result replaces both operands. MIN and
// MAX take the non-NaN operand when only one is NaN: MIN(NaN, 3) and MIN(3, NaN) both give 3.
// BLEND_WR keeps equal operands and otherwise gives 0.0.
REAL_BINOP(of_ADD_WR, l + r)
REAL_BINOP(of_SUB_WR, l - r)
REAL_BINOP(of_MUL_WR, l * r)
REAL_BINOP(of_DIV_WR, l / r)
REAL_BINOP(of_MOD_WR, fmod(l, r))
REAL_BINOP(of_POW_WR, pow(l, r))
REAL_BINOP(of_MIN_WR, (!std::isnan(r) && (std::isnan(l) || r < l)) ? r : l)
REAL_BINOP(of_MAX_WR, (!std::isnan(r) && (std::isnan(l) || r >= l)) ? r : l)
REAL_BINOP(of_BLEND_WR, l == r ? l : 0.0)

bool of_ABS_WR(vthread_t thr, qvx_code_s*) {
  // Takes the absolute value in place on top of the stack.
  double& v = thr->peek_real();
  v = fabs(v);
  return true;
}

bool of_CVT_RV(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t v = thr->pop_vec4();
  double r;
  // Reads the vector as unsigned; of_CVT_RV_S below reads it as signed.
  vector4_to_value(v, r, false);
  thr->push_real(r);
  return true;
}

bool of_CVT_RV_S(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t v = thr->pop_vec4();
  double r;
  vector4_to_value(v, r, true);
  thr->push_real(r);
  return true;
}

bool of_CVT_VR(vthread_t thr, qvx_code_s* cp) {
  double r = thr->pop_real();
  // Builds a vector of cp->number bits from the popped real.
  thr->push_vec4(qvx_vector4_t(cp->number, r));
  return true;
}

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3, 2.4 gives 2. NaN, and any result from
// 2^63 up or below -2^63, gives INT64_MIN.
static int64_t round_away(double r) {
  double t = r < 0 ? ceil(r - 0.5) : floor(r + 0.5);
  if (std::isnan(t) || t >= 9.2233720368547758e18 || t < -9.2233720368547758e18) return INT64_MIN;
  return int64_t(t);
}

bool of_CVT_SR(vthread_t thr, qvx_code_s* cp) {
  // The rounded value goes into the word register that bit_idx[0] names.
  thr->words[cp->bit_idx[0]].w_int = round_away(thr->pop_real());
  return true;
}

bool of_CVT_UR(vthread_t thr, qvx_code_s* cp) {
  // Uses the same rounding and the same word register as of_CVT_SR.
  thr->words[cp->bit_idx[0]].w_int = round_away(thr->pop_real());
  return true;
}
