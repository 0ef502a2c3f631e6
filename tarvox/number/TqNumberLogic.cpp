// Bitwise, reduction, bit-class, selection, concatenation, comparison, logical and shift
// operators of numbers: everything that moves or compares digits without arithmetic.

#include <algorithm>
#include <sstream>

#include "TqError.h"
#include "TqNumber.h"
#include "TqNumberDigits.h"

namespace {
// One-operand and two-operand word loops of the bitwise operators.
template <class Fn>
void wordLoop1(TqNumber& dst, const TqNumber& lhs, NumberWord* out, Fn fn) {
    // Each of dst's words is filled from lhs read through tqExtWord, so words past lhs's own read
    // as its fill digit. Whole 32-bit words are written, including any bits above dst's width in
    // its top word, and dst.opCleanThis(false) runs after the writes.
    for (int i = 0; i < dst.words(); ++i) out[i] = fn(tqExtWord(lhs, i));
    dst.opCleanThis(false);
}
template <class Fn>
void wordLoop2(TqNumber& dst, const TqNumber& lhs, const TqNumber& rhs, NumberWord* out, Fn fn) {
    for (int i = 0; i < dst.words(); ++i) out[i] = fn(tqExtWord(lhs, i), tqExtWord(rhs, i));
    dst.opCleanThis(false);
}
// With the value/xz pair encoding, 0 is (0,0), 1 is (1,0), z is (0,1) and x is (1,1), so a known 1
// has value set and xz clear, and a known 0 has both clear.
inline uint32_t known1(NumberWord w) { return w.value & ~w.xz; }
inline uint32_t known0(NumberWord w) { return ~w.value & ~w.xz; }
// A word from masks of known ones and known zeros: the rest is x.
inline NumberWord fromKnown(uint32_t one, uint32_t zero) {
    // A bit in neither mask becomes x, encoded with both value and xz set; for example, one=0b01
    // and zero=0b10 leave bits 2 and up as x.
    const uint32_t x = ~(one | zero);
    return NumberWord{one | x, x};
}
// The truth value of an operand: '1' with any clean 1, else 'x' with any unknown, else '0'.
char truth(const TqNumber& num) {
    if (num.isNeqZero()) return '1';
    return num.isAnyXZ() ? 'x' : '0';
}
}  // namespace

//######################################################################
// Bitwise

TqNumber& TqNumber::opNot(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkLogic(lhs);
    // Swapping the known-zero and known-one masks flips each clean digit, while x and z fall in
    // neither mask and so both come out as x.
    wordLoop1(*this, lhs, words_(), [](NumberWord a) { return fromKnown(known0(a), known1(a)); });
    return *this;
}
TqNumber& TqNumber::opAnd(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    wordLoop2(*this, lhs, rhs, words_(),
              [](NumberWord a, NumberWord b) { return fromKnown(known1(a) & known1(b), known0(a) | known0(b)); });
    return *this;
}
TqNumber& TqNumber::opOr(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    wordLoop2(*this, lhs, rhs, words_(),
              [](NumberWord a, NumberWord b) { return fromKnown(known1(a) | known1(b), known0(a) & known0(b)); });
    return *this;
}
TqNumber& TqNumber::opXor(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    wordLoop2(*this, lhs, rhs, words_(), [](NumberWord a, NumberWord b) {
        // Any x or z in either input makes that bit x; the remaining bits take the plain XOR of
        // their values, for example 1^0 gives 1.
        const uint32_t unknown = a.xz | b.xz;
        const uint32_t v = (a.value ^ b.value) & ~unknown;
        return fromKnown(v, ~v & ~unknown);
    });
    return *this;
}

TqNumber& TqNumber::opBufIf1(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    setZero();
    // Each result bit passes rhs's digit only where lhs's extended digit is a clean 1; lhs digits
    // of 0, x or z all give z.
    for (int b = 0; b < m_width; ++b) setBit(b, tqExtDigit(lhs, b) == '1' ? rhs.bitIs(b) : 'z');
    return opCleanThis(false);
}

//######################################################################
// Reductions and bit classes

TqNumber& TqNumber::opRedAnd(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkLogic(lhs);
    // A clean 0 anywhere decides 0 and ends the scan, and an unknown only sets x, which a later 0
    // still overrides; for example, 4'b1x11 gives x but 4'b1x10 gives 0. An operand of width 0
    // gives 1.
    char out = '1';
    for (int b = 0; b < lhs.width(); ++b) {
        const char d = lhs.bitIs(b);
        if (d == '0') {
            out = '0';
            break;
        }
        if (d != '1') out = 'x';
    }
    setSingleBit(out);
    return *this;
}
TqNumber& TqNumber::opRedOr(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkLogic(lhs);
    // OR-reduction is the same test as the truth value: any clean 1 gives 1, else any unknown
    // gives x.
    setSingleBit(truth(lhs));
    return *this;
}
TqNumber& TqNumber::opRedXor(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkLogic(lhs);
    // Any unknown makes the parity unknown; otherwise the result is the low bit of the count of
    // ones, and a width of 0 reads 0.
    if (lhs.width() > 0 && lhs.isAnyXZ()) {
        setSingleBit('x');
    } else {
        setSingleBit(lhs.width() > 0 && (lhs.countOnes() & 1) ? '1' : '0');
    }
    return *this;
}

namespace {
template <class Fn>
TqNumber& bitClass(TqNumber& dst, const TqNumber& lhs, Fn inClass) {
    dst.checkDistinct(lhs);
    dst.checkLogic(lhs);
    // The result has dst's width and is 1 wherever lhs's extended digit is in the class. Positions
    // above lhs follow the extension rule, so 2'bx0 tested for x/z into 4 bits gives 4'b1110.
    dst.setZero();
    for (int b = 0; b < dst.width(); ++b) {
        if (inClass(tqExtDigit(lhs, b))) dst.setBit(b, '1');
    }
    return dst;
}
}  // namespace

TqNumber& TqNumber::opBitsNonX(const TqNumber& lhs) {
    return bitClass(*this, lhs, [](char d) { return d == '0' || d == '1'; });
}
TqNumber& TqNumber::opBitsOne(const TqNumber& lhs) {
    return bitClass(*this, lhs, [](char d) { return d == '1'; });
}
TqNumber& TqNumber::opBitsXZ(const TqNumber& lhs) { return bitClass(*this, lhs, tqIsUnknown); }
TqNumber& TqNumber::opBitsZ(const TqNumber& lhs) {
    return bitClass(*this, lhs, [](char d) { return d == 'z'; });
}

TqNumber& TqNumber::opOneHot(const TqNumber& lhs) {
    checkDistinct(lhs);
    // No logic check is made here, and any unknown in lhs sets every result bit to x rather than a
    // single bit.
    if (lhs.isAnyXZ()) {
        setAllBitsX();
    } else {
        // True only for exactly one 1; an operand of width 0 counts as having none and gives 0.
        setSingleBit(lhs.width() > 0 && lhs.countOnes() == 1 ? '1' : '0');
    }
    return *this;
}
TqNumber& TqNumber::opOneHot0(const TqNumber& lhs) {
    checkDistinct(lhs);
    if (lhs.isAnyXZ()) {
        setAllBitsX();
    } else {
        // Unlike opOneHot, zero ones also pass, so a width of 0 or an all-zero operand gives 1.
        setSingleBit(lhs.width() <= 0 || lhs.countOnes() <= 1 ? '1' : '0');
    }
    return *this;
}
TqNumber& TqNumber::opCountOnes(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkLogic(lhs);
    // When allXIfUnknown reports true, the method returns without writing a count.
    if (allXIfUnknown(lhs, lhs)) return *this;
    setLong(static_cast<uint32_t>(lhs.countOnes()));
    return *this;
}
TqNumber& TqNumber::opCountBits(const TqNumber& expr, const TqNumber& c1, const TqNumber& c2, const TqNumber& c3) {
    // All four operands pass the distinctness check before any of them is given the logic check.
    for (const TqNumber* p : {&expr, &c1, &c2, &c3}) checkDistinct(*p);
    for (const TqNumber* p : {&expr, &c1, &c2, &c3}) checkLogic(*p);
    setLong(static_cast<uint32_t>(expr.countBitsLike3(c1, c2, c3)));
    return *this;
}
TqNumber& TqNumber::opCLog2(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkLogic(lhs);
    if (allXIfUnknown(lhs, lhs)) return *this;
    // With top as mostSetBitP1's result, a zero operand gives 0, a single 1 gives top-1 and more
    // ones give top. If top is 4, 4'b1000 gives 3 and 4'b1001 gives 4.
    const int top = lhs.mostSetBitP1();
    if (top == 0) {
        setLong(0);
    } else {
        setLong(static_cast<uint32_t>(lhs.countOnes() == 1 ? top - 1 : top));
    }
    return *this;
}
TqNumber& TqNumber::opMostSetBitP1(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkLogic(lhs);
    if (allXIfUnknown(lhs, lhs)) return *this;
    setLong(static_cast<uint32_t>(lhs.mostSetBitP1()));
    return *this;
}

//######################################################################
// Selection, concatenation, replication, streaming, extension

TqNumber& TqNumber::opSel(const TqNumber& lhs, int msb, int lsb) {
    checkDistinct(lhs);
    checkLogic(lhs);
    setZero();
    // Result bit i reads lhs bit lsb+i, computed in 64 bits so the sum cannot overflow. Positions
    // below 0, past lhs or above msb go through setBitXOrZero; for example, 8-bit lhs, lsb 6, msb
    // 9 into 4 bits takes lhs bits 6 and 7 into bits 0 and 1.
    for (int i = 0; i < m_width; ++i) {
        const int64_t s = static_cast<int64_t>(lsb) + i;
        if (s < 0 || s >= lhs.width() || s > msb) {
            setBitXOrZero(i);
        } else {
            setBit(i, lhs.bitIs(static_cast<int>(s)));
        }
    }
    return *this;
}
TqNumber& TqNumber::opSel(const TqNumber& lhs, const TqNumber& msb, const TqNumber& lsb) {
    checkDistinct(lhs);
    checkDistinct(msb);
    checkDistinct(lsb);
    checkLogic(lhs);
    checkLogic(msb);
    checkLogic(lsb);
    // An unknown bound makes the whole selection x, since no position can be chosen.
    if (msb.isAnyXZ() || lsb.isAnyXZ()) {
        setAllBitsX();
        return *this;
    }
    return opSel(lhs, static_cast<int>(msb.toUInt()), static_cast<int>(lsb.toUInt()));
}
TqNumber& TqNumber::opSelInto(const TqNumber& lhs, int lsb, int width) {
    checkDistinct(lhs);
    checkLogic(lhs);
    // There is no setZero here: only positions lsb through lsb+width-1 that fall inside this
    // number are written, and every other bit keeps its prior digit. Source bits beyond lhs's
    // width go through setBitXOrZero.
    for (int j = 0; j < width; ++j) {
        const int64_t pos = static_cast<int64_t>(lsb) + j;
        if (pos < 0 || pos >= m_width) continue;
        if (j < lhs.width()) {
            setBit(static_cast<int>(pos), lhs.bitIs(j));
        } else {
            setBitXOrZero(static_cast<int>(pos));
        }
    }
    return *this;
}
TqNumber& TqNumber::opSelInto(const TqNumber& lhs, const TqNumber& lsb, int width) {
    checkDistinct(lhs);
    // The lsb operand is read with sign, so a negative index from a signed lsb puts the low copies
    // below bit 0, where they are skipped.
    return opSelInto(lhs, lsb.indexSigned(), width);
}

int32_t TqNumber::indexSigned() const {
    const uint32_t v = toUInt();
    // A signed number narrower than 32 bits with its top bit set is sign-extended to 32. For
    // example, signed 4'b1110 reads 14, and ORing in ~0xF gives -2.
    if (m_signed && m_width < 32 && m_width > 0 && ((v >> (m_width - 1)) & 1)) {
        return static_cast<int32_t>(v | ~((1U << m_width) - 1));
    }
    return static_cast<int32_t>(v);
}

namespace {
void warnConcat(const TqNumber& num, const std::string& text) {
    std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::WIDTHCONCAT);
    os << text;
    num.tqerrorEnd(os);
}
}  // namespace

TqNumber& TqNumber::opConcat(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    // The warning is issued but the concatenation still proceeds.
    if (!lhs.sized() || !rhs.sized()) warnConcat(*this, "Unsized numbers/parameters not allowed in concatenations.");
    setZero();
    // rhs fills the low bits and lhs sits directly above it; anything past this number's width is
    // dropped.
    for (int b = 0; b < rhs.width() && b < m_width; ++b) setBit(b, rhs.bitIs(b));
    for (int b = 0; b < lhs.width() && b + rhs.width() < m_width; ++b) setBit(b + rhs.width(), lhs.bitIs(b));
    return *this;
}
TqNumber& TqNumber::opRepl(const TqNumber& lhs, uint32_t count) {
    checkDistinct(lhs);
    checkLogic(lhs);
    const uint32_t limit = settings().replicationLimit;
    // A limit of 0 turns the warning off; otherwise only the warning is issued, and all count
    // copies are still attempted.
    if (limit != 0 && limit < count) {
        warnConcat(*this, "Replication of more that --replication-limit " + std::to_string(limit) + " is suspect: "
                              + std::to_string(count));
    }
    setZero();
    if (lhs.width() <= 0) return *this;
    // Copies past the top of this number change nothing, so the loop stops there.
    int64_t base = 0;
    // Copies of lhs are laid upward from bit 0 one after another. For example, 2'b10 repeated 3
    // times into 6 bits gives 6'b101010.
    for (uint32_t c = 0; c < count && base < m_width; ++c, base += lhs.width()) {
        for (int b = 0; b < lhs.width() && base + b < m_width; ++b) setBit(static_cast<int>(base + b), lhs.bitIs(b));
    }
    return *this;
}
TqNumber& TqNumber::opRepl(const TqNumber& lhs, const TqNumber& rhs) {
    checkDistinct(lhs);
    checkLogic(lhs);
    checkLogic(rhs);
    if (!lhs.sized()) warnConcat(*this, "Unsized numbers/parameters not allowed in replications.");
    // The count is taken from rhs.toUInt() without a separate test for unknown digits.
    return opRepl(lhs, rhs.toUInt());
}
TqNumber& TqNumber::opStreamL(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    setZero();
    if (!lhs.sized()) warnConcat(*this, "Unsized numbers/parameters not allowed in streams.");
    const int w = lhs.width();
    if (w == 0) return *this;
    // The slice size is capped at lhs's width, so any larger request reverses nothing and copies
    // lhs as it stands.
    int s = static_cast<int>(std::min<uint32_t>(rhs.toUInt(), static_cast<uint32_t>(w)));
    if (s == 0) s = 1;  // a slice of 0 is taken as 1
    // Slices taken from lhs's low end are placed from the top down, keeping bit order within each
    // slice. For w=8 and s=3, lhs bits 0-2 go to 5-7, bits 3-5 to 2-4, and bits 6-7 to 0-1 because
    // dest is clamped at 0.
    for (int k = 0; k < w; k += s) {
        const int dest = std::max(0, w - s - k);
        for (int j = 0; j < s && k + j < w; ++j) {
            if (dest + j < m_width) setBit(dest + j, lhs.bitIs(k + j));
        }
    }
    return *this;
}
TqNumber& TqNumber::opExtendS(const TqNumber& lhs, int lbits) {
    checkDistinct(lhs);
    checkLogic(lhs);
    // A result of width 0 returns before the width check, so even a too-narrow lhs is not reported
    // here.
    if (m_width == 0) return *this;
    if (lhs.width() < lbits) fatal("Extend of wrong size");
    setZero();
    // The low lbits bits are copied and every bit above repeats lhs bit lbits-1; with lbits 0 that
    // is bit 0.
    for (int b = 0; b < m_width; ++b) setBit(b, lhs.bitIs(b < lbits ? b : std::max(lbits - 1, 0)));
    return *this;
}

//######################################################################
// Comparison and logical

TqNumber& TqNumber::opEq(const TqNumber& lhs, const TqNumber& rhs) {
    checkDistinct(lhs);
    checkDistinct(rhs);
    // Only lhs's type chooses the string or real comparison; rhs's type is not consulted.
    if (lhs.isString()) return opEqN(lhs, rhs);
    if (lhs.isDouble()) return opEqD(lhs, rhs);
    char out = '1';
    const int top = std::max(lhs.width(), rhs.width());
    // A clean 0-against-1 mismatch decides 0 even after an unknown has been seen; otherwise any
    // unknown gives x. For example, 2'b1x against 2'b00 is 0.
    for (int b = 0; b < top; ++b) {
        const char l = tqExtDigit(lhs, b);
        const char r = tqExtDigit(rhs, b);
        if ((l == '0' && r == '1') || (l == '1' && r == '0')) {
            out = '0';
            break;
        }
        if (tqIsUnknown(l) || tqIsUnknown(r)) out = 'x';
    }
    setSingleBit(out);
    return *this;
}
TqNumber& TqNumber::opNeq(const TqNumber& lhs, const TqNumber& rhs) {
    checkDistinct(lhs);
    checkDistinct(rhs);
    if (lhs.isString()) return opNeqN(lhs, rhs);
    if (lhs.isDouble()) return opNeqD(lhs, rhs);
    // A 1-bit scratch number receives the equality so it can be inverted, with x kept as x.
    TqNumber eq{m_fileLinep, 1, 0};
    eq.opEq(lhs, rhs);
    const char d = eq.bitIs(0);
    setSingleBit(d == '1' ? '0' : d == '0' ? '1' : 'x');
    return *this;
}
TqNumber& TqNumber::opCaseNeq(const TqNumber& lhs, const TqNumber& rhs) {
    checkDistinct(lhs);
    checkDistinct(rhs);
    if (lhs.isString()) return opNeqN(lhs, rhs);
    if (lhs.isDouble()) return opNeqD(lhs, rhs);
    const int top = std::max(lhs.width(), rhs.width());
    char out = '0';
    for (int b = 0; b < top; ++b) {
        // Raw digits are compared at each position up to the wider width with no extension, so
        // within width x equals only x and z only z; the first difference gives 1.
        if (lhs.bitIs(b) != rhs.bitIs(b)) {
            out = '1';
            break;
        }
    }
    setSingleBit(out);
    return *this;
}

namespace {
// The wildcard scan: '1' when all known positions match, '0' on a mismatch, 'x' on an
// unknown lhs digit, whichever comes first from bit 0.
char wildScan(const TqNumber& lhs, const TqNumber& rhs) {
    const int top = std::max(lhs.width(), rhs.width());
    for (int b = 0; b < top; ++b) {
        const char r = tqExtDigit(rhs, b);
        // Unknown rhs digits act as wildcards and are skipped; only an unknown in lhs can give x.
        if (tqIsUnknown(r)) continue;
        const char l = tqExtDigit(lhs, b);
        if (tqIsUnknown(l)) return 'x';
        if (l != r) return '0';
    }
    return '1';
}
// Unsigned ordering over positions lo .. hi-1: the highest differing or unknown one decides.
char gtScan(const TqNumber& lhs, const TqNumber& rhs, int hi) {
    char out = '0';
    // The scan runs upward and each differing or unknown position overwrites out, so the highest
    // such position decides, and equal positions change nothing. For example, 2'b10 against 2'b01
    // gives 0 at bit 0, then 1 at bit 1.
    for (int b = 0; b < hi; ++b) {
        const char l = tqExtDigit(lhs, b);
        const char r = tqExtDigit(rhs, b);
        if (tqIsUnknown(l) || tqIsUnknown(r)) {
            out = 'x';
        } else if (l == '1' && r == '0') {
            out = '1';
        } else if (l == '0' && r == '1') {
            out = '0';
        }
    }
    return out;
}
}  // namespace

TqNumber& TqNumber::opWildEq(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    setSingleBit(wildScan(lhs, rhs));
    return *this;
}
TqNumber& TqNumber::opWildNeq(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    const char d = wildScan(lhs, rhs);
    setSingleBit(d == '1' ? '0' : d == '0' ? '1' : 'x');
    return *this;
}
TqNumber& TqNumber::opGt(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    // The scan covers the wider width, and the narrower operand is extended by its top digit, so
    // an x or z top bit extends as unknown.
    setSingleBit(gtScan(lhs, rhs, std::max(lhs.width(), rhs.width())));
    return *this;
}
TqNumber& TqNumber::opGtS(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    // Operands of unequal width are compared as if the narrower were sign-extended.
    const int m = std::max(lhs.width(), rhs.width()) - 1;
    // Both helpers clamp the position to the operand's own top bit, which gives the sign
    // extension.
    auto signDigit = [m](const TqNumber& n) { return n.bitIs(std::min(m, n.width() - 1)); };
    auto digit = [](const TqNumber& n, int b) { return n.bitIs(std::min(b, n.width() - 1)); };
    const char ls = signDigit(lhs);
    const char rs = signDigit(rhs);
    char out = '0';
    // The sign digits decide first: if either is unknown the result is x, and if they differ the
    // operand with sign 0 is greater. For example, 4'sb0001 against 2'sb11 gives 1. With equal
    // signs, the lower bits decide as in gtScan.
    if (tqIsUnknown(ls) || tqIsUnknown(rs)) {
        out = 'x';
    } else if (ls != rs) {
        out = ls == '0' ? '1' : '0';
    } else {
        for (int b = 0; b < m; ++b) {
            const char l = digit(lhs, b);
            const char r = digit(rhs, b);
            if (tqIsUnknown(l) || tqIsUnknown(r)) {
                out = 'x';
            } else if (l != r) {
                out = l == '1' ? '1' : '0';
            }
        }
    }
    setSingleBit(out);
    return *this;
}
TqNumber& TqNumber::opGte(const TqNumber& lhs, const TqNumber& rhs) {
    checkDistinct(lhs);
    checkDistinct(rhs);
    opEq(lhs, rhs);
    // The equality result is written first and stays only when it is a clean 1; otherwise opGt
    // overwrites it, so an x equality can still end as 1 or 0.
    if (bitIs(0) != '1') opGt(lhs, rhs);
    return *this;
}
TqNumber& TqNumber::opGteS(const TqNumber& lhs, const TqNumber& rhs) {
    checkDistinct(lhs);
    checkDistinct(rhs);
    opEq(lhs, rhs);
    if (bitIs(0) != '1') opGtS(lhs, rhs);
    return *this;
}

TqNumber& TqNumber::opLogNot(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkLogic(lhs);
    // A width of 0 reads as false, so its negation is 1.
    const char t = lhs.width() <= 0 ? '0' : truth(lhs);
    setSingleBit(t == '1' ? '0' : t == '0' ? '1' : 'x');
    return *this;
}
namespace {
char logAnd(char a, char b) {
    // Three-valued AND: a 0 on either side decides 0 even against x.
    if (a == '0' || b == '0') return '0';
    return a == '1' && b == '1' ? '1' : 'x';
}
char logOr(char a, char b) {
    // Three-valued OR: a 1 on either side decides 1 even against x.
    if (a == '1' || b == '1') return '1';
    return a == '0' && b == '0' ? '0' : 'x';
}
char logNot(char a) { return a == '1' ? '0' : a == '0' ? '1' : 'x'; }
}  // namespace
TqNumber& TqNumber::opLogAnd(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    setSingleBit(logAnd(truth(lhs), truth(rhs)));
    return *this;
}
TqNumber& TqNumber::opLogOr(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    setSingleBit(logOr(truth(lhs), truth(rhs)));
    return *this;
}
TqNumber& TqNumber::opLogIf(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    // Implication is computed as !a || b, so a false lhs gives 1 even when rhs is x.
    setSingleBit(logOr(logNot(truth(lhs)), truth(rhs)));
    return *this;
}
TqNumber& TqNumber::opLogEq(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    const char a = truth(lhs);
    const char b = truth(rhs);
    // Equivalence is (a implies b) and (b implies a); any unknown side gives x, for example a=0
    // and b=x gives 1 AND x, which is x.
    setSingleBit(logAnd(logOr(logNot(a), b), logOr(logNot(b), a)));
    return *this;
}

//######################################################################
// Shifts

namespace {
// The shift amount: false when over-wide (a clean 1 at bit 32 or above).
bool shiftAmount(const TqNumber& rhs, uint32_t& amount) {
    // Only clean ones at bit 32 and up make the amount over-wide; the callers run allXIfUnknown on
    // rhs before calling here.
    for (int b = 32; b < rhs.width(); ++b) {
        if (rhs.bitIs1(b)) return false;
    }
    amount = rhs.words() ? rhs.word(0).value : 0;
    // The low word is masked to rhs's width so that digits above its top bit do not enter the
    // amount.
    if (rhs.width() < 32 && rhs.width() > 0) amount &= (1U << rhs.width()) - 1;
    return true;
}
}  // namespace

TqNumber& TqNumber::opShiftL(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    if (allXIfUnknown(rhs, rhs)) return *this;
    setZero();
    uint32_t s = 0;
    // An over-wide amount leaves the zeroed result, since every bit is shifted out.
    if (!shiftAmount(rhs, s)) return *this;
    for (int i = 0; i < m_width; ++i) {
        // Bits below the shift amount stay 0; the rest take lhs bit i-s.
        if (static_cast<uint32_t>(i) >= s) setBit(i, lhs.bitIs(static_cast<int>(i - s)));
    }
    return *this;
}
TqNumber& TqNumber::opShiftR(const TqNumber& lhs, const TqNumber& rhs) {
    checkLogicOperands(lhs, rhs);
    if (allXIfUnknown(rhs, rhs)) return *this;
    setZero();
    uint32_t s = 0;
    // A shift of lhs's full width or more leaves all zeros, and the 64-bit sum keeps the loop from
    // reading past lhs.
    if (!shiftAmount(rhs, s) || s >= static_cast<uint32_t>(lhs.width())) return *this;
    for (int i = 0; i < m_width && static_cast<int64_t>(s) + i < lhs.width(); ++i) setBit(i, lhs.bitIs(static_cast<int>(s) + i));
    return *this;
}
TqNumber& TqNumber::opShiftRS(const TqNumber& lhs, const TqNumber& rhs, uint32_t lbits) {
    checkLogicOperands(lhs, rhs);
    if (allXIfUnknown(rhs, rhs)) return *this;
    setZero();
    uint32_t s = 0;
    const int sign = static_cast<int>(lbits) - 1;
    // An over-wide shift, or one of lhs's full width or more, fills every result bit with the sign
    // digit at lbits-1, or with 0 when that position is not inside lhs.
    if (!shiftAmount(rhs, s) || s >= static_cast<uint32_t>(lhs.width())) {
        const char d = (sign >= 0 && sign < lhs.width()) ? lhs.bitIs(sign) : '0';
        for (int i = 0; i < m_width; ++i) setBit(i, d);
        return *this;
    }
    // In range, result bit i reads lhs at position s+i through bitIsExtend with lbits.
    for (int i = 0; i < m_width; ++i) setBit(i, lhs.bitIsExtend(static_cast<int>(s) + i, static_cast<int>(lbits)));
    return *this;
}
