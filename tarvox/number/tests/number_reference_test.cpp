// Every operator at widths 1 to 300 against results computed with Python's big integers
// (number_reference.py), four-state operands included.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "TqNumber.h"

namespace {
// Replays a table of operator cases and compares TqNumber's bit-by-bit result with the recorded
// one. Each line holds an operator name, a width, and operand and result bit strings written most
// significant bit first. fromBits and toBits convert between those strings and numbers. ops maps
// each name to a call that writes into a destination sized from the expected string.
TqNumber fromBits(const std::string& bits) {
    TqNumber num{nullptr, static_cast<int>(bits.size()), 0};
    for (size_t i = 0; i < bits.size(); ++i) num.setBit(static_cast<int>(bits.size() - 1 - i), bits[i]);
    return num;
}
std::string toBits(const TqNumber& num) {
    std::string out;
    for (int b = num.width() - 1; b >= 0; --b) out += num.bitIs(b);
    return out;
}

using Op = std::function<void(TqNumber&, const TqNumber&, const TqNumber&)>;
// Unary operators ignore the second operand, and shrs takes its sign width from the left operand's
// own width.
const std::map<std::string, Op>& ops() {
    static const std::map<std::string, Op> table = {
        {"add", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opAdd(a, b); }},
        {"sub", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opSub(a, b); }},
        {"neg", [](TqNumber& d, const TqNumber& a, const TqNumber&) { d.opNegate(a); }},
        {"mul", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opMul(a, b); }},
        {"muls", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opMulS(a, b); }},
        {"div", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opDiv(a, b); }},
        {"mod", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opModDiv(a, b); }},
        {"divs", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opDivS(a, b); }},
        {"mods", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opModDivS(a, b); }},
        {"and", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opAnd(a, b); }},
        {"or", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opOr(a, b); }},
        {"xor", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opXor(a, b); }},
        {"not", [](TqNumber& d, const TqNumber& a, const TqNumber&) { d.opNot(a); }},
        {"eq", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opEq(a, b); }},
        {"gt", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opGt(a, b); }},
        {"gts", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opGtS(a, b); }},
        {"shl", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opShiftL(a, b); }},
        {"shr", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opShiftR(a, b); }},
        {"shrs", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opShiftRS(a, b, a.width()); }},
        {"pow", [](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opPow(a, b); }},
    };
    return table;
}
}  // namespace

TEST(NumberReference, OperatorsAgreeWithBigIntegers) {
    // NUMBER_CASES names the case file; if it cannot be opened the test stops at once.
    std::ifstream in{NUMBER_CASES};
    ASSERT_TRUE(in) << "missing " << NUMBER_CASES;
    std::string line;
    std::map<std::string, int> checked;
    std::map<int, int> widths;
    int failures = 0;
    while (std::getline(in, line)) {
        std::istringstream fields{line};
        std::string op, lhs, rhs, expected;
        int width = 0;
        fields >> op >> width >> lhs >> rhs >> expected;
        ASSERT_TRUE(ops().count(op)) << "unknown operator " << op;
        const TqNumber a = fromBits(lhs);
        const TqNumber b = fromBits(rhs);
        // The destination width is taken from the expected string, so the table fixes each
        // result's width.
        TqNumber result{nullptr, static_cast<int>(expected.size()), 0};
        ops().at(op)(result, a, b);
        const std::string got = toBits(result);
        // Every mismatch is counted, but only the first 19 are reported in detail.
        if (got != expected && ++failures < 20) {
            ADD_FAILURE() << op << " at width " << width << "\n lhs " << lhs << "\n rhs " << rhs << "\n expected "
                          << expected << "\n got      " << got;
        }
        ++checked[op];
        ++widths[width];
    }
    EXPECT_EQ(failures, 0);
    // The table must also cover every operator in ops and hold more than 300 cases at each listed
    // width.
    EXPECT_EQ(checked.size(), ops().size());
    for (const int w : {1, 32, 64, 128, 129, 300}) EXPECT_GT(widths[w], 300) << "width " << w;
}
