/*
 * Declares the value types the run time computes with. qvx_bit4_t codes one four-state bit in two
 * bits. qvx_vector4_t splits those codes across two bit planes that sit inside the object up to 64
 * bits and on the heap above that. qvx_vector2_t holds an unsigned two-state integer of any width
 * in 32-bit words. qvx_scalar_t packs a bit and a strength for each of its two ends into one byte,
 * and qvx_vector8_t is a vector of such scalars. Converting a vector4 to a vector2 turns X and Z
 * bits into 0, building a vector8 attaches strengths, and reduce4 drops them again.
 */
#pragma once
// Value types of the run time: four-state bits and vectors, two-state arbitrary-width
// integers, strength scalars and vectors of them, and the text forms of constants.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "check.h"

// The widest vector a design may ask for (4 MiB of four-state words); wider widths in a
// file are refused when it loads.
const unsigned QVX_MAX_WIDTH = 1u << 24;

// Bit 0 of a code is the value plane and bit 1 the X/Z plane, the same split qvx_vector4_t keeps
// in a_ and b_: Z is a 0 with the flag set, X is a 1 with the flag set.
enum qvx_bit4_t : unsigned char { BIT4_0 = 0, BIT4_1 = 1, BIT4_Z = 2, BIT4_X = 3 };

extern const uint16_t qvx_edge_posedge, qvx_edge_negedge, qvx_edge_edge, qvx_edge_none;

qvx_bit4_t add_with_carry(qvx_bit4_t a, qvx_bit4_t b, qvx_bit4_t& carry);
qvx_bit4_t operator^(qvx_bit4_t a, qvx_bit4_t b);
qvx_bit4_t scalar_to_bit4(int v);
int edge(qvx_bit4_t from, qvx_bit4_t to);
uint32_t multiply_with_carry(uint32_t a, uint32_t b, uint32_t& carry);
std::ostream& operator<<(std::ostream& o, qvx_bit4_t b);
// NOT of a code: 0->1, 1->0, Z->X, X->X.
inline qvx_bit4_t bit4_not(qvx_bit4_t c) { return qvx_bit4_t((c >> 1) | (c ^ 1)); }
// A 1 wins even next to X or Z. Only two 0s give 0, and every other pair, such as 0 with Z, gives
// X.
inline qvx_bit4_t bit4_or(qvx_bit4_t a, qvx_bit4_t b) {
  if (a == BIT4_1 || b == BIT4_1) return BIT4_1;
  if (a == BIT4_0 && b == BIT4_0) return BIT4_0;
  return BIT4_X;
}

// Four-state vector kept as two planes of 32-bit words, a_ holding bit 0 and b_ holding bit 1 of
// each code. size_ alone decides the storage: up to INLINE_BITS the planes are the unions
// themselves, above it a_.ptr and b_.ptr point to nwords() words each, released by release_ when
// the object dies.
class qvx_vector4_t {
 public:
  static const qvx_vector4_t nil;
  // Vectors up to this width live inside the object: no allocation on the hot paths, and
  // two-state values of this width are worked on as one 64-bit word.
  static const unsigned INLINE_BITS = 64;

  // Empty vector with both planes zero, which the destructor leaves alone.
  qvx_vector4_t() : size_(0) { a_.val = 0; b_.val = 0; }
  // Inline, every bit of both 64-bit words takes the fill, including the bits above size, so
  // readers mask with mask64(). For example, size 3 with fill BIT4_Z sets a_ to 0 and b_ to all
  // ones. Wider sizes allocate first and then fill.
  explicit qvx_vector4_t(unsigned size, qvx_bit4_t fill = BIT4_X) {
    if (size <= INLINE_BITS) {
      size_ = size;
      a_.val = (fill & 1) ? ~uint64_t(0) : 0;
      b_.val = (fill & 2) ? ~uint64_t(0) : 0;
    } else {
      allocate_(size);
      fill_bits(fill);
    }
  }
  qvx_vector4_t(unsigned size, double val);
  qvx_vector4_t(const qvx_vector4_t& that, unsigned adr, unsigned wid);
  // A heap-backed source goes through copy_wide_; an inline one is two word copies.
  qvx_vector4_t(const qvx_vector4_t& that) {
    if (that.size_ <= INLINE_BITS) {
      size_ = that.size_;
      a_.val = that.a_.val;
      b_.val = that.b_.val;
    } else {
      copy_wide_(that);
    }
  }
  // The source is left as an empty inline vector, so its destructor releases nothing and any heap
  // words now belong to this object alone.
  qvx_vector4_t(qvx_vector4_t&& that) noexcept : size_(that.size_), a_(that.a_), b_(that.b_) {
    that.size_ = 0;
    that.a_.val = 0;
    that.b_.val = 0;
  }
  // A plain word copy only when both sides are inline; whenever either side uses heap storage, the
  // work is left to assign_wide_.
  qvx_vector4_t& operator=(const qvx_vector4_t& that) {
    if (size_ <= INLINE_BITS && that.size_ <= INLINE_BITS) {
      size_ = that.size_;
      a_.val = that.a_.val;
      b_.val = that.b_.val;
      return *this;
    }
    return assign_wide_(that);
  }
  // The self-check keeps release_ from freeing words that are about to be taken over. A wide
  // target gives up its own words before adopting the source's union.
  qvx_vector4_t& operator=(qvx_vector4_t&& that) noexcept {
    if (this == &that) return *this;
    if (size_ > INLINE_BITS) release_();
    size_ = that.size_;
    a_ = that.a_;
    b_ = that.b_;
    that.size_ = 0;
    that.a_.val = 0;
    that.b_.val = 0;
    return *this;
  }
  ~qvx_vector4_t() {
    if (size_ > INLINE_BITS) release_();
  }

  unsigned size() const { return size_; }
  // Out of range reads give X rather than failing. In range, the code is rebuilt from one bit of
  // each plane; for example, idx 40 reads bit 8 of word 1.
  qvx_bit4_t value(unsigned idx) const {
    if (idx >= size_) return BIT4_X;
    unsigned w = idx / 32, b = idx % 32;
    return qvx_bit4_t(((aw()[w] >> b) & 1) | (((bw()[w] >> b) & 1) << 1));
  }
  // Unlike value, an index out of range fails QVX_CHECK. Each plane's bit is first cleared through
  // the mask and then set from its bit of the code.
  void set_bit(unsigned idx, qvx_bit4_t val) {
    QVX_CHECK(idx < size_);
    unsigned w = idx / 32;
    uint32_t m = uint32_t(1) << (idx % 32);
    uint32_t* a = aw();
    uint32_t* b = bw();
    a[w] = (a[w] & ~m) | ((val & 1) ? m : 0);
    b[w] = (b[w] & ~m) | ((val & 2) ? m : 0);
  }
  bool set_vec(unsigned adr, const qvx_vector4_t& that);
  void mov(unsigned dst, unsigned src, unsigned cnt);
  void copy_bits(const qvx_vector4_t& that);
  void resize(unsigned new_size, qvx_bit4_t fill);
  void fill_bits(qvx_bit4_t val);
  // Two-state words of bits adr..adr+wid-1; false when an X/Z bit is met and !xz_to_0.
  bool subarray(std::vector<uint32_t>& out, unsigned adr, unsigned wid, bool xz_to_0) const;
  void setarray(unsigned adr, unsigned wid, const uint32_t* words);
  // Inline, the X/Z plane is masked, so fill bits above the width do not count.
  bool has_xz() const {
    if (size_ <= INLINE_BITS) return (b_.val & mask64()) != 0;
    return has_xz_wide_();
  }
  bool has_xz_wide_() const;

  // The fast path of two-state values of at most 64 bits: the value as one word, and
  // replacing it with a word (bits above the width are dropped).
  bool is_small_2state() const { return size_ <= INLINE_BITS && (b_.val & mask64()) == 0; }
  uint64_t small_value() const { return a_.val & mask64(); }
  // The whole X/Z plane is cleared, so the vector becomes two-state.
  void set_small_value(uint64_t v) {
    a_.val = v & mask64();
    b_.val = 0;
  }
  // Width 0 gives 0 and widths of 64 or more give all ones, which avoids a 64-bit shift by 64;
  // width 5 gives 0x1f.
  uint64_t mask64() const { return size_ >= 64 ? ~uint64_t(0) : (uint64_t(1) << size_) - 1; }

  void change_z2x();
  void invert();
  // Case equality: the widths must match and X and Z compare as themselves. Inline, only the bits
  // below the width are compared.
  bool eeq(const qvx_vector4_t& that) const {
    if (size_ <= INLINE_BITS) {
      uint64_t m = mask64();
      return size_ == that.size_ && ((a_.val ^ that.a_.val) & m) == 0 && ((b_.val ^ that.b_.val) & m) == 0;
    }
    return eeq_wide_(that);
  }
  bool eeq_wide_(const qvx_vector4_t& that) const;
  bool eq_xz(const qvx_vector4_t& that) const;
  qvx_bit4_t reduce_or() const;
  qvx_bit4_t reduce_and() const;
  qvx_bit4_t reduce_xor() const;
  qvx_vector4_t& operator&=(const qvx_vector4_t& that);
  qvx_vector4_t& operator|=(const qvx_vector4_t& that);
  qvx_vector4_t& operator^=(const qvx_vector4_t& that);
  void add(const qvx_vector4_t& that);
  void sub(const qvx_vector4_t& that);
  void mul(const qvx_vector4_t& that);
  qvx_vector4_t& operator+=(int64_t that);
  char* as_string(char* buf, size_t len) const;

  // Rounds up to whole words; for example, 33 bits take 2 words.
  unsigned nwords() const { return (size_ + 31) / 32; }
  // Which member is live is read from size_ alone, so size_ may only change together with the
  // storage it describes.
  const uint32_t* aw() const { return size_ <= INLINE_BITS ? a_.w : a_.ptr; }
  const uint32_t* bw() const { return size_ <= INLINE_BITS ? b_.w : b_.ptr; }
  uint32_t* aw() { return size_ <= INLINE_BITS ? a_.w : a_.ptr; }
  uint32_t* bw() { return size_ <= INLINE_BITS ? b_.w : b_.ptr; }
  // Mask of the meaningful bits of the last word.
  uint32_t top_mask() const { return size_ % 32 ? (uint32_t(1) << (size_ % 32)) - 1 : 0xffffffffu; }

 private:
  void allocate_(unsigned size);
  void release_();
  void copy_wide_(const qvx_vector4_t& that);
  qvx_vector4_t& assign_wide_(const qvx_vector4_t& that);
  // Also the only record of which union member holds live data.
  unsigned size_;
  // Inline, the 64-bit word and its two 32-bit halves (low half first) are the same bits.
  union word_or_ptr {
    uint64_t val;
    uint32_t w[2];
    uint32_t* ptr;
  } a_, b_;
};

std::ostream& operator<<(std::ostream& o, const qvx_vector4_t& v);
qvx_bit4_t compare_gtge(const qvx_vector4_t& lhs, const qvx_vector4_t& rhs, qvx_bit4_t out_if_equal);
qvx_bit4_t compare_gtge_signed(const qvx_vector4_t& lhs, const qvx_vector4_t& rhs, qvx_bit4_t out_if_equal);
qvx_vector4_t coerce_to_width(const qvx_vector4_t& that, unsigned width);

template <class T> bool vector4_to_value(const qvx_vector4_t& v, T& out, bool is_signed, bool is_arithmetic = true);
bool vector4_to_value(const qvx_vector4_t& v, bool& overflow, uint32_t& out);
bool vector4_to_value(const qvx_vector4_t& v, bool& overflow, uint64_t& out);
bool vector4_to_value(const qvx_vector4_t& v, double& out, bool is_signed);

// Unsigned two-state integer of wid_ bits in 32-bit words, low word first. After any operation
// that could set them, clear_top_ keeps the bits above wid_ in the last word zero, and the
// arithmetic and comparisons rely on that. Width 0 is treated as NaN.
class qvx_vector2_t {
 public:
  enum fill_t { FILL0, FILL1 };
  qvx_vector2_t() : wid_(0) {}
  qvx_vector2_t(unsigned long val, unsigned wid);
  qvx_vector2_t(fill_t fill, unsigned wid);
  qvx_vector2_t(const qvx_vector2_t& that, unsigned base, unsigned wid);
  qvx_vector2_t(const qvx_vector2_t& that, unsigned new_wid);
  explicit qvx_vector2_t(const qvx_vector4_t& that);
  qvx_vector2_t& operator=(const qvx_vector4_t& that);

  unsigned size() const { return wid_; }
  bool is_NaN() const { return wid_ == 0; }
  // Bits past the width read as 0.
  int value(unsigned idx) const { return idx < wid_ ? int((vec_[idx / 32] >> (idx % 32)) & 1) : 0; }
  void set_bit(unsigned idx, int bit);
  void set_vec(unsigned adr, const qvx_vector2_t& that);
  bool is_zero() const;
  qvx_vector2_t& operator<<=(unsigned shift);
  qvx_vector2_t& operator>>=(unsigned shift);
  qvx_vector2_t& operator+=(const qvx_vector2_t& that);
  qvx_vector2_t& operator-=(const qvx_vector2_t& that);
  void trim();
  void trim_neg();
  const uint32_t* words() const { return vec_.data(); }
  uint32_t* words() { return vec_.data(); }
  unsigned nwords() const { return (wid_ + 31) / 32; }

 private:
  void clear_top_();
  unsigned wid_;
  std::vector<uint32_t> vec_;
};

qvx_vector2_t operator*(const qvx_vector2_t& a, const qvx_vector2_t& b);
qvx_vector2_t operator-(const qvx_vector2_t& a);
bool operator>(const qvx_vector2_t& a, const qvx_vector2_t& b);
bool operator>=(const qvx_vector2_t& a, const qvx_vector2_t& b);
bool operator<(const qvx_vector2_t& a, const qvx_vector2_t& b);
bool operator<=(const qvx_vector2_t& a, const qvx_vector2_t& b);
bool operator==(const qvx_vector2_t& a, const qvx_vector2_t& b);
qvx_vector2_t operator/(const qvx_vector2_t& a, const qvx_vector2_t& b);
qvx_vector2_t operator%(const qvx_vector2_t& a, const qvx_vector2_t& b);
qvx_vector2_t pow(const qvx_vector2_t& a, qvx_vector2_t& b);
std::ostream& operator<<(std::ostream& o, const qvx_vector2_t& v);
bool vector2_to_value(const qvx_vector2_t& that, int& val, bool is_signed);
qvx_vector4_t vector2_to_vector4(const qvx_vector2_t& that, unsigned width);

// One byte: bits 0-2 are the strength of the low end and bit 3 its value; bits 4-6 are the
// strength of the high end and bit 7 its value. A 0 has both ends 0, a 1 has both ends 1, and an X
// has a 0 end at strength0 and a 1 end at strength1. Both strengths zero means Z.
class qvx_scalar_t {
 public:
  qvx_scalar_t() : value_(0) {}
  qvx_scalar_t(qvx_bit4_t val, unsigned str0, unsigned str1);
  // Takes the byte exactly as given, without checking it.
  static qvx_scalar_t from_byte(unsigned char b) { qvx_scalar_t s; s.value_ = b; return s; }
  unsigned strength0() const { return value_ & 0x07; }
  unsigned strength1() const { return (value_ >> 4) & 0x07; }
  qvx_bit4_t value() const;
  // Z whenever both strengths are zero, whatever the value bits say.
  bool is_hiz() const { return (value_ & 0x77) == 0; }
  unsigned char raw() const { return value_; }
  bool operator==(const qvx_scalar_t& o) const { return value_ == o.value_; }
  bool operator!=(const qvx_scalar_t& o) const { return value_ != o.value_; }

 private:
  unsigned char value_;
};
qvx_scalar_t resolve(qvx_scalar_t a, qvx_scalar_t b);
std::ostream& operator<<(std::ostream& o, qvx_scalar_t s);

// One strength scalar per bit. Elements made by default hold byte 0, which reads as Z.
class qvx_vector8_t {
 public:
  static const qvx_vector8_t nil;
  qvx_vector8_t() = default;
  // Every element starts as Z.
  explicit qvx_vector8_t(unsigned size) : bits_(size) {}
  qvx_vector8_t(const qvx_vector4_t& that, unsigned str0, unsigned str1);
  qvx_vector8_t(const qvx_vector2_t& that, unsigned str0, unsigned str1);
  unsigned size() const { return unsigned(bits_.size()); }
  qvx_scalar_t value(unsigned idx) const;
  void set_bit(unsigned idx, qvx_scalar_t val);
  qvx_vector8_t subvalue(unsigned base, unsigned wid) const;
  void set_vec(unsigned base, const qvx_vector8_t& that);
  bool eeq(const qvx_vector8_t& that) const;

 private:
  std::vector<qvx_scalar_t> bits_;
};
qvx_vector8_t part_expand(const qvx_vector8_t& that, unsigned wid, unsigned off);
qvx_vector4_t reduce4(const qvx_vector8_t& that);
qvx_vector8_t resolve(const qvx_vector8_t& a, const qvx_vector8_t& b);
std::ostream& operator<<(std::ostream& o, const qvx_vector8_t& v);

// Constant literals of the qvx file.
bool c4string_test(const char* str);
qvx_vector4_t c4string_to_vector4(const char* str);
bool c8string_test(const char* str);
qvx_vector8_t c8string_to_vector8(const char* str);
bool crstring_test(const char* str);
double crstring_to_double(const char* str);
// Whole-form checks for input that must not reach the converters malformed.
bool c8string_well_formed(const char* str);
bool crstring_well_formed(const char* str);
// The immediate real of "%pushi/real" and the "Cr<" literal share one encoding.
double qvx_decode_real(uint64_t mant, uint32_t exp);
