// Hash values and unique names.

#include "TqHash.h"

#include "TqError.h"
#include "TqString.h"

// The low 32 bits seed the value and the high 32 bits are mixed in with operator+=, so a change in
// the top half still changes the result.
TqHash::TqHash(uint64_t value) : m_value{static_cast<uint32_t>(value)} {
    *this += static_cast<uint32_t>(value >> 32);
}

TqHash::TqHash(std::string_view text)
    : m_value{static_cast<uint32_t>(VString::murmurHash64(text, 0xc70f6907ULL))} {}

// Produces 'h' followed by eight lowercase hex digits, zero-padded and most significant first; for
// example, 255 becomes "h000000ff".
std::string TqHash::toString() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "h";
    for (int shift = 28; shift >= 0; shift -= 4) out += digits[(m_value >> shift) & 15];
    return out;
}

std::ostream& operator<<(std::ostream& os, const TqHash& hash) { return os << hash.toString(); }

TqUniqueNames::TqUniqueNames(const std::string& prefix, bool numbered)
    : m_prefix{prefix}, m_numbered{numbered} {
    if (!prefix.empty()) {
        // An empty prefix is allowed. get() adds "_" after the prefix itself, which is why the
        // prefix must not end with '_'.
        if (prefix.compare(0, 3, "__T") != 0 || prefix.size() < 3) {
            TQ_FATAL_SRC("TqUniqueNames", "Prefix must start with '__T'");
        }
        if (prefix.back() == '_') TQ_FATAL_SRC("TqUniqueNames", "Prefix must not end with '_'");
    }
}

std::string TqUniqueNames::get(const std::string& key) {
    // Numbered mode always appends a per-key count: with prefix "__Tx" and key "a", calls give
    // "__Tx_a__0", then "__Tx_a__1".
    if (m_numbered) {
        const uint32_t n = m_counters[key]++;
        return (m_prefix.empty() ? std::string{} : m_prefix + "_") + key + "__" + std::to_string(n);
    }
    // Unnumbered mode ignores the prefix. The first "a" comes back bare, and the next one retries
    // as "a__0"; the recursion continues if that name was already taken.
    const auto it = m_counters.find(key);
    if (it == m_counters.end()) {
        m_counters.emplace(key, 0);
        return key;
    }
    const uint32_t n = it->second++;
    return get(key + "__" + std::to_string(n));
}

