/*
 * Converts between doubles and decimal text with exact big integers. A Bignum holds words V[1..N],
 * least significant first, with N = 0 for zero; Compare and Try_Sub rely on N having no zero top
 * word, and every growing helper checks the capacity Bignum_Words. To_String generates the decimal
 * digits of a double until they pin it within half the gap to its neighbours, and Round_Digits and
 * the Format_ functions lay those digits out. From_String parses decimal text into a Bignum for
 * To_Float_64, which rounds v x base^exp to a double.
 */
#include "common/zrt_fcvt.h"

#include <cstring>
#include <limits>

#include "common/types.h"

namespace Zrt::Fcvt {

namespace {

constexpr int W = Bignum_Words;

// Raises Constraint_Error when a result would need more than Bignum_Words words.
inline void Check_Words(int n) {
  if (n > W) throw Types::Constraint_Error("big number capacity exceeded", __FILE__, __LINE__);
}

// Counts the bits of the top word, which has to be nonzero: for N = 2 with V[2] = 1 the result is
// 32 + 1 = 33.
int Bit_Length(const Bignum& v) {
  if (v.N == 0) return 0;
  std::uint32_t top = v.V[v.N];
  int b = 0;
  while (top != 0) {
    b++;
    top >>= 1;
  }
  return (v.N - 1) * 32 + b;
}

}  // namespace

Bignum Bignum_Int(std::uint32_t u) {
  Bignum r;
  if (u != 0) {
    r.N = 1;
    r.V[1] = u;
  }
  return r;
}

// Sets word e / 32 + 1 to 1 << (e % 32), so e = 33 gives N = 2 and V[2] = 2.
Bignum Bignum_Pow2(int e) {
  Bignum r;
  r.N = e / 32 + 1;
  Check_Words(r.N);
  for (int i = 1; i < r.N; i++) r.V[i] = 0;
  r.V[r.N] = std::uint32_t{1} << (e % 32);
  return r;
}

// Deciding on the word counts first is correct only for normalized operands.
Compare_Type Bignum_Compare(const Bignum& l, const Bignum& r) {
  if (l.N != r.N) return l.N > r.N ? Greater : Less;
  for (int i = l.N; i >= 1; i--)
    if (l.V[i] != r.V[i]) return l.V[i] > r.V[i] ? Greater : Less;
  return Equal;
}

// The caller must pass the operand with more words first, and a final carry adds one word.
Bignum Bignum_Add(const Bignum& l, const Bignum& r) {
  HDL_ASSERT(l.N >= r.N);
  Bignum res;
  std::uint64_t carry = 0;
  for (int i = 1; i <= l.N; i++) {
    std::uint64_t s = std::uint64_t{l.V[i]} + carry + (i <= r.N ? r.V[i] : 0);
    res.V[i] = static_cast<std::uint32_t>(s);
    carry = s >> 32;
  }
  res.N = l.N;
  if (carry != 0) {
    Check_Words(res.N + 1);
    res.V[++res.N] = static_cast<std::uint32_t>(carry);
  }
  return res;
}

// Computes v = v x a + b, with b entering as the initial carry, so a zero v with b = 7 becomes the
// one-word value 7.
void Bignum_Mul_Int_In_Place(Bignum& v, std::uint32_t a, std::uint32_t b) {
  std::uint64_t carry = b;
  for (int i = 1; i <= v.N; i++) {
    std::uint64_t p = std::uint64_t{v.V[i]} * a + carry;
    v.V[i] = static_cast<std::uint32_t>(p);
    carry = p >> 32;
  }
  if (carry != 0) {
    Check_Words(v.N + 1);
    v.V[++v.N] = static_cast<std::uint32_t>(carry);
  }
  Bignum_Normalize(v);
}

Bignum Bignum_Mul_Int(const Bignum& v, std::uint32_t a, std::uint32_t b) {
  Bignum r = v;
  Bignum_Mul_Int_In_Place(r, a, b);
  return r;
}

// Schoolbook product: each row adds l.V[i] x r into res from word i, and its final carry fills
// word i + r.N, which no earlier row has written.
Bignum Bignum_Mul(const Bignum& l, const Bignum& r) {
  Bignum res;
  int n = l.N + r.N;
  Check_Words(n);
  for (int i = 1; i <= n; i++) res.V[i] = 0;
  for (int i = 1; i <= l.N; i++) {
    std::uint64_t carry = 0;
    for (int j = 1; j <= r.N; j++) {
      std::uint64_t p = std::uint64_t{l.V[i]} * r.V[j] + res.V[i + j - 1] + carry;
      res.V[i + j - 1] = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
    res.V[i + r.N] = static_cast<std::uint32_t>(carry);
  }
  res.N = n;
  Bignum_Normalize(res);
  return res;
}

// Square-and-multiply over the bits of e: e = 5 (binary 101) multiplies res by base and by base^4,
// and the square after the last bit is skipped.
Bignum Bignum_Pow(std::uint32_t base, int e) {
  Bignum res = Bignum_Int(1);
  Bignum b = Bignum_Int(base);
  while (e > 0) {
    if (e & 1) res = Bignum_Mul(res, b);
    e >>= 1;
    if (e > 0) b = Bignum_Mul(b, b);
  }
  return res;
}

// Multiplies by 2^(32 k) by moving the words up and zero-filling the low k.
void Bignum_Shift_Words(Bignum& v, int k) {
  if (v.N == 0 || k == 0) return;
  Check_Words(v.N + k);
  for (int i = v.N; i >= 1; i--) v.V[i + k] = v.V[i];
  for (int i = 1; i <= k; i++) v.V[i] = 0;
  v.N += k;
}

void Bignum_Shift1(Bignum& v) {
  std::uint32_t carry = 0;
  for (int i = 1; i <= v.N; i++) {
    std::uint32_t w = v.V[i];
    v.V[i] = (w << 1) | carry;
    carry = w >> 31;
  }
  if (carry != 0) {
    Check_Words(v.N + 1);
    v.V[++v.N] = 1;
  }
}

void Bignum_Normalize(Bignum& v) {
  while (v.N > 0 && v.V[v.N] == 0) v.N--;
}

// Subtracts r when l >= r and returns true; otherwise l ends unchanged and the result is false. A
// shorter l counts as smaller only when both operands are normalized.
bool Bignum_Try_Sub(Bignum& l, const Bignum& r) {
  if (l.N < r.N) return false;
  std::int64_t borrow = 0;
  for (int i = 1; i <= l.N; i++) {
    std::int64_t d = std::int64_t{l.V[i]} - (i <= r.N ? r.V[i] : 0) - borrow;
    if (d < 0) {
      d += std::int64_t{1} << 32;
      borrow = 1;
    } else {
      borrow = 0;
    }
    l.V[i] = static_cast<std::uint32_t>(d);
  }
  // A final borrow means r > l, so adding r back restores l.
  if (borrow != 0) {
    std::uint64_t carry = 0;
    for (int i = 1; i <= l.N; i++) {
      std::uint64_t s = std::uint64_t{l.V[i]} + (i <= r.N ? r.V[i] : 0) + carry;
      l.V[i] = static_cast<std::uint32_t>(s);
      carry = s >> 32;
    }
    return false;
  }
  Bignum_Normalize(l);
  return true;
}

// Fails for values of three or more words.
bool Bignum_To_U64(const Bignum& v, std::uint64_t& res) {
  switch (v.N) {
    case 0: res = 0; return true;
    case 1: res = v.V[1]; return true;
    case 2: res = (std::uint64_t{v.V[2]} << 32) | v.V[1]; return true;
    default: return false;
  }
}

namespace {
Bignum From_U64(std::uint64_t u) {
  Bignum r;
  r.V[1] = static_cast<std::uint32_t>(u);
  r.V[2] = static_cast<std::uint32_t>(u >> 32);
  r.N = 2;
  Bignum_Normalize(r);
  return r;
}

// R + M > S, the sum formed with the operand of more words first.
bool Sum_Greater(const Bignum& r, const Bignum& m, const Bignum& s) {
  Bignum sum = r.N >= m.N ? Bignum_Add(r, m) : Bignum_Add(m, r);
  return Bignum_Compare(sum, s) == Greater;
}
}  // namespace

// Produces digits meaning 0.d1d2... x 10^Exp, so 1500 becomes "15" with Exp 4. r / s is the value,
// and mp and mm are half the gaps to the doubles above and below, all scaled alike. Generation
// stops once a digit leaves the value inside that interval.
Digits To_String(double v) {
  Digits d;
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  d.Is_Neg = (bits >> 63) != 0;
  int x = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t frac = bits & ((std::uint64_t{1} << 52) - 1);
  // Len keeps counting past the buffer, but only the characters that fit are stored.
  auto append = [&](char c) {
    if (d.Len < static_cast<int>(sizeof d.Str)) d.Str[d.Len] = c;
    d.Len++;
  };
  // An all-ones exponent field is an infinity when the fraction is zero, and a NaN otherwise.
  if (x == 2047) {
    for (char c : std::string_view(frac != 0 ? "nan" : "inf")) append(c);
    d.Is_Num = false;
    return d;
  }
  d.Is_Num = true;
  if (x == 0 && frac == 0) {
    append('0');
    d.Exp = 1;
    return d;
  }
  std::uint64_t f;
  int e, l2;
  // A normal number gets its implicit bit, so v = f x 2^e. l2 is floor(log2 v) for both normal and
  // subnormal inputs.
  if (x >= 1) {
    f = frac + (std::uint64_t{1} << 52);
    e = x - 1075;
    l2 = x - 1023;
  } else {
    f = frac;
    e = -1074;
    int bl = 0;
    for (std::uint64_t t = frac; t != 0; t >>= 1) bl++;
    l2 = bl - 1075;
  }
  // When the significand is a bare power of two, the lower neighbour is half as far away, so a
  // separate mm is needed.
  bool unequal = x >= 1 && frac == 0;
  Bignum r, s, mp, mm;
  bool shared;
  // For e < 0, r = 2f and s = 2^(1 - e) keep r / s = v with integer margins. The unequal case
  // scales everything by 2 more so that mm can be 1 and mp 2.
  if (e < 0) {
    if (!unequal) {
      r = From_U64(f);
      Bignum_Shift1(r);
      s = Bignum_Pow2(1 - e);
      mp = Bignum_Int(1);
      shared = true;
    } else {
      r = From_U64(f);
      Bignum_Shift1(r);
      Bignum_Shift1(r);
      s = Bignum_Pow2(2 - e);
      mp = Bignum_Int(2);
      mm = Bignum_Int(1);
      shared = false;
    }
  } else {
    if (unequal) {
      r = Bignum_Mul(From_U64(f), Bignum_Pow2(e + 2));
      s = Bignum_Int(4);
      mp = Bignum_Pow2(e + 1);
      mm = Bignum_Pow2(e);
      shared = false;
    } else {
      r = Bignum_Mul(From_U64(f), Bignum_Pow2(e + 1));
      s = Bignum_Int(2);
      mp = Bignum_Pow2(e);
      shared = true;
    }
  }
  // k = ceiling (l2 * log10 (2)), exactly in 64-bit integers.
  std::int64_t num = static_cast<std::int64_t>(l2) * 1292913986;
  // For l2 = 10 (1024), num = 12929139860 gives q = 3 with a positive remainder, so k = 4. For a
  // negative l2 the truncating division already rounds toward the ceiling.
  std::int64_t q = num / (std::int64_t{1} << 32);
  std::int64_t rem = num % (std::int64_t{1} << 32);
  int k = static_cast<int>(q + (rem > 0 ? 1 : 0));
  // Scaling by 10^k goes into s when k >= 0, and otherwise into r and the margins, which keeps
  // every quantity an integer.
  if (k >= 0) {
    s = Bignum_Mul(s, Bignum_Pow(10, k));
  } else {
    Bignum p = Bignum_Pow(10, -k);
    r = Bignum_Mul(r, p);
    mp = Bignum_Mul(mp, p);
    if (!shared) mm = Bignum_Mul(mm, p);
  }
  // If the value plus its upper margin exceeds s, k was one too low and is raised. Otherwise r and
  // the margins are multiplied by 10, bringing the first digit to the units of r / s.
  if (Sum_Greater(r, mp, s)) {
    k++;
  } else {
    Bignum_Mul_Int_In_Place(r, 10);
    Bignum_Mul_Int_In_Place(mp, 10);
    if (!shared) Bignum_Mul_Int_In_Place(mm, 10);
  }
  // With s, 2s, 4s and 8s ready, each digit, floor(r / s), comes from four trial subtractions.
  Bignum s2 = s, s4, s8;
  Bignum_Shift1(s2);
  s4 = s2;
  Bignum_Shift1(s4);
  s8 = s4;
  Bignum_Shift1(s8);
  for (;;) {
    int digit = 0;
    if (Bignum_Try_Sub(r, s8)) digit += 8;
    if (Bignum_Try_Sub(r, s4)) digit += 4;
    if (Bignum_Try_Sub(r, s2)) digit += 2;
    if (Bignum_Try_Sub(r, s)) digit += 1;
    const Bignum& m_low = shared ? mp : mm;
    // low means that stopping and rounding down stays within the lower margin; high means that
    // rounding the digit up stays within the upper margin. When neither holds, another digit
    // follows. When both hold, 2r is compared with s to pick the nearer digit, and an exact half
    // goes down.
    bool low = Bignum_Compare(r, m_low) == Less;
    bool high = Sum_Greater(r, mp, s);
    if (!low && !high) {
      append(static_cast<char>('0' + digit));
      Bignum_Mul_Int_In_Place(r, 10);
      Bignum_Mul_Int_In_Place(mp, 10);
      if (!shared) Bignum_Mul_Int_In_Place(mm, 10);
      continue;
    }
    if (low && !high) {
      append(static_cast<char>('0' + digit));
    } else if (high && !low) {
      append(static_cast<char>('0' + digit + 1));
    } else {
      Bignum r2 = r;
      Bignum_Shift1(r2);
      append(static_cast<char>('0' + digit + (Bignum_Compare(r2, s) == Greater ? 1 : 0)));
    }
    break;
  }
  d.Exp = k;
  return d;
}

// Writes d1.d2... with exponent Exp - 1 when that is not 0: 1500 gives "1.5e3", 0.5 gives
// "5.0e-1", and infinities and NaNs give their three letters after any sign.
std::string Format_Image(double v) {
  Digits d = To_String(v);
  std::string res;
  if (d.Is_Neg) res += '-';
  if (!d.Is_Num) {
    res.append(d.Str, 3);
    return res;
  }
  res += d.Str[0];
  res += '.';
  if (d.Len == 1)
    res += '0';
  else
    res.append(d.Str + 1, static_cast<std::size_t>(d.Len - 1));
  if (d.Exp != 1) {
    res += 'e';
    int e = d.Exp - 1;
    if (e < 0) res += '-';
    res += std::to_string(e < 0 ? -e : e);
  }
  return res;
}

void Round_Digits(Digits& d, int nd) {
  if (d.Len - d.Exp <= nd) return;
  int keep = d.Exp + nd;
  if (keep < 0) {
    d.Str[0] = '0';
    d.Len = 1;
    d.Exp = 0;
    return;
  }
  if (keep >= d.Len) return;
  char c = d.Str[keep];
  bool up;
  if (c < '5') {
    up = false;
  } else if (c > '5') {
    up = true;
  } else {
    up = false;
    for (int i = keep + 1; i < d.Len; i++)
      if (d.Str[i] != '0') up = true;
  }
  d.Len = keep;
  if (!up) return;
  // A carry runs through trailing nines. If it passes the first digit, 9.96 with nd = 1 becomes
  // "100" with Exp 2, which is 10.0.
  for (int i = keep - 1; i >= 0; i--) {
    if (d.Str[i] == '9') {
      d.Str[i] = '0';
      continue;
    }
    d.Str[i]++;
    return;
  }
  d.Str[0] = '1';
  for (int i = 1; i <= keep; i++) d.Str[i] = '0';
  d.Len = keep + 1;
  d.Exp++;
}

// Writes v with exactly nd digits after the point, or in the Format_Image form when nd is 0.
std::string Format_Digits(double v, int nd) {
  if (nd == 0) return Format_Image(v);
  Digits d = To_String(v);
  std::string res;
  if (d.Is_Neg) res += '-';
  if (!d.Is_Num) {
    res.append(d.Str, 3);
    return res;
  }
  Round_Digits(d, nd);
  int len = d.Len, exp = d.Exp;
  // A value below 1 is padded after "0.": 0.05 with nd = 3 (digits "5", Exp -1) becomes "0.050".
  if (exp <= 0) {
    res += "0.";
    if (len - exp > nd) {
      res.append(static_cast<std::size_t>(nd), '0');
    } else {
      res.append(static_cast<std::size_t>(-exp), '0');
      res.append(d.Str, static_cast<std::size_t>(len));
      res.append(static_cast<std::size_t>(nd - (len - exp)), '0');
    }
  } else if (len <= exp) {
    // A whole number gets its missing integer zeros, so 1500 with nd = 2 gives "1500.00".
    // Otherwise the digits split at Exp: 3.14159 rounds to "314" and gives "3.14".
    res.append(d.Str, static_cast<std::size_t>(len));
    res.append(static_cast<std::size_t>(exp - len), '0');
    res += '.';
    res.append(static_cast<std::size_t>(nd), '0');
  } else {
    res.append(d.Str, static_cast<std::size_t>(exp));
    res += '.';
    res.append(d.Str + exp, static_cast<std::size_t>(len - exp));
    res.append(static_cast<std::size_t>(nd - (len - exp)), '0');
  }
  return res;
}

// Returns the double nearest v x base^exp. log2_base is floor(log2 base), 3 for base 10, so both
// range tests understate how far out the value is and saturate only values surely outside the
// double range.
double To_Float_64(bool neg, const Bignum& v, std::uint32_t base, std::int32_t exp) {
  const double sign = neg ? -1.0 : 1.0;
  if (v.N == 0) return neg ? -0.0 : 0.0;
  // Values far outside the double range saturate before any big number overflows.
  double log2_base = 0;
  for (std::uint32_t b = base; b > 1; b >>= 1) log2_base += 1;
  if (exp > 0 && Bit_Length(v) - 1 + static_cast<double>(exp) * log2_base > 1025)
    return sign * std::numeric_limits<double>::infinity();
  if (exp < 0 && Bit_Length(v) + static_cast<double>(exp) * log2_base < -1080) return neg ? -0.0 : 0.0;
  std::uint64_t m;
  int n;
  if (exp >= 0) {
    // A nonnegative exponent makes an integer. Up to 53 bits it is shifted up into m exactly;
    // otherwise its top 53 bits are taken, with n set to the number of bits dropped.
    Bignum w = exp == 0 ? v : Bignum_Mul(v, Bignum_Pow(base, exp));
    int bl = Bit_Length(w);
    if (bl <= 53) {
      std::uint64_t u;
      Bignum_To_U64(w, u);
      m = u << (53 - bl);
      n = bl - 53;
    } else {
      int drop = bl - 53;
      // The 53 most significant bits, then round on the dropped ones.
      m = 0;
      for (int i = 0; i < 53; i++) {
        int bit = bl - 1 - i;
        m = (m << 1) | ((w.V[bit / 32 + 1] >> (bit % 32)) & 1);
      }
      n = drop;
      int first = drop - 1;
      bool half = (w.V[first / 32 + 1] >> (first % 32)) & 1;
      bool rest = false;
      for (int bit = first - 1; bit >= 0 && !rest; bit--) {
        // A zero word below the first dropped bit is skipped whole: bit -= 31 and the loop's bit--
        // land on bit 31 of the next lower word.
        if (bit % 32 == 31 && w.V[bit / 32 + 1] == 0) {
          bit -= 31;
          continue;
        }
        rest = (w.V[bit / 32 + 1] >> (bit % 32)) & 1;
      }
      if (half && rest) m++;
      // Rounding up from 2^53 - 1 gives 2^53, which is renormalized by halving m.
      if (m == (std::uint64_t{1} << 53)) {
        m >>= 1;
        n++;
      }
    }
  } else {
    // Binary long division of v by base^-exp. The word shifts bring t and d within a word of each
    // other and change n by 32 per word, and the loop then finds the first quotient bit, lowering
    // n once per failed step.
    Bignum d = Bignum_Pow(base, -exp);
    Bignum t = v;
    n = -52;
    if (d.N > t.N) {
      int sh = d.N - t.N - 1;
      Bignum_Shift_Words(t, sh);
      n = -52 - 32 * sh;
    } else if (d.N < t.N) {
      int sh = t.N - d.N + 1;
      Bignum_Shift_Words(d, sh);
      n = -52 + 32 * sh;
    } else {
      Bignum_Shift_Words(d, 1);
      n = -52 + 32;
    }
    for (;;) {
      bool ok = Bignum_Try_Sub(t, d);
      Bignum_Shift1(t);
      if (ok) break;
      n--;
    }
    // Below the normal range only the bits down to 2^-1074 exist: generate just those and
    // round on the true remainder, so that a subnormal result is rounded once.
    int nbits = n < -1074 ? 53 - (-1074 - n) : 53;
    if (nbits <= 0) {
      // Less than the smallest subnormal: it rounds up only from one half of it.
      std::uint64_t sub = (n + 52 == -1075) ? 1 : 0;
      std::uint64_t bits = sub | (neg ? std::uint64_t{1} << 63 : 0);
      double res;
      std::memcpy(&res, &bits, sizeof res);
      return res;
    }
    m = 1;
    // nbits - 1 quotient bits follow the leading 1, and one more trial subtraction decides the
    // rounding.
    for (int i = 1; i < nbits; i++) {
      bool ok = Bignum_Try_Sub(t, d);
      Bignum_Shift1(t);
      m = 2 * m + (ok ? 1 : 0);
    }
    if (Bignum_Try_Sub(t, d)) m++;
    if (nbits < 53) {
      // m x 2^-1074; a carry into 2^52 gives the smallest normal number, encoded alike.
      std::uint64_t bits = m | (neg ? std::uint64_t{1} << 63 : 0);
      double res;
      std::memcpy(&res, &bits, sizeof res);
      return res;
    }
    if (m == (std::uint64_t{1} << 53)) {
      m = std::uint64_t{1} << 52;
      n++;
    }
  }
  // The value is now m x 2^n with a 53-bit m, so n + 52 is the binary exponent.
  HDL_ASSERT(m >= (std::uint64_t{1} << 52) && m < (std::uint64_t{1} << 53));
  std::uint64_t bits;
  // Exponents above 1023 give infinity. Otherwise the biased exponent is n + 52 + 1023 = n + 1075,
  // and the mask removes the implicit bit of m.
  if (n + 52 > 1023) {
    bits = std::uint64_t{0x7ff} << 52;
  } else if (n >= -1074) {
    bits = (static_cast<std::uint64_t>(n + 1075) << 52) | (m & ((std::uint64_t{1} << 52) - 1));
  } else if (n >= -1127) {
    bits = m >> (-1074 - n);
  } else {
    bits = 0;
  }
  if (neg) bits |= std::uint64_t{1} << 63;
  double res;
  std::memcpy(&res, &bits, sizeof res);
  return res;
}

// Accepts an optional sign, digits with underscores, an optional point and an e or E exponent,
// keeping every digit exactly in v. "12.5e1" gives v = 125 with digits 3 and point 2, so exp
// becomes 1 - 1 = 0. Any other character, a leading underscore or an exponent without digits
// returns false.
bool From_String(std::string_view s, double& res) {
  std::size_t i = 0;
  bool neg = false;
  if (s.empty()) return false;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
    if (i == s.size()) return false;
  }
  if (s[i] == '_') return false;
  Bignum v;
  int digits = 0;
  int point = -1;
  std::int64_t exp = 0;
  for (; i < s.size(); i++) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      Bignum_Mul_Int_In_Place(v, 10, static_cast<std::uint32_t>(c - '0'));
      digits++;
    } else if (c == '.') {
      point = digits;
    } else if (c == '_') {
      continue;
    } else if (c == 'e' || c == 'E') {
      i++;
      bool eneg = false;
      if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        eneg = s[i] == '-';
        i++;
      }
      if (i >= s.size() || s[i] == '_') return false;
      bool any = false;
      for (; i < s.size(); i++) {
        char d = s[i];
        if (d == '_') continue;
        if (d < '0' || d > '9') return false;
        exp = exp * 10 + (d - '0');
        // An exponent beyond the Int32 range raises Constraint_Error instead of saturating.
        if (exp > std::numeric_limits<std::int32_t>::max())
          throw Types::Constraint_Error("exponent overflow", __FILE__, __LINE__);
        any = true;
      }
      if (!any) return false;
      if (eneg) exp = -exp;
      break;
    } else {
      return false;
    }
  }
  if (point >= 0) exp -= digits - point;
  // Very negative totals are clamped to the Int32 minimum so that they fit the parameter of
  // To_Float_64.
  if (exp < std::numeric_limits<std::int32_t>::min()) exp = std::numeric_limits<std::int32_t>::min();
  res = To_Float_64(neg, v, 10, static_cast<std::int32_t>(exp));
  return true;
}

}  // namespace Zrt::Fcvt
