// Pattern text of expressions: operator structure to a depth, with constants and widths
// replaced by letters given in order of first appearance.

#include <deque>
#include <map>
#include <sstream>

#include "AstGlobal.h"
#include "AstNodes.h"

namespace {

// Writes n in base 26 with the least significant letter first, so 0 gives "a", 25 gives "z", 26
// gives "ab" and 27 gives "bb".
std::string letterCode(size_t n, char base) {
    std::string out;
    while (true) {
        out += static_cast<char>(base + n % 26);
        if (n <= 25) break;
        n /= 26;
    }
    return out;
}

class PatternPrinter final {
public:
    std::string text(const AstNode* nodep, int depth) {
        print(nodep, depth);
        return m_os.str();
    }

private:
    // Returns the letters already given to key, or gives the next ones, numbered by how many keys
    // the map already holds: the first new key gets "a" (or "A"), the second "b".
    template <typename Key>
    std::string code(std::map<Key, std::string>& map, const Key& key, char base) {
        const auto found = map.find(key);
        if (found != map.end()) return found->second;
        const std::string letters = letterCode(map.size(), base);
        map.emplace(key, letters);
        return letters;
    }
    // Widths up to 64 and wider ones draw from separate maps, so when 32 and then 128 are seen
    // first they print as "a" and "A".
    std::string widthCode(int width) {
        if (width == 1) return "1";
        return width <= 64 ? code(m_narrow, width, 'a') : code(m_wide, width, 'A');
    }
    // A tree of operators is printed with a stack of what remains to be written.
    void print(const AstNode* rootp, int rootDepth) {
        // An item either writes a node or, when text is set, writes that fixed text.
        struct Item {
            const AstNode* nodep;
            int depth;
            const char* text;  // a fixed text to write instead of a node
        };
        // The stack pops last-pushed first, so each item must be pushed after everything that is
        // written after it.
        TNWalkStack<Item> stack;
        stack.push(Item{rootp, rootDepth, nullptr});
        while (!stack.empty()) {
            const Item item = stack.pop();
            if (item.text) {
                m_os << item.text;
                continue;
            }
            const AstNode* const nodep = item.nodep;
            // Zero and all-ones print by name; any other value gets letters keyed by its text, so
            // equal constants share a letter.
            if (const AstConst* const constp = TN_CAST<AstConst>(nodep)) {
                const TqNumber& num = constp->num();
                if (num.isEqZero()) {
                    m_os << "(CONST ZERO)";
                } else if (num.isEqAllOnes()) {
                    m_os << "(CONST ONES)";
                } else {
                    m_os << "(CONST #" << code(m_consts, num.ascii(false, false), 'A') << ")";
                }
                m_os << typeCode(nodep);
                continue;
            }
            // The table holds a shape for each of the four operand slots: 1 prints the operand, 3
            // prints it or " nil" when absent, 2 prints the whole sibling list in brackets, and
            // any other shape skips the slot.
            const TNOperandInfo& info = tnOperandTable[static_cast<int>(nodep->type())];
            const bool anyOperand = info.shapes[0] || info.shapes[1] || info.shapes[2] || info.shapes[3];
            // A node with no operand slot prints in full at any depth.
            if (!anyOperand) {
                m_os << "(" << nodep->typeName() << ")" << typeCode(nodep);
                continue;
            }
            // Below the requested depth an operator is replaced by "_" and keeps only its type
            // code.
            if (item.depth == 0) {
                m_os << "_" << typeCode(nodep);
                continue;
            }
            m_os << "(" << nodep->typeName();
            // Pushed last-first: the closing text with the type code, then the operands.
            m_pending.push_back(")" + typeCode(nodep));
            stack.push(Item{nullptr, 0, m_pending.back().c_str()});
            // Slots are pushed from 4 down to 1, each operand before its leading space, so a
            // two-operand node at depth 1 writes "(Name x y):c" with slot 1 first.
            for (int n = 4; n >= 1; --n) {
                const AstNode* const opp = nodep->opNp(n);
                switch (info.shapes[n - 1]) {
                case 1: stack.push(Item{opp, item.depth - 1, nullptr}); stack.push(Item{nullptr, 0, " "}); break;
                case 3:
                    if (opp) {
                        stack.push(Item{opp, item.depth - 1, nullptr});
                        stack.push(Item{nullptr, 0, " "});
                    } else {
                        stack.push(Item{nullptr, 0, " nil"});
                    }
                    break;
                // A list writes " [m1, m2, m3]"; members are pushed from the back so they come out
                // in list order.
                case 2: {
                    stack.push(Item{nullptr, 0, "]"});
                    std::vector<const AstNode*> members;
                    for (const AstNode* p = opp; p; p = p->nextp()) members.push_back(p);
                    for (size_t i = members.size(); i-- > 0;) {
                        stack.push(Item{members[i], item.depth - 1, nullptr});
                        if (i) stack.push(Item{nullptr, 0, ", "});
                    }
                    stack.push(Item{nullptr, 0, " ["});
                    break;
                }
                default: break;
                }
            }
        }
    }
    // References and enums are skipped down to the underlying type; with none left the code is
    // ":?".
    std::string typeCode(const AstNode* nodep) {
        const AstNodeDType* typep = nodep->dtypep();
        if (typep) typep = typep->skipAllRefp();
        while (const AstEnumDType* const enump = TN_CAST<AstEnumDType>(typep)) {
            typep = enump->childDTypep() ? enump->childDTypep()->skipAllRefp() : nullptr;
        }
        if (!typep) return ":?";
        const AstBasicDType* const basicp = TN_CAST<AstBasicDType>(typep);
        // Strings and the array kinds print their own short type text instead of width letters.
        const bool compound = (basicp && basicp->keyword() == TBasicKeyword::STRING) || TN_IS(typep, QueueDType)
                              || TN_IS(typep, DynArrayDType) || TN_IS(typep, AssocArrayDType)
                              || TN_IS(typep, WildcardArrayDType) || TN_IS(typep, UnpackArrayDType);
        if (compound) {
            std::ostringstream os;
            typep->dumpShortText(os);
            return ":" + os.str();
        }
        // A 1-bit value is always ":1", without a minimum width.
        std::string out = ":" + widthCode(typep->width());
        // With the minimum width enabled, a 32-bit value whose minimum is 8 reads ":a/b" when
        // those widths appear in that order.
        if (m_printWidthMin && typep->width() != 1) out += "/" + widthCode(typep->widthMin());
        return out;
    }

    std::ostringstream m_os;
    std::map<std::string, std::string> m_consts;
    std::map<int, std::string> m_narrow;
    std::map<int, std::string> m_wide;
    std::deque<std::string> m_pending;  // closing texts; a deque keeps them in place
    const bool m_printWidthMin = tqAstGlobal.widthMinUsage != TWidthMinUsage::WIDTH_EQUALS_MIN;
};

}  // namespace

// Each call uses a new printer, so letter codes restart at "a" and "A" and only compare within one
// pattern.
std::string AstNode::patternString(const AstNode* nodep, int depth) {
    PatternPrinter printer;
    return printer.text(nodep, depth);
}
