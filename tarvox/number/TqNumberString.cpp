// String operators of numbers: comparison, concatenation, replication, characters,
// substrings, case, text to number and string to bits.

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "TqNumber.h"

namespace {
// Byte-wise ordering: the first differing byte decides, then the shorter is smaller.
int compareBytes(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    // memcmp runs only on a non-empty common prefix; with an equal prefix the shorter text sorts
    // first, so "ab" is below "abc".
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c) return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
template <class Fn>
TqNumber& stringCompare(TqNumber& dst, const TqNumber& lhs, const TqNumber& rhs, Fn fn) {
    // Both operands must be distinct from the destination and be strings; the destination gets a
    // single bit from the predicate applied to the three-way result.
    dst.checkDistinct(lhs);
    dst.checkDistinct(rhs);
    dst.checkStringArg(lhs);
    dst.checkStringArg(rhs);
    dst.setSingleBit(fn(compareBytes(lhs.toString(), rhs.toString())) ? 1 : 0);
    return dst;
}
}  // namespace

// The six comparisons differ only in the predicate applied to the sign of compareBytes.
TqNumber& TqNumber::opEqN(const TqNumber& l, const TqNumber& r) { return stringCompare(*this, l, r, [](int c) { return c == 0; }); }
TqNumber& TqNumber::opNeqN(const TqNumber& l, const TqNumber& r) { return stringCompare(*this, l, r, [](int c) { return c != 0; }); }
TqNumber& TqNumber::opGtN(const TqNumber& l, const TqNumber& r) { return stringCompare(*this, l, r, [](int c) { return c > 0; }); }
TqNumber& TqNumber::opGteN(const TqNumber& l, const TqNumber& r) { return stringCompare(*this, l, r, [](int c) { return c >= 0; }); }
TqNumber& TqNumber::opLtN(const TqNumber& l, const TqNumber& r) { return stringCompare(*this, l, r, [](int c) { return c < 0; }); }
TqNumber& TqNumber::opLteN(const TqNumber& l, const TqNumber& r) { return stringCompare(*this, l, r, [](int c) { return c <= 0; }); }

TqNumber& TqNumber::opConcatN(const TqNumber& lhs, const TqNumber& rhs) {
    checkDistinct(lhs);
    checkDistinct(rhs);
    checkStringArg(lhs);
    checkStringArg(rhs);
    return makeStringValue(lhs.toString() + rhs.toString());
}
TqNumber& TqNumber::opReplN(const TqNumber& lhs, uint32_t count) {
    checkDistinct(lhs);
    checkStringArg(lhs);
    const std::string& text = lhs.str();
    std::string out;
    // A count of 0 yields the empty string.
    out.reserve(text.size() * count);
    for (uint32_t i = 0; i < count; ++i) out += text;
    return makeStringValue(out);
}
TqNumber& TqNumber::opReplN(const TqNumber& lhs, const TqNumber& rhs) {
    checkStringArg(lhs);
    checkLogic(rhs);
    // The count is read as unsigned from rhs and the work is left to the count overload.
    return opReplN(lhs, rhs.toUInt());
}
TqNumber& TqNumber::opLenN(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkStringArg(lhs);
    setQuad(lhs.str().size());
    return *this;
}
TqNumber& TqNumber::opGetcN(const TqNumber& lhs, const TqNumber& rhs) {
    checkDistinct(lhs);
    checkDistinct(rhs);
    checkStringArg(lhs);
    checkLogic(rhs);
    const int32_t i = rhs.indexSigned();
    const std::string& text = lhs.str();
    int32_t byte = 0;
    // An index outside the text yields 0; bytes go through signed char, so 0xFF reads as -1 and is
    // stored as 0xFFFFFFFF.
    if (i >= 0 && static_cast<size_t>(i) < text.size()) byte = static_cast<signed char>(text[i]);
    setLong(static_cast<uint32_t>(byte));
    return *this;
}
TqNumber& TqNumber::opPutcN(const TqNumber& lhs, const TqNumber& rhs, const TqNumber& ths) {
    checkDistinct(lhs);
    checkDistinct(rhs);
    checkDistinct(ths);
    checkStringArg(lhs);
    checkLogic(rhs);
    checkLogic(ths);
    const int32_t i = rhs.indexSigned();
    // Only the low 8 bits of ths form the character.
    const char c = static_cast<char>(ths.toUInt() & 0xff);
    std::string text = lhs.str();
    // The text changes only for an index inside it and a non-zero character; otherwise the copy
    // comes back unchanged.
    if (i >= 0 && static_cast<size_t>(i) < text.size() && c != 0) text[i] = c;
    return makeStringValue(text);
}
TqNumber& TqNumber::opSubstrN(const TqNumber& lhs, const TqNumber& rhs, const TqNumber& ths) {
    checkDistinct(lhs);
    checkDistinct(rhs);
    checkDistinct(ths);
    checkStringArg(lhs);
    checkLogic(rhs);
    checkLogic(ths);
    const int32_t i = rhs.indexSigned();
    const int32_t j = ths.indexSigned();
    const std::string& text = lhs.str();
    std::string out;
    // Bounds are inclusive, e.g. "hello" with 1 and 3 gives "ell"; a negative i, j below i or j
    // past the end gives an empty string.
    if (i >= 0 && j >= i && static_cast<size_t>(j) < text.size()) out = text.substr(i, j - i + 1);
    return makeStringValue(out);
}
namespace {
// Every byte through the standard case mapping of the default locale.
template <int (*Map)(int)>
TqNumber& mapCase(TqNumber& dst, const TqNumber& lhs) {
    dst.checkDistinct(lhs);
    dst.checkStringArg(lhs);
    std::string text = lhs.toString();
    // Bytes pass as unsigned char because std::tolower and std::toupper accept only unsigned char
    // values or EOF.
    for (char& c : text) c = static_cast<char>(Map(static_cast<unsigned char>(c)));
    return dst.makeStringValue(text);
}
}  // namespace

TqNumber& TqNumber::opToLowerN(const TqNumber& lhs) { return mapCase<std::tolower>(*this, lhs); }
TqNumber& TqNumber::opToUpperN(const TqNumber& lhs) { return mapCase<std::toupper>(*this, lhs); }
TqNumber& TqNumber::opCompareNN(const TqNumber& lhs, const TqNumber& rhs, bool ignoreCase) {
    checkDistinct(lhs);
    checkDistinct(rhs);
    checkStringArg(lhs);
    checkStringArg(rhs);
    const char* a = lhs.str().c_str();
    const char* b = rhs.str().c_str();
    int result = 0;
    // The walk stops at the first differing byte or at a terminator reached in both, and the
    // result is the byte difference there, e.g. "abc" against "abd" gives -1; ignoreCase folds
    // only ASCII A to Z.
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(*a);
        int cb = static_cast<unsigned char>(*b);
        if (ignoreCase) {
            if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
            if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        }
        if (ca != cb || !ca) {
            result = ca - cb;
            break;
        }
    }
    setLongS(result);
    return *this;
}
TqNumber& TqNumber::opAtoN(const TqNumber& lhs, int base) {
    checkDistinct(lhs);
    checkStringArg(lhs);
    if (base != ATOREAL && base != 2 && base != 8 && base != 10 && base != 16) {
        fatal("base must be one of AstAtoN::ATOREAL, 2, 8, 10, or 16.");
    }
    if (base == ATOREAL) {
        // The real conversion through std::atof takes the text as is, underscores included.
        setDouble(std::atof(lhs.str().c_str()));
        return *this;
    }
    std::string text;
    for (const char c : lhs.str()) {
        if (c != '_') text += c;
    }
    // errno is cleared so that ERANGE can only come from this strtol call.
    errno = 0;
    // strtol reads only as far as the text forms a number in this base, so "12ab" in base 10 gives
    // 12; results outside int32 or the range of long give 0.
    const long v = std::strtol(text.c_str(), nullptr, base);
    const bool fits = errno != ERANGE && v >= INT32_MIN && v <= INT32_MAX;
    setLongS(fits ? static_cast<int32_t>(v) : 0);
    return *this;
}
TqNumber& TqNumber::opNToI(const TqNumber& lhs) {
    checkDistinct(lhs);
    checkStringArg(lhs);
    setZero();
    const std::string& text = lhs.str();
    const size_t len = text.size();
    for (size_t k = 0; k < len; ++k) {
        // The last character fills bits 0 to 7, the one before bits 8 to 15 and so on, e.g. "AB"
        // puts B in the low byte; bits past the width are dropped.
        const unsigned byte = static_cast<unsigned char>(text[len - 1 - k]);
        for (int b = 0; b < 8; ++b) {
            const uint64_t bit = k * 8 + b;
            if (bit < static_cast<uint64_t>(m_width) && ((byte >> b) & 1)) setBit(static_cast<int>(bit), '1');
        }
    }
    return *this;
}
