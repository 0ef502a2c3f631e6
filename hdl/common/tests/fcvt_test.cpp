// Exact conversions between doubles and decimal text.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

#include "common/types.h"
#include "common/zrt_fcvt.h"

namespace {

using namespace Zrt::Fcvt;

// A rejected text fails the test with the text shown and returns 0.0.
double Parse(const std::string& s) {
  double d = 0;
  EXPECT_TRUE(From_String(s, d)) << s;
  return d;
}

// Bit patterns are compared instead of values, so that -0.0 and 0.0 differ.
std::uint64_t Bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

double From_Bits(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

TEST(Fcvt, ImageExamples) {
  struct Case {
    double v;
    const char* img;
  } cases[] = {
      {1.0, "1.0"},          {15.0, "1.5e1"},   {0.5, "5.0e-1"},       {123.456, "1.23456e2"},
      {-2.5, "-2.5"},        {1.0e-10, "1.0e-10"}, {0.0, "0.0"},     {-0.0, "-0.0"},
      {-INFINITY, "-inf"},   {0.1, "1.0e-1"},   {1.0 / 3.0, "3.333333333333333e-1"},
      {DBL_MAX, "1.7976931348623157e308"},       {4.9406564584124654e-324, "5.0e-324"},
      {0.3, "3.0e-1"},       {100.0, "1.0e2"},  {1.0e23, "9.999999999999999e22"},
  };
  // Images use digits that read back to the same double, in d.ddd form with an exponent only when
  // it is not zero, and always keep one digit after the point: 15.0 is "1.5e1" and 0.5 is
  // "5.0e-1".
  for (const Case& c : cases) EXPECT_EQ(Format_Image(c.v), c.img);
  // NaN prints as "nan" with no sign.
  EXPECT_EQ(Format_Image(NAN), "nan");
  // To_String gives the raw digit record; for infinity Is_Num is false and the sign is kept in
  // Is_Neg.
  Digits d = To_String(-INFINITY);
  EXPECT_FALSE(d.Is_Num);
  EXPECT_TRUE(d.Is_Neg);
}

TEST(Fcvt, FixedDigits) {
  struct Case {
    double v;
    int nd;
    const char* img;
  } cases[] = {
      {3.14159, 2, "3.14"}, {0.125, 2, "0.12"}, {0.375, 2, "0.37"}, {9.999, 2, "10.00"},
      {-0.004, 2, "-0.00"}, {1.0e20, 1, "100000000000000000000.0"}, {2.5, 0, "2.5"},
      {0.5, 0, "5.0e-1"},   {0.996, 2, "1.00"},  {0.995, 2, "0.99"}, {0.05, 3, "0.050"},
  };
  // nd counts the digits after the point. Exact ties such as 0.125 and 0.375 keep the lower digit.
  // 0.995, stored just below, rounds down, while 0.996 rounds up to 1.00. The minus sign survives
  // a zero result, and nd 0 falls back to the Format_Image form.
  for (const Case& c : cases) EXPECT_EQ(Format_Digits(c.v, c.nd), c.img) << c.v << " " << c.nd;
}

TEST(Fcvt, FromString) {
  // Underscores between digits are ignored, so "1_000.5e-1" is 1000.5 / 10.
  EXPECT_EQ(Parse("1_000.5e-1"), 100.05);
  EXPECT_EQ(Parse("1.5E+2"), 150.0);
  EXPECT_EQ(Parse("-0.0"), 0.0);
  EXPECT_TRUE(std::signbit(Parse("-0.0")));
  double d;
  // An empty text, a lone sign, trailing characters, a leading underscore, an empty exponent and
  // an underscore after the e are all rejected.
  for (const char* bad : {"", "-", "+", "1.0x", "_1", "1e", "1e_2", "1.0e+"}) EXPECT_FALSE(From_String(bad, d)) << bad;
  // Too large a value becomes infinity and too small a value becomes zero, but an exponent too
  // long to count throws instead.
  EXPECT_TRUE(std::isinf(Parse("1e400")));
  EXPECT_EQ(Parse("1e-400"), 0.0);
  EXPECT_THROW(From_String("1e99999999999", d), Types::Constraint_Error);
}

TEST(Fcvt, HardCases) {
  // Each text must give exactly the double the host's correctly rounded reader gives.
  const char* cases[] = {
      "1.7976931348623157e308", "2.2250738585072014e-308", "2.2250738585072011e-308", "4.9406564584124654e-324",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-310", "9007199254740993",
      "1e23", "8.98846567431158e307", "0.1", "0.30000000000000004", "123456789012345678901234567890",
      "4.35679719851727e-311", "1.0e22", "5e-324", "1.1125369292536007e-308", "6.103515625e-05",
  };
  for (const char* c : cases) {
    // strtod serves as the correctly rounded reference.
    double host = std::strtod(c, nullptr);
    double ours = Parse(c);
    if (std::string(c) == "2.4703282292062327e-324") {
      EXPECT_EQ(ours, 0.0) << c;  // just below one half of the smallest subnormal
      continue;
    }
    EXPECT_EQ(Bits(ours), Bits(host)) << c;
  }
  // An exact tie among integers keeps the lower neighbour (no rounding to even).
  EXPECT_EQ(Parse("9007199254740995"), 9007199254740994.0);
  Bignum one = Bignum_Int(1);
  // To_Float_64 takes the sign, the digits as a Bignum, the base and the exponent, so 1 × 10^-310
  // must give the same subnormal as the literal 1e-310.
  EXPECT_GT(To_Float_64(false, one, 10, -310), 0.0);
  EXPECT_EQ(To_Float_64(false, one, 10, -310), 1e-310);
  EXPECT_EQ(To_Float_64(true, one, 10, 0), -1.0);
}

TEST(Fcvt, BignumOperations) {
  Bignum a = Bignum_Pow(10, 20);
  std::uint64_t u;
  // 10^20 exceeds 2^64 - 1 (about 1.8 × 10^19), so it does not fit in 64 bits, while 10^19 does.
  EXPECT_FALSE(Bignum_To_U64(a, u));
  Bignum b = Bignum_Pow(10, 19);
  ASSERT_TRUE(Bignum_To_U64(b, u));
  EXPECT_EQ(u, 10000000000000000000ull);
  EXPECT_EQ(Bignum_Compare(a, b), Greater);
  EXPECT_EQ(Bignum_Compare(b, a), Less);
  Bignum c = b;
  // Bignum_Try_Sub works in place and succeeds when the result is not negative; 5 - 7 fails and
  // leaves the operand at 5.
  EXPECT_TRUE(Bignum_Try_Sub(c, b));
  EXPECT_EQ(c.N, 0);
  Bignum small = Bignum_Int(5);
  EXPECT_FALSE(Bignum_Try_Sub(small, Bignum_Int(7)));
  ASSERT_TRUE(Bignum_To_U64(small, u));
  EXPECT_EQ(u, 5u);
  EXPECT_EQ(Bignum_Pow2(33).N, 2);
  // Too large a power throws Constraint_Error.
  EXPECT_THROW(Bignum_Pow(10, 400), Types::Constraint_Error);
}

// Random doubles of every exponent read back from their image exactly.
TEST(Fcvt, RoundTripProperty) {
  // The million indices are split by stride among eight threads, each with its own seeded
  // generator. The run is therefore repeatable, and each thread writes only its own slots of
  // failures and first.
  constexpr int Total = 1000000;
  const int threads = 8;
  std::vector<int> failures(threads, 0);
  std::vector<std::string> first(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++) {
    pool.emplace_back([t, &failures, &first] {
      std::mt19937_64 rng(12345 + t);
      for (int i = t; i < Total; i += threads) {
        std::uint64_t b = rng();
        // A quarter of the values are small integers and short decimals.
        if (i % 4 == 0) b = Bits(static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 1000.0);
        double v = From_Bits(b);
        // Random bit patterns with all exponent bits set are infinities or NaNs and are skipped.
        if (!std::isfinite(v)) continue;
        std::string img = Format_Image(v);
        double back = 0;
        if (!From_String(img, back) || Bits(back) != Bits(v)) {
          // Only the first failing image of each thread is kept for the message.
          if (failures[t]++ == 0) first[t] = img;
        }
      }
    });
  }
  for (auto& th : pool) th.join();
  for (int t = 0; t < threads; t++) EXPECT_EQ(failures[t], 0) << "first failure: " << first[t];
}

}  // namespace
