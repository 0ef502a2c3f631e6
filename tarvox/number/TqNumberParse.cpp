// Literal parsing: sized and unsized, based and decimal integer literals with x/z digits
// and the unbased unsized literals, into a four-state number. Faults are errors; parsing
// goes on with what it has.

#include <cctype>
#include <cstring>
#include <string>

#include "TqError.h"
#include "TqNumber.h"

namespace {
// The leading decimal integer of a size text (white space, sign, digits), saturating far
// beyond any legal width instead of overflowing; text without a number reads 0.
int64_t readSizeText(const std::string& text) {
    // Once the value reaches 2^40 the remaining digits are still consumed but no longer added, so
    // the result cannot overflow int64 yet still exceeds any int width limit.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (value < (int64_t{1} << 40)) value = value * 10 + (text[i] - '0');
    }
    // A negative size comes back negative, and the caller reports it as beyond the limit.
    return negative ? -value : value;
}
bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

void TqNumber::parseLiteral(const char* sourcep) {
    const std::string literal{sourcep};
    setLogicKind();
    // The first quote splits the size from the base and digits; without one the whole text is an
    // unsized decimal.
    const char* quotep = std::strchr(sourcep, '\'');
    char base = 'd';
    const char* valuep = sourcep;
    bool sizeGiven = false;
    if (quotep) {
        std::string sizeText;
        // Underscores drop out of the size, and any other character before the quote, even white
        // space, makes the size count as given.
        for (const char* cp = sourcep; cp < quotep; ++cp) {
            if (*cp != '_') sizeText += *cp;
        }
        sizeGiven = !sizeText.empty();
        const char* cp = quotep + 1;
        while (*cp == '_') ++cp;
        // An s or S right after the quote, past any underscores, marks the number signed before
        // the base letter is taken.
        if (*cp == 's' || *cp == 'S') {
            m_signed = true;
            ++cp;
        }
        base = *cp;
        // When the text ends right after the quote, valuep stays on the terminator instead of
        // moving past it.
        valuep = *cp ? cp + 1 : cp;
        const int64_t size = readSizeText(sizeText);
        // A size that reads 0, including one with no digits at all, sets no width here.
        if (size != 0) {
            const int limit = settings().maxNumWidth;
            int width = static_cast<int>(std::min<int64_t>(size, limit));
            // A negative or too-large size is reported and clamped to the limit, e.g. a size of
            // 100000 with a limit of 65536 gives a 65536-bit number.
            if (size < 0 || size > limit) {
                error("Unsupported: Width of number exceeds implementation limit: " + literal
                      + "  (IEEE 1800-2023 6.9.1)");
                width = limit;
            }
            m_sized = true;
            this->width(width);
        }
    }
    setZero();
    // Forms such as '1 or 'z, where a fill digit directly follows the quote, become single-bit
    // unbased unsized values.
    const bool unbased = quotep && (base == '0' || base == '1' || base == 'z' || base == 'Z' || base == 'x' || base == 'X');
    if (unbased) {
        m_sized = false;
        this->width(1);
        setZero();
        setBit(0, base == '0' ? '0' : base == '1' ? '1' : (base == 'z' || base == 'Z') ? 'z' : 'x');
        m_unbasedUnsized = true;
    } else if (!m_sized) {
        // Provisional width of four bits per character of the remaining text, at least 32; e.g.
        // eleven characters give 44 bits, narrowed again once the digits are known.
        this->width(std::max<int>(32, 4 * static_cast<int>(std::strlen(valuep))));
        setZero();
        if (!quotep) m_signed = true;
    }

    while (*valuep == '_' || isWhite(*valuep)) ++valuep;
    // An unbased literal carries its value in its base character, so only the other forms need
    // digits after it.
    if (!*valuep && !unbased) error("Number is missing value digits: " + literal);
    if (sizeGiven && unbased) {
        error("Syntax error: size cannot be provided with '0/'1/'x/'z: " + literal + " (IEEE 1800-2023 5.7.1)");
    }

    int nextBit = 0;
    int bitsPerDigit = 1;
    if (base == 'd' || base == 'D') {
        while (*valuep == '0' || *valuep == '_') ++valuep;
        const std::string kept{valuep};
        bool seenX = false;
        bool seenZ = false;
        bool seenDigits = false;
        int significant = 0;
        uint32_t running = 0;
        for (const char* cp = valuep; *cp; ++cp) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*cp)));
            if (c >= '0' && c <= '9') {
                // Up to eight digits the value stays below 10^8, which fits the 32-bit running
                // total, so it is written straight into the lowest word.
                if (significant < 8) {
                    running = running * 10 + static_cast<uint32_t>(c - '0');
                    words_()[0].value = running;
                } else {
                    // Past eight digits the value is multiplied by ten and the digit added with
                    // four bits to spare; since value*10+9 stays below 16 times 2^width, any
                    // overflow lands in those four bits.
                    TqNumber product{m_fileLinep, m_width + 4, 0};
                    TqNumber ten{m_fileLinep, m_width, 10};
                    TqNumber self{m_fileLinep, m_width, 0};
                    self.opAssign(*this);
                    TqNumber selfWide{m_fileLinep, m_width + 4, 0};
                    selfWide.opAssign(self);
                    TqNumber tenWide{m_fileLinep, m_width + 4, 10};
                    product.opMul(selfWide, tenWide);
                    TqNumber digit{m_fileLinep, m_width + 4, static_cast<uint32_t>(c - '0')};
                    TqNumber sum{m_fileLinep, m_width + 4, 0};
                    sum.opAdd(product, digit);
                    // Any of the four extra bits set means the digits no longer fit; for unsized
                    // literals made only of digits the four bits per character of the provisional
                    // width keep this from happening.
                    const bool over = sum.bitIs1(m_width) || sum.bitIs1(m_width + 1) || sum.bitIs1(m_width + 2)
                                      || sum.bitIs1(m_width + 3);
                    opAssign(sum);
                    if (over) {
                        error("Too many digits for " + std::to_string(m_width) + " bit number: '" + literal + "'\n");
                        break;
                    }
                }
                ++significant;
                seenDigits = true;
            } else if (c == 'x') {
                // An x in an unsized decimal resets the width to 32 before every bit is set to x.
                if (!sizeGiven) {
                    m_sized = false;
                    this->width(32);
                }
                setAllBitsX();
                seenX = true;
            } else if (c == 'z' || c == '?') {
                if (!sizeGiven) {
                    m_sized = false;
                    this->width(32);
                }
                setAllBitsZ();
                seenZ = true;
            } else if (c != '_') {
                error(std::string{"Illegal character in decimal constant: "} + *cp);
            }
        }
        // The flags add as 0 or 1, so any two of x, z and plain digits in one constant count as
        // mixing, e.g. "12x".
        if (seenX + seenZ + seenDigits > 1) {
            error("Mixing X/Z/? with digits not legal in decimal constant: " + kept);
        }
        // Decimal digits cover the whole width, so the x/z extension below does nothing for them.
        nextBit = m_width;
    } else if (*valuep) {
        const char lbase = static_cast<char>(std::tolower(static_cast<unsigned char>(base)));
        // Digits are read right to left, so the least significant digit lands at bit 0 and nextBit
        // counts the bits written so far.
        for (const char* cp = valuep + std::strlen(valuep) - 1; cp >= valuep; --cp) {
            const char c = *cp;
            // Bits per digit: 3 for o or c, 4 for h or x, and 1 for binary or any unknown base
            // letter.
            const int per = (lbase == 'o' || lbase == 'c') ? 3 : (lbase == 'h' || lbase == 'x') ? 4 : 1;
            const bool knownBase = lbase == 'b' || per > 1;
            // Underscores are skipped only in known bases; in an unknown base they reach the
            // illegal-base error like any other character.
            if (c == '_' && knownBase) continue;
            // Zero digits beyond the width are harmless leading zeros.
            if (!(c == '0' && knownBase) && nextBit >= m_width) {
                error("Too many digits for " + std::to_string(m_width) + " bit number: '" + literal + "'\n");
                break;
            }
            const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lbase == 'b') {
                if (lc == '0' || lc == '1' || lc == 'x' || lc == 'z' || lc == '?') {
                    setBit(nextBit, lc == '?' ? 'z' : lc);
                    ++nextBit;
                } else {
                    error(std::string{"Illegal character in binary constant: "} + c);
                }
            } else if (lbase == 'o' || lbase == 'c' || lbase == 'h' || lbase == 'x') {
                int value = -1;
                if (lc >= '0' && lc <= '7') value = lc - '0';
                if (per == 4 && lc >= '8' && lc <= '9') value = lc - '0';
                if (per == 4 && lc >= 'a' && lc <= 'f') value = lc - 'a' + 10;
                if (value >= 0) {
                    for (int k = 0; k < per; ++k) setBit(nextBit + k, (value >> k) & 1 ? '1' : '0');
                    nextBit += per;
                } else if (lc == 'x' || lc == 'z' || lc == '?') {
                    // An x, z or ? marks every bit of its digit, e.g. four bits for a hex x.
                    setBits(nextBit, per, lc == 'x' ? 'x' : 'z');
                    nextBit += per;
                } else if (per == 3) {
                    error("Illegal character in octal constant");
                } else {
                    error(std::string{"Illegal character in hex constant: "} + c);
                }
            } else {
                error(std::string{"Illegal base character: "} + base);
            }
            bitsPerDigit = per;
        }
    }

    if (!sizeGiven && !unbased) {
        m_sized = false;
        int w = widthToFit();
        // Rounds up to a whole number of digits, e.g. a fitted width of 33 bits becomes 36 in hex;
        // the result is never below 32.
        w = (w + bitsPerDigit - 1) / bitsPerDigit * bitsPerDigit;
        this->width(std::max(w, 32));
    }
    if (m_width >= nextBit) {
        // When the leftmost digit written ends in x or z, that value fills the remaining upper
        // bits, e.g. 8'bz1 becomes zzzzzzz1; a top 0 or 1 leaves zeros.
        while (nextBit != 0 && nextBit < m_width && bitIsXZ(nextBit - 1)) {
            setBit(nextBit, bitIs(nextBit - 1));
            ++nextBit;
        }
    }
    opCleanThis(true);
}
