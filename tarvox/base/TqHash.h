#pragma once
// 32-bit hash values with their text form, and generators of clash-free names.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

class TqHash final {
public:
    TqHash() = default;
    explicit TqHash(uint32_t value) : m_value{value} {}
    explicit TqHash(uint64_t value);
    explicit TqHash(int64_t value) : TqHash{static_cast<uint64_t>(value)} {}
    explicit TqHash(const void* pointer) : TqHash{static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer))} {}
    explicit TqHash(std::string_view text);

    uint32_t value() const { return m_value; }
    std::string toString() const;
    TqHash& operator+=(const TqHash& other) { return *this += other.m_value; }
    TqHash& operator+=(uint32_t value) {
        m_value ^= (m_value << 6) + value + (m_value >> 2) + 0x9e3779b9u;
        return *this;
    }
    bool operator==(const TqHash& other) const = default;

private:
    uint32_t m_value = 0;
};

// Writes the text form; the stream's formatting is left as it was.
std::ostream& operator<<(std::ostream& os, const TqHash& hash);

class TqUniqueNames final {
public:
    TqUniqueNames() = default;
    TqUniqueNames(const std::string& prefix, bool numbered);
    std::string get(const std::string& key);
    // A name keyed by a hash value (a node's structural hash); no hash gives the empty key.
    std::string getForHash(const TqHash* hashp) { return get(hashp ? hashp->toString() : std::string{}); }

private:
    std::string m_prefix;
    std::map<std::string, uint32_t> m_counters;
    bool m_numbered = false;
};
