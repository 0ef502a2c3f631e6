// Storage, construction, setters, bit accessors, clean-up and messages of numbers.

#include "TqNumber.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>

#include "TqError.h"
#include "TqFileLine.h"
#include "TqGlobal.h"

namespace {
// Holds a value of one of three kinds: four-state LOGIC bits, a DOUBLE, or a STRING. Logic bits
// are pairs of NumberWord value/xz words, decoded by bitIs as 00='0', 10='1', 01='z', 11='x'.
// width() keeps them in the four inline words up to 128 bits and in m_heap above that. The
// constructors call init, which resets the number to a zeroed logic value of the given width, and
// then opCleanThis, which masks any bits above the width. Misuse, such as a wrong kind, aliased
// operands or a bad size, goes through fatal, which reports to TqError at the number's FileLine
// when one is set. All numbers share a single settings object.
const char* kindName(TqNumber::Kind kind) {
    switch (kind) {
    case TqNumber::Kind::LOGIC: return "LOGIC";
    case TqNumber::Kind::DOUBLE: return "DOUBLE";
    case TqNumber::Kind::STRING: return "STRING";
    default: return "UNINITIALIZED";
    }
}
TqDebugLevel s_debugLevel{"TqNumber"};
}  // namespace

// A function-local static, built on first use; setAllBitsXRemoved reads xsRemoved and xAssign from
// it.
TqNumberSettings& TqNumber::settings() {
    static TqNumberSettings s_settings;
    return s_settings;
}

int TqNumber::numberDebugLevel() { return s_debugLevel.level(); }

//######################################################################
// Messages

void TqNumber::tqerrorEnd(std::ostringstream& str) const {
    if (m_fileLinep) {
        m_fileLinep->tqerrorEnd(str);
    } else {
        TqError::tqerrorEnd(str);
    }
}

// When a FileLine is set, its fatal ending runs first; TqError::tqerrorEndFatal runs in every
// case.
void TqNumber::tqerrorEndFatal(std::ostringstream& str) const {
    if (m_fileLinep) m_fileLinep->tqerrorEndFatal(str);
    TqError::tqerrorEndFatal(str);
}

void TqNumber::fatal(const std::string& text) const {
    // Every fatal is tagged with this function's own __LINE__, not the caller's.
    std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqNumber", __LINE__);
    os << text;
    tqerrorEndFatal(os);
}

void TqNumber::error(const std::string& text) const {
    std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
    os << text;
    tqerrorEnd(os);
}

void TqNumber::checkDistinct(const TqNumber& a) const {
    // Compares addresses, because an operation writing into its own operand would overwrite an
    // input it still has to read.
    if (&a == this) fatal("Number operation called with same source and dest");
}
void TqNumber::checkLogic(const TqNumber& a) const {
    if (!a.isLogic()) fatal("Number operation called with non-logic (double or string) argument: '" + a.ascii() + "'");
}
void TqNumber::checkDouble(const TqNumber& a) const {
    if (!a.isDouble()) fatal("Number operation called with non-double argument: '" + a.ascii() + "'");
}
void TqNumber::checkStringArg(const TqNumber& a) const {
    if (!a.isString()) fatal("Number operation called with non-string argument: '" + a.ascii() + "'");
}

void TqNumber::checkLogicOperands(const TqNumber& lhs, const TqNumber& rhs) const {
    // The alias checks run before the kind checks, so when both fail the aliasing is the error
    // that gets reported.
    checkDistinct(lhs);
    checkDistinct(rhs);
    checkLogic(lhs);
    checkLogic(rhs);
}
// If either operand has any x or z bit, the whole of this number becomes x and the result is true,
// so the caller can stop. Otherwise this number is left untouched and the result is false.
bool TqNumber::allXIfUnknown(const TqNumber& lhs, const TqNumber& rhs) {
    if (!lhs.isAnyXZ() && !rhs.isAnyXZ()) return false;
    setAllBitsX();
    return true;
}

//######################################################################
// Storage

void TqNumber::guardFailed() const {
    // Names the current kind; kindName reports any value outside the three known kinds as
    // UNINITIALIZED.
    TQ_FATAL_SRC("TqNumber", "`num` member accessed when data type is " << kindName(m_kind));
}
const std::string& TqNumber::str() const {
    if (m_kind != Kind::STRING) {
        TQ_FATAL_SRC("TqNumber", "`str` member accessed when data type is " << kindName(m_kind));
    }
    return m_string;
}
TqNumber::TqNumber(FileLine* fl, int width, uint32_t value, bool sized) {
    m_fileLinep = fl;
    if (width < 0) guardNum();  // an UNINITIALIZED number: the accessor guard's message
    init(fl, width, sized);
    // The value is masked to the width without a warning, e.g. width 4 with value 0x1F keeps 0xF.
    words_()[0].value = value;
    opCleanThis(false);
}

TqNumber::TqNumber(FileLine* fl, StringTag, const std::string& text) {
    const int len = static_cast<int>(text.size());
    // Bytes are packed with the first character in the highest byte: for "ab" the width is 16, 'a'
    // goes to bits 8..15 and 'b' to bits 0..7. An empty string gives a zero of width 8.
    init(fl, len ? len * 8 : 8, true);
    for (int k = 0; k < len; ++k) {
        const uint32_t byte = static_cast<unsigned char>(text[k]);
        const int bit = 8 * (len - 1 - k);
        words_()[bit / 32].value |= byte << (bit % 32);
    }
    m_fromString = true;
    opCleanThis(true);
}

TqNumber::TqNumber(const TqNumber& other) { *this = other; }

TqNumber& TqNumber::operator=(const TqNumber& other) {
    // A self-assignment returns at once; otherwise every field is copied, including both word
    // stores and the string.
    if (this == &other) return *this;
    m_width = other.m_width;
    m_kind = other.m_kind;
    m_sized = other.m_sized;
    m_signed = other.m_signed;
    m_isOneStep = other.m_isOneStep;
    m_isNull = other.m_isNull;
    m_fromString = other.m_fromString;
    m_unbasedUnsized = other.m_unbasedUnsized;
    m_fileLinep = other.m_fileLinep;
    std::copy(std::begin(other.m_inline), std::end(other.m_inline), m_inline);
    m_heap = other.m_heap;
    m_string = other.m_string;
    return *this;
}

TqNumber TqNumber::makeDouble(FileLine* fl, double value) {
    // The number starts as a sized 64-bit logic zero because setDouble rejects any other width.
    TqNumber num{fl, 64, 0, true};
    num.setDouble(value);
    return num;
}

TqNumber TqNumber::makeString(FileLine* fl, const std::string& text) {
    // The width stays 1 after the switch to STRING, since makeStringValue never changes m_width.
    TqNumber num{fl, 1, 0, false};
    num.makeStringValue(text);
    return num;
}

TqNumber TqNumber::fromLiteral(FileLine* fl, const std::string& text) {
    TqNumber num{fl, 1, 0, false};
    // init with width 0 leaves a one-bit unsized zero for parseLiteral to fill.
    num.init(fl, 0);
    num.parseLiteral(text.c_str());
    return num;
}

void TqNumber::init(FileLine* fl, int width, bool sized) {
    if (fl) m_fileLinep = fl;
    // A negative width only sets width 1 and clears the sized flag; the kind and the stored words
    // are left as they were.
    if (width < 0) {
        this->width(1);
        m_sized = false;
        return;
    }
    m_string.clear();
    m_string.shrink_to_fit();
    // Coming from a string kind, both word stores are wiped so that no leftover words survive;
    // setZero afterwards only clears words inside the width.
    if (m_kind != Kind::LOGIC && m_kind != Kind::DOUBLE) {
        std::fill(std::begin(m_inline), std::end(m_inline), NumberWord{});
        m_heap.clear();
    }
    m_kind = Kind::LOGIC;
    this->width(width ? width : 1);
    // Width 0 is stored as 1 and is always unsized, whatever was asked for.
    m_sized = width != 0 && sized;
    setZero();
}

void TqNumber::width(int newWidth) {
    if (newWidth == m_width) return;
    // Non-logic kinds keep no bit words that need resizing, so only the width changes.
    if (m_kind != Kind::LOGIC && m_kind != Kind::DOUBLE) {
        m_width = newWidth;
        return;
    }
    // One word per 32 bits, rounded up, e.g. width 200 needs 7 words.
    const int newWords = (newWidth + 31) / 32;
    const bool wasHeap = isHeap();
    const bool nowHeap = newWidth > 128;
    if (!wasHeap && nowHeap) {
        // Growing past 128 bits copies the four inline words into the start of a zeroed heap of
        // newWords.
        m_heap.assign(newWords, NumberWord{});
        std::copy(std::begin(m_inline), std::end(m_inline), m_heap.begin());
    } else if (wasHeap && nowHeap) {
        m_heap.resize(newWords);
    } else if (wasHeap && !nowHeap) {
        // Shrinking to 128 bits or less keeps only the first four heap words. Bits between the new
        // width and the word boundary stay set until opCleanThis masks them.
        std::copy(m_heap.begin(), m_heap.begin() + 4, m_inline);
        m_heap.clear();
        m_heap.shrink_to_fit();
    }
    m_width = newWidth;
}

void TqNumber::setLogicKind() {
    if (m_kind != Kind::LOGIC && m_kind != Kind::DOUBLE) {
        m_string.clear();
        std::fill(std::begin(m_inline), std::end(m_inline), NumberWord{});
        // Heap words are allocated, zeroed, only when the current width is over 128.
        m_heap.assign(m_width > 128 ? (m_width + 31) / 32 : 0, NumberWord{});
    }
    m_kind = Kind::LOGIC;
}

void TqNumber::setStringValue(const std::string& text) {
    // The kind is not changed here; makeStringValue is what sets STRING.
    m_heap.clear();
    m_string = text;
}

TqNumber& TqNumber::makeStringValue(const std::string& text) {
    setStringValue(text);
    m_kind = Kind::STRING;
    return *this;
}

//######################################################################
// Setters

void TqNumber::setZero() {
    NumberWord* const w = words_();
    // Only the words that the width needs are cleared.
    for (int i = 0; i < words(); ++i) w[i] = NumberWord{};
}
void TqNumber::setOne() {
    setZero();
    words_()[0].value = 1;
}
void TqNumber::setLong(uint32_t value) {
    setZero();
    words_()[0].value = value;
    opCleanThis(false);
}
// The two's-complement bits are reused as they are, then masked, e.g. -1 at width 8 gives 0xFF.
void TqNumber::setLongS(int32_t value) { setLong(static_cast<uint32_t>(value)); }
void TqNumber::setQuad(uint64_t value) {
    setZero();
    NumberWord* const w = words_();
    w[0].value = static_cast<uint32_t>(value);
    // Word 1 is only written when the width is over 32 bits.
    if (m_width > 32) w[1].value = static_cast<uint32_t>(value >> 32);
    opCleanThis(false);
}
void TqNumber::setAllBits1() {
    NumberWord* const w = words_();
    // Word pairs are {value, xz}: 1 is {1,0}, x is {1,1} and z is {0,1}.
    for (int i = 0; i < words(); ++i) w[i] = NumberWord{~0U, 0};
    opCleanThis(false);
}
void TqNumber::setAllBitsX() {
    NumberWord* const w = words_();
    for (int i = 0; i < words(); ++i) w[i] = NumberWord{~0U, ~0U};
    opCleanThis(false);
}
void TqNumber::setAllBitsZ() {
    NumberWord* const w = words_();
    for (int i = 0; i < words(); ++i) w[i] = NumberWord{0, ~0U};
    opCleanThis(false);
}
void TqNumber::setAllBitsXRemoved() {
    if (!settings().xsRemoved) {
        setAllBitsX();
    } else if (settings().xAssign == "1") {
        setAllBits1();
    } else {
        setZero();
    }
}
void TqNumber::setMask(int nbits, int lsb) {
    setZero();
    // The bits are clipped at the width, e.g. setMask(3,2) at width 8 gives 0b00011100.
    for (int b = lsb; b < lsb + nbits && b < m_width; ++b) setBit(b, '1');
}
void TqNumber::setBits(int lsb, int nbits, char digit) {
    for (int b = lsb; b < lsb + nbits && b < m_width; ++b) setBit(b, digit);
}
void TqNumber::setBit(int bit, char digit) {
    // Bits at or above the width are ignored.
    if (bit >= m_width) return;
    NumberWord& w = words_()[bit / 32];
    const uint32_t mask = 1U << (bit % 32);
    bool v = true;
    bool xz = true;
    switch (digit) {
    case 0: case '0': v = false; xz = false; break;
    case 1: case '1': v = true; xz = false; break;
    case 2: case 'z': v = false; xz = true; break;
    // Any digit not listed above, including 3 and 'x', leaves both flags set, which makes the bit
    // x.
    default: break;
    }
    w.value = v ? (w.value | mask) : (w.value & ~mask);
    w.xz = xz ? (w.xz | mask) : (w.xz & ~mask);
}
void TqNumber::setSingleBit(char digit) {
    setZero();
    NumberWord& w = words_()[0];
    switch (digit) {
    case 1: case '1': w.value = 1; break;
    case 2: case 'z': w.xz = 1; break;
    case 3: case 'x': w.value = 1; w.xz = 1; break;
    // Unlike setBit, an unrecognised digit here leaves bit 0 as zero rather than x.
    default: break;
    }
}
void TqNumber::setDouble(double value) {
    if (m_width != 64) fatal("Real operation on wrong sized number");
    m_heap.clear();
    m_string.clear();
    if (m_kind != Kind::LOGIC && m_kind != Kind::DOUBLE) std::fill(std::begin(m_inline), std::end(m_inline), NumberWord{});
    m_kind = Kind::DOUBLE;
    uint64_t bits = 0;
    // memcpy reads the IEEE bit pattern without a pointer cast; the low half goes into word 0 and
    // the high half into word 1, with no x or z bits.
    std::memcpy(&bits, &value, sizeof(bits));
    m_inline[0] = NumberWord{static_cast<uint32_t>(bits), 0};
    m_inline[1] = NumberWord{static_cast<uint32_t>(bits >> 32), 0};
}

//######################################################################
// Bit accessors

char TqNumber::bitIs(int bit) const {
    if (bit < 0 || bit >= m_width) return '0';
    const NumberWord& w = words_()[bit / 32];
    const int v = (w.value >> (bit % 32)) & 1;
    const int xz = (w.xz >> (bit % 32)) & 1;
    // The index is xz*2+v, e.g. value 1 with xz 1 gives 3, which is 'x'.
    return "01zx"[xz * 2 + v];
}
bool TqNumber::bitIs0(int bit) const {
    if (bit >= m_width) {
        // Past the width, the answer depends on the top bit: true when it is 0 or 1, false when it
        // is x or z.
        if ((isLogic() || isDouble()) && m_width > 0) return !bitIsXZ(m_width - 1);
        return true;
    }
    return bitIs(bit) == '0';
}
bool TqNumber::bitIs1(int bit) const {
    if (bit < 0 || bit >= m_width || (!isLogic() && !isDouble())) return false;
    return bitIs(bit) == '1';
}
bool TqNumber::bitIsZ(int bit) const {
    if (bit < 0 || (!isLogic() && !isDouble()) || m_width <= 0) return false;
    // A bit past the width is clamped to the top bit, so x or z extends upward; bitIsX does not
    // clamp, and reports false there.
    if (bit >= m_width) bit = m_width - 1;
    return bitIs(bit) == 'z';
}
bool TqNumber::bitIsXZ(int bit) const {
    if (bit < 0 || (!isLogic() && !isDouble()) || m_width <= 0) return false;
    if (bit >= m_width) bit = m_width - 1;
    const char d = bitIs(bit);
    return d == 'x' || d == 'z';
}
bool TqNumber::bitIsX(int bit) const {
    if (bit < 0 || (!isLogic() && !isDouble())) return false;
    return bitIs(bit) == 'x';
}
bool TqNumber::bitIs1Extend(int bit) const {
    if (bit < 0 || (!isLogic() && !isDouble()) || m_width <= 0) return false;
    if (bit >= m_width) bit = m_width - 1;
    return bitIs(bit) == '1';
}
char TqNumber::bitIsExtend(int bit, int lbits) const {
    if (lbits > m_width) fatal("Extend of wrong size");
    if (bit < 0) return '0';
    if (bit < lbits) return bitIs(bit);
    // Bits at or above lbits repeat bit lbits-1, e.g. lbits 4 and bit 6 read bit 3; lbits 0
    // repeats bit 0.
    return bitIs(lbits ? lbits - 1 : 0);
}
uint32_t TqNumber::edataWord(int i) const {
    if (isAnyXZ()) fatal("edataWord with 4-state " + ascii());
    return words_()[i].value;
}
uint8_t TqNumber::dataByte(int i) const {
    if (isAnyXZ()) fatal("edataWord with 4-state " + ascii());
    // Byte i is read from word i/4, shifted by (i%4)*8; e.g. byte 5 is bits 8..15 of word 1.
    return static_cast<uint8_t>(words_()[i / 4].value >> ((i % 4) * 8));
}

TqNumber& TqNumber::opCleanThis(bool warnOnTruncation) {
    if (!isLogic()) fatal("Number operation called with non-logic (double or string) argument: '" + ascii() + "'");
    // A width that is a multiple of 32 has no unused bits in its top word, so there is nothing to
    // mask.
    if (m_width % 32 == 0) return *this;
    NumberWord& top = words_()[words() - 1];
    // Keeps the low width%32 bits, e.g. width 20 gives the mask 0xFFFFF.
    const uint32_t mask = (1U << (m_width % 32)) - 1;
    if (warnOnTruncation && ((top.value & ~mask) || (top.xz & ~mask))) {
        // The decimal text is that of the value before the masking: widen a copy.
        TqNumber whole{*this};
        whole.width(words() * 32);
        // width/log2(10)+1 is the largest decimal digit count that width can need: 20 bits gives
        // 7, and 1048575 has 7 digits.
        const std::string text = displayPad(static_cast<size_t>(m_width / 3.321928094887362 + 1), ' ', false,
                                            whole.displayed(m_fileLinep, "%0d", ' '));
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::WIDTHTRUNC);
        os << "Value too large for " << m_width << " bit number: " << text;
        // The mask is applied before the message is ended, so the number is already clean when the
        // report is issued.
        top.value &= mask;
        top.xz &= mask;
        tqerrorEnd(os);
        return *this;
    }
    top.value &= mask;
    top.xz &= mask;
    return *this;
}

std::ostream& operator<<(std::ostream& os, const TqNumber& num) { return os << num.ascii(true, false); }
