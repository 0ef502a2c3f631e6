// Two-state arbitrary-width integers and strength scalars and vectors.

#include <cstdio>
#include <ostream>

#include "check.h"
#include "values.h"

// ---- qvx_vector2_t ------------------------------------------------------------------------

void qvx_vector2_t::clear_top_() {
  // Zeroes the bits above the width in the last word. When the width is a multiple of 32, the last
  // word is fully meaningful and is left alone.
  if (wid_ % 32 && !vec_.empty()) vec_.back() &= (uint32_t(1) << (wid_ % 32)) - 1;
}

// Only the low 32 bits of val are stored, into word 0, and then cut to the width; val 0x1ff at
// width 8 gives 0xff.
qvx_vector2_t::qvx_vector2_t(unsigned long val, unsigned wid) : wid_(wid), vec_((wid + 31) / 32, 0) {
  if (!vec_.empty()) vec_[0] = uint32_t(val);
  clear_top_();
}

qvx_vector2_t::qvx_vector2_t(fill_t fill, unsigned wid) : wid_(wid), vec_((wid + 31) / 32, fill == FILL1 ? 0xffffffffu : 0) {
  clear_top_();
}

// value() returns 0 past that's width, so a slice running off the end is zero-filled.
qvx_vector2_t::qvx_vector2_t(const qvx_vector2_t& that, unsigned base, unsigned wid) : wid_(wid), vec_((wid + 31) / 32, 0) {
  for (unsigned i = 0; i < wid; i++)
    if (that.value(base + i)) set_bit(i, 1);
}

// Copies whole words, then truncates or zero-extends. That's bits above its own width are already
// zero, so a wider result picks up no stray bits.
qvx_vector2_t::qvx_vector2_t(const qvx_vector2_t& that, unsigned new_wid) : wid_(new_wid), vec_((new_wid + 31) / 32, 0) {
  for (unsigned i = 0; i < vec_.size() && i < that.vec_.size(); i++) vec_[i] = that.vec_[i];
  clear_top_();
}

qvx_vector2_t::qvx_vector2_t(const qvx_vector4_t& that) : wid_(0) { *this = that; }

qvx_vector2_t& qvx_vector2_t::operator=(const qvx_vector4_t& that) {
  wid_ = that.size();
  vec_.assign((wid_ + 31) / 32, 0);
  const uint32_t* a = that.aw();
  const uint32_t* b = that.bw();
  // An X or Z bit has its b-plane bit set, so a & ~b turns both into 0. clear_top_ then drops any
  // fill bits an inline vector4 holds above its width.
  for (unsigned i = 0; i < vec_.size(); i++) vec_[i] = a[i] & ~b[i];
  clear_top_();
  return *this;
}

void qvx_vector2_t::set_bit(unsigned idx, int bit) {
  QVX_CHECK(idx < wid_);
  uint32_t m = uint32_t(1) << (idx % 32);
  if (bit)
    vec_[idx / 32] |= m;
  else
    vec_[idx / 32] &= ~m;
}

void qvx_vector2_t::set_vec(unsigned adr, const qvx_vector2_t& that) {
  QVX_CHECK((adr + that.wid_) <= wid_);
  for (unsigned i = 0; i < that.wid_; i++) set_bit(adr + i, that.value(i));
}

bool qvx_vector2_t::is_zero() const {
  for (uint32_t w : vec_)
    if (w) return false;
  return true;
}

// A shift of the full width or more clears every word. Otherwise words are built from the top
// down, so each source word is read before it is overwritten. Shift 40 on 3 words gives ws 1 and
// bs 8: word 2 becomes w1<<8 | w0>>24, word 1 becomes w0<<8, and word 0 becomes 0.
qvx_vector2_t& qvx_vector2_t::operator<<=(unsigned shift) {
  if (shift >= wid_) {
    for (auto& w : vec_) w = 0;
    return *this;
  }
  unsigned ws = shift / 32, bs = shift % 32;
  unsigned n = unsigned(vec_.size());
  for (unsigned i = n; i-- > 0;) {
    uint32_t v = 0;
    if (i >= ws) {
      v = vec_[i - ws] << bs;
      if (bs && i >= ws + 1) v |= vec_[i - ws - 1] >> (32 - bs);
    }
    vec_[i] = v;
  }
  clear_top_();
  return *this;
}

// Built from the bottom up for the same reason. No clear_top_ is needed, because only zeros enter
// at the top.
qvx_vector2_t& qvx_vector2_t::operator>>=(unsigned shift) {
  if (shift >= wid_) {
    for (auto& w : vec_) w = 0;
    return *this;
  }
  unsigned ws = shift / 32, bs = shift % 32;
  unsigned n = unsigned(vec_.size());
  for (unsigned i = 0; i < n; i++) {
    uint32_t v = 0;
    if (i + ws < n) {
      v = vec_[i + ws] >> bs;
      if (bs && i + ws + 1 < n) v |= vec_[i + ws + 1] << (32 - bs);
    }
    vec_[i] = v;
  }
  return *this;
}

// Widths must match. The carry out of the top word, and any bits above the width, are dropped, so
// the sum wraps modulo 2^wid.
qvx_vector2_t& qvx_vector2_t::operator+=(const qvx_vector2_t& that) {
  QVX_CHECK(wid_ == that.wid_);
  uint64_t carry = 0;
  for (unsigned i = 0; i < vec_.size(); i++) {
    uint64_t s = uint64_t(vec_[i]) + that.vec_[i] + carry;
    vec_[i] = uint32_t(s);
    carry = s >> 32;
  }
  clear_top_();
  return *this;
}

// Two's complement subtraction: the inverted words are added with a starting carry of 1, so at
// width 4, 2 - 3 gives 1111. Inverting also sets the bits above the width, and clear_top_ removes
// them.
qvx_vector2_t& qvx_vector2_t::operator-=(const qvx_vector2_t& that) {
  QVX_CHECK(wid_ == that.wid_);
  uint64_t carry = 1;
  for (unsigned i = 0; i < vec_.size(); i++) {
    uint64_t s = uint64_t(vec_[i]) + uint32_t(~that.vec_[i]) + carry;
    vec_[i] = uint32_t(s);
    carry = s >> 32;
  }
  clear_top_();
  return *this;
}

// Shrinks to the highest set bit; an all-zero value ends at width 1.
void qvx_vector2_t::trim() {
  unsigned top = 0;
  for (unsigned i = 0; i < wid_; i++)
    if (value(i)) top = i;
  wid_ = top + 1;
  vec_.resize((wid_ + 31) / 32);
  clear_top_();
}

// Only widths above 32 with the top bit set are changed. Leading ones are dropped while the bit
// below the top is also 1, leaving one sign bit and never fewer than 32 bits.
void qvx_vector2_t::trim_neg() {
  if (wid_ <= 32 || !value(wid_ - 1)) return;
  while (wid_ > 32 && value(wid_ - 2)) wid_--;
  vec_.resize((wid_ + 31) / 32);
  clear_top_();
}

// Schoolbook multiplication that keeps only the partial products landing in the low n words, so
// the product wraps to the operands' width. The slice copy then zeroes the bits above that width
// in the top word.
qvx_vector2_t operator*(const qvx_vector2_t& a, const qvx_vector2_t& b) {
  QVX_CHECK(a.size() == b.size());
  qvx_vector2_t r(0ul, a.size());
  unsigned n = a.nwords();
  for (unsigned i = 0; i < n; i++) {
    uint64_t carry = 0;
    for (unsigned j = 0; i + j < n; j++) {
      uint64_t p = uint64_t(a.words()[i]) * b.words()[j] + r.words()[i + j] + carry;
      r.words()[i + j] = uint32_t(p);
      carry = p >> 32;
    }
  }
  // clear the bits above the width
  qvx_vector2_t t(r, 0, a.size());
  return t;
}

// 0 minus a at the same width, which is its two's complement.
qvx_vector2_t operator-(const qvx_vector2_t& a) {
  qvx_vector2_t r(0ul, a.size());
  r -= a;
  return r;
}

// Compares as if both were zero-extended to the wider width; returns -1, 0 or 1.
static int cmp2(const qvx_vector2_t& a, const qvx_vector2_t& b) {
  unsigned n = std::max(a.nwords(), b.nwords());
  for (unsigned i = n; i-- > 0;) {
    uint32_t x = i < a.nwords() ? a.words()[i] : 0;
    uint32_t y = i < b.nwords() ? b.words()[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool operator>(const qvx_vector2_t& a, const qvx_vector2_t& b) { return cmp2(a, b) > 0; }
bool operator>=(const qvx_vector2_t& a, const qvx_vector2_t& b) { return cmp2(a, b) >= 0; }
bool operator<(const qvx_vector2_t& a, const qvx_vector2_t& b) { return cmp2(a, b) < 0; }
bool operator<=(const qvx_vector2_t& a, const qvx_vector2_t& b) {
  QVX_CHECK(a.size() == b.size());
  return cmp2(a, b) <= 0;
}
bool operator==(const qvx_vector2_t& a, const qvx_vector2_t& b) { return cmp2(a, b) == 0; }

// Shift-and-subtract long division giving both quotient and remainder.
static void div_mod(const qvx_vector2_t& dividend, const qvx_vector2_t& divisor, qvx_vector2_t& quot, qvx_vector2_t& rem) {
  unsigned w = dividend.size();
  // A zero divisor ends the program with status 255.
  if (divisor.is_zero()) {
    fprintf(stderr, "ERROR: division by zero, exiting.\n");
    qvx_exit(255);
  }
  // A smaller dividend is its own remainder with quotient 0, which skips both loops.
  if (cmp2(dividend, divisor) < 0) {
    quot = qvx_vector2_t(0ul, w);
    rem = dividend;
    return;
  }
  // The work is done one bit wider than the operands, so the divisor can be shifted up to the
  // dividend's top without losing its high bit. mark is the quotient bit that the shifted divisor
  // stands for.
  qvx_vector2_t r(dividend, w + 1);
  qvx_vector2_t d(divisor, 0, w + 1);
  qvx_vector2_t mark(1ul, w + 1);
  qvx_vector2_t q(0ul, w + 1);
  qvx_vector2_t d0(divisor, 0, w + 1);
  // Example 13 / 3 at width 4: d goes 3, 6, 12, 24 and mark 1, 2, 4, 8. In the second loop 24 is
  // too big, then 13 - 12 leaves 1 and adds 4 to q. Since r is then below d0, the result is
  // quotient 4 and remainder 1.
  while (d < r && !d.value(w)) {
    d <<= 1;
    mark <<= 1;
  }
  while (r >= d0 && !mark.is_zero()) {
    if (!(d > r)) {
      r -= d;
      q += mark;
    }
    d >>= 1;
    mark >>= 1;
  }
  quot = qvx_vector2_t(q, 0, w);
  rem = qvx_vector2_t(r, 0, w);
}

qvx_vector2_t operator/(const qvx_vector2_t& a, const qvx_vector2_t& b) {
  qvx_vector2_t q, r;
  div_mod(a, b, q, r);
  return q;
}

qvx_vector2_t operator%(const qvx_vector2_t& a, const qvx_vector2_t& b) {
  qvx_vector2_t q, r;
  div_mod(a, b, q, r);
  return r;
}

qvx_vector2_t pow(const qvx_vector2_t& a, qvx_vector2_t& b) {
  // Square-and-multiply from the low bits of the exponent; b is consumed.
  qvx_vector2_t result(1ul, a.size());
  qvx_vector2_t base(a);
  // Each round multiplies base in when the exponent's low bit is 1 and then squares base, all
  // wrapped to a's width; an exponent of zero gives 1. For 3^5, bits 1, 0, 1 give result 3, then 3
  // * 81 = 243.
  while (!b.is_zero()) {
    if (b.value(0)) result = result * base;
    base = base * base;
    b >>= 1;
  }
  return result;
}

std::ostream& operator<<(std::ostream& o, const qvx_vector2_t& v) {
  // Width 0 prints NaN; otherwise the output is binary, most significant bit first, as in 4'b0101.
  if (v.is_NaN()) return o << "NaN";
  o << v.size() << "'b";
  for (unsigned i = v.size(); i-- > 0;) o << (v.value(i) ? "1" : "0");
  return o;
}

// Only word 0 is read, and a signed value narrower than 32 bits is sign-extended from its top bit,
// so 4-bit 1110 gives -2. The result is false above 32 bits, where val holds only the low word.
bool vector2_to_value(const qvx_vector2_t& that, int& val, bool is_signed) {
  uint32_t w = that.nwords() ? that.words()[0] : 0;
  if (is_signed && that.size() < 32 && that.size() > 0 && that.value(that.size() - 1)) w |= ~uint32_t(0) << that.size();
  val = int(w);
  return that.size() <= 32;
}

// ---- strength scalars ----------------------------------------------------------------------

qvx_scalar_t::qvx_scalar_t(qvx_bit4_t val, unsigned str0, unsigned str1) {
  // Strengths must be 0..7. Both zero gives Z whatever val is.
  QVX_CHECK(str0 <= 7);
  QVX_CHECK(str1 <= 7);
  value_ = 0;
  if (str0 == 0 && str1 == 0) return;
  switch (val) {
    // Each end gets its value bit and strength, so a 1 at strength 6 becomes 6 | 0x60 | 0x88 =
    // 0xEE.
    case BIT4_0: value_ = (unsigned char)(str0 | (str0 << 4)); break;
    case BIT4_1: value_ = (unsigned char)(str1 | (str1 << 4) | 0x88); break;
    case BIT4_X: value_ = (unsigned char)(str0 | (str1 << 4) | 0x80); break;
    case BIT4_Z: value_ = 0; break;
  }
}

// A byte with both strengths 0 reads as Z. Otherwise the two value bits decide: both 0 gives 0,
// both 1 gives 1, and mixed ends give X.
qvx_bit4_t qvx_scalar_t::value() const {
  if (is_hiz()) return BIT4_Z;
  bool lo = value_ & 0x08, hi = value_ & 0x80;
  if (!lo && !hi) return BIT4_0;
  if (lo && hi) return BIT4_1;
  return BIT4_X;
}

// Prints the two strengths before the value, so a 1 at strength 6 prints 661.
std::ostream& operator<<(std::ostream& o, qvx_scalar_t s) {
  o << s.strength0() << s.strength1();
  if (s.is_hiz()) return o << "Z";
  switch (s.value()) {
    case BIT4_0: return o << "0";
    case BIT4_1: return o << "1";
    default: return o << "X";
  }
}

// An end of a scalar on the signed scale: value 1 at strength s is +s, value 0 is -s.
static int end_pos(unsigned val, unsigned str) { return val ? int(str) : -int(str); }

// Z gives way to any driver, and equal drivers are returned unchanged. A scalar is unambiguous
// when its two nibbles are equal, meaning the same value and strength at both ends.
qvx_scalar_t resolve(qvx_scalar_t a, qvx_scalar_t b) {
  if (a.is_hiz()) return b;
  if (b.is_hiz()) return a;
  if (a == b) return a;
  unsigned char ra = a.raw(), rb = b.raw();
  bool ua = (ra >> 4) == (ra & 0xf), ub = (rb >> 4) == (rb & 0xf);
  // Between two unambiguous drivers the stronger wins. At equal strength with opposite values the
  // result is X at that strength: 0x66 against 0xEE gives 0xE6.
  if (ua && ub) {
    unsigned sa = a.strength0(), sb = b.strength0();
    if (sa > sb) return a;
    if (sb > sa) return b;
    return qvx_scalar_t(BIT4_X, sa, sa);
  }
  if (ua != ub) {
    // Take each end separately; ties go to the ambiguous operand.
    qvx_scalar_t amb = ua ? b : a, una = ua ? a : b;
    unsigned char rA = amb.raw(), rU = una.raw();
    // Each nibble comes whole, value bit included, from whichever operand has the stronger end on
    // that side.
    unsigned char hi = ((rU >> 4) & 7) > ((rA >> 4) & 7) ? (rU & 0xf0) : (rA & 0xf0);
    unsigned char lo = (rU & 7) > (rA & 7) ? (rU & 0x0f) : (rA & 0x0f);
    return qvx_scalar_t::from_byte((unsigned char)(hi | lo));
  }
  // With both scalars ambiguous, the four ends are put on the signed scale and the result spans
  // from the most positive end to the most negative. For example, ends -6, +2 and -1, +5 give a
  // high end of +5 and a low end of -6, which is byte 0xD6.
  int p[4] = {end_pos((ra >> 3) & 1, ra & 7), end_pos((ra >> 7) & 1, (ra >> 4) & 7), end_pos((rb >> 3) & 1, rb & 7),
              end_pos((rb >> 7) & 1, (rb >> 4) & 7)};
  int mx = p[0], mn = p[0];
  for (int v : p) {
    mx = std::max(mx, v);
    mn = std::min(mn, v);
  }
  auto enc = [](int pos) -> unsigned char { return pos > 0 ? (unsigned char)(0x8 | pos) : (unsigned char)(-pos); };
  unsigned char r = (unsigned char)((enc(mx) << 4) | enc(mn));
  if ((r & 0x77) == 0) r = 0;
  return qvx_scalar_t::from_byte(r);
}

const qvx_vector8_t qvx_vector8_t::nil;

// Each bit becomes a scalar at the given strengths, and a Z bit stays Z.
qvx_vector8_t::qvx_vector8_t(const qvx_vector4_t& that, unsigned str0, unsigned str1) : bits_(that.size()) {
  for (unsigned i = 0; i < that.size(); i++) bits_[i] = qvx_scalar_t(that.value(i), str0, str1);
}

qvx_vector8_t::qvx_vector8_t(const qvx_vector2_t& that, unsigned str0, unsigned str1) : bits_(that.size()) {
  for (unsigned i = 0; i < that.size(); i++) bits_[i] = qvx_scalar_t(that.value(i) ? BIT4_1 : BIT4_0, str0, str1);
}

qvx_scalar_t qvx_vector8_t::value(unsigned idx) const {
  QVX_CHECK(idx < bits_.size());
  return bits_[idx];
}

void qvx_vector8_t::set_bit(unsigned idx, qvx_scalar_t val) {
  QVX_CHECK(idx < bits_.size());
  bits_[idx] = val;
}

// Positions past the end keep their default Z, so a slice running off the end is padded with Z.
qvx_vector8_t qvx_vector8_t::subvalue(unsigned base, unsigned wid) const {
  qvx_vector8_t r(wid);
  for (unsigned i = 0; i < wid && base + i < size(); i++) r.bits_[i] = bits_[base + i];
  return r;
}

void qvx_vector8_t::set_vec(unsigned base, const qvx_vector8_t& that) {
  QVX_CHECK((base + that.size()) <= size());
  for (unsigned i = 0; i < that.size(); i++) bits_[base + i] = that.bits_[i];
}

// Compares raw bytes, so strengths must match as well as values.
bool qvx_vector8_t::eeq(const qvx_vector8_t& that) const { return bits_ == that.bits_; }

// Places that at off inside a wid-wide vector of Z; bits that would land at or past wid are
// dropped.
qvx_vector8_t part_expand(const qvx_vector8_t& that, unsigned wid, unsigned off) {
  QVX_CHECK(off < wid);
  qvx_vector8_t r(wid);
  for (unsigned i = 0; i < that.size() && off + i < wid; i++) r.set_bit(off + i, that.value(i));
  return r;
}

// Strengths are dropped, and each scalar becomes its four-state code.
qvx_vector4_t reduce4(const qvx_vector8_t& that) {
  qvx_vector4_t r(that.size(), BIT4_X);
  for (unsigned i = 0; i < that.size(); i++) r.set_bit(i, that.value(i).value());
  return r;
}

// Resolves bit by bit; the sizes must match.
qvx_vector8_t resolve(const qvx_vector8_t& a, const qvx_vector8_t& b) {
  QVX_CHECK(a.size() == b.size());
  qvx_vector8_t r(a.size());
  for (unsigned i = 0; i < a.size(); i++) r.set_bit(i, resolve(a.value(i), b.value(i)));
  return r;
}

// Prints the C8< form, with each scalar shown most significant bit first.
std::ostream& operator<<(std::ostream& o, const qvx_vector8_t& v) {
  o << "C8<";
  for (unsigned i = v.size(); i-- > 0;) o << v.value(i);
  return o << ">";
}
