/*
 * VString is a set of stateless static routines, while the other classes keep state between calls.
 * THashSha256 is fed by any mix of insert and insertFile calls. finalize and the digest methods
 * then turn that input into the hash in one of four forms. The state words, pending bytes, byte
 * total and finalized flag carry the hash between those calls. SpellCheck collects candidates with
 * pushCandidate, and bestCandidate ranks them using editDistance and cutoffDistance. HashedName
 * keeps a name beside its hashed form, and NameDehasher's record and dehash share the one map that
 * reverseMap returns.
 */
#pragma once
// Text helpers, SHA-256, spelling suggestions and the hashing of over-long names.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class VString final {
public:
    static std::string toLower(std::string_view text);
    static std::string toUpper(std::string_view text);
    static std::string quoteAny(std::string_view text, char c, char escape);
    static std::string unescapePercent(std::string_view text);
    static std::string quoteStringLiteral(std::string_view text);
    static std::string escapeForPath(std::string_view path);
    // Besides the returned text, a description of any problem goes into errMsg, so callers must
    // check that string too.
    static std::string unquoteStringLiteral(std::string_view text, std::string& errMsg);
    static std::string spaceUnprintable(std::string_view text);
    static std::string removeWhitespace(std::string_view text);
    static std::string tidyLineBreaks(std::string_view text);
    static bool isIdentifier(std::string_view text);
    static bool isWhitespace(std::string_view text);
    static size_t firstNonSpaceColumn(std::string_view text);
    // successp may stay null when the caller does not need to know whether the text parsed.
    static double parseDouble(std::string_view text, bool* successp = nullptr);
    static std::string replaceSubstr(std::string_view text, std::string_view from, std::string_view to);
    static std::string replaceWord(std::string_view text, std::string_view from, std::string_view to);
    static bool endsWith(std::string_view text, std::string_view suffix);
    static std::string joinNonEmpty(std::string_view a, std::string_view sep, std::string_view b);
    static bool matchWildcard(std::string_view text, std::string_view pattern);
    static std::string aOrAn(const char* word);
    static uint64_t murmurHash64(std::string_view text, uint64_t seed = 0);
    // Percent-encodes what may not stand bare in a URI path (RFC 3986 unreserved and '/').
    static std::string percentEncodePath(std::string_view path);
    static void selfTest();
};

// SHA-256 over a message that arrives in pieces.
class THashSha256 final {
public:
    THashSha256();
    explicit THashSha256(std::string_view text);
    void insert(const void* datap, size_t length);
    // Text goes through the byte overload, so strings and raw buffers extend the same running
    // hash.
    void insert(std::string_view text) { insert(text.data(), text.size()); }
    void insertFile(const std::string& filename);
    void finalize();
    std::string digestBinary();
    std::string digestHex();
    std::string digestSymbol();
    uint64_t digestUInt64();
    static void selfTest();
    // Whether the processor's SHA instructions may be used (where present); tests turn it
    // off to check the portable rounds.
    static bool hardwareAllowed;

private:
    void compress(const uint8_t* blocksp, size_t blocks);
    // The eight 32-bit words of SHA-256's working hash value, which compress advances block by
    // block.
    uint32_t state[8];
    std::string pending;
    uint64_t total = 0;
    bool finalized = false;
};

class SpellCheck final {
public:
    void pushCandidate(std::string_view text) { candidates.emplace_back(text); }
    std::string bestCandidate(const std::string& goal, uint32_t& distance) const;
    // Convenience form that throws away the distance of the chosen candidate.
    std::string bestCandidate(const std::string& goal) const {
        uint32_t distance;
        return bestCandidate(goal, distance);
    }
    static uint32_t cutoffDistance(size_t goalLen, size_t candLen);
    static uint32_t editDistance(std::string_view s, std::string_view t);
    static void selfTest();

private:
    // Kept in push order; emplace_back adds duplicates again rather than merging them.
    std::vector<std::string> candidates;
};

class HashedName final {
public:
    static constexpr size_t minLength = 32;
    // Static and writable, so one setting governs every HashedName in the process.
    static size_t maxLength;  // names this long or longer are hashed; 0 = never

    explicit HashedName(std::string_view name) : name{name} {}
    const std::string& hashedName();

private:
    std::string name;
    std::string hashed;
};

class NameDehasher final {
public:
    static std::string dehash(const std::string& text);
    static void record(const std::string& suffix, const std::string& original);

private:
    // The one map shared by record and dehash, keyed by suffix; being a std::map, it holds one
    // original per suffix.
    static std::map<std::string, std::string>& reverseMap();
};
