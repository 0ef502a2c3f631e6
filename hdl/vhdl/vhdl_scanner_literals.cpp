// Literal scanners of Vhdl.Scanner: abstract literals (decimal and based, with exponents),
// string literals and bit-string literals.

#include <string>

#include "common/flags.h"
#include "common/str_table.h"
#include "common/zrt_fcvt.h"
#include "vhdl/vhdl_chars.h"
#include "vhdl/vhdl_scanner_internal.h"

namespace Vhdl::Scanner::Detail {

using namespace Tokens;
using Zrt::Fcvt::Bignum;

namespace {

bool V08() { return Flags::Vhdl_Std >= Flags::Vhdl_08; }
bool V87() { return Flags::Vhdl_Std == Flags::Vhdl_87; }

// Returns -1 for anything that is not a hexadecimal digit. Callers use that value to end a based
// literal or to choose the bit-string fallback.
int Digit_Value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Raised when a literal does not fit the big mantissa or the exponent.
struct Literal_Overflow {};

// mantissa := mantissa * base + digit, refusing to grow past the big number's size.
void Mul_Add(Bignum& m, std::uint32_t base, std::uint32_t digit) {
  // Throws rather than multiplying when the number already uses all its words and its top word
  // multiplied by base would not fit in 32 bits. This bounds how large a literal can grow.
  if (m.N >= Zrt::Fcvt::Bignum_Words && m.V[m.N] >= (0xffffffffu / base)) throw Literal_Overflow{};
  Zrt::Fcvt::Bignum_Mul_Int_In_Place(m, base, digit);
}

// Skips the underscores of a decimal number (Pos on the first one). False when no digit
// follows them (the number ends).
bool Skip_Number_Underscores() {
  // Every further underscore is reported but skipped. After the false case, Pos stays on the
  // non-digit, so the number ends there.
  Ctx.Pos++;
  while (Cur() == '_') {
    Error_Msg_Scan("double underscore in number");
    Ctx.Pos++;
  }
  if (Cur() >= '0' && Cur() <= '9') return true;
  Error_Msg_Scan("underscore must be followed by a digit");
  return false;
}

// Decimal digits with their underscore rules; each digit goes to M. Counts digits in *count.
void Scan_Decimal_Digits(Bignum& m, int* count) {
  // count may be null; it is non-null only for the digits after a decimal point.
  for (;;) {
    char c = Cur();
    if (c >= '0' && c <= '9') {
      Mul_Add(m, 10, static_cast<std::uint32_t>(c - '0'));
      if (count) (*count)++;
      Ctx.Pos++;
    } else if (c != '_' || !Skip_Number_Underscores()) {
      return;
    }
  }
}

Bignum Bignum_Pow_Checked(std::uint32_t base, std::int64_t e) {
  // Refuses exponents above the fixed bound before looping, so a huge exponent cannot run one
  // multiplication per unit.
  if (e > 4096) throw Literal_Overflow{};
  Bignum r = Zrt::Fcvt::Bignum_Int(1);
  for (std::int64_t i = 0; i < e; i++) Mul_Add(r, base, 0);
  return r;
}

void Scan_Literal_Body() {
  // Fast path: a 32-bit accumulator while the value stays small.
  std::uint32_t v = 0;
  bool big = false;
  Bignum m{};
  for (;;) {
    char c = Cur();
    if (c >= '0' && c <= '9') {
      // Past this bound, the value moves into the Bignum and the remaining digits go through
      // Scan_Decimal_Digits. big then keeps the literal off the 32-bit integer shortcut.
      if (v > 214748362) {
        big = true;
        m = Zrt::Fcvt::Bignum_Int(v);
        Scan_Decimal_Digits(m, nullptr);
        break;
      }
      v = v * 10 + static_cast<std::uint32_t>(c - '0');
      Ctx.Pos++;
    } else if (c != '_' || !Skip_Number_Underscores()) {
      break;
    }
  }
  char c = Cur();
  // "1..2" is a range written with the other language's dots: the number ends here.
  if (c == '.' && At(Ctx.Pos + 1) == '.') c = ' ';
  // A plain decimal integer such as "42" ends here with Int64 = 42. Any point, base sign, ':' or
  // exponent letter continues below.
  if (!big && c != '.' && c != '#' && c != ':' && c != 'E' && c != 'e') {
    Current_Token = Tok_Integer;
    Ctx.Int64 = v;
    return;
  }
  // From here the value lives only in m; v is no longer used.
  if (!big) m = Zrt::Fcvt::Bignum_Int(v);
  int frac = 0;
  std::uint32_t base = 10;
  bool is_real = false;
  if (c == '.') {
    Ctx.Pos++;
    if (Cur() >= '0' && Cur() <= '9') {
      // frac counts the fraction digits, which become a negative power of ten. For "1.5e2", m =
      // 15, frac = 1 and exp = 2, so the value passed on is 15 with exponent 1.
      Scan_Decimal_Digits(m, &frac);
      is_real = true;
    } else {
      Error_Msg_Scan("a dot must be followed by a digit");
      Current_Token = Tok_Real;
      // "3." reports an error but still yields a real with the integer part's value.
      Ctx.Fp64 = Zrt::Fcvt::To_Float_64(false, m, 10, 0);
      return;
    }
  } else if (c == '#' || (c == ':' && Digit_Value(At(Ctx.Pos + 1)) >= 0)) {
    // The closing sign must match the opening one; ':' opens a based literal only when a digit
    // follows it.
    const char delim = c;
    std::uint64_t b;
    // The digits before the sign are the base. A base outside 2 to 16 is reported and clamped, and
    // the scan goes on with the clamped base.
    if (!Zrt::Fcvt::Bignum_To_U64(m, b) || b > 16) {
      Error_Msg_Scan("base must be at most 16");
      b = 16;
    } else if (b < 2) {
      Error_Msg_Scan("base must be at least 2");
      b = 2;
    }
    base = static_cast<std::uint32_t>(b);
    Ctx.Pos++;
    // The base digits are discarded; m now collects the digits inside the signs. For example,
    // "16#FF#" gives m = 255.
    m = Zrt::Fcvt::Bignum_Int(0);
    for (;;) {
      char d = Cur();
      int dv = Digit_Value(d);
      if (dv >= 0) {
        if (static_cast<std::uint32_t>(dv) >= base) {
          Error_Msg_Scan("digit beyond base");
          // A digit too large for the base is reported and counted as 1, so the scan continues.
          dv = 1;
        }
        Mul_Add(m, base, static_cast<std::uint32_t>(dv));
        // frac counts every digit, but the reset at the point means only the digits after it
        // remain counted for a real.
        frac++;
        Ctx.Pos++;
      } else if (d == '_') {
        Ctx.Pos++;
        if (Cur() == '_') {
          Error_Msg_Scan("double underscore in based integer");
          Ctx.Pos++;
        }
      } else if (d == '.') {
        if (is_real) {
          Error_Msg_Scan("double dot ignored");
        } else {
          is_real = true;
          // Only the first point makes the literal real; a second point is reported and skipped.
          frac = 0;
        }
        Ctx.Pos++;
      } else if (d == delim) {
        Ctx.Pos++;
        break;
      } else if (d == '#' || d == ':') {
        // A '#' or ':' that differs from the opening sign ends the literal without being consumed.
        Error_Msg_Scan("bad number sign replacement character");
        break;
      } else {
        Error_Msg_Scan("bad extended digit");
        break;
      }
    }
    // For a based integer, the digit count has no meaning as a fraction, so it is reset.
    if (!is_real) frac = 0;
  }
  // Exponent.
  std::int64_t exp = 0;
  if (Cur() == 'E' || Cur() == 'e') {
    Ctx.Pos++;
    bool neg = false;
    if (Cur() == '+') {
      Ctx.Pos++;
    } else if (Cur() == '-') {
      Ctx.Pos++;
      // For an integer, a '-' is reported and dropped, so "2E-3" is scaled as if it were "2E3".
      if (is_real)
        neg = true;
      else
        Error_Msg_Scan("negative exponent not allowed for integer literal");
    }
    if (!(Cur() >= '0' && Cur() <= '9')) {
      Error_Msg_Scan("digit expected after exponent");
    } else {
      for (;;) {
        char d = Cur();
        if (d >= '0' && d <= '9') {
          exp = exp * 10 + (d - '0');
          // Any exponent above the 32-bit signed maximum is refused as soon as it appears.
          if (exp > 0x7fffffff) throw Literal_Overflow{};
          Ctx.Pos++;
        } else if (d == '_') {
          Ctx.Pos++;
          if (Cur() == '_') {
            Error_Msg_Scan("double underscore not allowed in integer");
            Ctx.Pos++;
          }
          if (!(Cur() >= '0' && Cur() <= '9')) {
            Error_Msg_Scan("digit expected after underscore");
            break;
          }
        } else {
          break;
        }
      }
    }
    if (neg) exp = -exp;
  }
  if (is_real) {
    // The written exponent minus the fraction digits gives the power of base applied to the whole
    // digit string m.
    std::int64_t e = exp - frac;
    if (e < -0x7fffffff || e > 0x7fffffff) throw Literal_Overflow{};
    Current_Token = Tok_Real;
    Ctx.Fp64 = Zrt::Fcvt::To_Float_64(false, m, base, static_cast<std::int32_t>(e));
    return;
  }
  Current_Token = Tok_Integer;
  // An integer exponent multiplies by base to that power. For example, "2E3" gives 2 × 1000 =
  // 2000, and "2#1#E3" gives 8.
  if (exp > 0) m = Zrt::Fcvt::Bignum_Mul(m, Bignum_Pow_Checked(base, exp));
  std::uint64_t r;
  // Values above the signed 64-bit maximum are reported and become 0.
  if (Zrt::Fcvt::Bignum_To_U64(m, r) && r <= 0x7fffffffffffffffull) {
    Ctx.Int64 = static_cast<std::int64_t>(r);
  } else {
    Error_Msg_Scan("literal beyond integer bounds");
    Ctx.Int64 = 0;
  }
}

void Store_Bits(int d, int bits) {
  // Writes bits characters, most significant first. For example, d = 5 with bits = 3 appends
  // "101".
  for (int i = bits - 1; i >= 0; i--) Str_Table::Append_String8_Char((d >> i) & 1 ? '1' : '0');
  Ctx.Str_Len += bits;
}

// Tok_Rem for a "%" taken for another language's remainder operator.
void Percent_Is_Rem(Source_Ptr start) {
  // Pos returns to just after the '%', so the text that followed is scanned again as ordinary
  // tokens.
  Error_Msg_Scan(Coord_At(start), "'%%' is not a vhdl operator, use 'rem'");
  Current_Token = Tok_Rem;
  Ctx.Pos = start + 1;
}

}  // namespace

void Scan_Literal() {
  try {
    Scan_Literal_Body();
  } catch (const Literal_Overflow&) {
    // Any overflow, even from a real literal, produces the integer token with value 0.
    Error_Msg_Scan("literal overflow");
    Current_Token = Tok_Integer;
    Ctx.Int64 = 0;
  }
}

void Scan_String() {
  // Cur() must be on the delimiter. The stored text excludes the delimiters, and len counts the
  // stored characters.
  const char mark = Cur();
  if (mark != '"' && mark != '%') HDL_INTERNAL_ERROR("scan_string");
  const Source_Ptr start = Ctx.Pos;
  if (mark == '%' && V08()) Error_Msg_Scan("'%%' not allowed in vhdl 2008 (was replacement character)");
  Ctx.Pos++;
  Ctx.Str_Id = Str_Table::Create_String8();
  std::int32_t len = 0;
  for (;;) {
    const char c = Cur();
    if (c == mark) {
      // A doubled delimiter stands for one delimiter character. For example, the source text
      // "a""b" stores a"b with len 3.
      if (At(Ctx.Pos + 1) == mark) {
        Str_Table::Append_String8_Char(c);
        len++;
        Ctx.Pos += 2;
        continue;
      }
      Ctx.Pos++;
      break;
    }
    const auto k = Chars::Get_Char_Class(c);
    // Outside end of file, an invalid character is reported but still stored, and the scan
    // continues.
    if (k == Chars::Invalid) {
      if (At_Eof()) {
        Error_Msg_Scan("string not terminated at end of file");
        break;
      }
      Error_Msg_Scan("invalid character not allowed, even in a string");
    } else if (k == Chars::Format_Effector) {
      // A line break in a '%'-delimited string means the '%' was not a string delimiter, so it
      // becomes the rem operator and nothing is stored as a string.
      if (mark == '%') {
        Percent_Is_Rem(start);
        return;
      }
      if (Is_Eol(c))
        Error_Msg_Scan("string cannot be multi-line, use concatenation");
      else
        Error_Msg_Scan("format effector not allowed in a string");
      break;
    } else if (V87() && static_cast<unsigned char>(c) > 127) {
      Error_Msg_Scan("8 bits characters not allowed in vhdl87");
    } else if (c == '"' && mark == '%') {
      Error_Msg_Scan("'\"' cannot be used in a string delimited with '%%'");
    }
    // Reported 8-bit characters and '"' inside '%' strings are still stored.
    Str_Table::Append_String8_Char(c);
    len++;
    Ctx.Pos++;
  }
  Current_Token = Tok_String;
  Ctx.Str_Len = len;
}

void Scan_Bit_String(int bits) {
  const char mark = Cur();
  if (mark != '"' && mark != '%') HDL_INTERNAL_ERROR("scan_bit_string");
  const Source_Ptr start = Ctx.Pos;
  Ctx.Pos++;
  Ctx.Str_Id = Str_Table::Create_String8();
  Ctx.Str_Len = 0;
  bool bad_reported = false;
  for (;;) {
    const char c = Cur();
    // Either delimiter closes the bit string. A mismatch is reported, but the string still ends
    // here.
    if (c == '"' || c == '%') {
      if (c == '"' && mark == '%') Error_Msg_Scan("'\"' cannot close a bit string opened by '%%'");
      if (c == '%' && mark == '"') Error_Msg_Scan("'%%' cannot close a bit string opened by '\"'");
      Ctx.Pos++;
      break;
    }
    // Underscores produce no bits. They are checked for doubling and for appearing at the start or
    // end.
    if (c == '_') {
      if (At(Ctx.Pos + 1) == '_') Error_Msg_Scan("double underscore not allowed in a bit string");
      if (Ctx.Pos == start + 1)
        Error_Msg_Scan("underscore not allowed at the start of a bit string");
      else if (At(Ctx.Pos + 1) == mark)
        Error_Msg_Scan("underscore not allowed at the end of a bit string");
      Ctx.Pos++;
      continue;
    }
    const auto k = Chars::Get_Char_Class(c);
    if (k == Chars::Invalid || k == Chars::Format_Effector) {
      // An unterminated '%'-delimited bit string is re-read as the rem operator, as in
      // Scan_String.
      if (mark == '%') {
        Percent_Is_Rem(start);
        return;
      }
      Error_Msg_Scan("bit string not terminated");
      break;
    }
    int d = Digit_Value(c);
    // In VHDL-2008, a character that is not a digit, or a digit above the bound, is kept as itself
    // and repeated once per bit. For example, x"Z" stores "ZZZZ".
    if (d < 0 || (V08() && d > (1 << bits))) {
      if (V08()) {
        for (int i = 0; i < bits; i++) Str_Table::Append_String8_Char(c);
        Ctx.Str_Len += bits;
        Ctx.Pos++;
        continue;
      }
      // Before 2008, an invalid character is reported once per bit string and stored as zero bits.
      if (d < 0) {
        if (!bad_reported) Error_Msg_Scan("invalid character in bit string");
        bad_reported = true;
        d = 0;
      }
    }
    // Out-of-range digits for octal or binary are reported and clamped to the largest digit, so
    // b"2" stores "1".
    if (bits == 3 && d > 7) {
      Error_Msg_Scan("invalid character in a octal bit string");
      d = 7;
    } else if (bits == 1 && d > 1) {
      Error_Msg_Scan("invalid character in a binary bit string");
      d = 1;
    }
    Store_Bits(d, bits);
    Ctx.Pos++;
  }
  Current_Token = Tok_Bit_String;
}

// Only '"' closes a decimal bit string; the prefix scan has already rejected a '%' delimiter in
// 2008.
void Scan_Dec_Bit_String() {
  const char mark = Cur();
  if (mark != '"' && mark != '%') HDL_INTERNAL_ERROR("scan_dec_bit_string");
  const Source_Ptr start = Ctx.Pos;
  Ctx.Pos++;
  // The value as bits, most significant first, without leading zeros.
  std::string bitsv;
  for (;;) {
    const char c = Cur();
    if (c == '"') {
      Ctx.Pos++;
      break;
    }
    const auto k = Chars::Get_Char_Class(c);
    if (k == Chars::Invalid || k == Chars::Format_Effector) {
      Error_Msg_Scan("bit string not terminated");
      break;
    }
    Ctx.Pos++;
    int d;
    // Each decimal digit updates the bit string in place. Underscores are skipped after their
    // checks, and any other graphic character counts as 0.
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c == '_') {
      if (Cur() == '_') Error_Msg_Scan("double underscore not allowed in a bit string");
      if (Ctx.Pos == start + 2)
        Error_Msg_Scan("underscore not allowed at the start of a bit string");
      else if (Cur() == '"')
        Error_Msg_Scan("underscore not allowed at the end of a bit string");
      continue;
    } else {
      Error_Msg_Scan("graphic character not allowed in decimal bit string");
      d = 0;
    }
    // value := value * 10 + d, on the string of bits from the least significant one.
    int carry = d;
    // The loop works from the least significant bit, computing bit × 10 + carry. For d"12", after
    // '1' the bits are "1"; then '2' gives 1 × 10 + 2 = 12, leaving bit 0 with carry 6.
    for (std::size_t i = bitsv.size(); i-- > 0;) {
      int v = (bitsv[i] - '0') * 10 + carry;
      bitsv[i] = static_cast<char>('0' + (v & 1));
      carry = v >> 1;
    }
    std::string front;
    // The carry that is left becomes new high-order bits. In the example, carry 6 adds "110",
    // giving "1100", which is 12.
    while (carry != 0) {
      front.insert(front.begin(), static_cast<char>('0' + (carry & 1)));
      carry >>= 1;
    }
    bitsv.insert(0, front);
  }
  // An empty literal, such as d"" or d"0", gives an empty string with length 0.
  Ctx.Str_Id = Str_Table::Create_String8();
  Str_Table::Append_String8_String(bitsv);
  Ctx.Str_Len = static_cast<std::int32_t>(bitsv.size());
  Current_Token = Tok_Bit_String;
}

}  // namespace Vhdl::Scanner::Detail
