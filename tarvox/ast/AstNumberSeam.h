#pragma once
// The value of a constant node until the arbitrary-width four-state number class exists:
// a two-state value of up to 64 bits, or a string. It offers the few operations the tree
// core needs (text, hash, exact equality); the number class replaces it wholesale.

#include <cstdint>
#include <string>

#include "TqHash.h"

class TqNumberSeam final {
public:
    TqNumberSeam() = default;
    TqNumberSeam(int width, uint64_t value, bool isSigned = false)
        : m_width{width}, m_signed{isSigned}, m_value{width >= 64 ? value : value & ((uint64_t{1} << width) - 1)} {}
    explicit TqNumberSeam(const std::string& text) : m_width{static_cast<int>(text.size() * 8)}, m_isString{true}, m_text{text} {}

    int width() const { return m_width; }
    bool isSigned() const { return m_signed; }
    bool isString() const { return m_isString; }
    uint64_t value() const { return m_value; }
    const std::string& text() const { return m_text; }
    bool isEqZero() const { return m_isString ? m_text.empty() : m_value == 0; }
    // Verilog-like text: "32'h5", "1'sh1", or the quoted string.
    std::string ascii() const;
    // The width first, then the value words from the least significant one.
    TqHash toHash() const;
    bool operator==(const TqNumberSeam& other) const = default;

private:
    int m_width = 32;
    bool m_signed = false;
    bool m_isString = false;
    uint64_t m_value = 0;
    std::string m_text;
};
