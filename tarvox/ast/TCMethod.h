#pragma once
// Built-in methods of run-time containers and objects, named by an enumerator instead of
// a text in the method-call node.

#include <cstdint>
#include <string_view>

class TCMethod final {
public:
    enum en : uint32_t {
#define TQ_METHOD(id, value, name, pure) id = value,
#include "TCMethod.def"
#undef TQ_METHOD
    };
    struct Item {
        uint32_t value;
        const char* name;
        bool pure;
    };
    static const Item s_itemData[];

    en m_e = NONE;
    constexpr TCMethod() = default;
    constexpr TCMethod(en e) : m_e{e} {}  // NOLINT: enumerators convert implicitly
    constexpr operator en() const { return m_e; }
    const char* name() const { return s_itemData[m_e].name; }
    bool isPure() const { return s_itemData[m_e].pure; }
    // The first method of that name; an unknown name is an internal error.
    static TCMethod fromName(std::string_view name);
    // Checks that the rows of the table stand in enumerator order.
    static void selfTest();
};
