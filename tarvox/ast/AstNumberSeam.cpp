// Text and hash of the stand-in constant value.

#include "AstNumberSeam.h"

#include <sstream>

std::string TqNumberSeam::ascii() const {
    if (m_isString) return "\"" + m_text + "\"";
    std::ostringstream os;
    // Width in decimal, then the value in lowercase hex without leading zeros: width 8, signed,
    // value 255 gives 8'shff.
    os << m_width << "'" << (m_signed ? "sh" : "h") << std::hex << m_value;
    return os.str();
}

TqHash TqNumberSeam::toHash() const {
    TqHash hash{static_cast<uint32_t>(m_width)};
    if (m_isString) {
        hash += TqHash{m_text};
    } else if (m_width > 0) {
        // One 32-bit word for widths up to 32; wider values also add their upper 32 bits.
        hash += static_cast<uint32_t>(m_value);
        if (m_width > 32) hash += static_cast<uint32_t>(m_value >> 32);
    }
    return hash;
}
