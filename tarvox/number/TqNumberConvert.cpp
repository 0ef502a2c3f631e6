// Conversions of numbers to machine values, questions about their bits, value copies, the
// real-number operators and the number self-test.

#include <cmath>
#include <cstring>
#include <sstream>

#include "TqError.h"
#include "TqFileLine.h"
#include "TqHash.h"
#include "TqNumber.h"
#include "TqNumberDigits.h"

//######################################################################
// Conversions

uint32_t TqNumber::toUInt() const {
    // Stops on any x or z. A wider value with a nonzero high word is reported once, and the low
    // word is then returned.
    if (isAnyXZ()) fatal("toUInt with 4-state " + ascii());
    const NumberWord* const w = words_();
    if (m_width > 32) {
        for (int i = 1; i < words(); ++i) {
            if (w[i].value) {
                error("Value too wide for 32-bits expected in this context " + ascii());
                break;
            }
        }
    }
    return w[0].value;
}

int32_t TqNumber::toSInt() const {
    const uint32_t v = toUInt();
    // Sign-extends only signed values of 1 to 32 bits. Signed 4-bit 1110 reads 0xE, with sign 0x8,
    // and OR with ~0xF gives -2.
    if (m_signed && m_width <= 32 && m_width > 0) {
        const uint32_t sign = 1U << (m_width - 1);
        if (v & sign) return static_cast<int32_t>(v | ~((sign << 1) - 1));
    }
    return static_cast<int32_t>(v);
}

uint64_t TqNumber::toUQuad() const {
    if (isAnyXZ()) fatal("toUQuad with 4-state " + ascii());
    // A real is truncated by the cast.
    if (isDouble()) return static_cast<uint64_t>(toDouble());
    // Up to 32 bits, toUInt's checks and low word are reused.
    if (m_width <= 32) return toUInt();
    const NumberWord* const w = words_();
    if (m_width > 64) {
        for (int i = 2; i < words(); ++i) {
            if (w[i].value) {
                error("Value too wide for 64-bits expected in this context " + ascii());
                break;
            }
        }
    }
    return (static_cast<uint64_t>(w[1].value) << 32) | w[0].value;
}

int64_t TqNumber::toSQuad() const {
    // Sign-extends from bit width-1 without looking at m_signed, so 4-bit 1110 gives -2 even when
    // unsigned.
    if (isDouble()) return static_cast<int64_t>(toDouble());
    const uint64_t v = toUQuad();
    if (m_width < 64 && m_width > 0) {
        const uint64_t sign = uint64_t{1} << (m_width - 1);
        if (v & sign) return static_cast<int64_t>(v | ~((sign << 1) - 1));
    }
    return static_cast<int64_t>(v);
}

double TqNumber::toDouble() const {
    // A real must be DOUBLE at width 64. Its bits are reassembled from inline words 1:0 and copied
    // into a double.
    if (!isDouble() || m_width != 64) fatal("Real operation on wrong sized/non-real number");
    const uint64_t bits = (static_cast<uint64_t>(m_inline[1].value) << 32) | m_inline[0].value;
    double d = 0;
    std::memcpy(&d, &bits, sizeof(d));
    return d;
}

// Packs bits into bytes from the top byte down and skips zero bytes. A 16-bit 0x4100 gives "A".
std::string TqNumber::toString() const {
    if (isString()) return str();
    if (isAnyXZ()) fatal("toString with 4-state " + ascii());
    std::string out;
    const int top = (m_width + 7) / 8 * 8 - 1;
    for (int b = top - 7; b >= 0; b -= 8) {
        int ch = 0;
        for (int k = 7; k >= 0; --k) ch = (ch << 1) | (bitIs1(b + k) ? 1 : 0);
        if (ch) out += static_cast<char>(ch);
    }
    return out;
}

// Starts from the width so equal words at different widths hash apart, then mixes each word in
// order. Only value bits are mixed, so numbers that differ only in xz hash alike.
uint32_t TqNumber::toHash() const {
    uint32_t h = static_cast<uint32_t>(m_width);
    if (isString()) return h ^ ((h << 6) + TqHash{str()}.value() + (h >> 2) + 0x9e3779b9U);
    if (m_width < 1) return h;
    const NumberWord* const w = words_();
    for (int i = 0; i < words(); ++i) h = h ^ ((h << 6) + w[i].value + (h >> 2) + 0x9e3779b9U);
    return h;
}

//######################################################################
// Bit positions and counts

int TqNumber::highestSetBitInWord(uint32_t word) { return word ? 31 - __builtin_clz(word) : 0; }
// Gives the 0-based index of the top set bit: 0x80 gives 7. A zero word gives 0, since
// count-leading-zeros of 0 is undefined.
int TqNumber::highestSetBitInQuad(uint64_t word) { return word ? 63 - __builtin_clzll(word) : 0; }

// One past the highest bit that is 1, x or z, and 0 when there is none. Word 1 holding 0x80 gives
// 32 + 7 + 1 = 40. Non-word kinds return their width.
int TqNumber::mostSetBitP1() const {
    if (!isLogic() && !isDouble()) return m_width;
    if (m_width <= 0) return 0;
    const NumberWord* const w = words_();
    for (int i = words() - 1; i >= 0; --i) {
        const uint32_t any = w[i].value | w[i].xz;
        if (any) return i * 32 + highestSetBitInWord(any) + 1;
    }
    return 0;
}

// Never below 1, as a zero value still needs one bit.
int TqNumber::widthToFit() const {
    if (!isLogic() && !isDouble()) return m_width;
    if (m_width <= 1) return 1;
    const int top = mostSetBitP1();
    return top > 1 ? top : 1;
}

// One past the lowest bit that is 1, x or z: 0b1000 gives 4. A zero width gives 0.
int TqNumber::leastSetBitP1() const {
    if (m_width <= 0) return 0;
    if (!isLogic() && !isDouble()) return 1;
    const NumberWord* const w = words_();
    for (int i = 0; i < words(); ++i) {
        const uint32_t any = w[i].value | w[i].xz;
        if (any) return i * 32 + __builtin_ctz(any) + 1;
    }
    return 0;
}

int TqNumber::countOnes() const {
    if (!isLogic() && !isDouble()) return 0;
    const NumberWord* const w = words_();
    int n = 0;
    // x bits carry value 1 too, so masking with ~xz counts only known 1 bits.
    for (int i = 0; i < words(); ++i) n += __builtin_popcount(w[i].value & ~w[i].xz);
    return n;
}

int TqNumber::countX(int lsb, int nbits) const {
    if (!isLogic() && !isDouble()) return 0;
    int n = 0;
    // Positions outside 0..width-1 count nothing, so the range may run past the number.
    for (int b = lsb; b < lsb + nbits; ++b) n += (b >= 0 && b < m_width && bitIs(b) == 'x');
    return n;
}

int TqNumber::countZ(int lsb, int nbits) const {
    if (!isLogic() && !isDouble()) return 0;
    int n = 0;
    for (int b = lsb; b < lsb + nbits; ++b) n += (b >= 0 && b < m_width && bitIs(b) == 'z');
    return n;
}

namespace {
// The control's bit 0 is the digit to count. A zero-width control counts '0'.
char ctrlDigit(const TqNumber& ctrl) {
    (void)ctrl.word(0);  // the accessor guard
    return ctrl.width() <= 0 ? '0' : ctrl.bitIs(0);
}
}  // namespace

int TqNumber::countBitsLike(const TqNumber& ctrl) const {
    const char d = ctrlDigit(ctrl);
    if (!isLogic() && !isDouble()) return 0;
    int n = 0;
    for (int b = 0; b < m_width; ++b) n += bitIs(b) == d;
    return n;
}

// Counts bits equal to any of three control digits, each distinct digit once. Controls 1, 1, 0
// count the ones plus the zeros, not the ones twice.
int TqNumber::countBitsLike3(const TqNumber& c1, const TqNumber& c2, const TqNumber& c3) const {
    const char d1 = ctrlDigit(c1);
    const char d2 = ctrlDigit(c2);
    const char d3 = ctrlDigit(c3);
    int n = countBitsLike(c1);
    if (d2 != d1) n += countBitsLike(c2);
    if (d3 != d1 && d3 != d2) n += countBitsLike(c3);
    return n;
}

//######################################################################
// Predicates

bool TqNumber::isEqZero() const {
    // An empty string is zero. For words, any x or z bit makes the number non-zero.
    if (isString()) return str().empty();
    if (m_width <= 0) return true;
    const NumberWord* const w = words_();
    for (int i = 0; i < words(); ++i) {
        if (w[i].value || w[i].xz) return false;
    }
    return true;
}
bool TqNumber::isNeqZero() const {
    // Only a known 1 bit counts here, so an all-x value is neither EqZero nor NeqZero.
    if (isString()) return !str().empty();
    if (m_width <= 0) return false;
    const NumberWord* const w = words_();
    for (int i = 0; i < words(); ++i) {
        if (w[i].value & ~w[i].xz) return true;
    }
    return false;
}
bool TqNumber::isEqOne() const {
    const NumberWord* const w = words_();
    // Word 0 must be exactly 1 with no x or z, and every higher word must be empty.
    if (!(w[0] == NumberWord{1, 0})) return false;
    for (int i = 1; i < words(); ++i) {
        if (w[i].value || w[i].xz) return false;
    }
    return true;
}
bool TqNumber::isEqAllOnes(int n) const {
    if (!isLogic() && !isDouble()) return false;
    // n = 0 means the full width, and only bits 0..n-1 are checked. 8-bit 0x0F passes with n = 4.
    if (n == 0) n = m_width;
    if (n <= 0) return true;
    if (n > m_width) return false;
    for (int b = 0; b < n; ++b) {
        if (!bitIs1(b)) return false;
    }
    return true;
}
bool TqNumber::isAnyXZ() const {
    // Reals and zero-width numbers report no x or z.
    if (!isLogic() || m_width <= 0) return false;
    const NumberWord* const w = words_();
    for (int i = 0; i < words(); ++i) {
        if (w[i].xz) return true;
    }
    return false;
}
bool TqNumber::isAnyX() const {
    if (!isLogic()) return false;
    const NumberWord* const w = words_();
    for (int i = 0; i < words(); ++i) {
        if (w[i].xz & w[i].value) return true;
    }
    return false;
}
bool TqNumber::isAnyZ() const {
    if (!isLogic()) return false;
    const NumberWord* const w = words_();
    for (int i = 0; i < words(); ++i) {
        if (w[i].xz & ~w[i].value) return true;
    }
    return false;
}
bool TqNumber::isAllX() const {
    // A zero-width number counts as all x, and isAllZ says the same for all z.
    if (m_width <= 0) return true;
    if (isDouble() || isString()) return false;
    guardNum();
    for (int b = 0; b < m_width; ++b) {
        if (bitIs(b) != 'x') return false;
    }
    return true;
}
bool TqNumber::isAllZ() const {
    if (m_width <= 0) return true;
    if (!isLogic()) return false;
    for (int b = 0; b < m_width; ++b) {
        if (bitIs(b) != 'z') return false;
    }
    return true;
}
bool TqNumber::isBitsZero(int msb, int lsb) const {
    // An empty range (msb below lsb) is zero. x and z bits are not zero.
    if (msb < lsb) return true;
    if (lsb < 0 || (!isLogic() && !isDouble())) return false;
    for (int b = lsb; b <= msb; ++b) {
        if (!bitIs0(b)) return false;
    }
    return true;
}
bool TqNumber::fitsInUInt() const {
    // Bits 32 and up must be 0, and no bit may be x or z.
    if (isAnyXZ()) return false;
    if (m_width <= 32) return true;
    const NumberWord* const w = words_();
    for (int i = 1; i < words(); ++i) {
        if (w[i].value) return false;
    }
    return true;
}
bool TqNumber::isCaseEq(const TqNumber& rhs) const {
    // A string compares with rhs's text form. A logic number needs the same width and identical
    // value and xz words, so 4'b0001 and 8'b1 differ.
    if (isString()) return str() == rhs.toString();
    if (isDouble()) return toDouble() == rhs.toDouble();
    if (m_width != rhs.m_width) return false;
    if (m_width <= 0) return true;
    const NumberWord* const a = words_();
    const NumberWord* const b = rhs.words_();
    for (int i = 0; i < words(); ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}
bool TqNumber::keyLess(const TqNumber& rhs) const {
    // An ordering for keys, not numeric order. Bits are compared from bit 0 up using tqExtDigit.
    // The first position where one side has 1 and the other 0 decides, with 1 first, so 2'b11
    // sorts before 2'b01. An unknown digit on lhs makes it less.
    const int top = std::max(m_width, rhs.m_width);
    for (int b = 0; b < top; ++b) {
        const char l = tqExtDigit(*this, b);
        const char r = tqExtDigit(rhs, b);
        if (l == '1' && r == '0') return true;
        if (r == '1' && l == '0') return false;
        if (tqIsUnknown(l)) return true;
        if (tqIsUnknown(r)) return false;
    }
    return false;
}

TqNumber& TqNumber::opCaseEq(const TqNumber& lhs, const TqNumber& rhs) {
    checkDistinct(lhs);
    checkDistinct(rhs);
    // The answer is a single bit from isCaseEq.
    setSingleBit(lhs.isCaseEq(rhs) ? 1 : 0);
    return *this;
}

TqNumber& TqNumber::opIsUnknown(const TqNumber& lhs) {
    checkDistinct(lhs);
    // Only a LOGIC operand with an x or z bit gives 1.
    setSingleBit(lhs.isLogic() && lhs.isAnyXZ() ? 1 : 0);
    return *this;
}

// A copy that keeps x and z bits.
TqNumber& TqNumber::opAssign(const TqNumber& rhs) { return opAssignNonXZ(rhs, false); }

TqNumber& TqNumber::opAssignNonXZ(const TqNumber& rhs, bool ignoreXZ) {
    // Self-assignment leaves everything as it is.
    if (&rhs == this) return *this;
    // A null source only marks this null. Width and bits stay.
    if (rhs.m_isNull) {
        m_isNull = true;
        return *this;
    }
    // A string destination takes the text. A logic source is read through toString, which stops on
    // x or z.
    if (isString()) {
        m_string = rhs.isString() ? rhs.str() : rhs.toString();
    } else if (rhs.isString()) {
        // A string copied into a non-string number gives zero.
        setZero();
    } else if (rhs.isDouble()) {
        setDouble(rhs.toDouble());
    } else if (ignoreXZ && rhs.m_kind == Kind::UNINITIALIZED) {
        setZero();
    } else if (ignoreXZ) {
        // Copies at this number's width, keeping only bits that read '1'. x and z become 0.
        for (int b = 0; b < m_width; ++b) setBit(b, rhs.bitIs1(b) ? '1' : '0');
    } else if (rhs.isLogic() && m_width <= rhs.m_width && isLogic()) {
        // Whole words where they line up; the setters' result, faster.
        NumberWord* const w = words_();
        // Whole words can be copied because the source is at least as wide. The top word is then
        // masked, so a 40-bit source into 36 bits keeps only the low 4 bits of word 1.
        const NumberWord* const r = rhs.words_();
        for (int i = 0; i < words(); ++i) w[i] = r[i];
        if (m_width % 32) {
            const uint32_t mask = (1U << (m_width % 32)) - 1;
            w[words() - 1].value &= mask;
            w[words() - 1].xz &= mask;
        }
    } else {
        for (int b = 0; b < m_width; ++b) setBit(b, rhs.bitIs(b));
    }
    return *this;
}

//######################################################################
// Real-number operators

namespace {
// Both operands must be reals. The result is one bit.
template <class Fn>
TqNumber& realCompare(TqNumber& dst, const TqNumber& lhs, const TqNumber& rhs, Fn fn) {
    dst.checkDistinct(lhs);
    dst.checkDistinct(rhs);
    dst.checkDouble(lhs);
    dst.checkDouble(rhs);
    dst.setSingleBit(fn(lhs.toDouble(), rhs.toDouble()) ? 1 : 0);
    return dst;
}
// Both operands must be reals. The result is set as a real.
template <class Fn>
TqNumber& realArith(TqNumber& dst, const TqNumber& lhs, const TqNumber& rhs, Fn fn) {
    dst.checkDistinct(lhs);
    dst.checkDistinct(rhs);
    dst.checkDouble(lhs);
    dst.checkDouble(rhs);
    dst.setDouble(fn(lhs.toDouble(), rhs.toDouble()));
    return dst;
}
}  // namespace

TqNumber& TqNumber::opEqD(const TqNumber& l, const TqNumber& r) { return realCompare(*this, l, r, [](double a, double b) { return a == b; }); }
TqNumber& TqNumber::opNeqD(const TqNumber& l, const TqNumber& r) { return realCompare(*this, l, r, [](double a, double b) { return a != b; }); }
TqNumber& TqNumber::opGtD(const TqNumber& l, const TqNumber& r) { return realCompare(*this, l, r, [](double a, double b) { return a > b; }); }
TqNumber& TqNumber::opGteD(const TqNumber& l, const TqNumber& r) { return realCompare(*this, l, r, [](double a, double b) { return a >= b; }); }
TqNumber& TqNumber::opLtD(const TqNumber& l, const TqNumber& r) { return realCompare(*this, l, r, [](double a, double b) { return a < b; }); }
TqNumber& TqNumber::opLteD(const TqNumber& l, const TqNumber& r) { return realCompare(*this, l, r, [](double a, double b) { return a <= b; }); }
TqNumber& TqNumber::opAddD(const TqNumber& l, const TqNumber& r) { return realArith(*this, l, r, [](double a, double b) { return a + b; }); }
TqNumber& TqNumber::opSubD(const TqNumber& l, const TqNumber& r) { return realArith(*this, l, r, [](double a, double b) { return a - b; }); }
TqNumber& TqNumber::opMulD(const TqNumber& l, const TqNumber& r) { return realArith(*this, l, r, [](double a, double b) { return a * b; }); }
TqNumber& TqNumber::opDivD(const TqNumber& l, const TqNumber& r) { return realArith(*this, l, r, [](double a, double b) { return a / b; }); }
// Uses std::pow, so a negative base with a fractional exponent follows std::pow.
TqNumber& TqNumber::opPowD(const TqNumber& l, const TqNumber& r) { return realArith(*this, l, r, [](double a, double b) { return std::pow(a, b); }); }

TqNumber& TqNumber::opNegateD(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkDouble(lhs);
    setDouble(-lhs.toDouble());
    return *this;
}

TqNumber& TqNumber::opRToIS(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkDouble(lhs);
    // Truncates toward zero: -2.7 becomes -2.
    const double v = std::trunc(lhs.toDouble());
    // Values outside the signed 32-bit range saturate instead of being undefined.
    const int32_t i = v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
    setZero();
    // Writes the two's-complement bits of i into word 0. opCleanThis then fits them to the width.
    words_()[0].value = static_cast<uint32_t>(i);
    return opCleanThis(false);
}

TqNumber& TqNumber::opRToIRoundS(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkDouble(lhs);
    // std::round rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    const double v = std::round(lhs.toDouble());
    setZero();
    if (v != 0 && std::isfinite(v)) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof(bits));
        // Adds the implicit leading 1 to the 52 fraction bits.
        const uint64_t mant = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
        // e is the bit position of the mantissa's lowest bit. For 6.0 the exponent field gives e =
        // -50, and mantissa bits 51 and 52 land on bits 1 and 2, giving 6. This writes values
        // wider than 64 bits exactly.
        const int e = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
        for (int k = 0; k <= 52; ++k) {
            if ((mant >> k) & 1) {
                const int b = e + k;
                // Bits below 0 or at or past the width are dropped.
                if (b >= 0 && b < m_width) setBit(b, '1');
            }
        }
        // A negative value is written as its magnitude and then negated through a copy.
        if (v < 0) {
            const TqNumber mag{*this};
            opNegate(mag);
        }
    }
    return *this;
}

TqNumber& TqNumber::opRealToBits(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkDouble(lhs);
    // Both numbers must be 64 bits wide. The double's raw bits become the logic value.
    if (lhs.m_width != 64 || m_width != 64) fatal("Real operation on wrong sized number");
    const double d = lhs.toDouble();
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof(bits));
    setQuad(bits);
    return *this;
}

TqNumber& TqNumber::opBitsToRealD(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkLogic(lhs);
    // The reverse of opRealToBits. toUQuad stops on x or z bits.
    if (lhs.m_width != 64 || m_width != 64) fatal("Real operation on wrong sized number");
    const uint64_t bits = lhs.toUQuad();
    double d = 0;
    std::memcpy(&d, &bits, sizeof(d));
    setDouble(d);
    return *this;
}

bool TqNumber::epsilonEqual(double a, double b) {
    const double m = std::max(a, b);
    const double eps = 2.220446049250313e-16;
    // Uses a relative tolerance when the larger value is above 1 and an absolute one otherwise.
    // With two negatives the larger is below 1, so the absolute tolerance applies.
    return std::fabs(a - b) <= (m > 1 ? m * eps : eps);
}

bool TqNumber::epsilonIntegral(double x) {
    // Truncates, then also tries the integers on either side, so 1.9999999999999998 truncates to 1
    // but matches 2.
    const double t = static_cast<double>(static_cast<int64_t>(x));
    return epsilonEqual(x, t) || epsilonEqual(x, t - 1) || epsilonEqual(x, t + 1);
}

// Checks epsilonIntegral against fixed cases and stops through fatal at the first mismatch.
void TqNumber::selfTest() {
    if (numberDebugLevel() > 1) TqError::debugLine("TqNumber", __LINE__, "selfTest:");
    // Static, so the position outlives the call that reports through num.
    static FileLine s_builtin{"<built-in>"};
    const TqNumber num{&s_builtin, 32, 0};
    struct Check {
        double value;
        bool expected;
        const char* text;
    };
    static const Check checks[] = {
        {0, true, "TqNumber::epsilonIntegral(0)==true"},
        {1, true, "TqNumber::epsilonIntegral(1)==true"},
        {-1, true, "TqNumber::epsilonIntegral(-1)==true"},
        {1.0001, false, "TqNumber::epsilonIntegral(1.0001)==false"},
        {0.9999, false, "TqNumber::epsilonIntegral(0.9999)==false"},
        {-1.0001, false, "TqNumber::epsilonIntegral(-1.0001)==false"},
        {-0.9999, false, "TqNumber::epsilonIntegral(-0.9999)==false"},
    };
    for (const Check& c : checks) {
        const bool got = epsilonIntegral(c.value);
        if (got != c.expected) {
            num.fatal(std::string{"Self-test failed '"} + c.text + "' got=" + (got ? "1" : "0")
                      + " expected=" + (c.expected ? "1" : "0"));
        }
    }
}
