// Text forms of numbers: $display-style formatting, the debug and Verilog literal text,
// C++ constants, and the decimal digits of values wider than 64 bits.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <limits>
#include <sstream>

#include "TqError.h"
#include "TqFileLine.h"
#include "TqNumber.h"

namespace {
// Bits per decimal digit, used to size decimal fields from a bit width.
constexpr double kLog2Of10 = 3.321928094887362;

// printf-style formatting of one value into a string sized for the result, so that a
// user-given field width of any size fits.
template <class T>
std::string formatInto(const char* format, T value) {
    char small[128];
    // snprintf returns the full length needed, so a result too long for 128 bytes is formatted
    // again into n+1 bytes for the terminator, then cut back to n.
    const int n = std::snprintf(small, sizeof(small), format, value);
    if (n < 0) return "";
    if (static_cast<size_t>(n) < sizeof(small)) return std::string(small, n);
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, value);
    out.resize(n);
    return out;
}

// C++ string literal body: quotes, backslashes and control characters escaped.
std::string quoteControls(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            // Control bytes and DEL become three-digit octal escapes, e.g. a newline becomes \012,
            // so a following digit cannot join the escape.
            out += formatInto("\\%03o", static_cast<unsigned>(u));
        } else {
            out += c;
        }
    }
    return out;
}

// The digit of one group of bits (binary, octal or hex output).
char groupDigit(const TqNumber& num, int lsb, int nbits, int limit) {
    int counted = 0;
    int xs = 0;
    int zs = 0;
    int value = 0;
    for (int k = 0; k < nbits; ++k) {
        const int b = lsb + k;
        // Bits at or above limit are not counted, so a partial top group is judged only by its
        // real bits.
        if (b >= limit) break;
        ++counted;
        const char d = num.bitIs(b);
        if (d == 'x') ++xs;
        if (d == 'z') ++zs;
        if (d == '1') value |= 1 << k;
    }
    // A group whose counted bits are all x or all z prints lowercase, and a mix with known bits
    // prints X or Z, e.g. bits 1,x,0,0 give X.
    if (counted && xs == counted) return 'x';
    if (counted && zs == counted) return 'z';
    if (xs) return 'X';
    if (zs) return 'Z';
    return "0123456789abcdef"[value];
}
}  // namespace

std::string TqNumber::displayPad(size_t fieldWidth, char fill, bool left, const std::string& text) {
    if (text.size() >= fieldWidth) return text;
    const std::string pad(fieldWidth - text.size(), fill);
    return left ? text + pad : pad + text;
}

bool TqNumber::isDisplayFormatChar(char letter, bool) {
    // The final test rejects the NUL letter, which strchr would otherwise find as the terminator
    // of the list.
    return std::strchr("?bcdefghopstuvxz", std::tolower(static_cast<unsigned char>(letter))) != nullptr && letter;
}

std::string TqNumber::displayed(FileLine* fl, const std::string& format, char mode) const {
    // A format is '%', an optional '-', digits and dots, then one letter, which is lowered for
    // dispatch and kept as written for the error text.
    if (format.empty() || format[0] != '%') {
        fatal("$display-like function with non-format argument " + ascii());
    }
    size_t pos = 1;
    bool left = false;
    if (pos < format.size() && format[pos] == '-') {
        left = true;
        ++pos;
    }
    std::string field;
    while (pos < format.size() && (std::isdigit(static_cast<unsigned char>(format[pos])) || format[pos] == '.')) {
        field += format[pos++];
    }
    const char letterAsWritten = pos < format.size() ? format[pos] : '\0';
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letterAsWritten)));
    // The field width saturates: a text this long could never be built anyway.
    size_t fieldWidth = 0;
    // Only the digits before any '.' form the field width.
    for (const char c : field) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        fieldWidth = std::min<size_t>(fieldWidth * 10 + static_cast<size_t>(c - '0'), size_t{1} << 30);
    }

    if (mode == '!') {
        if (letter == 'p') return toString();
        return displayPad(fieldWidth, ' ', left, toString());
    }
    if (mode == 'S') {
        const std::string text = toString();
        if (letter == 'h' || letter == 'x') {
            // %h or %x of a string reinterprets its bytes as bits, 8 per character and at least 1
            // bit, and formats them as a plain number.
            TqNumber bits{fl, std::max<int>(1, static_cast<int>(text.size() * 8)), 0};
            bits.opNToI(*this);
            return bits.displayed(fl, format, '#');
        }
        if (letter == 'p') return "\"" + text + "\"";
        return displayPad(fieldWidth, ' ', left, text);
    }
    if ((mode == '#' || mode == '~') && letter == 'p') {
        // %0p gives minimal hex after an 'h prefix; any other p form gives decimal.
        if (field == "0") return "'h" + displayed(fl, "%0h", mode);
        return displayed(fl, "%0d", mode);
    }
    // A real value in mode D, other than e, f, g or p, is rounded to a signed 64-bit integer and
    // shown in signed mode; %t prints toUQuad in decimal instead.
    if (mode == 'D' && letter != 'e' && letter != 'f' && letter != 'g' && letter != 'p') {
        if (letter == 't') {
            std::string digits = std::to_string(toUQuad());
            if (field.empty() && !left) fieldWidth = static_cast<size_t>(m_width / kLog2Of10 + 1);
            const char fill = (!field.empty() && field[0] == '0' && !left) ? '0' : ' ';
            return displayPad(fieldWidth, fill, left, digits);
        }
        TqNumber rounded{fl, 64, 0, true};
        rounded.opRToIRoundS(*this);
        return rounded.displayed(fl, format, '~');
    }

    // Any explicit field or '-' drops leading zero bits, keeping at least bit 0; otherwise every
    // bit of the width is shown.
    const bool minimal = !field.empty() || left;
    switch (letter) {
    case 'b':
    case 'o':
    case 'h':
    case 'x': {
        int top = m_width - 1;
        if (minimal) {
            while (top > 0 && bitIs0(top)) --top;
        }
        const int per = letter == 'b' ? 1 : letter == 'o' ? 3 : 4;
        const int limit = top + 1;
        std::string digits;
        // The top is raised to a whole digit, e.g. 10 bits in hex give groupTop 11 and digits at
        // bits 8, 4 and 0, the top one judged on bits 8 and 9 only through limit.
        int groupTop = letter == 'b' ? top : letter == 'o' ? ((top + 1 + 2) / 3) * 3 - 1 : ((top + 1 + 3) / 4) * 4 - 1;
        if (groupTop < top) groupTop = top;
        for (int lsb = groupTop - per + 1; lsb >= 0; lsb -= per) {
            if (per == 1) {
                const char d = bitIs(lsb);
                digits += d == '0' || d == '1' || d == 'z' ? d : 'x';
            } else {
                digits += groupDigit(*this, lsb, per, limit);
            }
        }
        // Right-justified digits pad with zeros, left-justified ones with spaces.
        return displayPad(fieldWidth, left ? ' ' : '0', left, digits);
    }
    case 'c': {
        if (m_width > 8) {
            std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::WIDTHTRUNC);
            os << "$display-like format of %c format of > 8 bit value";
            if (fl) {
                fl->tqerrorEnd(os);
            } else {
                TqError::tqerrorEnd(os);
            }
        }
        int ch = 0;
        for (int b = 0; b < 8; ++b) ch |= bitIs1(b) ? 1 << b : 0;
        return std::string(1, static_cast<char>(ch));
    }
    case 'd':
    case 't': {
        if (field.empty() && !left) {
            // Default widths: 32 bits give 32/3.32+1, so 10 columns unsigned, and 31/3.32+2, so 11
            // signed, one more for a minus sign.
            fieldWidth = mode == '~' ? static_cast<size_t>((m_width - 1) / kLog2Of10 + 2)
                                     : static_cast<size_t>(m_width / kLog2Of10 + 1);
        }
        std::string digits;
        // All x gives x; the later checks, for all z, then any x, then any z, apply only to
        // four-state values.
        if (isAllX()) {
            digits = "x";
        } else if (isLogic() && isAllZ()) {
            digits = "z";
        } else if (isLogic() && isAnyX()) {
            digits = "X";
        } else if (isLogic() && isAnyZ()) {
            digits = "Z";
        } else if (mode == '~') {
            digits = m_width > 64 ? toDecimalS(*this) : std::to_string(toSQuad());
        } else {
            digits = m_width > 64 ? toDecimalU(*this) : std::to_string(toUQuad());
        }
        const char fill = (!field.empty() && field[0] == '0' && !left) ? '0' : ' ';
        return displayPad(fieldWidth, fill, left, digits);
    }
    case 'e':
    case 'f':
    case 'g': {
        const double v = mode == 'D'   ? toDouble()
                         : mode == '~' ? static_cast<double>(toSQuad())
                                       : static_cast<double>(toUQuad());
        // The whole user format goes to snprintf, so flags and precision such as %10.3f are
        // honoured.
        return formatInto(format.c_str(), v);
    }
    case 'p':
        if (mode == 'D') return formatInto("%g", toDouble());
        return "%p";
    case 's': {
        // Bytes are read from the width rounded up to a whole byte; leading zero bytes are dropped
        // only under %0s, and every other zero byte prints as a space.
        const int top = (m_width + 7) / 8 * 8 - 1;
        std::string out;
        bool started = false;
        for (int lsb = top - 7; lsb >= 0; lsb -= 8) {
            int ch = 0;
            for (int k = 0; k < 8; ++k) ch |= bitIs1(lsb + k) ? 1 << k : 0;
            if (ch) {
                started = true;
                out += static_cast<char>(ch);
            } else if (started || field != "0") {
                out += ' ';
            }
        }
        return displayPad(fieldWidth, ' ', left, out);
    }
    case 'u':
    case 'z': {
        std::string out;
        // Each word gives its value plane as 4 bytes, lowest first; %z follows each with the 4
        // bytes of its xz plane.
        for (int i = 0; i < words(); ++i) {
            const NumberWord& w = word(i);
            for (int k = 0; k < 4; ++k) out += static_cast<char>((w.value >> (8 * k)) & 0xff);
            if (letter == 'z') {
                for (int k = 0; k < 4; ++k) out += static_cast<char>((w.xz >> (8 * k)) & 0xff);
            }
        }
        return out;
    }
    case 'v': {
        std::string out;
        for (int b = m_width - 1; b >= 0; --b) {
            const char d = bitIs(b);
            out += d == '0' ? "St0 " : d == '1' ? "St1 " : d == 'z' ? "StZ " : "StX ";
        }
        return out;
    }
    default: {
        std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqNumber", __LINE__);
        os << "Unknown $display-like format code for number: %" << letterAsWritten;
        if (fl) fl->tqerrorEndFatal(os);
        tqerrorEndFatal(os);
    }
    }
}

std::string TqNumber::ascii(bool prefixed, bool cleanVerilog) const {
    if (m_isOneStep) return "1step";
    if (m_isNull) return "null";
    std::ostringstream out;
    if (isDouble()) {
        if (m_width != 64) return "%E-bad-width-double";
        const double v = toDouble();
        // 17 significant digits give the exact double back, and ".0" marks an integral value as
        // real, e.g. 3 prints as 3.0.
        out << std::setprecision(17) << v;
        if (v == std::floor(v)) out << ".0";
        return out.str();
    }
    if (isString()) return "\"" + str() + "\"";
    guardNum();
    // When the width is not a multiple of 32 the top word uses only width%32 bits, e.g. mask 0xff
    // at 40 bits; any value or xz bit above it is flagged.
    if (m_width % 32) {
        const NumberWord& top = word(words() - 1);
        const uint32_t mask = (1U << (m_width % 32)) - 1;
        if ((top.value | top.xz) & ~mask) out << "%E-hidden-bits";
    }
    const bool xz = isAnyXZ();
    // Sized numbers get width and quote, a 1-bit unbased unsized one returns at once as a quote
    // and its bit, and others get a bare quote for clean Verilog or ?width? as a marker.
    if (prefixed) {
        if (m_sized) {
            out << m_width << "'";
        } else if (m_unbasedUnsized && m_width == 1) {
            out << "'" << bitIs(0);
            return out.str();
        } else if (cleanVerilog) {
            out << "'";
        } else {
            out << "?" << m_width << "?";
        }
        if (m_signed) out << "s";
        // Values with any x or z print in binary so each bit shows exactly; others print in hex.
        out << (xz ? "b" : "h");
    } else if (xz) {
        out << "b";
    }
    out << displayed(m_fileLinep, xz ? "%0b" : "%0h", '#');
    return out.str();
}

std::string TqNumber::emitC() const {
    if (m_isNull) return "TzNull{}";
    if (isDouble()) {
        const double v = toDouble();
        if (std::isinf(v)) return std::string{std::signbit(v) ? "-" : ""} + "std::numeric_limits<double>::infinity()";
        if (std::isnan(v)) return std::string{std::signbit(v) ? "-" : ""} + "std::numeric_limits<double>::quiet_NaN()";
        // Small integral values print as %3.1f, e.g. 5 gives 5.0; others use %.17e, enough digits
        // to give the exact double back.
        if (v > -1000 && v < 1000 && v == static_cast<double>(static_cast<int32_t>(v))) return formatInto("%3.1f", v);
        return formatInto("%.17e", v);
    }
    if (isString()) return "\"" + quoteControls(str()) + "\"s";
    if (m_width > 64) {
        std::string out = "TzWide<" + std::to_string(words()) + ">{{";
        if (m_width > 128) out += "\n";
        for (int i = 0; i < words(); ++i) {
            // Four words per line, with a line break around the list above 128 bits.
            if (i) out += (i % 4 == 0) ? ",\n" : ", ";
            out += formatInto("0x%08x", edataWord(i));
        }
        if (m_width > 128) out += "\n";
        return out + "}}";
    }
    if (m_width > 32) {
        const unsigned long long v = toUQuad();
        // Below 10 plain decimal, otherwise 16 hex digits; at 32 bits and under the hex digit
        // count follows the width: 2 up to 8 bits, 4 up to 16, 8 above.
        return v < 10 ? formatInto("%lluULL", v) : formatInto("0x%016llxULL", v);
    }
    const uint32_t v = toUInt();
    if (v < 10) return formatInto("%uU", v);
    return formatInto(m_width > 16 ? "0x%08xU" : m_width > 8 ? "0x%04xU" : "0x%02xU", v);
}

//######################################################################
// Decimal text of wide numbers: double dabble on a BCD accumulator number.

std::string TqNumber::toDecimalU(const TqNumber& num) {
    const int w = num.width();
    // Digits need about w/3.32 places of 4 bits each, so (4w+12)/3 bits leave room, e.g. w=100
    // gives 137 bits for 34 digits against the 31 needed; accWidth adds 4 more for the shift.
    const int digitsBits = (4 * w + 12) / 3;
    const int accWidth = digitsBits + 4;
    TqNumber acc{num.fileline(), accWidth, 0};
    TqNumber copy{num.fileline(), accWidth, 0};
    TqNumber mask{num.fileline(), accWidth, 0};
    const TqNumber one{num.fileline(), 32, 1};
    int high = -1;
    // Finds the highest bit that is not 0; if there is none, high stays -1, no shifts happen and
    // the output is "0".
    for (int b = w - 1; b >= 0; --b) {
        if (!num.bitIs0(b)) {
            high = b;
            break;
        }
    }
    auto digitAt = [&acc](int o) {
        int d = 0;
        for (int k = 0; k < 4; ++k) d |= acc.bitIs1(o + k) ? 1 << k : 0;
        return d;
    };
    for (int b = high; b >= 0; --b) {
        for (int o = 0; o < digitsBits; o += 4) {
            // Before each shift every BCD digit of 5 or more gets 3 added (bits o and o+1), so 5
            // becomes 8 and the shift carries it into the next digit as 10.
            if (digitAt(o) >= 5) {
                mask.setZero();
                mask.setBit(o, '1');
                mask.setBit(o + 1, '1');
                copy.opAssign(acc);
                acc.opAdd(copy, mask);
            }
        }
        copy.opAssign(acc);
        acc.opShiftL(copy, one);
        if (num.bitIs1(b)) acc.setBit(0, '1');
    }
    // Leading zero digits are skipped from the top down, keeping at least the lowest digit.
    int t = (digitsBits - 1) / 4 * 4;
    while (t > 0 && digitAt(t) == 0) t -= 4;
    std::string out;
    for (; t >= 0; t -= 4) out += static_cast<char>('0' + digitAt(t));
    return out;
}

std::string TqNumber::toDecimalS(const TqNumber& num) {
    // Strings and values with a clear top bit print unsigned; otherwise the negated copy is
    // printed after a minus sign.
    if (num.isString() || !num.bitIs1(num.width() - 1)) return toDecimalU(num);
    TqNumber negated{num};
    negated.opNegate(num);
    return "-" + toDecimalU(negated);
}
