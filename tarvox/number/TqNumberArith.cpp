// Integer arithmetic of numbers at any width: negation, addition, subtraction,
// multiplication, division and modulus (long division on 32-bit digits), power and the
// conversion of an integer to a real.

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "TqError.h"
#include "TqNumber.h"

namespace {
// Word i of an operand, 0 past its own words (callers pass operands of the result's width).
inline uint32_t valueWord(const TqNumber& num, int i) { return i < num.words() ? num.word(i).value : 0; }

// Writes nothing unless the number debug level is above 8. Otherwise the label, both operands and
// the tail go out as one line.
void debugOp(const char* label, const TqNumber& lhs, const TqNumber& rhs, const std::string& tail) {
    if (TqNumber::numberDebugLevel() <= 8) return;
    std::ostringstream os;
    os << label << lhs << " " << rhs << tail;
    TqError::debugLine("TqNumber", __LINE__, os.str());
}

// Reads the top bit as a sign whatever the signed flag says: 4-bit 1010 is negative. A zero-width
// number is never negative.
bool isNegative(const TqNumber& num) { return num.width() > 0 && num.bitIs(num.width() - 1) == '1'; }

// A fresh temporary of a number's width, positioned at an operand.
TqNumber temp(const TqNumber& widthOf, const TqNumber& at) {
    // A sized zero at widthOf's width, placed at at's position. The signed and power operators use
    // it for intermediates at the result's width.
    TqNumber t{at.fileline(), widthOf.width(), 0, true};
    return t;
}
}  // namespace

// Ripple addition over 32-bit words with a 64-bit sum: 0xFFFFFFFF + 1 leaves 0 in the word and
// carries 1 into the next. Operands narrower than this read 0 above their words, and a carry out
// of the top word is dropped.
TqNumber& TqNumber::opAdd(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    // Any x or z in either operand makes the whole result x before any arithmetic.
    if (allXIfUnknown(lhs, rhs)) return *this;
    NumberWord* const w = words_();
    uint64_t carry = 0;
    for (int i = 0; i < words(); ++i) {
        const uint64_t sum = uint64_t{valueWord(lhs, i)} + valueWord(rhs, i) + carry;
        // The result is fully known, so xz is cleared in each word.
        w[i] = NumberWord{static_cast<uint32_t>(sum), 0};
        carry = sum >> 32;
    }
    return opCleanThis(false);
}

TqNumber& TqNumber::opNegate(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkLogic(lhs);
    // lhs is passed twice because the helper takes two operands.
    if (allXIfUnknown(lhs, lhs)) return *this;
    // The two's complement of lhs read at this width: bits above lhs's width are 1 after
    // the inversion.
    NumberWord* const w = words_();
    uint64_t carry = 1;
    for (int i = 0; i < words(); ++i) {
        uint32_t v = ~valueWord(lhs, i);
        // Bits above lhs's width must read as 1 after the inversion. Example: 4-bit 3 negated into
        // 8 bits gives ~3 = 0xFFFFFFFC, plus 1 = 0xFFFFFFFD, cut to 8 bits 0xFD, which is -3.
        if (i == lhs.words() - 1 && lhs.width() % 32) v |= ~((1U << (lhs.width() % 32)) - 1);
        const uint64_t sum = uint64_t{v} + carry;
        w[i] = NumberWord{static_cast<uint32_t>(sum), 0};
        carry = sum >> 32;
    }
    return opCleanThis(false);
}

TqNumber& TqNumber::opSub(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    if (allXIfUnknown(lhs, rhs)) return *this;
    // lhs + ~rhs + 1 in one pass over the words.
    NumberWord* const w = words_();
    // The initial carry of 1 supplies the +1 of the two's complement.
    uint64_t carry = 1;
    for (int i = 0; i < words(); ++i) {
        uint32_t r = ~valueWord(rhs, i);
        // A narrower rhs is zero-extended before inversion. Example: 8-bit 5 minus 4-bit 3 adds 5
        // + 0xFFFFFFFC + 1 = 0x100000002, whose low word 2 is the result.
        if (i == rhs.words() - 1 && rhs.width() % 32) r |= ~((1U << (rhs.width() % 32)) - 1);
        const uint64_t sum = uint64_t{valueWord(lhs, i)} + r + carry;
        w[i] = NumberWord{static_cast<uint32_t>(sum), 0};
        carry = sum >> 32;
    }
    return opCleanThis(false);
}

TqNumber& TqNumber::opMul(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    if (allXIfUnknown(lhs, rhs)) return *this;
    // Clears the accumulator, because the wide path adds partial products into w.
    setZero();
    // Words above 1 in either operand cannot reach the low 64 bits of a product, so one 64-bit
    // multiply, wrapping modulo 2^64, holds every bit of a result up to 64 bits wide.
    if (m_width <= 64) {
        const uint64_t a = (uint64_t{valueWord(lhs, 1)} << 32) | valueWord(lhs, 0);
        const uint64_t b = (uint64_t{valueWord(rhs, 1)} << 32) | valueWord(rhs, 0);
        setQuad(a * b);
        return *this;
    }
    NumberWord* const w = words_();
    const int n = words();
    // Schoolbook product over word pairs. A pair whose product starts at word n or above lies past
    // the result and is skipped, as are zero words.
    for (int i = 0; i < lhs.words() && i < n; ++i) {
        const uint32_t a = lhs.word(i).value;
        if (!a) continue;
        for (int j = 0; j < rhs.words() && i + j < n; ++j) {
            const uint32_t b = rhs.word(j).value;
            if (!b) continue;
            // The 64-bit partial product is added from word i+j upward until no carry remains.
            // 0xFFFFFFFF * 0xFFFFFFFF = 0xFFFFFFFE00000001 adds 1 at word k and 0xFFFFFFFE at word
            // k+1.
            uint64_t carry = uint64_t{a} * b;
            for (int k = i + j; k < n && carry; ++k) {
                const uint64_t sum = uint64_t{w[k].value} + (carry & 0xffffffffULL);
                w[k].value = static_cast<uint32_t>(sum);
                // Each term stays below 2^32 + 1, so the running carry cannot overflow 64 bits.
                carry = (carry >> 32) + (sum >> 32);
            }
        }
    }
    return opCleanThis(false);
}

// Multiplies magnitudes, then negates when exactly one top bit is set. Example at 4 bits: -2 * 3
// becomes 2 * 3 = 0110, which negates to 1010, or -6.
TqNumber& TqNumber::opMulS(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    if (allXIfUnknown(lhs, rhs)) return *this;
    TqNumber lhsMag{lhs};
    TqNumber rhsMag{rhs};
    // The magnitude keeps lhs's width. Negating the most negative value gives it back, so 4-bit
    // 1000 is then used as unsigned 8.
    if (isNegative(lhs)) lhsMag.opNegate(lhs);
    if (isNegative(rhs)) rhsMag.opNegate(rhs);
    TqNumber product = temp(*this, lhs);
    product.opMul(lhsMag, rhsMag);
    if (isNegative(lhs) != isNegative(rhs)) {
        opNegate(product);
    } else {
        opAssign(product);
    }
    return *this;
}

TqNumber& TqNumber::opDiv(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    if (allXIfUnknown(lhs, rhs)) return *this;
    // A zero divisor takes the setAllBitsXRemoved path instead of dividing.
    if (rhs.isEqZero()) {
        setAllBitsXRemoved();
        return *this;
    }
    // The width of lhs picks the path. Up to 64 bits both operands are read through toUQuad and
    // divided in one machine step. A wider lhs uses the word-wise long division.
    if (lhs.width() > 64) return opModDivGuts(lhs, rhs, false);
    setQuad(lhs.toUQuad() / rhs.toUQuad());
    return *this;
}

TqNumber& TqNumber::opModDiv(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    if (allXIfUnknown(lhs, rhs)) return *this;
    // A zero divisor is handled as in opDiv.
    if (rhs.isEqZero()) {
        setAllBitsXRemoved();
        return *this;
    }
    if (lhs.width() > 64) return opModDivGuts(lhs, rhs, true);
    setQuad(lhs.toUQuad() % rhs.toUQuad());
    return *this;
}

namespace {
// Signed division and modulus through magnitudes. The quotient is negative when the signs differ,
// and the remainder takes the dividend's sign: -7/2 = -3, -7%2 = -1, and 7%-2 = 1.
TqNumber& signedDivMod(TqNumber& dst, const TqNumber& lhs, const TqNumber& rhs, bool isModulus) {
    dst.checkLogicOperands(lhs, rhs);
    if (dst.allXIfUnknown(lhs, rhs)) return dst;
    if (rhs.isEqZero()) {
        dst.setAllBitsXRemoved();
        return dst;
    }
    TqNumber lhsMag{lhs};
    TqNumber rhsMag{rhs};
    if (isNegative(lhs)) lhsMag.opNegate(lhs);
    if (isNegative(rhs)) rhsMag.opNegate(rhs);
    // The unsigned result is formed at dst's width and then copied or negated into dst.
    TqNumber result = temp(dst, lhs);
    if (isModulus) {
        result.opModDiv(lhsMag, rhsMag);
    } else {
        result.opDiv(lhsMag, rhsMag);
    }
    const bool negate = isModulus ? isNegative(lhs) : isNegative(lhs) != isNegative(rhs);
    if (negate) {
        dst.opNegate(result);
    } else {
        dst.opAssign(result);
    }
    // Only division is traced.
    if (!isModulus) {
        std::ostringstream tail;
        tail << " =" << dst;
        debugOp(" <divs-out ", lhs, rhs, tail.str());
    }
    return dst;
}
}  // namespace

TqNumber& TqNumber::opDivS(const TqNumber& lhs, const TqNumber& rhs) { return signedDivMod(*this, lhs, rhs, false); }
TqNumber& TqNumber::opModDivS(const TqNumber& lhs, const TqNumber& rhs) { return signedDivMod(*this, lhs, rhs, true); }

// Unsigned quotient or remainder at any width. Operand sizes come from the highest 1, x or z bit
// rather than the declared width, so leading zero words cost nothing. x/z and a zero divisor are
// left to the callers. Here a zero operand just leaves 0.
TqNumber& TqNumber::opModDivGuts(const TqNumber& lhs, const TqNumber& rhs, bool isModulus) {
    checkLogicOperands(lhs, rhs);
    // Clears this first, so quotient words that are never written stay 0.
    setZero();
    const int lhsBits = lhs.mostSetBitP1();
    const int rhsBits = rhs.mostSetBitP1();
    const int uw = (lhsBits + 31) / 32;
    const int vw = (rhsBits + 31) / 32;
    NumberWord* const w = words_();
    if (lhsBits == 0 || rhsBits == 0) {
        std::ostringstream tail;
        tail << " now=" << *this;
        debugOp("  opmoddiv-zero ", lhs, rhs, tail.str());
        return *this;
    }
    // A one-word divisor uses short division from the top word, carrying the remainder as the high
    // half of the next 64-bit dividend. Example: 0x100000005 / 3 gives 0 with remainder 1 for word
    // 1, then 0x100000005 / 3 = 0x55555557 with remainder 0.
    if (rhsBits <= 32) {
        const uint64_t d = rhs.word(0).value;
        uint64_t rem = 0;
        for (int i = uw - 1; i >= 0; --i) {
            const uint64_t k = (rem << 32) + lhs.word(i).value;
            // Quotient words past this number's words are dropped.
            if (i < words()) w[i].value = static_cast<uint32_t>(k / d);
            rem = k % d;
        }
        if (numberDebugLevel() > 8) {
            std::ostringstream tail;
            tail << " q=" << *this << " rem=0x" << std::hex << rem;
            debugOp("  opmoddiv-1w  ", lhs, rhs, tail.str());
        }
        // The remainder of a one-word divisor fits in word 0.
        if (isModulus) {
            setZero();
            w[0].value = static_cast<uint32_t>(rem);
        }
        return opCleanThis(false);
    }
    // Long division on base 2^32 digits, the divisor normalised so its top bit is set.
    const int s = (32 - rhsBits % 32) % 32;
    // The shift s puts a 1 in the top bit of the divisor's top word. A 40-bit divisor has 40 % 32
    // = 8, so s = 24, and s is 0 when the divisor already ends on a word edge. u gets one extra
    // top word for the dividend bits shifted out.
    std::vector<uint32_t> u(std::max(uw, vw) + 1, 0);
    std::vector<uint32_t> v(vw, 0);
    // Each shifted word takes its own bits moved up by s plus the top s bits of the next lower
    // word. The test on s avoids a shift by 32.
    for (int i = vw - 1; i >= 0; --i) {
        const uint32_t hi = rhs.word(i).value;
        const uint32_t lo = i ? rhs.word(i - 1).value : 0;
        v[i] = s ? (hi << s) | (lo >> (32 - s)) : hi;
    }
    // The extra top word receives the dividend bits pushed out by the shift.
    u[uw] = s ? lhs.word(uw - 1).value >> (32 - s) : 0;
    for (int i = uw - 1; i >= 0; --i) {
        const uint32_t hi = lhs.word(i).value;
        const uint32_t lo = i ? lhs.word(i - 1).value : 0;
        u[i] = s ? (hi << s) | (lo >> (32 - s)) : hi;
    }
    constexpr uint64_t kBase = uint64_t{1} << 32;
    // Finds one quotient digit per step, from the highest. It estimates from the top two remainder
    // words over the divisor's top word.
    for (int j = uw - vw; j >= 0; --j) {
        const uint64_t num = (uint64_t{u[j + vw]} << 32) | u[j + vw - 1];
        uint64_t q = num / v[vw - 1];
        uint64_t r = num % v[vw - 1];
        // Lowers an estimate that is too large by testing the divisor's second word. rhsBits is
        // above 32 here, so vw is at least 2 and v[vw-2] exists. The loop stops once r reaches
        // 2^32, because r << 32 would then overflow.
        while (q >= kBase || q * v[vw - 2] > ((r << 32) | u[j + vw - 2])) {
            --q;
            r += v[vw - 1];
            if (r >= kBase) break;
        }
        // Subtracts q times the divisor from u at offset j. The product carry and the subtraction
        // borrow are tracked separately.
        int64_t borrow = 0;
        uint64_t carry = 0;
        for (int i = 0; i < vw; ++i) {
            const uint64_t p = q * v[i] + carry;
            carry = p >> 32;
            const int64_t t = static_cast<int64_t>(u[i + j]) - borrow - static_cast<int64_t>(p & 0xffffffffULL);
            u[i + j] = static_cast<uint32_t>(t);
            borrow = t < 0 ? 1 : 0;
        }
        const int64_t t = static_cast<int64_t>(u[j + vw]) - borrow - static_cast<int64_t>(carry);
        u[j + vw] = static_cast<uint32_t>(t);
        if (j < words()) w[j].value = static_cast<uint32_t>(q);
        // A negative top word means q was one too large. The digit is lowered and the divisor
        // added back once, and the final carry goes into u[j+vw].
        if (t < 0) {
            if (j < words()) --w[j].value;
            uint64_t c = 0;
            for (int i = 0; i < vw; ++i) {
                const uint64_t sum = uint64_t{u[i + j]} + v[i] + c;
                u[i + j] = static_cast<uint32_t>(sum);
                c = sum >> 32;
            }
            u[j + vw] += static_cast<uint32_t>(c);
        }
    }
    // The remainder is u's low vw words, still shifted left by s. Each word is shifted back,
    // taking low bits from the word above.
    if (isModulus) {
        setZero();
        for (int i = 0; i < vw && i < words(); ++i) {
            w[i].value = s ? (u[i] >> s) | (u[i + 1] << (32 - s)) : u[i];
        }
    }
    if (numberDebugLevel() > 8) {
        std::ostringstream tail;
        tail << " now=" << *this;
        debugOp(isModulus ? "  opmoddiv-mod " : "  opmoddiv-div ", lhs, rhs, tail.str());
    }
    return opCleanThis(false);
}

// Square-and-multiply over the exponent bits, low to high. Example: 3 ** 5 (101) sets this to 3 at
// bit 0, squares power to 9 and then 81, and at bit 2 multiplies to 3 * 81 = 243.
TqNumber& TqNumber::opPow(const TqNumber& lhs, const TqNumber& rhs, bool lhsSigned, bool rhsSigned) {
    checkLogicOperands(lhs, rhs);
    if (allXIfUnknown(lhs, rhs)) return *this;
    // Any base to the power 0 gives 1, including 0 ** 0.
    if (rhs.isEqZero()) {
        setOne();
        return *this;
    }
    if (!rhsSigned || !isNegative(rhs)) {
        if (lhs.isEqZero()) {
            setZero();
            return *this;
        }
        setOne();
        TqNumber power = temp(*this, lhs);
        power.opAssign(lhs);
        // opMul clears this before reading its operands, so each factor that would alias this is
        // first copied into scratch.
        TqNumber scratch = temp(*this, lhs);
        for (int i = 0; i < rhs.width(); ++i) {
            if (rhs.bitIs1(i)) {
                scratch.opAssign(*this);
                opMul(scratch, power);
            }
            // Skips the squaring after the top exponent bit, which nothing would use.
            if (i + 1 < rhs.width()) {
                scratch.opAssign(power);
                power.opMul(scratch, scratch);
            }
        }
        return *this;
    }
    // Negative signed exponent: base 0 takes the setAllBitsXRemoved path, and base 1 gives 1. An
    // unsigned base gives 0. Signed -1 gives -1 for odd exponents and 1 for even. Any other signed
    // base gives 0.
    if (lhs.isEqZero()) {
        setAllBitsXRemoved();
    } else if (lhs.isEqOne()) {
        setOne();
    } else if (!lhsSigned) {
        setZero();
    } else if (lhs.isEqAllOnes()) {
        if (rhs.bitIs1(0)) {
            setAllBits1();
        } else {
            setOne();
        }
    } else {
        setZero();
    }
    return *this;
}

TqNumber& TqNumber::opIToRD(const TqNumber& lhs, bool isSigned) {
    checkDistinct(lhs);
    checkLogic(lhs);
    TqNumber t{lhs};
    // x and z bits become 0, because only bits that read '1' are kept.
    t.opAssignNonXZ(lhs, true);
    bool negative = false;
    // A signed negative value is converted as its magnitude and the sign restored at the end.
    // Signed 8-bit 10000101 becomes 123 and then -123.
    if (isSigned && isNegative(t)) {
        const TqNumber copy{t};
        t.opNegate(copy);
        negative = true;
    }
    double v = 0;
    for (int b = t.width() - 1; b >= 0; --b) {
        // Each 1 bit adds its weight 2^b, so unsigned 10000101 gives 128 + 4 + 1 = 133.
        if (t.bitIs1(b)) v += std::exp2(b);
    }
    setDouble(negative ? -v : v);
    return *this;
}
