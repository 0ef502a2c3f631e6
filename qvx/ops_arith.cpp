// Vector arithmetic and index-register instructions.

#include <cstring>
#include <iostream>

#include "ops.h"
#include "signals.h"
#include "vthread.h"

// Builds the value 1 at width wid, with bit 0 set and the rest 0. A zero-width request stays an
// empty vector, so there is no bit 0 to set.
static qvx_vector4_t make_immediate_vec4_one(unsigned wid) {
  qvx_vector4_t one(wid, BIT4_0);
  if (wid) one.set_bit(0, BIT4_1);
  return one;
}

// Only the first word of each plane is written, so immediates carry at most 32 significant bits.
// The mask keeps bits beyond the width out of the word: wid 8 gives mask 0xff, so vala 0x1ff
// stores 0xff. wid 0 returns before any word is touched.
qvx_vector4_t make_immediate_vec4(unsigned wid, uint32_t vala, uint32_t valb) {
  // The immediate's a and b planes are the two small operands; bits above 32 are 0.
  qvx_vector4_t val(wid, BIT4_0);
  if (wid == 0) return val;
  uint32_t mask = wid >= 32 ? 0xffffffffu : (uint32_t(1) << wid) - 1;
  val.aw()[0] = vala & mask;
  val.bw()[0] = valb & mask;
  return val;
}

// Pops the right operand and adds it into the new top in place, so the result replaces the left
// operand and the stack shrinks by one; SUB and MUL follow the same pattern.
bool of_ADD(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t r = thr->pop_vec4();
  thr->peek_vec4().add(r);
  return true;
}

bool of_SUB(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t r = thr->pop_vec4();
  thr->peek_vec4().sub(r);
  return true;
}

bool of_MUL(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t r = thr->pop_vec4();
  thr->peek_vec4().mul(r);
  return true;
}

// Takes the one-word path when the immediate has no b-plane bits and the top is a small two-state
// value of exactly the instruction's width. Otherwise it builds the immediate vector again on
// every execution; immediates that prebuild_immediate handled never reach this handler.
bool of_ADDI(vthread_t thr, qvx_code_s* cp) {
  qvx_vector4_t& l = thr->peek_vec4();
  if (small_immediate(l, cp->number, cp->bit_idx[1])) {
    l.set_small_value(l.small_value() + cp->bit_idx[0]);
    return true;
  }
  l.add(make_immediate_vec4(cp->number, cp->bit_idx[0], cp->bit_idx[1]));
  return true;
}

bool of_SUBI(vthread_t thr, qvx_code_s* cp) {
  qvx_vector4_t& l = thr->peek_vec4();
  if (small_immediate(l, cp->number, cp->bit_idx[1])) {
    l.set_small_value(l.small_value() - cp->bit_idx[0]);
    return true;
  }
  l.sub(make_immediate_vec4(cp->number, cp->bit_idx[0], cp->bit_idx[1]));
  return true;
}

bool of_MULI(vthread_t thr, qvx_code_s* cp) {
  qvx_vector4_t& l = thr->peek_vec4();
  if (small_immediate(l, cp->number, cp->bit_idx[1])) {
    l.set_small_value(l.small_value() * cp->bit_idx[0]);
    return true;
  }
  l.mul(make_immediate_vec4(cp->number, cp->bit_idx[0], cp->bit_idx[1]));
  return true;
}

// Relies on prebuild_immediate having filled cp->imm when the code was loaded; the plain handler
// is the one that builds the vector per call.
bool of_ADDI_K(vthread_t thr, qvx_code_s* cp) {
  thr->peek_vec4().add(*cp->imm);
  return true;
}

bool of_SUBI_K(vthread_t thr, qvx_code_s* cp) {
  thr->peek_vec4().sub(*cp->imm);
  return true;
}

bool of_MULI_K(vthread_t thr, qvx_code_s* cp) {
  thr->peek_vec4().mul(*cp->imm);
  return true;
}

// Maps each plain immediate handler to its prebuilt twin. Only the entry whose handler matches the
// instruction is used; an instruction with no entry returns false and is left unchanged.
bool prebuild_immediate(qvx_code_s* code) {
  static const struct {
    qvx_code_fun plain, prebuilt;
  } pairs[] = {
      {&of_PUSHI_VEC4, &of_PUSHI_VEC4_K}, {&of_ADDI, &of_ADDI_K},   {&of_SUBI, &of_SUBI_K},
      {&of_MULI, &of_MULI_K},             {&of_CMPIE, &of_CMPIE_K}, {&of_CMPINE, &of_CMPINE_K},
      {&of_CMPIS, &of_CMPIS_K},           {&of_CMPIU, &of_CMPIU_K},
  };
  for (const auto& p : pairs) {
    if (code->opcode != p.plain) continue;
    unsigned wid = code->number;
    // A narrow immediate without x or z bits keeps the plain handler. For example, width 8 with
    // b-plane 0 stays plain, while width 8 with b-plane 1 is prebuilt.
    if (wid <= qvx_vector4_t::INLINE_BITS && code->bit_idx[1] == 0) return false;
    // The vector is kept in code space and the opcode is swapped, so every later execution reads
    // cp->imm instead of rebuilding it.
    code->imm = codespace_keep_vector(make_immediate_vec4(wid, code->bit_idx[0], code->bit_idx[1]));
    code->opcode = p.prebuilt;
    return true;
  }
  return false;
}

// Unsigned division or remainder of two-state word arrays, any width.
static void divmod_words(const qvx_vector4_t& l, const qvx_vector4_t& r, qvx_vector4_t& quot, qvx_vector4_t& rem) {
  // Both operands go to two-state form, and quotient and remainder are both computed at l's width.
  // Callers must rule out x/z bits and a zero divisor before calling.
  qvx_vector2_t a(l), b(r);
  qvx_vector2_t q = a / b;
  qvx_vector2_t m = a % b;
  quot = vector2_to_vector4(q, l.size());
  rem = vector2_to_vector4(m, l.size());
}

// Two's-complement negation by inverting and adding one. For example, the 4-bit value 0011 becomes
// 1100 and then 1101, which is -3.
static qvx_vector4_t negate(const qvx_vector4_t& v) {
  qvx_vector4_t r(v);
  r.invert();
  r += 1;
  return r;
}

// The divisor is on top, so it is popped first. Any x or z bit in either operand, or a zero
// divisor, gives an all-X result of the operand width.
bool of_DIV(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t valb = thr->pop_vec4();
  qvx_vector4_t vala = thr->pop_vec4();
  QVX_REQUIRE(vala.size() == valb.size(), "the operands of the instruction differ in width");
  unsigned wid = vala.size();
  if (vala.has_xz() || valb.has_xz()) {
    thr->push_vec4(qvx_vector4_t(wid, BIT4_X));
    return true;
  }
  if (wid <= 32) {
    // Bits above the width carry no meaning and are masked off.
    uint32_t a = vala.aw()[0] & vala.top_mask(), b = valb.aw()[0] & valb.top_mask();
    if (b == 0) {
      thr->push_vec4(qvx_vector4_t(wid, BIT4_X));
      return true;
    }
    qvx_vector4_t res(wid, BIT4_0);
    res.aw()[0] = a / b;
    thr->push_vec4(std::move(res));
    return true;
  }
  // For wide operands the zero test is made on a two-state copy, before the word division is
  // attempted.
  if (qvx_vector2_t(valb).is_zero()) {
    thr->push_vec4(qvx_vector4_t(wid, BIT4_X));
    return true;
  }
  qvx_vector4_t q, m;
  divmod_words(vala, valb, q, m);
  thr->push_vec4(std::move(q));
  return true;
}

// The quotient overwrites the dividend in place. A zero-width dividend is returned unchanged.
bool of_DIV_S(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t valb = thr->pop_vec4();
  qvx_vector4_t& vala = thr->peek_vec4();
  QVX_REQUIRE(vala.size() == valb.size(), "the operands of the instruction differ in width");
  unsigned wid = vala.size();
  if (vala.has_xz() || valb.has_xz()) {
    vala = qvx_vector4_t(wid, BIT4_X);
    return true;
  }
  if (wid == 0) return true;
  if (wid <= 32) {
    int32_t a, b;
    vector4_to_value(vala, a, true);
    vector4_to_value(valb, b, true);
    if (b == 0) {
      vala = qvx_vector4_t(wid, BIT4_X);
      return true;
    }
    int64_t q;
    // INT32_MIN divided by -1 does not fit in int32_t. Computing 2^31 in 64 bits instead leaves
    // the bit pattern 0x80000000 after truncation.
    if (a == INT32_MIN && b == -1)
      q = int64_t(1) << 31;
    else
      q = int64_t(a) / b;
    qvx_vector4_t res(wid, BIT4_0);
    // The low bits are kept at the operand width. For example, with wid 8, -7 / 2 gives -3, which
    // becomes 0xfffffffd and is masked to 0xfd.
    res.aw()[0] = uint32_t(q) & res.top_mask();
    vala = res;
    return true;
  }
  // For wide operands, negative values are negated to magnitudes and divided unsigned, and the
  // quotient is negated when the signs differ. For example, -7 / 2 gives 7 / 2 = 3, which becomes
  // -3, so the result truncates toward zero.
  bool na = vala.value(wid - 1) == BIT4_1, nb = valb.value(wid - 1) == BIT4_1;
  qvx_vector4_t ma = na ? negate(vala) : vala;
  qvx_vector4_t mb = nb ? negate(valb) : valb;
  if (qvx_vector2_t(mb).is_zero()) {
    vala = qvx_vector4_t(wid, BIT4_X);
    return true;
  }
  qvx_vector4_t q, m;
  divmod_words(ma, mb, q, m);
  if (na != nb) q = negate(q);
  vala = q;
  return true;
}

// Here a zero divisor joins the x/z case up front. Widths up to 64 bits use a machine remainder
// whose bits are copied into the result one by one.
bool of_MOD(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t valb = thr->pop_vec4();
  qvx_vector4_t& vala = thr->peek_vec4();
  QVX_REQUIRE(vala.size() == valb.size(), "the operands of the instruction differ in width");
  unsigned wid = vala.size();
  if (vala.has_xz() || valb.has_xz() || qvx_vector2_t(valb).is_zero()) {
    vala = qvx_vector4_t(wid, BIT4_X);
    return true;
  }
  if (wid <= 64) {
    uint64_t a = 0, b = 0;
    vector4_to_value(vala, a, false);
    vector4_to_value(valb, b, false);
    uint64_t r = a % b;
    qvx_vector4_t res(wid, BIT4_0);
    for (unsigned i = 0; i < wid; i++)
      if ((r >> i) & 1) res.set_bit(i, BIT4_1);
    vala = res;
    return true;
  }
  qvx_vector4_t q, m;
  divmod_words(vala, valb, q, m);
  vala = m;
  return true;
}

// INT64_MIN % -1 is forced to 0, since the C++ operation would overflow. The remainder takes the
// dividend's sign: on the wide path, -7 mod 2 gives 7 % 2 = 1, which is negated to -1.
bool of_MOD_S(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t valb = thr->pop_vec4();
  qvx_vector4_t& vala = thr->peek_vec4();
  QVX_REQUIRE(vala.size() == valb.size(), "the operands of the instruction differ in width");
  unsigned wid = vala.size();
  if (vala.has_xz() || valb.has_xz() || qvx_vector2_t(valb).is_zero()) {
    vala = qvx_vector4_t(wid, BIT4_X);
    return true;
  }
  if (wid <= 64) {
    int64_t a = 0, b = 0;
    vector4_to_value(vala, a, true);
    vector4_to_value(valb, b, true);
    int64_t r = (a == INT64_MIN && b == -1) ? 0 : a % b;
    qvx_vector4_t res(wid, BIT4_0);
    for (unsigned i = 0; i < wid; i++)
      if ((uint64_t(r) >> i) & 1) res.set_bit(i, BIT4_1);
    vala = res;
    return true;
  }
  bool na = vala.value(wid - 1) == BIT4_1, nb = valb.value(wid - 1) == BIT4_1;
  qvx_vector4_t q, m;
  divmod_words(na ? negate(vala) : vala, nb ? negate(valb) : valb, q, m);
  vala = na ? negate(m) : m;
  return true;
}

// The exponent is popped first, then the base, and the result has the base's width. A signed
// negative exponent yields X for base 0, 1 for base 1, and for base -1 either all ones (-1) when
// the exponent is odd or 1 when it is even. Any other base, or one that does not convert, yields
// 0.
static bool do_pow(vthread_t thr, bool signed_flag) {
  qvx_vector4_t valb = thr->pop_vec4();
  qvx_vector4_t vala = thr->pop_vec4();
  unsigned wid = vala.size();
  if (vala.has_xz() || valb.has_xz()) {
    thr->push_vec4(qvx_vector4_t(wid, BIT4_X));
    return true;
  }
  if (signed_flag && valb.size() > 0 && valb.value(valb.size() - 1) == BIT4_1) {
    qvx_vector2_t a2(vala);
    int a;
    qvx_vector4_t res(wid, BIT4_0);
    if (vector2_to_value(a2, a, true)) {
      if (a == 0) {
        res = qvx_vector4_t(wid, BIT4_X);
      } else if (a == 1) {
        res = make_immediate_vec4_one(wid);
      } else if (a == -1) {
        res = valb.value(0) == BIT4_1 ? qvx_vector4_t(wid, BIT4_1) : make_immediate_vec4_one(wid);
      }
    }
    thr->push_vec4(std::move(res));
    return true;
  }
  // The unsigned case, and a signed case with a non-negative exponent, use two-state pow, resized
  // to the base's width.
  qvx_vector2_t a2(vala), b2(valb);
  qvx_vector2_t r = pow(a2, b2);
  thr->push_vec4(vector2_to_vector4(r, wid));
  return true;
}

bool of_POW(vthread_t thr, qvx_code_s*) { return do_pow(thr, false); }
bool of_POW_S(vthread_t thr, qvx_code_s*) { return do_pow(thr, true); }

// ---- index registers -------------------------------------------------------------------------

static inline uint64_t imm64(qvx_code_s* cp) { return uint64_t(cp->bit_idx[0]) | (uint64_t(cp->bit_idx[1]) << 32); }

// The 64-bit immediate is built from bit_idx[0] as the low word and bit_idx[1] as the high word.
// For example, {5, 1} loads 0x100000005.
bool of_IX_LOAD(vthread_t thr, qvx_code_s* cp) {
  thr->words[cp->number].w_uint = imm64(cp);
  return true;
}
bool of_IX_ADD(vthread_t thr, qvx_code_s* cp) {
  // Index register arithmetic is unsigned 64-bit and wraps modulo 2^64.
  thr->words[cp->number].w_uint += imm64(cp);
  return true;
}
bool of_IX_SUB(vthread_t thr, qvx_code_s* cp) {
  thr->words[cp->number].w_uint -= imm64(cp);
  return true;
}
bool of_IX_MUL(vthread_t thr, qvx_code_s* cp) {
  thr->words[cp->number].w_uint *= imm64(cp);
  return true;
}
bool of_IX_MOV(vthread_t thr, qvx_code_s* cp) {
  // The destination register is bit_idx[0] and the source register is bit_idx[1].
  thr->words[cp->bit_idx[0]].w_uint = thr->words[cp->bit_idx[1]].w_uint;
  return true;
}

static bool index_from_vec4(vthread_t thr, qvx_code_s* cp, bool signed_flag) {
  qvx_vector4_t val = thr->pop_vec4();
  std::vector<uint32_t> words;
  // When the vector cannot be taken as words, the register gets 0 and flag 4 is set to 1.
  if (!val.subarray(words, 0, val.size(), false)) {
    thr->words[cp->number].w_int = 0;
    thr->flags[4] = BIT4_1;
    return true;
  }
  thr->flags[4] = BIT4_0;
  uint64_t v = 0;
  if (words.size() > 0) v = words[0];
  if (words.size() > 1) v |= uint64_t(words[1]) << 32;
  // Words beyond the first 64 bits set flag 4 to X when any of them is nonzero, or, for signed
  // conversion, when bit 63 of the low part is already set.
  for (size_t i = 2; i < words.size(); i++) {
    if (signed_flag && (v >> 63)) {
      thr->flags[4] = BIT4_X;
      break;
    }
    if (words[i] != 0) {
      thr->flags[4] = BIT4_X;
      break;
    }
  }
  unsigned w = val.size();
  // Values narrower than 64 bits are sign-extended or masked. For example, 4-bit 1100 gives -4
  // signed and 12 unsigned; width 0 gives 0.
  if (w < 64) {
    if (signed_flag && w > 0 && ((v >> (w - 1)) & 1))
      v |= ~uint64_t(0) << w;
    else if (w > 0)
      v &= (uint64_t(1) << w) - 1;
    else
      v = 0;
  }
  thr->words[cp->number].w_uint = v;
  return true;
}

bool of_IX_VEC4(vthread_t thr, qvx_code_s* cp) { return index_from_vec4(thr, cp, false); }
bool of_IX_VEC4_S(vthread_t thr, qvx_code_s* cp) { return index_from_vec4(thr, cp, true); }

static bool ix_getv(vthread_t thr, qvx_code_s* cp, bool signed_flag) {
  qvx_net_t* net = cp->net;
  // The net's filter must expose a signal value. If it does not, a diagnostic naming the functor
  // and filter types is printed before the check fails.
  qvx_signal_value* sig = net->fil ? net->fil->as_signal_value() : nullptr;
  if (!sig) {
    std::cerr << thr->get_fileline();
    if (signed_flag)
      std::cerr << "%%ix/getv/s error: Net arg not a vector signal? " << "fun="
                << (net->fun ? qvx_type_name(typeid(*net->fun)) : std::string("<>")) << ", fil="
                << (net->fil ? qvx_type_name(typeid(*net->fil)) : std::string("<>")) << std::endl;
    else
      std::cerr << "%%ix/getv error: Net arg not a vector signal? "
                << (net->fil ? qvx_type_name(typeid(*net->fil)) : std::string("<>")) << std::endl;
    QVX_CHECK(sig && "sig");
  }
  qvx_vector4_t vec;
  sig->vec4_value(vec);
  unsigned idx = cp->bit_idx[0];
  if (signed_flag) {
    int64_t v;
    // A failed signed conversion stores 0 and sets flag 4 to 1. In the unsigned case, a reported
    // overflow keeps the value but sets flag 4 to X.
    if (vector4_to_value(vec, v, true, true)) {
      thr->words[idx].w_int = v;
      thr->flags[4] = BIT4_0;
    } else {
      thr->words[idx].w_int = 0;
      thr->flags[4] = BIT4_1;
    }
  } else {
    uint64_t v;
    bool overflow;
    if (vector4_to_value(vec, overflow, v)) {
      thr->words[idx].w_uint = v;
      thr->flags[4] = overflow ? BIT4_X : BIT4_0;
    } else {
      thr->words[idx].w_uint = 0;
      thr->flags[4] = BIT4_1;
    }
  }
  return true;
}

bool of_IX_GETV(vthread_t thr, qvx_code_s* cp) { return ix_getv(thr, cp, false); }
bool of_IX_GETV_S(vthread_t thr, qvx_code_s* cp) { return ix_getv(thr, cp, true); }
