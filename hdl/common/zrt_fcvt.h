#pragma once
// Zrt.Fcvt: exact conversions between IEEE 754 binary64 numbers and decimal text, with a
// small fixed-size unsigned big number, so that every host produces the same text. The
// image of a real is the shortest-by-construction digit string that reads back to the
// same double.

#include <cstdint>
#include <string>
#include <string_view>

namespace Zrt::Fcvt {

constexpr int Bignum_Words = 37;

struct Bignum {
  std::int32_t N = 0;                   // words in use
  std::uint32_t V[Bignum_Words + 1];    // V[1] is the least significant word (V[0] unused)
};

enum Compare_Type { Less, Equal, Greater };

Bignum Bignum_Int(std::uint32_t u);
Bignum Bignum_Pow2(int e);
Compare_Type Bignum_Compare(const Bignum& l, const Bignum& r);
Bignum Bignum_Add(const Bignum& l, const Bignum& r);
Bignum Bignum_Mul_Int(const Bignum& v, std::uint32_t a, std::uint32_t b = 0);
void Bignum_Mul_Int_In_Place(Bignum& v, std::uint32_t a, std::uint32_t b = 0);
Bignum Bignum_Mul(const Bignum& l, const Bignum& r);
Bignum Bignum_Pow(std::uint32_t base, int e);
void Bignum_Shift_Words(Bignum& v, int k);
void Bignum_Shift1(Bignum& v);
void Bignum_Normalize(Bignum& v);
bool Bignum_Try_Sub(Bignum& l, const Bignum& r);
// (value, ok): ok is false when the value needs more than 64 bits.
bool Bignum_To_U64(const Bignum& v, std::uint64_t& res);

struct Digits {
  char Str[20];
  int Len = 0;      // characters produced (digits, or "nan"/"inf")
  bool Is_Num = false;
  bool Is_Neg = false;
  int Exp = 0;      // value is 0.d1d2...dLen x 10^Exp
};

// Digit generation of V.
Digits To_String(double v);
// The image used by 'IMAGE and TO_STRING of reals ("1.5e1", "-inf", "0.0").
std::string Format_Image(double v);
// Fixed notation with exactly ND decimals (0: Format_Image).
std::string Format_Digits(double v, int nd);
// Rounds the digit string D to ND decimals.
void Round_Digits(Digits& d, int nd);
// The double nearest to V x BASE^EXP, negated when NEG.
double To_Float_64(bool neg, const Bignum& v, std::uint32_t base, std::int32_t exp);
// A real literal text ("1_000.5e-1"); false when malformed.
bool From_String(std::string_view s, double& res);

}  // namespace Zrt::Fcvt
