// Name encodings: design names to C++ identifiers and back, and the user forms of names
// in messages, trace scopes and dumps.

#include "AstNodes.h"
#include "TqFile.h"
#include "TqString.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An escaped byte "__0XY" at pos, or -1.
int escapedByte(std::string_view name, size_t pos) {
    // The escape is "__0" followed by two hex digits of either case. Example: "__041" gives 4*16+1
    // = 65. The length test rejects an escape cut off at the end of the name.
    if (name.compare(pos, 3, "__0") != 0 || pos + 5 > name.size()) return -1;
    const int hi = hexValue(name[pos + 3]);
    const int lo = hexValue(name[pos + 4]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// One leading "TOP." is removed, and then one leading "TOP->" is removed as well.
void stripTop(std::string& out) {
    if (out.rfind("TOP.", 0) == 0) out.erase(0, 4);
    if (out.rfind("TOP->", 0) == 0) out.erase(0, 5);
}

}  // namespace

// Letters are kept, and digits are kept except in the first position. An underscore is kept, but
// one directly after it becomes __05F. Every other byte becomes __0 plus two lowercase hex digits.
// Example: "a__b" gives "a___05Fb" and "1x" gives "__031x". The encoded text then goes through
// HashedName, and its hashedName is returned.
std::string AstNode::encodeName(const std::string& name) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (std::isalpha(c) || (i > 0 && std::isdigit(c))) {
            out += static_cast<char>(c);
        } else if (c == '_') {
            out += '_';
            if (i + 1 < name.size() && name[i + 1] == '_') {
                out += "__05F";
                ++i;
            }
        } else {
            out += "__0";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    HashedName hashed{out};
    return hashed.hashedName();
}

std::string AstNode::encodeNumber(int64_t number) {
    // The magnitude is taken in unsigned arithmetic, so the most negative value still works.
    // Example: -5 gives "__02D5".
    if (number < 0) return "__02D" + std::to_string(uint64_t{0} - static_cast<uint64_t>(number));
    return std::to_string(number);
}

// "->" and __DOT__ become dots, __BRA__ and __KET__ become brackets, __PVT__ and __Tiftop are
// dropped, escapes are decoded, and __LIB__ discards everything built so far. Then TOP is
// stripped. Example: "TOP__DOT__a__BRA__3__KET__" becomes "TOP.a[3]" and then "a[3]".
std::string AstNode::prettyName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (size_t pos = 0; pos < name.size();) {
        if (name.compare(pos, 2, "->") == 0) {
            out += '.';
            pos += 2;
            continue;
        }
        if (name.compare(pos, 2, "__") == 0) {
            if (name.compare(pos, 7, "__BRA__") == 0) {
                out += '[';
                pos += 7;
                continue;
            }
            if (name.compare(pos, 7, "__KET__") == 0) {
                out += ']';
                pos += 7;
                continue;
            }
            if (name.compare(pos, 7, "__DOT__") == 0) {
                out += '.';
                pos += 7;
                continue;
            }
            if (name.compare(pos, 7, "__LIB__") == 0) {
                out.clear();
                pos += 7;
                continue;
            }
            if (name.compare(pos, 7, "__PVT__") == 0) {
                pos += 7;
                continue;
            }
            if (name.compare(pos, 8, "__Tiftop") == 0) {
                pos += 8;
                continue;
            }
            // An escape is tried only after the "__" test, so a lone "_0.." sequence is copied as
            // it is.
            const int byte = escapedByte(name, pos);
            if (byte >= 0) {
                out += static_cast<char>(byte);
                pos += 5;
                continue;
            }
        }
        out += name[pos++];
    }
    stripTop(out);
    return out;
}

std::string AstNode::prettyNameQ(const std::string& name) { return "'" + prettyName(name) + "'"; }

std::string AstNode::prettyTypeName() const {
    const std::string text = name();
    // A nameless node gives just its type name; otherwise the result is the type name followed by
    // the quoted pretty name.
    if (text.empty()) return typeName();
    return std::string{typeName()} + " '" + prettyName(text) + "'";
}

std::string AstNode::nameProtect() const { return IdProtector::protectIf(name(), protect()); }
std::string AstNode::origNameProtect() const { return IdProtector::protectIf(origName(), protect()); }

std::string AstNode::nameNoPrivate() const { return VString::replaceSubstr(name(), "__PVT__", ""); }

// After dehashing, both __DOT__ and dots become blanks before prettyName runs. Example:
// "a__DOT__b" gives "a b".
std::string AstNode::prettyNameWords(const std::string& name) {
    std::string text = NameDehasher::dehash(name);
    text = VString::replaceSubstr(text, "__DOT__", " ");
    text = VString::replaceSubstr(text, ".", " ");
    return prettyName(text);
}

// Dots, "->" and __DOT__ split the name into segments. A segment in which an escape decodes to a
// byte other than an underscore is written as an escaped identifier: a backslash is put at the
// segment's start and a blank after it. Example: "a__DOT__b__05Fc" gives "a.b_c" with no
// backslash, because __05F decodes to an underscore.
std::string AstNode::verilogName(const std::string& name) {
    std::string out;
    size_t segStart = 0;
    bool pending = false;
    auto closeSegment = [&] {
        if (pending) {
            out += ' ';
            out.insert(segStart, "\\");
        }
        pending = false;
    };
    // A leading __SYM__ is skipped.
    size_t pos = name.rfind("__SYM__", 0) == 0 ? 7 : 0;
    while (pos < name.size()) {
        if (name.compare(pos, 2, "->") == 0 || name[pos] == '.' || name.compare(pos, 7, "__DOT__") == 0) {
            // The step is 1 for '.', 2 for "->" (the only branch starting with '-'), and 7 for
            // __DOT__.
            pos += name[pos] == '.' ? 1 : (name[pos] == '-' ? 2 : 7);
            closeSegment();
            out += '.';
            segStart = out.size();
        } else if (name.compare(pos, 7, "__BRA__") == 0) {
            pos += 7;
            closeSegment();
            out += '[';
        } else if (name.compare(pos, 7, "__KET__") == 0) {
            pos += 7;
            out += ']';
            // After ']' a new segment begins, while __BRA__ only closes the one before it.
            segStart = out.size();
        } else if (name.compare(pos, 7, "__PVT__") == 0) {
            pos += 7;
        } else if (const int byte = escapedByte(name, pos); byte >= 0) {
            out += static_cast<char>(byte);
            if (byte != '_') pending = true;
            pos += 5;
        } else {
            out += name[pos++];
        }
    }
    closeSegment();
    stripTop(out);
    return out;
}

// Only __DOT__ becomes a dot, and only a leading "TOP." is removed; unlike stripTop, "TOP->"
// stays.
std::string AstNode::dedotTopName(const std::string& name) {
    std::string out = VString::replaceSubstr(name, "__DOT__", ".");
    if (out.rfind("TOP.", 0) == 0) out.erase(0, 4);
    return out;
}

// Only "this" as a whole word becomes tzSelf. Example: "this->a + mythis" gives "tzSelf->a +
// mythis".
std::string AstNode::selfPointerText(const std::string& text, bool replace) {
    if (!replace) return text;
    std::string out;
    for (size_t pos = 0; pos < text.size();) {
        if (text.compare(pos, 4, "this") == 0 && (pos == 0 || !isWordChar(text[pos - 1]))
            && (pos + 4 >= text.size() || !isWordChar(text[pos + 4]))) {
            out += "tzSelf";
            pos += 4;
        } else {
            out += text[pos++];
        }
    }
    return out;
}

std::string AstNode::selfPointerTextProtect(const std::string& text, bool replace, bool protect) {
    // Protection is applied to the words of the text after the replacement.
    return IdProtector::protectWordsIf(selfPointerText(text, replace), protect);
}
