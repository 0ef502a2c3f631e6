#pragma once
// Value images and parsers of the run time (Zrt.To_Strings), checked integer arithmetic
// (Zrt.Arith), assertion counters (Zrt.Asserts), plain line input (Zrt.Readline_None) and
// two integer helpers of the netlist code.

#include <cstdint>
#include <string>
#include <string_view>

namespace Zrt::To_Strings {

enum Value_Status : std::uint8_t {
  Value_Ok,
  Value_Err_No_Digit,
  Value_Err_Bad_Digit,
  Value_Err_Underscore,
  Value_Err_Bad_Base,
  Value_Err_Bad_End_Sign,
  Value_Err_Bad_Exponent,
  Value_Err_Trailing_Chars,
  // The value does not fit (integer beyond 64 bits, integer part of a real beyond 32 bits).
  Value_Err_Overflow
};

struct Value_I64_Result {
  Value_Status Status;
  std::int64_t Val;   // when Value_Ok
  std::uint32_t Pos;  // otherwise: position of the failing character
};

struct Value_F64_Result {
  Value_Status Status;
  double Val;
  std::uint32_t Pos;
};

struct Split_Result {
  bool Is_Real;
  int Lit_First;
  int Lit_End;
  int Unit_First;
};

// Decimal image of V.
std::string To_String(std::int64_t v);
// Real images (Zrt.Fcvt formats).
std::string To_String(double v);
std::string To_String(double v, int nd);
// snprintf with the caller's format, at most 127 characters.
std::string To_String_Format(double v, const char* format);
// Fixed-point image of V / UNIT (UNIT a power of ten): 1500/1000 is "1.5".
std::string To_String_Fixed(std::int64_t v, std::int64_t unit);

Value_I64_Result Value_I64(const char* s, int len, int pos);
Value_F64_Result Value_F64(const char* s, int len, int pos);
void Remove_Whitespaces(const char* s, int len, int pos, int& first, int& last);
Split_Result Split_Physical(const char* s, int len);

}  // namespace Zrt::To_Strings

namespace Zrt::Arith {
// Product of A and B; OVERFLOW when it does not fit in 32 bits.
std::int32_t Mul_Ov_I32(std::int32_t a, std::int32_t b, bool& overflow);
std::uint64_t Mul_Ov_U64(std::uint64_t a, std::uint64_t b, bool& overflow);
std::int64_t Exp_I64(std::int64_t v, std::int32_t e, bool& overflow);
std::int32_t Exp_I32(std::int32_t v, std::int32_t e, bool& overflow);
}  // namespace Zrt::Arith

namespace Zrt::Asserts {
std::int64_t Inc_Assert_Count(int level);
std::int64_t Get_Assert_Count(int level);
void Reset_Assert_Counts();
}  // namespace Zrt::Asserts

namespace Zrt::Readline_None {
// One line from standard input after PROMPT, without its line feed; false at end of input.
bool Readline(const char* prompt, std::string& line);
}  // namespace Zrt::Readline_None

int Clog2(std::uint64_t v);
bool Is_Power2(std::uint64_t v);
