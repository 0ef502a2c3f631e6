/*
 * Renders integers, reals and fixed-point values as text, and parses integer and real literals
 * from a character range starting at a given position. The parsers accept an optional sign,
 * underscores, based forms N#digits# or N:digits:, and exponents, and report a status plus the
 * failing position. Signed integers are held as negative magnitudes in both directions, so the
 * most negative 64-bit value parses and prints without overflow. The remaining functions stand
 * alone: overflow-checked multiplication and powers, per-level assertion counters in file-local
 * state, a prompted stdin line reader, trimming and a number/unit split of physical literals, and
 * ceiling log2 and power-of-two tests.
 */
#include "common/zrt_values.h"

#include <cstdio>
#include <limits>

#include "common/types.h"
#include "common/zrt_fcvt.h"
#include "common/zrt_strings.h"

namespace Zrt::To_Strings {

std::string To_String(std::int64_t v) {
  // Twenty-one bytes hold the longest image: 19 digits plus a sign, with room to spare. The digits
  // are written backwards from the end.
  char buf[21];
  int p = 21;
  // The magnitude is kept negative because the most negative int64 has no positive counterpart; n
  // % 10 then lies in -9..0, so '0' - n % 10 gives the digit.
  std::int64_t n = v < 0 ? v : -v;
  do {
    buf[--p] = static_cast<char>('0' - n % 10);
    n /= 10;
  } while (n != 0);
  if (v < 0) buf[--p] = '-';
  // p indexes the first written character, so 21 - p is the image length; for -7 the buffer ends
  // "-7" and p is 19.
  return std::string(buf + p, static_cast<std::size_t>(21 - p));
}

std::string To_String(double v) { return Zrt::Fcvt::Format_Image(v); }

std::string To_String(double v, int nd) {
  // nd is a digit count and must not be negative.
  HDL_CHECK(nd >= 0);
  return Zrt::Fcvt::Format_Digits(v, nd);
}

std::string To_String_Format(double v, const char* format) {
  char buf[128];
  // snprintf returns the length the full output would have had, which can exceed what the buffer
  // holds.
  int n = std::snprintf(buf, sizeof buf, format, v);
  if (n < 0) return {};
  // At most 127 characters fit before the terminator, so a longer result is cut to the written
  // prefix.
  return std::string(buf, static_cast<std::size_t>(n < 127 ? n : 127));
}

std::string To_String_Fixed(std::int64_t v, std::int64_t unit) {
  char buf[22];
  int p = 22;
  std::int64_t n = v < 0 ? v : -v;  // magnitude kept negative
  bool frac_written = false;
  // Each pass consumes one low decimal digit of the fraction, and unit shrinks by ten until one is
  // left; unit must be a power of ten for the pass count to equal its number of zeros.
  while (unit > 1) {
    int d = static_cast<int>(-(n % 10));
    n /= 10;
    unit /= 10;
    // Trailing zeros of the fraction are dropped: a digit is written only once a nonzero one has
    // been seen from the low end. 1500 with unit 1000 skips 0, 0, writes 5, then ".", then 1,
    // giving "1.5". 3000 gives "3" with no point.
    if (d != 0 || frac_written) {
      buf[--p] = static_cast<char>('0' + d);
      frac_written = true;
    }
  }
  if (frac_written) buf[--p] = '.';
  do {
    // The integer part always gets at least one digit, so -25 with unit 100 becomes "-0.25".
    buf[--p] = static_cast<char>('0' - n % 10);
    n /= 10;
  } while (n != 0);
  if (v < 0) buf[--p] = '-';
  return std::string(buf + p, static_cast<std::size_t>(22 - p));
}

namespace {
// Space, tab and byte 160 count as blanks.
bool Is_Blank(char c) { return c == ' ' || c == '\t' || static_cast<unsigned char>(c) == 160; }
// Digits 0-9 and letters a-f in either case map to 0..15. Any other character yields 99, which is
// at least every allowed base, so a single d >= base test rejects it.
int Ext_Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}
// On error the value is zero and pos records the offending character.
Value_I64_Result Err_I(Value_Status s, int pos) { return {s, 0, static_cast<std::uint32_t>(pos)}; }
Value_F64_Result Err_F(Value_Status s, int pos) { return {s, 0.0, static_cast<std::uint32_t>(pos)}; }
}  // namespace

Value_I64_Result Value_I64(const char* s, int len, int pos) {
  bool neg = false;
  // At most one sign is taken; it only flips the result at the end, after the digits are
  // accumulated negatively.
  if (pos < len && (s[pos] == '+' || s[pos] == '-')) {
    neg = s[pos] == '-';
    pos++;
  }
  if (pos >= len || s[pos] < '0' || s[pos] > '9') return Err_I(Value_Err_No_Digit, pos);
  std::int64_t v = 0;  // negative accumulation
  constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
  while (pos < len) {
    char c = s[pos];
    if (c >= '0' && c <= '9') {
      // This tests that v * 10 - digit stays at or above the int64 minimum. Division truncates
      // toward zero, which rounds (Min + digit) / 10 up, giving the exact bound.
      if (v < (Min + (c - '0')) / 10) return Err_I(Value_Err_Overflow, pos);
      v = v * 10 - (c - '0');
      pos++;
    } else if (c == '_') {
      // An underscore must sit between digits. A trailing one, or one not followed by a digit, is
      // rejected, which also rules out doubled underscores.
      if (pos + 1 >= len) return Err_I(Value_Err_Underscore, pos);
      if (s[pos + 1] < '0' || s[pos + 1] > '9') return Err_I(Value_Err_No_Digit, pos + 1);
      pos++;
    } else {
      break;
    }
  }
  if (pos < len) {
    char c = s[pos];
    if (c == '#' || c == ':') {
      char mark = c;
      // The decimal prefix, still negated, is the base, so -16..-2 means bases 2 to 16. "16#FF#"
      // reads base 16 and then accumulates -255.
      if (v < -16 || v > -2) return Err_I(Value_Err_Bad_Base, pos);
      int base = static_cast<int>(-v);
      pos++;
      v = 0;
      bool any = false;
      for (;;) {
        if (pos >= len) return Err_I(Value_Err_Bad_End_Sign, pos);
        c = s[pos];
        // The closing mark must be the same character that opened the based part; "2#101:" fails.
        if (c == mark) break;
        // Underscores count as separators only after at least one based digit, so "16#_F#" fails
        // at the underscore as a bad digit.
        if (c == '_' && any) {
          if (pos + 1 >= len) return Err_I(Value_Err_Underscore, pos);
          if (Ext_Digit(s[pos + 1]) >= base) return Err_I(Value_Err_No_Digit, pos + 1);
          pos++;
          continue;
        }
        int d = Ext_Digit(c);
        if (d >= base) {
          // A mark character of the other kind in digit position gets its own status, separate
          // from a plain bad digit.
          if (c == '#' || c == ':') return Err_I(Value_Err_Bad_End_Sign, pos);
          return Err_I(Value_Err_Bad_Digit, pos);
        }
        if (v < (Min + d) / base) return Err_I(Value_Err_Overflow, pos);
        v = v * base - d;
        any = true;
        pos++;
      }
      pos++;
      // Nothing may follow the closing mark, and a based integer takes no exponent here.
      if (pos < len) return Err_I(Value_Err_Trailing_Chars, pos);
    } else if (c == 'e' || c == 'E') {
      pos++;
      // Integer literals cannot take a negative exponent, since that could give a fraction.
      if (pos < len && s[pos] == '-') return Err_I(Value_Err_Bad_Exponent, pos);
      if (pos < len && s[pos] == '+') pos++;
      if (pos >= len) return Err_I(Value_Err_No_Digit, pos);
      if (s[pos] < '0' || s[pos] > '9') return Err_I(Value_Err_Bad_Digit, pos);
      std::int64_t e = 0;
      while (pos < len) {
        c = s[pos];
        if (c >= '0' && c <= '9') {
          e = e * 10 + (c - '0');
          // Capping keeps e from overflowing; any nonzero v times 10^1000 overflows anyway, and
          // zero stays zero.
          if (e > 1000) e = 1000;  // far beyond any 64-bit value
          pos++;
        } else if (c == '_') {
          pos++;
        } else {
          return Err_I(Value_Err_Trailing_Chars, pos);
        }
      }
      // v * 10^e by square-and-multiply with overflow checks.
      std::int64_t scale = 1, base = 10;
      bool ov = false;
      // Square-and-multiply: each set bit of k multiplies scale by the current base, and base is
      // squared only while bits remain. 10^5 takes bits 1, 0, 1: scale goes 10, then times 10^4.
      for (std::int64_t k = e; k > 0; k >>= 1) {
        if (k & 1) {
          ov = ov || __builtin_mul_overflow(scale, base, &scale);
        }
        if (k > 1) ov = ov || __builtin_mul_overflow(base, base, &base);
      }
      // The sticky ov flag keeps an earlier overflow from being lost. v is still negative here, so
      // the product keeps its sign.
      if (ov || __builtin_mul_overflow(v, scale, &v)) return Err_I(Value_Err_Overflow, pos);
    } else if (Is_Blank(c)) {
      // One blank is tolerated only as the final character; anything after it is trailing garbage.
      if (pos + 1 < len) return Err_I(Value_Err_Trailing_Chars, pos);
    } else {
      return Err_I(Value_Err_No_Digit, pos);
    }
  }
  if (!neg) {
    // The accumulated value is negated only for unsigned or '+' input, where the int64 minimum has
    // no positive form. "-9223372036854775808" therefore succeeds, but the same digits without '-'
    // overflow.
    if (v == Min) return Err_I(Value_Err_Overflow, pos);
    v = -v;
  }
  return {Value_Ok, v, 0};
}

Value_F64_Result Value_F64(const char* s, int len, int pos) {
  bool neg = false;
  if (pos < len && (s[pos] == '+' || s[pos] == '-')) {
    neg = s[pos] == '-';
    pos++;
  }
  // A lone sign, or an empty range, has no digits.
  if (pos >= len) return Err_F(Value_Err_No_Digit, pos);
  std::int64_t ip = 0;
  while (pos < len && ((s[pos] >= '0' && s[pos] <= '9') || s[pos] == '_')) {
    if (s[pos] != '_') {
      ip = ip * 10 + (s[pos] - '0');
      // The integer part must fit in 32 bits even though it is held in 64, which also bounds the
      // base read from it.
      if (ip > std::numeric_limits<std::int32_t>::max()) return Err_F(Value_Err_Overflow, pos);
    }
    pos++;
  }
  double val = static_cast<double>(ip);
  int base = 10;
  if (pos < len && (s[pos] == '#' || s[pos] == ':')) {
    char mark = s[pos];
    if (ip < 2 || ip > 16) return Err_F(Value_Err_Bad_Base, pos);
    base = static_cast<int>(ip);
    pos++;
    double g = 0;
    // A based real reads digits until the closing mark or a point. The digits are converted in
    // double arithmetic, so long based mantissas lose precision rather than overflow.
    while (pos < len && s[pos] != mark && s[pos] != '.') {
      if (s[pos] != '_') {
        int d = Ext_Digit(s[pos]);
        if (d >= base) return Err_F(Value_Err_Bad_Digit, pos);
        g = g * base + d;
      }
      pos++;
    }
    if (pos < len && s[pos] == '.') {
      pos++;
      // Fraction digit weights are 1/base, 1/base^2 and so on: "2#0.1#" gives 0.5.
      double w = 1.0 / base;
      while (pos < len && s[pos] != mark) {
        if (s[pos] != '_') {
          int d = Ext_Digit(s[pos]);
          if (d >= base) return Err_F(Value_Err_Bad_Digit, pos);
          g += d * w;
          w /= base;
        }
        pos++;
      }
    }
    // A based real must close with the same mark it opened with.
    if (pos >= len || s[pos] != mark) return Err_F(Value_Err_Bad_End_Sign, pos);
    pos++;
    val = g;
  } else if (pos < len && s[pos] == '.') {
    pos++;
    // A decimal fraction adds digit * 10^-k for each place; "1.25" adds 0.2 and then 0.05 to 1.
    double w = 0.1;
    while (pos < len && ((s[pos] >= '0' && s[pos] <= '9') || s[pos] == '_')) {
      if (s[pos] != '_') {
        val += (s[pos] - '0') * w;
        w /= 10;
      }
      pos++;
    }
  }
  if (pos < len) {
    // After the mantissa only an exponent may follow.
    if (s[pos] != 'e' && s[pos] != 'E') return Err_F(Value_Err_Trailing_Chars, pos);
    pos++;
    bool eneg = false;
    if (pos < len && (s[pos] == '+' || s[pos] == '-')) {
      eneg = s[pos] == '-';
      pos++;
    }
    if (pos >= len) return Err_F(Value_Err_No_Digit, pos);
    int e = 0;
    while (pos < len && ((s[pos] >= '0' && s[pos] <= '9') || s[pos] == '_')) {
      if (s[pos] != '_') e = e * 10 + (s[pos] - '0');
      // The exponent is capped so the scaling loop below stays bounded.
      if (e > 100000) e = 100000;
      pos++;
    }
    if (pos < len) return Err_F(s[pos] >= '0' && s[pos] <= '9' ? Value_Err_Bad_Digit : Value_Err_Trailing_Chars, pos);
    double scale = 1.0;
    // The exponent counts powers of the literal's base, ten or the based prefix, so "2#1#e3" is 8.
    // The loop stops early once scale underflows to zero or exceeds 1e308, since further steps
    // change nothing useful.
    for (int i = 0; i < e; i++) {
      if (eneg)
        scale /= base;
      else
        scale *= base;
      if (scale == 0.0 || scale > 1e308) break;
    }
    val *= scale;
  }
  return {Value_Ok, neg ? -val : val, 0};
}

void Remove_Whitespaces(const char* s, int len, int pos, int& first, int& last) {
  // The result is the half-open range [first, last) with leading and trailing whitespace removed.
  first = pos;
  while (first < len && Zrt::Strings::Is_Whitespace(s[first])) first++;
  // An all-blank or empty tail gives first == last == len.
  if (first == len) {
    last = len;
    return;
  }
  last = len;
  while (last > first && Zrt::Strings::Is_Whitespace(s[last - 1])) last--;
}

// Splits a physical literal such as "10 ns" into a number word and a unit. Lit_End is exclusive,
// and the unit runs from Unit_First to the trimmed end.
Split_Result Split_Physical(const char* s, int len) {
  Split_Result r{false, 0, 0, 0};
  int first, last;
  Remove_Whitespaces(s, len, 0, first, last);
  int p = first;
  while (p < last && !Zrt::Strings::Is_Whitespace(s[p])) {
    // A point anywhere in the first word marks the number as real.
    if (s[p] == '.') r.Is_Real = true;
    p++;
  }
  if (p >= last) {
    // A single word: the unit name, the number is implicitly 1.
    r.Lit_First = first;
    // A single word has no number, so Lit_End is 0 and the unit starts at the word.
    r.Lit_End = 0;
    r.Unit_First = first;
    r.Is_Real = false;
    return r;
  }
  r.Lit_First = first;
  // For "  2.5 ms " the result has Lit_First 2, Lit_End 5, Unit_First 6 and Is_Real true.
  r.Lit_End = p;
  while (p < last && Zrt::Strings::Is_Whitespace(s[p])) p++;
  r.Unit_First = p;
  return r;
}

}  // namespace Zrt::To_Strings

namespace Zrt::Arith {

std::int32_t Mul_Ov_I32(std::int32_t a, std::int32_t b, bool& overflow) {
  // A product of two 32-bit values always fits in 64 bits, so the range check is exact. The
  // returned value is the truncated low 32 bits.
  std::int64_t p = static_cast<std::int64_t>(a) * b;
  overflow = p < std::numeric_limits<std::int32_t>::min() || p > std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(p);
}

std::uint64_t Mul_Ov_U64(std::uint64_t a, std::uint64_t b, bool& overflow) {
  std::uint64_t r;
  overflow = __builtin_mul_overflow(a, b, &r);
  return r;
}

std::int64_t Exp_I64(std::int64_t v, std::int32_t e, bool& overflow) {
  overflow = false;
  // A negative exponent has no integer result and is reported through the overflow flag with 0.
  if (e < 0) {
    overflow = true;
    return 0;
  }
  // Any value to the power 0 gives 1, including 0.
  if (e == 0) return 1;
  if (e == 1) return v;
  // The magnitude is taken in unsigned arithmetic so the int64 minimum does not overflow on
  // negation.
  std::uint64_t base = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  std::uint64_t res = 1;
  for (std::int32_t k = e; k > 0; k >>= 1) {
    bool ov = false;
    if (k & 1) res = Mul_Ov_U64(res, base, ov);
    if (ov) return overflow = true, 0;
    // Squaring only while bits remain avoids false overflows. For 2^20 to the power 3, res reaches
    // 2^60 and the unneeded 2^80 is never computed.
    if (k > 1) base = Mul_Ov_U64(base, base, ov);
    if (ov) return overflow = true, 0;
  }
  // The sign is negative only for a negative base with an odd exponent.
  bool negative = v < 0 && (e & 1);
  constexpr std::uint64_t Lim = std::uint64_t{1} << 63;
  if (negative) {
    // A negative result may reach 2^63 exactly: (-2)^63 is the int64 minimum, while 2^63 overflows
    // below.
    if (res > Lim) return overflow = true, 0;
    return static_cast<std::int64_t>(0 - res);
  }
  if (res >= Lim) return overflow = true, 0;
  return static_cast<std::int64_t>(res);
}

std::int32_t Exp_I32(std::int32_t v, std::int32_t e, bool& overflow) {
  std::int64_t r = Exp_I64(v, e, overflow);
  // The power is computed in 64 bits, then rejected when it leaves the 32-bit range.
  if (!overflow && (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max()))
    overflow = true;
  return overflow ? 0 : static_cast<std::int32_t>(r);
}

}  // namespace Zrt::Arith

namespace Zrt::Asserts {
namespace {
// One counter per level 0..3, shared by the functions below and kept until Reset_Assert_Counts.
std::int64_t Counts[4] = {0, 0, 0, 0};
}
std::int64_t Inc_Assert_Count(int level) {
  HDL_CHECK(level >= 0 && level <= 3);
  HDL_CHECK(Counts[level] < std::numeric_limits<std::int64_t>::max());
  // The new count is returned, so the first assertion at a level yields 1.
  return ++Counts[level];
}
std::int64_t Get_Assert_Count(int level) {
  HDL_CHECK(level >= 0 && level <= 3);
  return Counts[level];
}
void Reset_Assert_Counts() {
  for (std::int64_t& c : Counts) c = 0;
}
}  // namespace Zrt::Asserts

namespace Zrt::Readline_None {
bool Readline(const char* prompt, std::string& line) {
  std::fputs(prompt, stdout);
  // Flushing shows the prompt before the read blocks.
  std::fflush(stdout);
  line.clear();
  int c;
  bool any = false;
  // The result is true whenever any character is read, even a bare line feed. A last line without
  // a line feed is still returned, and only immediate end of input gives false.
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  return any;
}
}  // namespace Zrt::Readline_None

int Clog2(std::uint64_t v) {
  // The coarse start skips powers known to be too small; v of 300 starts at 8 and returns 9, since
  // 512 >= 300.
  int n = v < (1ull << 8) ? 0 : v < (1ull << 16) ? 8 : v < (1ull << 32) ? 16 : 32;
  // The result is the smallest n with 2^n >= v, so 0 and 1 give 0 and 1024 gives 10.
  for (; n < 64; n++)
    if ((std::uint64_t{1} << n) >= v) return n;
  // Values above 2^63 need 64 bits.
  return 64;
}

// Clearing the lowest set bit leaves zero only for a single bit; 0 also gives true, since 0 & (0 -
// 1) is 0.
bool Is_Power2(std::uint64_t v) { return (v & (v - 1)) == 0; }
