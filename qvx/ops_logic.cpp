// Bitwise logic, reduction, shift, comparison and flag instructions.

#include <cmath>
#include <iostream>

#include "ops.h"
#include "vthread.h"

// ---- bitwise ---------------------------------------------------------------------------------

bool of_AND(vthread_t thr, qvx_code_s*) {
  // Binary operators pop the right operand and change the left one in place on top of the stack,
  // so two entries become one. The widths must match.
  qvx_vector4_t valb = thr->pop_vec4();
  qvx_vector4_t& vala = thr->peek_vec4();
  QVX_REQUIRE(vala.size() == valb.size(), "the operands of the instruction differ in width");
  vala &= valb;
  return true;
}

bool of_OR(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t valb = thr->pop_vec4();
  qvx_vector4_t& vala = thr->peek_vec4();
  QVX_REQUIRE(vala.size() == valb.size(), "the operands of the instruction differ in width");
  vala |= valb;
  return true;
}

bool of_XOR(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t valr = thr->pop_vec4();
  qvx_vector4_t& vall = thr->peek_vec4();
  QVX_REQUIRE(vall.size() == valr.size(), "the operands of the instruction differ in width");
  vall ^= valr;
  return true;
}

bool of_NAND(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t valr = thr->pop_vec4();
  qvx_vector4_t& vall = thr->peek_vec4();
  QVX_REQUIRE(vall.size() == valr.size(), "the operands of the instruction differ in width");
  // NAND, NOR and XNOR apply the base operation and then invert the result in place.
  vall &= valr;
  vall.invert();
  return true;
}

bool of_NOR(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t valr = thr->pop_vec4();
  qvx_vector4_t& vall = thr->peek_vec4();
  QVX_REQUIRE(vall.size() == valr.size(), "the operands of the instruction differ in width");
  vall |= valr;
  vall.invert();
  return true;
}

bool of_XNOR(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t valr = thr->pop_vec4();
  qvx_vector4_t& vall = thr->peek_vec4();
  QVX_REQUIRE(vall.size() == valr.size(), "the operands of the instruction differ in width");
  vall ^= valr;
  vall.invert();
  return true;
}

bool of_INV(vthread_t thr, qvx_code_s*) {
  thr->peek_vec4().invert();
  return true;
}

// The top of the stack is replaced by a 1-bit result. The invert argument produces the NAND, NOR
// and XNOR reductions from the three base reductions.
static bool reduce(vthread_t thr, qvx_bit4_t (qvx_vector4_t::*fn)() const, bool invert) {
  qvx_vector4_t& v = thr->peek_vec4();
  qvx_bit4_t r = (v.*fn)();
  if (invert) r = bit4_not(r);
  v = qvx_vector4_t(1, r);
  return true;
}

bool of_ANDR(vthread_t thr, qvx_code_s*) { return reduce(thr, &qvx_vector4_t::reduce_and, false); }
bool of_ORR(vthread_t thr, qvx_code_s*) { return reduce(thr, &qvx_vector4_t::reduce_or, false); }
bool of_XORR(vthread_t thr, qvx_code_s*) { return reduce(thr, &qvx_vector4_t::reduce_xor, false); }
bool of_NANDR(vthread_t thr, qvx_code_s*) { return reduce(thr, &qvx_vector4_t::reduce_and, true); }
bool of_NORR(vthread_t thr, qvx_code_s*) { return reduce(thr, &qvx_vector4_t::reduce_or, true); }
bool of_XNORR(vthread_t thr, qvx_code_s*) { return reduce(thr, &qvx_vector4_t::reduce_xor, true); }

// ---- shifts ----------------------------------------------------------------------------------

enum shift_kind { SHL, SHR, SHRS };

// The shift count comes from word register number, and flag 4 describes that count. A flag of 1
// makes the whole result X. A flag of X, or a count at or above the width, makes every bit the
// fill value.
static bool do_shift(vthread_t thr, qvx_code_s* cp, shift_kind kind) {
  qvx_vector4_t& v = thr->peek_vec4();
  unsigned w = v.size();
  uint64_t s = thr->words[cp->number].w_uint;
  // The arithmetic right shift fills with the top bit, and a zero-width vector fills with X. The
  // other shifts fill with 0.
  qvx_bit4_t fill = kind == SHRS ? (w ? v.value(w - 1) : BIT4_X) : BIT4_0;
  if (thr->flags[4] == BIT4_1) {
    v = qvx_vector4_t(w, BIT4_X);
    return true;
  }
  if (thr->flags[4] == BIT4_X || s >= w) {
    v = qvx_vector4_t(w, fill);
    return true;
  }
  if (s == 0) return true;
  unsigned sh = unsigned(s);
  qvx_vector4_t r(w, fill);
  // For example, w=8 and s=3: SHL sets bits 0..2 to 0 and moves bits 0..4 up to 3..7. SHR moves
  // bits 3..7 down to 0..4 and leaves the top 3 bits as fill.
  if (kind == SHL) {
    for (unsigned i = 0; i < sh; i++) r.set_bit(i, BIT4_0);
    r.set_vec(sh, qvx_vector4_t(v, 0, w - sh));
  } else {
    r.set_vec(0, qvx_vector4_t(v, sh, w - sh));
  }
  v = std::move(r);
  return true;
}

bool of_SHIFTL(vthread_t thr, qvx_code_s* cp) { return do_shift(thr, cp, SHL); }
bool of_SHIFTR(vthread_t thr, qvx_code_s* cp) { return do_shift(thr, cp, SHR); }
bool of_SHIFTR_S(vthread_t thr, qvx_code_s* cp) { return do_shift(thr, cp, SHRS); }

// ---- comparisons -----------------------------------------------------------------------------

// Logical equality with X/Z: a 0/1 mismatch anywhere gives 0, otherwise X when any X/Z.
static void cmp_eq(const qvx_vector4_t& l, const qvx_vector4_t& r, qvx_bit4_t& eq, qvx_bit4_t& eeq) {
  if (!l.has_xz() && !r.has_xz()) {
    eq = eeq = l.eeq(r) ? BIT4_1 : BIT4_0;
    return;
  }
  // Zero-width operands compare equal under both kinds of equality.
  if (l.size() == 0) {
    eq = eeq = BIT4_1;
    return;
  }
  eq = BIT4_1;
  bool e = true;
  // The loop stops at the first definite 0/1 mismatch, which overrides any X seen earlier. For
  // example, 1X0 against 1X1 gives eq=0, while 1X against 1X gives eq=X and eeq=1.
  for (unsigned i = 0; i < l.size(); i++) {
    qvx_bit4_t a = l.value(i), b = r.value(i);
    if (a != b) e = false;
    if ((a == BIT4_0 && b == BIT4_1) || (a == BIT4_1 && b == BIT4_0)) {
      eq = BIT4_0;
      break;
    }
    if (a > 1 || b > 1) eq = BIT4_X;
  }
  // The early break can leave e unchecked for later bits, so a definite mismatch also clears the
  // case-equality result.
  if (eq == BIT4_0) e = false;
  eeq = e ? BIT4_1 : BIT4_0;
}

// Flag 4 receives logical equality and flag 6 receives case equality. Both are inverted for the
// not-equal forms.
static bool do_cmpe(vthread_t thr, const qvx_vector4_t& l, const qvx_vector4_t& r, bool negate) {
  QVX_REQUIRE(r.size() == l.size(), "the operands of the instruction differ in width");
  qvx_bit4_t eq, eeq;
  cmp_eq(l, r, eq, eeq);
  if (negate) {
    eq = bit4_not(eq);
    eeq = bit4_not(eeq);
  }
  thr->flags[4] = eq;
  thr->flags[6] = eeq;
  return true;
}

bool of_CMPE(vthread_t thr, qvx_code_s*) {
  // The right operand was pushed last, so it is popped first.
  qvx_vector4_t r = thr->pop_vec4();
  qvx_vector4_t l = thr->pop_vec4();
  return do_cmpe(thr, l, r, false);
}

bool of_CMPNE(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t r = thr->pop_vec4();
  qvx_vector4_t l = thr->pop_vec4();
  return do_cmpe(thr, l, r, true);
}

// Equality of a two-state operand and a small immediate: the operand is popped.
static bool small_cmpe(vthread_t thr, const qvx_code_s* cp, bool negate) {
  // The operand's small value is compared with the immediate masked to the operand's width.
  // Because the operand is two-state, logical and case equality agree, and both flags get the same
  // value.
  bool eq = thr->peek_vec4().small_value() == (cp->bit_idx[0] & thr->peek_vec4().mask64());
  thr->drop_vec4();
  thr->flags[4] = thr->flags[6] = (eq != negate) ? BIT4_1 : BIT4_0;
  return true;
}

bool of_CMPIE(vthread_t thr, qvx_code_s* cp) {
  // The fast path is taken when small_immediate allows it. Otherwise a full immediate vector is
  // built from the three operand fields.
  if (small_immediate(thr->peek_vec4(), cp->number, cp->bit_idx[1])) return small_cmpe(thr, cp, false);
  qvx_vector4_t l = thr->pop_vec4();
  return do_cmpe(thr, l, make_immediate_vec4(cp->number, cp->bit_idx[0], cp->bit_idx[1]), false);
}

bool of_CMPINE(vthread_t thr, qvx_code_s* cp) {
  if (small_immediate(thr->peek_vec4(), cp->number, cp->bit_idx[1])) return small_cmpe(thr, cp, true);
  qvx_vector4_t l = thr->pop_vec4();
  return do_cmpe(thr, l, make_immediate_vec4(cp->number, cp->bit_idx[0], cp->bit_idx[1]), true);
}

bool of_CMPIE_K(vthread_t thr, qvx_code_s* cp) {
  // The _K forms compare against the prebuilt vector in cp->imm.
  qvx_vector4_t l = thr->pop_vec4();
  return do_cmpe(thr, l, *cp->imm, false);
}

bool of_CMPINE_K(vthread_t thr, qvx_code_s* cp) {
  qvx_vector4_t l = thr->pop_vec4();
  return do_cmpe(thr, l, *cp->imm, true);
}

// Flag 4 means equal, flag 5 means left is less than right (signed), and flag 6 means case-equal.
// Any X or Z makes flags 4 and 5 X.
static bool do_cmps(vthread_t thr, const qvx_vector4_t& l, const qvx_vector4_t& r) {
  QVX_REQUIRE(r.size() == l.size(), "the operands of the instruction differ in width");
  unsigned w = l.size();
  if (l.has_xz() || r.has_xz()) {
    thr->flags[4] = BIT4_X;
    thr->flags[5] = BIT4_X;
    thr->flags[6] = l.eeq(r) ? BIT4_1 : BIT4_0;
    return true;
  }
  if (w == 0) {
    thr->flags[4] = BIT4_1;
    thr->flags[5] = BIT4_0;
    thr->flags[6] = BIT4_1;
    return true;
  }
  qvx_bit4_t ls = l.value(w - 1), rs = r.value(w - 1);
  // When the sign bits differ, the left side is less exactly when its sign bit is 1.
  if (ls != rs) {
    thr->flags[4] = BIT4_0;
    thr->flags[5] = ls == BIT4_1 ? BIT4_1 : BIT4_0;
    thr->flags[6] = BIT4_0;
    return true;
  }
  // With equal signs, the first differing bit below the sign decides. For example, 1010 (-6)
  // against 1100 (-4) differ first at bit 2, where the left bit is 0, so flag 5 is 1.
  for (unsigned i = w - 1; i-- > 0;) {
    qvx_bit4_t a = l.value(i), b = r.value(i);
    if (a != b) {
      thr->flags[4] = BIT4_0;
      thr->flags[6] = BIT4_0;
      thr->flags[5] = a == BIT4_0 ? BIT4_1 : BIT4_0;
      return true;
    }
  }
  thr->flags[4] = BIT4_1;
  thr->flags[5] = BIT4_0;
  thr->flags[6] = BIT4_1;
  return true;
}

bool of_CMPS(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t r = thr->pop_vec4();
  qvx_vector4_t l = thr->pop_vec4();
  return do_cmps(thr, l, r);
}

bool of_CMPIS(vthread_t thr, qvx_code_s* cp) {
  qvx_vector4_t& top = thr->peek_vec4();
  unsigned w = top.size();
  // A zero width is excluded because it would make the shift 64.
  if (w != 0 && small_immediate(top, cp->number, cp->bit_idx[1])) {
    // Both sides sign-extended from the width to 64 bits.
    unsigned shift = 64 - w;
    // For example, with w=4 the top value 1110 shifts by 60 and back to give -2. An immediate of 3
    // gives 3, so flag 5 becomes 1.
    int64_t a = int64_t(top.small_value() << shift) >> shift;
    int64_t b = int64_t((uint64_t(cp->bit_idx[0]) & top.mask64()) << shift) >> shift;
    thr->drop_vec4();
    thr->flags[4] = thr->flags[6] = a == b ? BIT4_1 : BIT4_0;
    thr->flags[5] = a < b ? BIT4_1 : BIT4_0;
    return true;
  }
  qvx_vector4_t l = thr->pop_vec4();
  return do_cmps(thr, l, make_immediate_vec4(cp->number, cp->bit_idx[0], cp->bit_idx[1]));
}

bool of_CMPIS_K(vthread_t thr, qvx_code_s* cp) {
  qvx_vector4_t l = thr->pop_vec4();
  return do_cmps(thr, l, *cp->imm);
}

static bool do_cmpu(vthread_t thr, const qvx_vector4_t& l, const qvx_vector4_t& r) {
  if (r.size() != l.size()) {
    // The operands are printed to stderr before the width check fails.
    std::cerr << thr->get_fileline() << "QVX ERROR: %cmp/u operand width mismatch: lval=" << l << ", rval=" << r << std::endl;
    QVX_REQUIRE(r.size() == l.size(), "the operands of the instruction differ in width");
  }
  if (!l.has_xz() && !r.has_xz()) {
    unsigned n = l.nwords();
    qvx_bit4_t lt = BIT4_0, eq = BIT4_1;
    // aw() is walked from the highest index down. The highest entry is masked with top_mask() so
    // bits beyond the width are ignored, and the first entry that differs decides less-than.
    for (unsigned i = n; i-- > 0;) {
      uint32_t m = i == n - 1 ? l.top_mask() : 0xffffffffu;
      uint32_t a = l.aw()[i] & m, b = r.aw()[i] & m;
      if (a != b) {
        eq = BIT4_0;
        lt = a < b ? BIT4_1 : BIT4_0;
        break;
      }
    }
    thr->flags[4] = eq;
    thr->flags[5] = lt;
    thr->flags[6] = eq;
    return true;
  }
  qvx_bit4_t eq, eeq;
  cmp_eq(l, r, eq, eeq);
  // With X or Z present, flag 4 is 0 only on a definite 0/1 mismatch and is X otherwise. Flag 5 is
  // X.
  thr->flags[4] = eq == BIT4_0 ? BIT4_0 : BIT4_X;
  thr->flags[5] = BIT4_X;
  thr->flags[6] = eeq;
  return true;
}

bool of_CMPU(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t r = thr->pop_vec4();
  qvx_vector4_t l = thr->pop_vec4();
  return do_cmpu(thr, l, r);
}

bool of_CMPIU(vthread_t thr, qvx_code_s* cp) {
  qvx_vector4_t& top = thr->peek_vec4();
  if (small_immediate(top, cp->number, cp->bit_idx[1])) {
    // The fast path is a plain unsigned 64-bit compare against the immediate masked to the
    // operand's width.
    uint64_t a = top.small_value(), b = cp->bit_idx[0] & top.mask64();
    thr->drop_vec4();
    thr->flags[4] = thr->flags[6] = a == b ? BIT4_1 : BIT4_0;
    thr->flags[5] = a < b ? BIT4_1 : BIT4_0;
    return true;
  }
  qvx_vector4_t l = thr->pop_vec4();
  return do_cmpu(thr, l, make_immediate_vec4(cp->number, cp->bit_idx[0], cp->bit_idx[1]));
}

bool of_CMPIU_K(vthread_t thr, qvx_code_s* cp) {
  qvx_vector4_t l = thr->pop_vec4();
  return do_cmpu(thr, l, *cp->imm);
}

bool of_CMPX(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t r = thr->pop_vec4();
  qvx_vector4_t l = thr->pop_vec4();
  QVX_REQUIRE(r.size() == l.size(), "the operands of the instruction differ in width");
  // Any position where either side fails the 0/1 test is skipped as don't-care, and only flag 4 is
  // set. For example, 1X0 against 110 gives 1.
  qvx_bit4_t res = BIT4_1;
  for (unsigned i = 0; i < l.size(); i++) {
    qvx_bit4_t a = l.value(i), b = r.value(i);
    if (a > 1 || b > 1) continue;
    if (a != b) {
      res = BIT4_0;
      break;
    }
  }
  thr->flags[4] = res;
  return true;
}

bool of_CMPZ(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t r = thr->pop_vec4();
  qvx_vector4_t l = thr->pop_vec4();
  QVX_REQUIRE(r.size() == l.size(), "the operands of the instruction differ in width");
  // Only positions where either side is Z are skipped. An X still has to match exactly.
  qvx_bit4_t res = BIT4_1;
  for (unsigned i = 0; i < l.size(); i++) {
    qvx_bit4_t a = l.value(i), b = r.value(i);
    if (a == BIT4_Z || b == BIT4_Z) continue;
    if (a != b) {
      res = BIT4_0;
      break;
    }
  }
  thr->flags[4] = res;
  return true;
}

// Only X or Z bits on the right act as wildcards. An X or Z on the left at a position that is not
// a wildcard gives X, unless a definite mismatch gives 0. For example, X1 against 01 gives X.
static qvx_bit4_t wild_eq(const qvx_vector4_t& l, const qvx_vector4_t& r) {
  QVX_REQUIRE(r.size() == l.size(), "the operands of the instruction differ in width");
  if (!l.has_xz() && !r.has_xz()) return l.eeq(r) ? BIT4_1 : BIT4_0;
  qvx_bit4_t res = BIT4_1;
  for (unsigned i = 0; i < l.size(); i++) {
    qvx_bit4_t a = l.value(i), b = r.value(i);
    if (b > 1) continue;
    if (a > 1) {
      if (res == BIT4_1) res = BIT4_X;
      continue;
    }
    if (a != b) return BIT4_0;
  }
  return res;
}

bool of_CMPWE(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t r = thr->pop_vec4();
  qvx_vector4_t l = thr->pop_vec4();
  thr->flags[4] = wild_eq(l, r);
  return true;
}

bool of_CMPWNE(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t r = thr->pop_vec4();
  qvx_vector4_t l = thr->pop_vec4();
  thr->flags[4] = bit4_not(wild_eq(l, r));
  return true;
}

bool of_CMPWR(vthread_t thr, qvx_code_s*) {
  double r = thr->pop_real();
  double l = thr->pop_real();
  // Only flags 4 and 5 are set. Under the usual floating-point rules, a NaN operand makes both 0.
  thr->flags[4] = l == r ? BIT4_1 : BIT4_0;
  thr->flags[5] = l < r ? BIT4_1 : BIT4_0;
  return true;
}

// ---- flags -----------------------------------------------------------------------------------

bool of_FLAG_SET_IMM(vthread_t thr, qvx_code_s* cp) {
  QVX_CHECK(cp->number < vthread_s::FLAGS_COUNT);
  unsigned vali = cp->bit_idx[0];
  // The values 0 to 3 map to 0, 1, Z and X.
  QVX_REQUIRE(vali < 4, "flag value operand out of range");
  static const qvx_bit4_t map[4] = {BIT4_0, BIT4_1, BIT4_Z, BIT4_X};
  thr->flags[cp->number] = map[vali];
  return true;
}

bool of_FLAG_SET_VEC4(vthread_t thr, qvx_code_s* cp) {
  QVX_CHECK(cp->number < vthread_s::FLAGS_COUNT);
  qvx_vector4_t v = thr->pop_vec4();
  // Bit 0 of the popped vector becomes the flag. An empty vector gives X.
  thr->flags[cp->number] = v.size() ? v.value(0) : BIT4_X;
  return true;
}

bool of_FLAG_GET_VEC4(vthread_t thr, qvx_code_s* cp) {
  QVX_CHECK(cp->number < vthread_s::FLAGS_COUNT);
  thr->push_vec4(qvx_vector4_t(1, thr->flags[cp->number]));
  return true;
}

bool of_FLAG_MOV(vthread_t thr, qvx_code_s* cp) {
  // Copies flag bit_idx[1] into flag bit_idx[0].
  thr->flags[cp->bit_idx[0]] = thr->flags[cp->bit_idx[1]];
  return true;
}

bool of_FLAG_OR(vthread_t thr, qvx_code_s* cp) {
  // ORs flag bit_idx[1] into flag bit_idx[0].
  thr->flags[cp->bit_idx[0]] = bit4_or(thr->flags[cp->bit_idx[0]], thr->flags[cp->bit_idx[1]]);
  return true;
}

bool of_FLAG_INV(vthread_t thr, qvx_code_s* cp) {
  thr->flags[cp->bit_idx[0]] = bit4_not(thr->flags[cp->bit_idx[0]]);
  return true;
}
