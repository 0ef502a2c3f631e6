// Four-state vectors: storage, bit access, word-wise logic and arithmetic, conversions.

#include "values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <ostream>

#include "check.h"

// Each mask holds one bit per (from, to) pair, at index 4*from+to, over the four bit values.
// edge() tests these bits.
const uint16_t qvx_edge_posedge = 0x220E;
const uint16_t qvx_edge_negedge = 0x11D0;
const uint16_t qvx_edge_edge = 0x33DE;
const uint16_t qvx_edge_none = 0;

const qvx_vector4_t qvx_vector4_t::nil;

// Any X or Z operand (a value above 1) makes both the sum and the carry X, so one unknown poisons
// every higher bit of a ripple addition. Otherwise s is 0 to 3; for 1+1+1, s = 3 gives sum 1 and
// carry 1.
qvx_bit4_t add_with_carry(qvx_bit4_t a, qvx_bit4_t b, qvx_bit4_t& carry) {
  if ((a | b | carry) > 1) {
    carry = BIT4_X;
    return BIT4_X;
  }
  int s = a + b + carry;
  carry = qvx_bit4_t(s / 2);
  return qvx_bit4_t(s % 2);
}

// An unknown on either side gives X. Otherwise 0 and 1 are XORed as integers.
qvx_bit4_t operator^(qvx_bit4_t a, qvx_bit4_t b) {
  if (a > 1 || b > 1) return BIT4_X;
  return qvx_bit4_t(a ^ b);
}

qvx_bit4_t scalar_to_bit4(int v) {
  if (v >= 0 && v <= 3) return qvx_bit4_t(v);
  fprintf(stderr, "Unsupported scalar value %d.\n", v);
  QVX_CHECK(0);
}

// The pair selects one bit of the 16-bit masks. posedge is tested before negedge, and a pair in
// neither mask gives 0.
int edge(qvx_bit4_t from, qvx_bit4_t to) {
  unsigned bit = 1u << (4 * from + to);
  if (qvx_edge_posedge & bit) return 1;
  if (qvx_edge_negedge & bit) return -1;
  return 0;
}

// Forms the full 64-bit product, returns the low 32 bits and passes the high 32 bits out through
// carry.
uint32_t multiply_with_carry(uint32_t a, uint32_t b, uint32_t& carry) {
  uint64_t p = uint64_t(a) * b;
  carry = uint32_t(p >> 32);
  return uint32_t(p);
}

// Values outside the four named ones print as '?'.
std::ostream& operator<<(std::ostream& o, qvx_bit4_t b) {
  switch (b) {
    case BIT4_0: return o << "0";
    case BIT4_1: return o << "1";
    case BIT4_Z: return o << "Z";
    case BIT4_X: return o << "X";
  }
  return o << "?";
}

// ---- storage ------------------------------------------------------------------------

static const uint32_t init_atable[4] = {0, 0xffffffffu, 0, 0xffffffffu};
// These are the word patterns per bit value: 0 is a=0,b=0; 1 is a=1,b=0; Z (2) is a=0,b=1; X (3)
// is a=1,b=1. fill_bits and the word-wise logic below rely on this a/b encoding.
static const uint32_t init_btable[4] = {0, 0, 0xffffffffu, 0xffffffffu};

// A wide vector uses one heap block of 2*n words, with the b plane right after the a plane. That
// is why one memcpy copies both planes and release_ frees only a_.ptr. A narrow vector lives in
// the inline words.
void qvx_vector4_t::allocate_(unsigned size) {
  size_ = size;
  if (size_ > INLINE_BITS) {
    unsigned n = nwords();
    a_.ptr = new uint32_t[2 * n];
    b_.ptr = a_.ptr + n;
  } else {
    a_.val = 0;
    b_.val = 0;
  }
}

// Leaves a zero-size vector, so a later allocate_ starts fresh.
void qvx_vector4_t::release_() {
  if (size_ > INLINE_BITS) delete[] a_.ptr;
  size_ = 0;
  a_.val = 0;
  b_.val = 0;
}

void qvx_vector4_t::copy_wide_(const qvx_vector4_t& that) {
  allocate_(that.size_);
  memcpy(a_.ptr, that.a_.ptr, 2 * nwords() * sizeof(uint32_t));
}


// Storage is replaced only when the word count differs or the inline-versus-heap choice differs;
// otherwise the existing block is reused.
qvx_vector4_t& qvx_vector4_t::assign_wide_(const qvx_vector4_t& that) {
  if (this == &that) return *this;
  if (nwords() != that.nwords() || (size_ <= INLINE_BITS) != (that.size_ <= INLINE_BITS)) {
    release_();
    allocate_(that.size_);
  }
  size_ = that.size_;
  if (size_ <= INLINE_BITS) {
    a_.val = that.a_.val;
    b_.val = that.b_.val;
  } else {
    memcpy(a_.ptr, that.a_.ptr, 2 * nwords() * sizeof(uint32_t));
  }
  return *this;
}


qvx_vector4_t::qvx_vector4_t(const qvx_vector4_t& that, unsigned adr, unsigned wid) {
  // Fast path, taken when the source and the slice both fit the inline words and the slice lies
  // inside the source: both planes are shifted right by adr.
  if (wid <= INLINE_BITS && that.size_ <= INLINE_BITS && adr < that.size_ && that.size_ - adr >= wid) {
    size_ = wid;
    a_.val = that.a_.val >> adr;
    b_.val = that.b_.val >> adr;
    return;
  }
  // Bits past the end of the source stay X. Taking 4 bits at adr 6 of an 8-bit vector copies bits
  // 6 and 7 and leaves the top two bits X.
  allocate_(wid);
  fill_bits(BIT4_X);
  unsigned cnt = 0;
  if (adr < that.size_) cnt = std::min(wid, that.size_ - adr);
  for (unsigned i = 0; i < cnt; i++) set_bit(i, that.value(adr + i));
}

qvx_vector4_t::qvx_vector4_t(unsigned size, double val) {
  allocate_(size);
  fill_bits(BIT4_0);
  if (size == 0) return;
  // NaN and the infinities (the only nonzero values equal to half of themselves) give all X.
  if (std::isnan(val) || (val != 0.0 && val * 0.5 == val)) {
    fill_bits(BIT4_X);
    return;
  }
  bool neg = val < 0;
  double x = neg ? -val : val;
  int e;
  double m = frexp(x, &e);
  uint32_t* a = aw();
  unsigned n = nwords();
  // Below 2^29 the value plus 0.5 fits one word, so rounding to nearest is a plain floor.
  if (e <= 29) {
    uint32_t r = uint32_t(std::floor(x + 0.5));
    a[0] = r;
  } else {
    // Words from the top: the top word of x sits at index (e-1)/32.
    int top = (e - 1) / 32;
    // frac holds the top word as its integer part. For val = 2^40, frexp gives m = 0.5 and e = 41,
    // so top = 1 and frac = 256, which stores a[1] = 256 and a[0] = 0.
    double frac = ldexp(m, ((e - 1) % 32) + 1);
    // Words above the vector's width are dropped, so only the low words remain and the result is
    // truncated.
    while (top >= int(n)) {
      frac = (frac - std::floor(frac)) * 4294967296.0;
      top--;
    }
    int stored = 0;
    for (int w = top; w >= 0; w--) {
      double ip = std::floor(frac);
      a[w] = uint32_t(ip);
      frac = (frac - ip) * 4294967296.0;
      stored++;
    }
    // A leftover fraction of at least half a unit rounds up, and the carry ripples through the
    // words.
    bool round_up = stored > 1 ? frac >= 2147483648.0 : frac >= 2147483648.0;
    if (round_up) {
      for (unsigned w = 0; w < n; w++) {
        if (++a[w] != 0) break;
      }
    }
  }
  // Clears the bits above size_ in the top word.
  if (size_ % 32) a[n - 1] &= top_mask();
  // A negative value is negated in two's complement by inverting and then adding one.
  if (neg) {
    invert();
    *this += 1;
  }
}

// Writes that into bits adr onward and reports whether any bit changed.
bool qvx_vector4_t::set_vec(unsigned adr, const qvx_vector4_t& that) {
  QVX_REQUIRE(adr + that.size_ <= size_, "a part reaches past the end of its vector");
  bool changed = false;
  if (adr % 32 == 0) {
    // Word-aligned: move whole words where possible.
    uint32_t* a = aw();
    uint32_t* b = bw();
    const uint32_t* ta = that.aw();
    const uint32_t* tb = that.bw();
    unsigned full = that.size_ / 32;
    unsigned w0 = adr / 32;
    for (unsigned i = 0; i < full; i++) {
      if (a[w0 + i] != ta[i] || b[w0 + i] != tb[i]) changed = true;
      a[w0 + i] = ta[i];
      b[w0 + i] = tb[i];
    }
    unsigned rem = that.size_ % 32;
    if (rem) {
      // The partial top word is merged under a mask of its low rem bits, so the bits above stay as
      // they were.
      uint32_t m = (uint32_t(1) << rem) - 1;
      uint32_t na = (a[w0 + full] & ~m) | (ta[full] & m);
      uint32_t nb = (b[w0 + full] & ~m) | (tb[full] & m);
      if (na != a[w0 + full] || nb != b[w0 + full]) changed = true;
      a[w0 + full] = na;
      b[w0 + full] = nb;
    }
    return changed;
  }
  // Unaligned writes go bit by bit, and only differing bits are written.
  for (unsigned i = 0; i < that.size_; i++) {
    qvx_bit4_t nv = that.value(i);
    if (value(adr + i) != nv) {
      changed = true;
      set_bit(adr + i, nv);
    }
  }
  return changed;
}

// Copies in whichever direction reads each source bit before it can be overwritten when the ranges
// overlap: upward when dst is at or below src, downward otherwise.
void qvx_vector4_t::mov(unsigned dst, unsigned src, unsigned cnt) {
  QVX_REQUIRE(dst + cnt <= size_, "a part reaches past the end of its vector");
  QVX_REQUIRE(src + cnt <= size_, "a part reaches past the end of its vector");
  if (dst <= src) {
    for (unsigned i = 0; i < cnt; i++) set_bit(dst + i, value(src + i));
  } else {
    for (unsigned i = cnt; i-- > 0;) set_bit(dst + i, value(src + i));
  }
}

// Copies the low min(size) bits. Equal sizes use whole-vector assignment instead.
void qvx_vector4_t::copy_bits(const qvx_vector4_t& that) {
  unsigned n = std::min(size_, that.size_);
  if (n == size_ && n == that.size_) {
    *this = that;
    return;
  }
  for (unsigned i = 0; i < n; i++) set_bit(i, that.value(i));
}

// Keeps the low min(old, new) bits and fills any new high bits with fill.
void qvx_vector4_t::resize(unsigned new_size, qvx_bit4_t fill) {
  if (new_size == size_) return;
  qvx_vector4_t tmp(new_size, fill);
  unsigned n = std::min(new_size, size_);
  if (n) tmp.set_vec(0, qvx_vector4_t(*this, 0, n));
  *this = std::move(tmp);
}

// Each word gets the table pattern for val. A zero-size vector clears its inline words instead.
void qvx_vector4_t::fill_bits(qvx_bit4_t val) {
  uint32_t* a = aw();
  uint32_t* b = bw();
  unsigned n = nwords();
  for (unsigned i = 0; i < n; i++) {
    a[i] = init_atable[val];
    b[i] = init_btable[val];
  }
  if (n == 0) {
    a_.val = 0;
    b_.val = 0;
  }
}

// Packs bits adr to adr+wid-1 into 32-bit words, lowest first; for wid = 40 the result has two
// words. The first X or Z returns false unless xz_to_0 lets it read as 0.
bool qvx_vector4_t::subarray(std::vector<uint32_t>& out, unsigned adr, unsigned wid, bool xz_to_0) const {
  out.assign((wid + 31) / 32, 0);
  for (unsigned i = 0; i < wid; i++) {
    qvx_bit4_t v = value(adr + i);
    if (v == BIT4_1) {
      out[i / 32] |= uint32_t(1) << (i % 32);
    } else if (v != BIT4_0) {
      if (!xz_to_0) return false;
    }
  }
  return true;
}

// Reads bit i from word i/32 of words, lowest first. Every written bit is a clean 0 or 1.
void qvx_vector4_t::setarray(unsigned adr, unsigned wid, const uint32_t* words) {
  QVX_REQUIRE(adr + wid <= size_, "a part reaches past the end of its vector");
  for (unsigned i = 0; i < wid; i++) set_bit(adr + i, ((words[i / 32] >> (i % 32)) & 1) ? BIT4_1 : BIT4_0);
}

// Any set b bit means X or Z. The top word is masked, so bits past size_ don't count.
bool qvx_vector4_t::has_xz_wide_() const {
  unsigned n = nwords();
  const uint32_t* b = bw();
  for (unsigned i = 0; i + 1 < n; i++)
    if (b[i]) return true;
  return n && (b[n - 1] & top_mask()) != 0;
}

// Setting a wherever b is set turns Z (a=0,b=1) into X and leaves the other values alone.
void qvx_vector4_t::change_z2x() {
  uint32_t* a = aw();
  const uint32_t* b = bw();
  for (unsigned i = 0; i < nwords(); i++) a[i] |= b[i];
}

// a becomes ~a for known bits and 1 wherever b is set, so 0 and 1 swap while Z and X both become
// X.
void qvx_vector4_t::invert() {
  uint32_t* a = aw();
  uint32_t* b = bw();
  for (unsigned i = 0; i < nwords(); i++) {
    a[i] = ~a[i] | b[i];
  }
}

// Checks exact four-state equality, comparing the top word under top_mask.
bool qvx_vector4_t::eeq_wide_(const qvx_vector4_t& that) const {
  if (size_ != that.size_) return false;
  unsigned n = nwords();
  if (n == 0) return true;
  const uint32_t *a = aw(), *b = bw(), *ta = that.aw(), *tb = that.bw();
  for (unsigned i = 0; i + 1 < n; i++)
    if (a[i] != ta[i] || b[i] != tb[i]) return false;
  uint32_t m = top_mask();
  return ((a[n - 1] ^ ta[n - 1]) & m) == 0 && ((b[n - 1] ^ tb[n - 1]) & m) == 0;
}

// Unlike exact equality, a bit matches when both sides are equal or both are X or Z, so X matches
// Z.
bool qvx_vector4_t::eq_xz(const qvx_vector4_t& that) const {
  if (size_ != that.size_) return false;
  for (unsigned i = 0; i < size_; i++) {
    qvx_bit4_t x = value(i), y = that.value(i);
    if (x == y) continue;
    if (x > 1 && y > 1) continue;
    return false;
  }
  return true;
}

// A 1 decides the result at once. Otherwise, any X or Z makes it X.
qvx_bit4_t qvx_vector4_t::reduce_or() const {
  qvx_bit4_t r = BIT4_0;
  for (unsigned i = 0; i < size_; i++) {
    qvx_bit4_t v = value(i);
    if (v == BIT4_1) return BIT4_1;
    if (v != BIT4_0) r = BIT4_X;
  }
  return r;
}

// A 0 decides the result at once. Otherwise, any X or Z makes it X.
qvx_bit4_t qvx_vector4_t::reduce_and() const {
  qvx_bit4_t r = BIT4_1;
  for (unsigned i = 0; i < size_; i++) {
    qvx_bit4_t v = value(i);
    if (v == BIT4_0) return BIT4_0;
    if (v != BIT4_1) r = BIT4_X;
  }
  return r;
}

// Computes the parity of the bits. Any X or Z gives X.
qvx_bit4_t qvx_vector4_t::reduce_xor() const {
  unsigned p = 0;
  for (unsigned i = 0; i < size_; i++) {
    qvx_bit4_t v = value(i);
    if (v > 1) return BIT4_X;
    p ^= v;
  }
  return qvx_bit4_t(p);
}

// A bit may be 1 where a|b is set. The result is a clean 0 when either side is a clean 0, and X
// when either side is unknown and neither is 0. For 1 & Z, a = 1 and b = 1, which is X.
qvx_vector4_t& qvx_vector4_t::operator&=(const qvx_vector4_t& that) {
  QVX_REQUIRE(size_ == that.size_, "the operands of the instruction differ in width");
  uint32_t *a = aw(), *b = bw();
  const uint32_t *ta = that.aw(), *tb = that.bw();
  for (unsigned i = 0; i < nwords(); i++) {
    uint32_t a1 = a[i], b1 = b[i], a2 = ta[i], b2 = tb[i];
    a[i] = (a1 | b1) & (a2 | b2);
    b[i] = (b1 & (a2 | b2)) | (b2 & (a1 | b1));
  }
  return *this;
}

qvx_vector4_t& qvx_vector4_t::operator|=(const qvx_vector4_t& that) {
  QVX_REQUIRE(size_ == that.size_, "the operands of the instruction differ in width");
  uint32_t *a = aw(), *b = bw();
  const uint32_t *ta = that.aw(), *tb = that.bw();
  for (unsigned i = 0; i < nwords(); i++) {
    uint32_t a1 = a[i], b1 = b[i], a2 = ta[i], b2 = tb[i];
    // A bit is 1 when either side is a clean 1; X when either is X/Z and neither a clean 1.
    uint32_t one1 = a1 & ~b1, one2 = a2 & ~b2;
    uint32_t one = one1 | one2;
    uint32_t unk = (b1 | b2) & ~one;
    a[i] = one | unk;
    b[i] = unk;
  }
  return *this;
}

// If either side is unknown, both a and b are set, giving X. Otherwise a is the XOR of the known
// bits.
qvx_vector4_t& qvx_vector4_t::operator^=(const qvx_vector4_t& that) {
  QVX_REQUIRE(size_ == that.size_, "the operands of the instruction differ in width");
  uint32_t *a = aw(), *b = bw();
  const uint32_t *ta = that.aw(), *tb = that.bw();
  for (unsigned i = 0; i < nwords(); i++) {
    uint32_t nb = b[i] | tb[i];
    a[i] = nb | (a[i] ^ ta[i]);
    b[i] = nb;
  }
  return *this;
}

// Any X or Z operand makes the whole sum X. A wide sum ripples a 64-bit carry through the words
// and drops the carry out of the top.
void qvx_vector4_t::add(const qvx_vector4_t& that) {
  QVX_REQUIRE(size_ == that.size_, "the operands of the instruction differ in width");
  if (has_xz() || that.has_xz()) {
    fill_bits(BIT4_X);
    return;
  }
  if (size_ <= INLINE_BITS) {
    set_small_value(a_.val + that.a_.val);
    return;
  }
  uint32_t* a = aw();
  const uint32_t* ta = that.aw();
  uint64_t carry = 0;
  for (unsigned i = 0; i < nwords(); i++) {
    uint64_t s = uint64_t(a[i]) + ta[i] + carry;
    a[i] = uint32_t(s);
    carry = s >> 32;
  }
  if (nwords()) a[nwords() - 1] &= top_mask();
}

// Subtracts by adding the complement with an initial carry of 1, so a - b is computed as a + ~b +
// 1 modulo the width.
void qvx_vector4_t::sub(const qvx_vector4_t& that) {
  QVX_REQUIRE(size_ == that.size_, "the operands of the instruction differ in width");
  if (has_xz() || that.has_xz()) {
    fill_bits(BIT4_X);
    return;
  }
  if (size_ <= INLINE_BITS) {
    set_small_value(a_.val - that.a_.val);
    return;
  }
  uint32_t* a = aw();
  const uint32_t* ta = that.aw();
  uint64_t carry = 1;
  for (unsigned i = 0; i < nwords(); i++) {
    uint64_t s = uint64_t(a[i]) + uint32_t(~ta[i]) + carry;
    a[i] = uint32_t(s);
    carry = s >> 32;
  }
  if (nwords()) a[nwords() - 1] &= top_mask();
}

// A schoolbook product that keeps only words i + j below n, because higher words fall outside the
// width.
void qvx_vector4_t::mul(const qvx_vector4_t& that) {
  QVX_REQUIRE(size_ == that.size_, "the operands of the instruction differ in width");
  if (has_xz() || that.has_xz()) {
    fill_bits(BIT4_X);
    return;
  }
  unsigned n = nwords();
  if (n == 0) return;
  if (size_ <= INLINE_BITS) {
    set_small_value(a_.val * that.a_.val);
    return;
  }
  std::vector<uint32_t> res(n, 0);
  const uint32_t* a = aw();
  const uint32_t* ta = that.aw();
  for (unsigned i = 0; i < n; i++) {
    uint64_t carry = 0;
    for (unsigned j = 0; i + j < n; j++) {
      uint64_t p = uint64_t(a[i]) * ta[j] + res[i + j] + carry;
      res[i + j] = uint32_t(p);
      carry = p >> 32;
    }
  }
  uint32_t* d = aw();
  for (unsigned i = 0; i < n; i++) d[i] = res[i];
  d[n - 1] &= top_mask();
}

// Words beyond the int64's two get its sign extension, so adding -1 to an 80-bit vector adds
// all-ones in every word.
qvx_vector4_t& qvx_vector4_t::operator+=(int64_t that) {
  if (has_xz()) {
    fill_bits(BIT4_X);
    return *this;
  }
  uint32_t* a = aw();
  uint64_t carry = 0;
  uint64_t v = uint64_t(that);
  for (unsigned i = 0; i < nwords(); i++) {
    uint32_t add = i == 0 ? uint32_t(v) : i == 1 ? uint32_t(v >> 32) : (that < 0 ? 0xffffffffu : 0);
    uint64_t s = uint64_t(a[i]) + add + carry;
    a[i] = uint32_t(s);
    carry = s >> 32;
  }
  if (nwords()) a[nwords() - 1] &= top_mask();
  return *this;
}

// Writes the value most significant bit first between "C4<" and ">". len - 5 leaves room for those
// four characters and the terminator. Bits that don't fit are cut off at the low end.
char* qvx_vector4_t::as_string(char* buf, size_t len) const {
  QVX_CHECK(len >= 5);
  char* cp = buf;
  memcpy(cp, "C4<", 3);
  cp += 3;
  size_t room = len - 5;
  for (unsigned i = size_; i-- > 0 && room > 0; room--) *cp++ = "01zx"[value(i)];
  *cp++ = '>';
  *cp = 0;
  return buf;
}

// Prints the width, then the bits from most to least significant.
std::ostream& operator<<(std::ostream& o, const qvx_vector4_t& v) {
  o << v.size() << "'b";
  for (unsigned i = v.size(); i-- > 0;) o << v.value(i);
  return o;
}

// ---- comparisons and conversions --------------------------------------------------------

qvx_bit4_t compare_gtge(const qvx_vector4_t& lhs, const qvx_vector4_t& rhs, qvx_bit4_t out_if_equal) {
  // Compares unsigned values of any widths: 1 when lhs is greater, 0 when it is less, and
  // out_if_equal on a tie. The longer vector's extra high bits decide first. For 4'b0100 against
  // 2'b11, bit 2 of lhs is 1, so the result is 1.
  if (lhs.size() == 0 || rhs.size() == 0 || lhs.has_xz() || rhs.has_xz()) return BIT4_X;
  for (unsigned i = rhs.size(); i < lhs.size(); i++)
    if (lhs.value(i) == BIT4_1) return BIT4_1;
  for (unsigned i = lhs.size(); i < rhs.size(); i++)
    if (rhs.value(i) == BIT4_1) return BIT4_0;
  unsigned n = std::min(lhs.size(), rhs.size());
  for (unsigned i = n; i-- > 0;) {
    qvx_bit4_t l = lhs.value(i), r = rhs.value(i);
    if (l != r) return l == BIT4_1 ? BIT4_1 : BIT4_0;
  }
  return out_if_equal;
}

// Differing sign bits decide the result directly: the side with sign 0 is greater. Equal signs
// fall back to the unsigned comparison, which orders same-sign two's-complement values correctly.
qvx_bit4_t compare_gtge_signed(const qvx_vector4_t& a, const qvx_vector4_t& b, qvx_bit4_t out_if_equal) {
  QVX_CHECK(a.size() == b.size());
  if (a.size() == 0) return BIT4_X;
  unsigned top = a.size() - 1;
  qvx_bit4_t as = a.value(top), bs = b.value(top);
  if (as > 1 || bs > 1) return BIT4_X;
  if (as == bs) return compare_gtge(a, b, out_if_equal);
  if (a.has_xz() || b.has_xz()) return BIT4_X;
  return as == BIT4_0 ? BIT4_1 : BIT4_0;
}

// Keeps the low width bits. A narrower input is rejected.
qvx_vector4_t coerce_to_width(const qvx_vector4_t& that, unsigned width) {
  if (that.size() == width) return that;
  QVX_REQUIRE(that.size() > width, "a value narrower than the signal it is assigned to");
  return qvx_vector4_t(that, 0, width);
}

// Reads at most the low bits that fit T. With is_arithmetic, an X or Z returns false at once and
// leaves out untouched. Without it, X and Z read as 0, the value is still stored and false is
// returned. A signed value narrower than T is sign-extended from its top bit, so 4'b1110 into
// int8_t gives -2.
template <class T>
bool vector4_to_value(const qvx_vector4_t& v, T& out, bool is_signed, bool is_arithmetic) {
  if (v.size() == 0) {
    out = 0;
    return true;
  }
  constexpr unsigned tbits = sizeof(T) * 8;
  using U = std::make_unsigned_t<T>;
  U res = 0;
  bool ok = true;
  unsigned n = std::min(v.size(), tbits);
  for (unsigned i = 0; i < n; i++) {
    qvx_bit4_t b = v.value(i);
    if (b == BIT4_1) {
      res |= U(1) << i;
    } else if (b != BIT4_0) {
      if (is_arithmetic) return false;
      ok = false;
    }
  }
  if (is_signed && v.size() < tbits && v.value(v.size() - 1) == BIT4_1) {
    res |= ~U(0) << v.size();
  }
  out = T(res);
  return ok;
}

template bool vector4_to_value<int8_t>(const qvx_vector4_t&, int8_t&, bool, bool);
template bool vector4_to_value<int16_t>(const qvx_vector4_t&, int16_t&, bool, bool);
template bool vector4_to_value<int32_t>(const qvx_vector4_t&, int32_t&, bool, bool);
template bool vector4_to_value<int64_t>(const qvx_vector4_t&, int64_t&, bool, bool);
template bool vector4_to_value<uint8_t>(const qvx_vector4_t&, uint8_t&, bool, bool);
template bool vector4_to_value<uint16_t>(const qvx_vector4_t&, uint16_t&, bool, bool);
template bool vector4_to_value<uint32_t>(const qvx_vector4_t&, uint32_t&, bool, bool);
template bool vector4_to_value<uint64_t>(const qvx_vector4_t&, uint64_t&, bool, bool);

// Any X or Z returns false without writing out. A 1 at or above the width of U sets overflow
// instead of being stored.
template <class U>
static bool vector4_to_value_ovf(const qvx_vector4_t& v, bool& overflow, U& out) {
  overflow = false;
  U res = 0;
  constexpr unsigned tbits = sizeof(U) * 8;
  for (unsigned i = 0; i < v.size(); i++) {
    qvx_bit4_t b = v.value(i);
    if (b > 1) return false;
    if (b == BIT4_1) {
      if (i < tbits)
        res |= U(1) << i;
      else
        overflow = true;
    }
  }
  out = res;
  return true;
}

bool vector4_to_value(const qvx_vector4_t& v, bool& overflow, uint32_t& out) { return vector4_to_value_ovf(v, overflow, out); }
bool vector4_to_value(const qvx_vector4_t& v, bool& overflow, uint64_t& out) { return vector4_to_value_ovf(v, overflow, out); }

// Accumulates bits from most significant down. X and Z bits count as 0 and make the return value
// false.
bool vector4_to_value(const qvx_vector4_t& v, double& out, bool is_signed) {
  if (v.size() == 0) {
    out = 0.0;
    return true;
  }
  bool ok = !v.has_xz();
  if (is_signed && v.value(v.size() - 1) == BIT4_1) {
    // A negative signed value's magnitude is formed by inverting and adding one. After an X bit
    // the carry stays X, so the higher bits turn X and count as 0 in the sum.
    qvx_vector4_t mag(v);
    mag.invert();
    // Add one by hand so that an X keeps the flag rather than the whole value.
    qvx_bit4_t carry = BIT4_1;
    for (unsigned i = 0; i < mag.size(); i++) mag.set_bit(i, add_with_carry(mag.value(i), BIT4_0, carry));
    double r = 0;
    for (unsigned i = mag.size(); i-- > 0;) r = r * 2 + (mag.value(i) == BIT4_1 ? 1 : 0);
    out = -r;
    return ok;
  }
  double r = 0;
  for (unsigned i = v.size(); i-- > 0;) r = r * 2 + (v.value(i) == BIT4_1 ? 1 : 0);
  out = r;
  return ok;
}

// Copies the low min(width, source size) bits; the rest stay 0.
qvx_vector4_t vector2_to_vector4(const qvx_vector2_t& that, unsigned width) {
  qvx_vector4_t r(width, BIT4_0);
  for (unsigned i = 0; i < width && i < that.size(); i++)
    if (that.value(i)) r.set_bit(i, BIT4_1);
  return r;
}

// ---- constant literals ------------------------------------------------------------------

bool c4string_test(const char* str) {
  // Accepts "C4<" or "c4<", followed only by 0, 1, x or z, then a '>' that ends the string.
  if ((str[0] != 'C' && str[0] != 'c') || str[1] != '4' || str[2] != '<') return false;
  size_t n = strspn(str + 3, "01xz");
  return str[3 + n] == '>' && str[4 + n] == 0;
}

qvx_vector4_t c4string_to_vector4(const char* str) {
  QVX_CHECK(c4string_test(str));
  const char* tp = str + 3;
  size_t n = strspn(tp, "01xz");
  QVX_CHECK(tp[n] == '>');
  qvx_vector4_t v(unsigned(n), BIT4_X);
  for (size_t i = 0; i < n; i++) {
    qvx_bit4_t b = BIT4_X;
    switch (tp[i]) {
      case '0': b = BIT4_0; break;
      case '1': b = BIT4_1; break;
      case 'z': b = BIT4_Z; break;
      default: b = BIT4_X; break;
    }
    // The first digit is the most significant, so "C4<10>" sets bit 1 to 1 and bit 0 to 0.
    v.set_bit(unsigned(n - 1 - i), b);
  }
  return v;
}

// Only digits, x and z may appear between "C8<" and the final '>'. The grouping into threes is
// checked by c8string_well_formed.
bool c8string_test(const char* str) {
  if ((str[0] != 'C' && str[0] != 'c') || str[1] != '8' || str[2] != '<') return false;
  const char* cp = str + 3;
  while (*cp && *cp != '>') {
    if (!((*cp >= '0' && *cp <= '9') || *cp == 'x' || *cp == 'z')) return false;
    cp++;
  }
  return cp[0] == '>' && cp[1] == 0;
}

qvx_vector8_t c8string_to_vector8(const char* str) {
  QVX_CHECK(c8string_test(str));
  // Subtracting the four delimiter characters leaves three characters per bit: two strength digits
  // and a value. The groups run from the most significant bit down.
  size_t vsize = strlen(str) - 4;
  QVX_CHECK(vsize % 3 == 0);
  unsigned n = unsigned(vsize / 3);
  qvx_vector8_t v(n);
  const char* cp = str + 3;
  for (unsigned i = 0; i < n; i++, cp += 3) {
    unsigned s0 = unsigned(cp[0] - '0'), s1 = unsigned(cp[1] - '0');
    qvx_bit4_t b;
    switch (cp[2]) {
      case '0': b = BIT4_0; break;
      case '1': b = BIT4_1; break;
      case 'z': b = BIT4_Z; break;
      default: b = BIT4_X; break;
    }
    // Strength digits above 7 are clamped to 7.
    if (s0 > 7) s0 = 7;
    if (s1 > 7) s1 = 7;
    v.set_bit(n - 1 - i, qvx_scalar_t(b, s0, s1));
  }
  return v;
}

// The first '>' must end the string, and each character before it must be a hex digit, 'm' or 'g'.
bool crstring_test(const char* str) {
  if ((str[0] != 'C' && str[0] != 'c') || str[1] != 'r' || str[2] != '<') return false;
  const char* gt = strchr(str, '>');
  if (!gt || gt[1] != 0) return false;
  for (const char* cp = str + 3; cp < gt; cp++)
    if (!strchr("0123456789abcdefmg", *cp)) return false;
  return true;
}

// mant 0 with exp 0x3fff gives +infinity and with 0x7fff gives -infinity; any other mant with
// 0x3fff gives NaN. Otherwise the result is mant times 2^((exp & 0x1fff) - 0x1000), negated when
// 0x4000 is set. For example, mant 3 with exp 0x1001 gives 6, and with exp 0x5001 gives -6.
double qvx_decode_real(uint64_t mant, uint32_t exp) {
  if (mant == 0 && exp == 0x3fff) return INFINITY;
  if (mant == 0 && exp == 0x7fff) return -INFINITY;
  if (exp == 0x3fff) return NAN;
  double v = ldexp(double(mant), int(exp & 0x1fff) - 0x1000);
  return (exp & 0x4000) ? -v : v;
}

// Expects "Cr<m", a hex mantissa, 'g', a hex exponent, then '>'.
double crstring_to_double(const char* str) {
  QVX_CHECK(crstring_test(str) && str[3] == 'm');
  char* end = nullptr;
  uint64_t mant = strtoull(str + 4, &end, 16);
  QVX_CHECK(end && *end == 'g');
  uint64_t exp = strtoull(end + 1, &end, 16);
  QVX_CHECK(end && *end == '>');
  return qvx_decode_real(mant, uint32_t(exp));
}

// Also requires the three-characters-per-bit grouping.
bool c8string_well_formed(const char* str) { return c8string_test(str) && (strlen(str) - 4) % 3 == 0; }

// Checks for hex digits on both sides of the 'g' separator.
bool crstring_well_formed(const char* str) {
  if (!crstring_test(str) || str[3] != 'm') return false;
  const char* g = strchr(str + 4, 'g');
  if (!g) return false;
  for (const char* cp = str + 4; cp < g; cp++)
    if (!isxdigit((unsigned char)*cp)) return false;
  for (const char* cp = g + 1; *cp != '>'; cp++)
    if (!isxdigit((unsigned char)*cp)) return false;
  return true;
}
