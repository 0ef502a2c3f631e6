// Text helpers, SHA-256, spelling suggestions and the hashing of over-long names.

#include "TqString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
// Defined only for x86-64 builds with GCC or Clang; it enables the hardware SHA-256 path and its
// CPU check below.
#define TQ_SHA_NI 1
#endif

#include "TqError.h"
#include "TqOptions.h"

namespace {

// POSIX character classes on raw bytes: bytes of 0x80 and above are in no class.
inline bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool isAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool isAlnum(unsigned char c) { return isAlpha(c) || isDigit(c); }
inline bool isPrint(unsigned char c) { return c >= 0x20 && c <= 0x7e; }
inline bool isXDigit(unsigned char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Precondition: c is a hex digit, as callers check with isXDigit; other bytes give meaningless
// values.
inline int hexValue(unsigned char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Matches '*' against any run of characters and '?' against exactly one. The literal prefix before
// the first '*' must match, then the rest of the pattern is tried recursively at every later split
// of the text. Example: "abc" against "a*c" matches "a", then tries "bc" (fails) and "c"
// (matches). Empty text matches only a pattern made of stars, or an empty one.
bool wildmatch(std::string_view text, std::string_view pat) {
    if (text.empty()) return pat.find_first_not_of('*') == std::string_view::npos;
    size_t i = 0, j = 0;
    while (j < pat.size() && pat[j] != '*') {
        if (i >= text.size()) return false;
        if (pat[j] != '?' && pat[j] != text[i]) return false;
        ++i;
        ++j;
    }
    if (j == pat.size()) return i == text.size();
    // A trailing '*' matches whatever text remains, so no recursion is needed.
    if (j + 1 == pat.size()) return true;
    const std::string_view rest = pat.substr(j + 1);
    for (size_t k = i; k <= text.size(); ++k) {
        if (wildmatch(text.substr(k), rest)) return true;
    }
    return false;
}

// Read by bestCandidate to decide whether each edit distance is logged.
TqDebugLevel s_debugLevel{"TqString"};

}  // namespace

//######################################################################
// VString

std::string VString::toLower(std::string_view text) {
    // Only ASCII letters change; bytes outside A to Z are copied as they are.
    std::string out{text};
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string VString::toUpper(std::string_view text) {
    std::string out{text};
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Puts escape before each occurrence of c; the escape character itself is not doubled.
std::string VString::quoteAny(std::string_view text, char c, char escape) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char ch : text) {
        if (ch == c) out += escape;
        out += ch;
    }
    return out;
}

// Collapses each "%%" to one '%' and copies every other character, including a single '%'.
// Example: "a%%%b" becomes "a%%b".
std::string VString::unescapePercent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    return out;
}

// Produces C++ source for a string literal whose content is the text wrapped in escaped double
// quotes: "ab" becomes "\"ab\"" including the outer quotes. Only quotes and backslashes are
// escaped; other bytes are copied raw.
std::string VString::quoteStringLiteral(std::string_view text) {
    std::string out = "\"\\\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    out += "\\\"\"";
    return out;
}

std::string VString::escapeForPath(std::string_view path) {
    if (path.find("\\\\") != std::string_view::npos || path.find('/') != std::string_view::npos) {
        return std::string{path};
    }
    std::string out;
    for (const char ch : path) {
        if (ch == ' ' || ch == '\\') out += '\\';
        out += ch;
    }
    return out;
}

std::string VString::unquoteStringLiteral(std::string_view text, std::string& errMsg) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c != '\\') {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        ++i;
        if (i >= text.size()) break;  // a lone backslash at the end is dropped
        const unsigned char e = static_cast<unsigned char>(text[i]);
        // Up to three digits are read as octal and the value is kept to eight bits, so "\12" gives
        // byte 10, a newline.
        if (isDigit(e)) {
            unsigned value = 0;
            int digits = 0;
            while (digits < 3 && i < text.size() && isDigit(static_cast<unsigned char>(text[i]))) {
                value = (value * 8 + static_cast<unsigned>(text[i] - '0')) & 0xff;
                ++i;
                ++digits;
            }
            out += static_cast<char>(value);
            continue;
        }
        switch (e) {
        case 'a': out += '\x07'; ++i; continue;
        case 'f': out += '\x0c'; ++i; continue;
        case 'n': out += '\n'; ++i; continue;
        case 'r': out += '\r'; ++i; continue;
        case 't': out += '\t'; ++i; continue;
        case 'v': out += '\x0b'; ++i; continue;
        default: break;
        }
        // A hex escape needs exactly two hex digits after the x; with fewer it falls through to
        // the letter check and is reported as unknown.
        if (e == 'x' && i + 2 < text.size() && isXDigit(static_cast<unsigned char>(text[i + 1]))
            && isXDigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(hexValue(static_cast<unsigned char>(text[i + 1])) * 16
                                     + hexValue(static_cast<unsigned char>(text[i + 2])));
            i += 3;
            continue;
        }
        if (isAlpha(e)) {
            errMsg = std::string{"Unknown escape sequence: \\"} + static_cast<char>(e);
            return out;
        }
        out += static_cast<char>(e);
        ++i;
    }
    return out;
}

// Every byte outside printable ASCII, tabs, newlines and bytes of multibyte UTF-8 characters
// included, becomes a space, so the length is kept.
std::string VString::spaceUnprintable(std::string_view text) {
    std::string out{text};
    for (char& c : out) {
        if (!isPrint(static_cast<unsigned char>(c))) c = ' ';
    }
    return out;
}

std::string VString::removeWhitespace(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (!isSpace(static_cast<unsigned char>(c))) out += c;
    }
    return out;
}

// Drops whitespace before a newline and all whitespace, further newlines included, after it, so
// blank lines collapse to one break. Whitespace is held in pending until a non-space byte shows it
// is not trailing; at the end it is discarded. Example: "a  \n \n  b " gives "a\nb".
std::string VString::tidyLineBreaks(std::string_view text) {
    std::string out;
    std::string pending;
    bool skipping = false;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (skipping) {
            if (isSpace(c)) continue;
            out += pending;
            pending.clear();
            out += ch;
            skipping = false;
        } else if (c == '\n') {
            pending = "\n";
            skipping = true;
        } else if (isSpace(c)) {
            pending += ch;
        } else {
            out += pending;
            pending.clear();
            out += ch;
        }
    }
    return out;
}

// Empty text counts as an identifier, and a leading digit is not rejected.
bool VString::isIdentifier(std::string_view text) {
    for (const char c : text) {
        if (!isAlnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

// Empty text counts as whitespace.
bool VString::isWhitespace(std::string_view text) {
    for (const char c : text) {
        if (!isSpace(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The result is 1-based: "  x" gives 3. Text that is empty or all whitespace gives its length.
size_t VString::firstNonSpaceColumn(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isSpace(static_cast<unsigned char>(text[i]))) return i + 1;
    }
    return text.size();
}

// Underscores are removed first, so "1_000.5" parses as 1000.5. Empty input returns 0 and reports
// success. Trailing text that strtod does not consume clears *successp but the parsed prefix is
// still returned: "12ab" gives 12. successp may be null.
double VString::parseDouble(std::string_view text, bool* successp) {
    std::string clean;
    for (const char c : text) {
        if (c != '_') clean += c;
    }
    if (successp) *successp = true;
    if (clean.empty()) return 0.0;
    char* endp = nullptr;
    const double value = std::strtod(clean.c_str(), &endp);
    if (successp && endp != clean.c_str() + clean.size()) *successp = false;
    return value;
}

// Searching resumes after the inserted text, so replacements are never matched again: "aa" with
// "a" to "ba" gives "baba", not a loop.
std::string VString::replaceSubstr(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) TqError::internalError("TqString", 308, "Cannot replace empty string");
    std::string out{text};
    size_t pos = 0;
    while ((pos = out.find(from, pos)) != std::string::npos) {
        out.replace(pos, from.size(), to);
        pos += to.size();
    }
    return out;
}

// Replaces only whole occurrences, bounded by the text's ends or by characters that are not
// letters, digits or underscores: replacing "a" in "a ab" gives "b ab".
std::string VString::replaceWord(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) TqError::internalError("TqString", 318, "Cannot replace empty string");
    std::string out{text};
    const auto wordChar = [](char c) { return isAlnum(static_cast<unsigned char>(c)) || c == '_'; };
    size_t pos = 0;
    while ((pos = out.find(from, pos)) != std::string::npos) {
        const bool beforeOk = pos == 0 || !wordChar(out[pos - 1]);
        const size_t after = pos + from.size();
        const bool afterOk = after >= out.size() || !wordChar(out[after]);
        if (beforeOk && afterOk) out.replace(pos, from.size(), to);
        pos += from.size();
    }
    return out;
}

bool VString::endsWith(std::string_view text, std::string_view suffix) {
    return suffix.size() <= text.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The separator is added only when both parts are non-empty; an empty b returns a, and an empty a
// returns b.
std::string VString::joinNonEmpty(std::string_view a, std::string_view sep, std::string_view b) {
    if (b.empty()) return std::string{a};
    if (a.empty()) return std::string{b};
    std::string out{a};
    out += sep;
    out += b;
    return out;
}

bool VString::matchWildcard(std::string_view text, std::string_view pattern) {
    return wildmatch(text, pattern);
}

// Only lowercase vowels select "an"; a null or empty word gives an empty string.
std::string VString::aOrAn(const char* word) {
    if (!word || !word[0]) return "";
    return std::strchr("aeiou", word[0]) ? "an" : "a";
}

// A 64-bit multiply-and-shift hash over 8-byte words. Bytes are assembled little-endian by hand,
// so the result does not depend on the host's byte order or alignment. The last 1 to 7 bytes are
// folded in the same byte order before the final mixing.
uint64_t VString::murmurHash64(std::string_view text, uint64_t seed) {
    constexpr uint64_t m = 0xc6a4a7935bd1e995ULL;
    constexpr int r = 47;
    const size_t len = text.size();
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    uint64_t h = seed ^ (len * m);
    const size_t words = len / 8;
    for (size_t i = 0; i < words; ++i) {
        uint64_t k = 0;
        for (int b = 7; b >= 0; --b) k = (k << 8) | data[i * 8 + static_cast<size_t>(b)];
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    const size_t rest = len & 7;
    if (rest) {
        uint64_t t = 0;
        for (size_t b = rest; b-- > 0;) t = (t << 8) | data[words * 8 + b];
        h ^= t;
        h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

// Letters, digits, "-._~" and "/" are kept; every other byte becomes %XX in uppercase hex, so "a
// b" gives "a%20b".
std::string VString::percentEncodePath(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Fatal when replaceSubstr would loop back over text it has just inserted.
void VString::selfTest() {
    const std::string got = replaceSubstr("aa", "a", "ba");
    if (got != "baba") {
        TQ_FATAL_SRC("TqString", "Self-test failed 'VString::replaceSubstr(\"aa\", \"a\", \"ba\")==\"baba\"' got="
                                     << got << " expected=baba");
    }
}

//######################################################################
// THashSha256

namespace {

// The 64 SHA-256 round constants, read one per round by compressPortable and four at a time by
// compressShaNi.
constexpr uint32_t s_sha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be between 1 and 31, since a shift by 32 is undefined; every caller passes a fixed value
// in that range.
constexpr uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

// SHA-256 initial hash state; finalized, total and pending start from their member defaults.
THashSha256::THashSha256()
    : state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

THashSha256::THashSha256(std::string_view text) : THashSha256{} { insert(text); }

namespace {

// Compresses one 64-byte block: reads 16 big-endian words, expands them to a 64-word schedule,
// runs 64 rounds on a copy of the state, then adds the result back into state.
void compressPortable(uint32_t state[8], const uint8_t* blockp) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = (uint32_t{blockp[i * 4]} << 24) | (uint32_t{blockp[i * 4 + 1]} << 16)
               | (uint32_t{blockp[i * 4 + 2]} << 8) | uint32_t{blockp[i * 4 + 3]};
    }
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const uint32_t ch = (e & f) ^ (~e & g);
        const uint32_t t1 = h + S1 + ch + s_sha256K[i] + w[i];
        const uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = S0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#ifdef TQ_SHA_NI
// Needs SSSE3 (leaf 1, ECX bit 9), SSE4.1 (ECX bit 19) and the SHA extensions (leaf 7, EBX bit
// 29); a CPU without the queried leaf reports false.
bool cpuHasShaNi() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = c & (1u << 9);
    const bool sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && (b & (1u << 29));
}

// The rounds on the processor's SHA instructions: state kept as ABEF and CDGH halves,
// four rounds per step with the message schedule computed four words at a time.
__attribute__((target("sha,sse4.1,ssse3"))) void compressShaNi(uint32_t state[8], const uint8_t* datap,
                                                                size_t blocks) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);
    state1 = _mm_shuffle_epi32(state1, 0x1B);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);
    while (blocks--) {
        const __m128i abefSave = state0;
        const __m128i cdghSave = state1;
        __m128i w[4];
        // Sixteen steps of four rounds. The first four load message words; later steps derive the
        // next four schedule words from the previous four, kept in the four-slot ring w indexed by
        // g & 3.
        for (int g = 0; g < 16; ++g) {
            __m128i& cur = w[g & 3];
            if (g < 4) {
                cur = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(datap + 16 * g)), byteSwap);
            } else {
                __m128i next = _mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]);
                next = _mm_add_epi32(next, _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4));
                cur = _mm_sha256msg2_epu32(next, w[(g + 3) & 3]);
            }
            __m128i msg = _mm_add_epi32(cur, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&s_sha256K[4 * g])));
            // Each rnds2 runs two rounds, so the high pair of the message sum is shuffled down for
            // the second call.
            state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
            msg = _mm_shuffle_epi32(msg, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
        }
        // Adds the saved state back after all 64 rounds, as compressPortable does.
        state0 = _mm_add_epi32(state0, abefSave);
        state1 = _mm_add_epi32(state1, cdghSave);
        datap += 64;
    }
    // Converts the ABEF and CDGH halves back to the plain eight-word order before storing.
    tmp = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);
    state1 = _mm_alignr_epi8(state1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}

// Checked once during static initialization; every later compress call only reads it.
const bool s_cpuHasShaNi = cpuHasShaNi();
#endif

}  // namespace

// Setting this false forces the portable path even on CPUs with SHA instructions, e.g. to compare
// both paths.
bool THashSha256::hardwareAllowed = true;

void THashSha256::compress(const uint8_t* blocksp, size_t blocks) {
#ifdef TQ_SHA_NI
    if (s_cpuHasShaNi && hardwareAllowed) {
        compressShaNi(state, blocksp, blocks);
        return;
    }
#endif
    for (size_t i = 0; i < blocks; ++i) compressPortable(state, blocksp + 64 * i);
}

// Fatal after finalize. Bytes that do not fill a block wait in pending: it is topped up to 64 and
// compressed first, then whole blocks are compressed straight from the input, and the remainder is
// kept. Example: with 10 bytes pending, inserting 150 takes 54 to finish a block, compresses 1
// more block of 64, and leaves 32 pending.
void THashSha256::insert(const void* datap, size_t length) {
    if (finalized) TQ_FATAL_SRC("TqString", "Called THashSha256::insert after finalized the hash value");
    total += length;
    const auto* bytes = static_cast<const uint8_t*>(datap);
    if (!pending.empty()) {
        const size_t take = std::min(length, 64 - pending.size());
        pending.append(reinterpret_cast<const char*>(bytes), take);
        bytes += take;
        length -= take;
        if (pending.size() < 64) return;
        compress(reinterpret_cast<const uint8_t*>(pending.data()), 1);
        pending.clear();
    }
    const size_t blocks = length / 64;
    if (blocks) compress(bytes, blocks);
    bytes += blocks * 64;
    length -= blocks * 64;
    pending.assign(reinterpret_cast<const char*>(bytes), length);
}

// A file that cannot be opened is skipped and the hash is left unchanged; a read error ends
// reading like end of file.
void THashSha256::insertFile(const std::string& filename) {
    FILE* fp = std::fopen(filename.c_str(), "rb");
    if (!fp) return;
    std::string buf(65536, '\0');
    while (true) {
        const size_t got = std::fread(buf.data(), 1, buf.size(), fp);
        if (got == 0) break;
        insert(buf.data(), got);
    }
    std::fclose(fp);
}

// Pads once: a 0x80 byte after the data, then the message length in bits, big-endian, in the last
// eight bytes. With 56 or more bytes pending the marker and length do not fit, so two blocks are
// used: 55 pending bytes need one, 56 need two. Later calls do nothing.
void THashSha256::finalize() {
    if (finalized) return;
    insert("", 0);
    finalized = true;
    uint8_t block[128] = {};
    const size_t n = pending.size();
    std::memcpy(block, pending.data(), n);
    block[n] = 0x80;
    const size_t blocks = (n >= 56) ? 2 : 1;
    const uint64_t bits = total * 8;
    for (int i = 0; i < 8; ++i) block[blocks * 64 - 1 - static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
    compress(block, blocks);
    pending.clear();
}

// Finalizes, so any insert after a digest is fatal. Writes each state word big-endian, giving 32
// bytes.
std::string THashSha256::digestBinary() {
    finalize();
    std::string out(32, '\0');
    for (int i = 0; i < 8; ++i) {
        for (int b = 0; b < 4; ++b) out[static_cast<size_t>(i * 4 + b)] = static_cast<char>(state[i] >> (24 - 8 * b));
    }
    return out;
}

std::string THashSha256::digestHex() {
    static constexpr char digits[] = "0123456789abcdef";
    const std::string bin = digestBinary();
    std::string out;
    out.reserve(64);
    for (const char c : bin) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Encodes the first 30 digest bytes, three at a time, as four 6-bit indices into a 64-character
// table of letters and digits, giving 40 characters that fit in identifiers; the last two digest
// bytes are not used.
std::string THashSha256::digestSymbol() {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789AB";
    const std::string bin = digestBinary();
    std::string out;
    out.reserve(40);
    for (size_t i = 0; i < 30; i += 3) {
        const uint32_t group = (uint32_t{static_cast<unsigned char>(bin[i])} << 16)
                               | (uint32_t{static_cast<unsigned char>(bin[i + 1])} << 8)
                               | uint32_t{static_cast<unsigned char>(bin[i + 2])};
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += digits[(group >> 6) & 63];
        out += digits[group & 63];
    }
    return out;
}

// The first eight digest bytes read big-endian.
uint64_t THashSha256::digestUInt64() {
    const std::string bin = digestBinary();
    uint64_t out = 0;
    for (int i = 0; i < 8; ++i) out = (out << 8) | static_cast<unsigned char>(bin[static_cast<size_t>(i)]);
    return out;
}

// The split cases check that inserting in two pieces gives the same digest as one insert;
// mismatches are printed to standard error and do not stop the run.
void THashSha256::selfTest() {
    struct Case {
        const char* first;
        const char* second;
        const char* hex;
        const char* symbol;
    };
    static constexpr Case cases[] = {
        {"", nullptr, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "47DEQpj8HBSaABTImWA5JCeuQeRkm5NMpJWZG3hS"},
        {"a", nullptr, "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb",
         "ypeBEsobvcr6wjGzmiPcTaeG7BgUfE5yuYB3haBu"},
        {"The quick brown fox jumps over the lazy dog", nullptr,
         "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592",
         "16j7swfXgJRpypq8sAguT41WUeRtPNt2LQLQvzfJ"},
        {"The quick brown fox jumps over the lazy", " dog",
         "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592",
         "16j7swfXgJRpypq8sAguT41WUeRtPNt2LQLQvzfJ"},
        {"Test using larger than block-size key and larger than one block-size data", nullptr,
         "9dc35674a024b28e8440080b5331652e985f2d61d7a1fca80a648b7f9ffa0dd3",
         "ncNWdKAkso6EQAgLUzFlLphfLWHXofyoCmSLf5B6"},
        {"Test using", " larger than block-size key and larger than one block-size data",
         "9dc35674a024b28e8440080b5331652e985f2d61d7a1fca80a648b7f9ffa0dd3",
         "ncNWdKAkso6EQAgLUzFlLphfLWHXofyoCmSLf5B6"},
    };
    for (const Case& c : cases) {
        const std::string message = std::string{c.first} + (c.second ? c.second : "");
        THashSha256 digest{c.first};
        if (c.second) digest.insert(c.second);
        const auto check = [&](const std::string& got, const char* exp) {
            if (got == exp) return;
            std::cerr << "%Error: When hashing '" << message << "'\n"
                      << "        ... got=" << got << "\n"
                      << "        ... exp=" << exp << std::endl;
        };
        check(digest.digestHex(), c.hex);
        check(digest.digestSymbol(), c.symbol);
    }
}

//######################################################################
// SpellCheck

uint32_t SpellCheck::editDistance(std::string_view s, std::string_view t) {
    // Edit distance counting insertions, deletions, substitutions and swaps of adjacent
    // characters, each as one edit. Either input of 100 or more characters skips the table and
    // returns that input's length. Example: "acbdef" to "abcdef" is one swap, distance 1.
    constexpr size_t LENGTH_LIMIT = 100;
    if (s.empty()) return static_cast<uint32_t>(t.size());
    if (t.empty() || s.size() >= LENGTH_LIMIT) return static_cast<uint32_t>(s.size());
    if (t.size() >= LENGTH_LIMIT) return static_cast<uint32_t>(t.size());
    // Three rows kept per thread, so that no call allocates.
    thread_local uint32_t rows[3][LENGTH_LIMIT + 1];
    uint32_t* back2 = rows[0];
    uint32_t* prev = rows[1];
    uint32_t* cur = rows[2];
    // The first row holds the cost of building each prefix of s from nothing.
    for (size_t j = 0; j <= s.size(); ++j) prev[j] = static_cast<uint32_t>(j);
    for (size_t i = 1; i <= t.size(); ++i) {
        cur[0] = static_cast<uint32_t>(i);
        for (size_t j = 1; j <= s.size(); ++j) {
            const uint32_t cost = (s[j - 1] == t[i - 1]) ? 0 : 1;
            uint32_t cell = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
            // An adjacent swap is taken from the row two back, so "ab" to "ba" costs 1 rather than
            // 2.
            if (i >= 2 && j >= 2 && t[i - 1] == s[j - 2] && t[i - 2] == s[j - 1]) {
                cell = std::min(cell, back2[j - 2] + 1);
            }
            cur[j] = cell;
        }
        // Rotates the three rows, so the oldest row is reused for the next line.
        uint32_t* const tmp = back2;
        back2 = prev;
        prev = cur;
        cur = tmp;
    }
    return prev[s.size()];
}

// The largest distance accepted as a suggestion, from the longer length m and the shorter n.
// Lengths below 2 give 0, so "y" never suggests "x". Lengths differing by 2 or more give (m + 2) /
// 3: 7 and 4 give 3. Otherwise 2 gives 1, 6 gives 2 and 3 gives 1.
uint32_t SpellCheck::cutoffDistance(size_t goalLen, size_t candLen) {
    const size_t m = std::max(goalLen, candLen);
    const size_t n = std::min(goalLen, candLen);
    if (m < 2) return 0;
    if (m - n >= 2) return static_cast<uint32_t>((m + 2) / 3);
    return m == 2 ? 1 : static_cast<uint32_t>(m / 3);
}

// Candidates whose length difference alone reaches the best distance so far or exceeds the cutoff
// are skipped without computing a distance. Ties keep the earlier candidate. distance stays 1000
// when nothing is accepted. An exact match returns an empty string with distance 0, so identical
// names produce no suggestion.
std::string SpellCheck::bestCandidate(const std::string& goal, uint32_t& distance) const {
    uint32_t bestDist = 1000;
    const std::string* bestp = nullptr;
    for (const std::string& cand : candidates) {
        const size_t d0 = goal.size() > cand.size() ? goal.size() - cand.size() : cand.size() - goal.size();
        if (d0 >= bestDist) continue;
        const uint32_t cutoff = cutoffDistance(goal.size(), cand.size());
        if (d0 > cutoff) continue;
        const uint32_t d = editDistance(goal, cand);
        if (s_debugLevel.level() >= 9) {
            TqError::debugLine("TqString", 775,
                               "EditDistance dist=" + std::to_string(d) + " cutoff=" + std::to_string(cutoff)
                                   + " goal=" + goal + " candidate=" + cand + "\n");
        }
        if (d < bestDist && d <= cutoff) {
            bestDist = d;
            bestp = &cand;
        }
    }
    distance = bestDist;
    if (bestDist == 0 || !bestp) return "";
    return *bestp;
}

void SpellCheck::selfTest() {
    const auto failed = [](int line, const std::string& text, const std::string& got,
                           const std::string& expected) {
        std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqString", line);
        os << text << got << " expected=" << expected;
        TqError::tqerrorEndFatal(os);
    };
    const auto checkDist = [&](const char* a, const char* b, uint32_t expected) {
        const uint32_t ab = editDistance(a, b);
        if (ab != expected) {
            failed(789, "Self-test failed 'editDistance(a, b)==expected' got=", std::to_string(ab),
                   std::to_string(expected));
        }
        const uint32_t ba = editDistance(b, a);
        if (ba != expected) {
            failed(790, "Self-test failed 'editDistance(b, a)==expected' got=", std::to_string(ba),
                   std::to_string(expected));
        }
    };
    checkDist("ab", "ac", 1);
    checkDist("ab", "a", 1);
    checkDist("a", "b", 1);
    const auto checkOne = [&](const char* goal, const char* cand, bool expectFound, uint32_t dist) {
        SpellCheck speller;
        speller.pushCandidate(cand);
        uint32_t gdist = 0;
        const std::string got = speller.bestCandidate(goal, gdist);
        if (expectFound) {
            if (got != cand) failed(800, "Self-test failed 'got==c' got=", got, cand);
            if (gdist != dist) {
                failed(801, "Self-test failed 'gdist==dist' got=", std::to_string(gdist), std::to_string(dist));
            }
        } else if (!got.empty()) {
            failed(803, "Self-test failed 'got==\"\"' got=", got, "");
        }
    };
    checkOne("DELETE", "DEL_ETE", true, 1);
    checkOne("acbdef", "abcdef", true, 1);
    checkOne("dc", "db", true, 1);
    checkOne("dba", "db", true, 1);
    checkOne("y", "x", false, 0);
    checkOne("assert", "sqrt", false, 0);
    {
        SpellCheck speller;
        const std::string got = speller.bestCandidate("");
        if (!got.empty()) failed(824, "Self-test failed '\"\"==speller.bestCandidate(\"\")' got=", got, "");
    }
    SpellCheck speller;
    speller.pushCandidate("fred");
    speller.pushCandidate("wilma");
    speller.pushCandidate("barney");
    const auto checkBest = [&](int line, const char* text, const char* goal, const char* expected) {
        const std::string got = speller.bestCandidate(goal);
        if (got != expected) failed(line, text, got, expected);
    };
    checkBest(831, "Self-test failed '\"fred\"==speller.bestCandidate(\"fre\")' got=", "fre", "fred");
    checkBest(832, "Self-test failed '\"wilma\"==speller.bestCandidate(\"whilma\")' got=", "whilma", "wilma");
    checkBest(833, "Self-test failed '\"barney\"==speller.bestCandidate(\"Barney\")' got=", "Barney", "barney");
    checkBest(834, "Self-test failed '\"\"==speller.bestCandidate(\"nothing close\")' got=", "nothing close", "");
}

//######################################################################
// HashedName and NameDehasher

size_t HashedName::maxLength = 128;

// The result is cached in hashed, so later changes to maxLength do not affect a name already
// hashed. An empty name is returned as it is. Names shorter than maxLength, or any name when
// maxLength is 0, are returned unchanged.
const std::string& HashedName::hashedName() {
    if (name.empty() || !hashed.empty()) return hashed.empty() ? name : hashed;
    if (maxLength == 0 || name.size() < maxLength) {
        hashed = name;
        return hashed;
    }
    const std::string suffix = "__Thsh" + THashSha256{name}.digestSymbol();
    // Keeps up to minLength leading characters, cut back to just after the last underscore within
    // them, and hashes the rest; with no underscore there, the whole name is replaced. The dropped
    // tail is recorded under the suffix so dehash can restore it.
    if (minLength < maxLength) {
        size_t p = minLength;
        while (p > 0 && name[p - 1] != '_') --p;
        NameDehasher::record(suffix, name.substr(p));
        hashed = name.substr(0, p) + suffix;
    } else {
        NameDehasher::record(suffix, name);
        hashed = suffix;
    }
    return hashed;
}

// A function-local static, created on first use, so records made during static initialization
// still land in a constructed map.
std::map<std::string, std::string>& NameDehasher::reverseMap() {
    static std::map<std::string, std::string> s_map;
    return s_map;
}

// A later record with the same suffix replaces the earlier original.
void NameDehasher::record(const std::string& suffix, const std::string& original) {
    reverseMap()[suffix] = original;
}

// Splits the text at "__DOT__" and restores each component that contains "__Thsh" as its prefix
// plus the recorded original. The result is built only once a hashed component is found, with
// earlier text copied in then; text with no hashed component is returned unchanged. A suffix
// missing from the map is fatal. Example: "top__DOT__ab__Thsh…" becomes "top__DOT__ab" followed by
// the original tail.
std::string NameDehasher::dehash(const std::string& text) {
    static constexpr std::string_view dot = "__DOT__";
    static constexpr std::string_view mark = "__Thsh";
    std::string result;
    size_t p = 0;
    while (p < text.size()) {
        const size_t dotPos = text.find(dot, p);
        const size_t compEnd = dotPos == std::string::npos ? text.size() : dotPos;
        const std::string_view comp = std::string_view{text}.substr(p, compEnd - p);
        const size_t hashPos = comp.find(mark);
        if (hashPos != std::string_view::npos) {
            const std::string key{comp.substr(hashPos)};
            const auto it = reverseMap().find(key);
            if (it == reverseMap().end()) {
                TQ_FATAL_SRC("TqString", "String not in reverse hash map '" << key << "'");
            }
            if (p > 0 && result.empty()) result = text.substr(0, p);
            result += comp.substr(0, hashPos);
            result += it->second;
        } else if (!result.empty()) {
            result += comp;
        }
        if (dotPos == std::string::npos) break;
        // Separators are kept only once the result has started, because earlier separators arrive
        // in the verbatim copy of the preceding text.
        if (!result.empty()) result += dot;
        p = dotPos + dot.size();
    }
    return result.empty() ? text : result;
}
