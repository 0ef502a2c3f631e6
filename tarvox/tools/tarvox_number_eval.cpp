// Evaluates Verilog number literals with the compiler's number class, to try literals,
// operators and display formats from the command line:
//   tarvox_number_eval LITERAL [OP LITERAL] [FORMAT...]
//   tarvox_number_eval UNARY-OP LITERAL [FORMAT...]
// Prints the result's literal text, then one line per format ("%h", "%0d", ...).

#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "TqError.h"
#include "TqFileLine.h"
#include "TqNumber.h"

namespace {
using Binary = std::function<void(TqNumber&, const TqNumber&, const TqNumber&)>;
using Unary = std::function<void(TqNumber&, const TqNumber&)>;

// Pairs an operator's evaluating function with whether its result is a single bit; main reads
// oneBit to size the result to 1 instead of the expression width, and to leave such a result
// unsigned.
struct BinaryOp {
    Binary fn;
    bool oneBit;  // comparison: a one-bit result
};

// Built once, on the first call, and keyed by the operator word exactly as typed. Each lambda
// writes into d, which main has already sized and flagged. The signed variants are taken only when
// both operands are signed, so a signed and an unsigned operand take the unsigned path.
const std::map<std::string, BinaryOp>& binaryOps() {
    static const std::map<std::string, BinaryOp> table = {
        {"+", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opAdd(a, b); }, false}},
        {"-", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opSub(a, b); }, false}},
        {"*", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) {
                   // Both operands must be signed for the signed multiply; one unsigned operand
                   // makes the whole product unsigned.
                   a.isSigned() && b.isSigned() ? d.opMulS(a, b) : d.opMul(a, b);
               }, false}},
        {"/", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) {
                   a.isSigned() && b.isSigned() ? d.opDivS(a, b) : d.opDiv(a, b);
               }, false}},
        {"%", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) {
                   a.isSigned() && b.isSigned() ? d.opModDivS(a, b) : d.opModDiv(a, b);
               }, false}},
        {"**", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opPow(a, b, a.isSigned(), b.isSigned()); }, false}},
        {"&", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opAnd(a, b); }, false}},
        {"|", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opOr(a, b); }, false}},
        {"^", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opXor(a, b); }, false}},
        {"<<", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opShiftL(a, b); }, false}},
        {">>", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opShiftR(a, b); }, false}},
        {">>>", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) {
                     // Only the left operand's signedness picks the arithmetic shift; an unsigned
                     // left operand gets the same logical shift as ">>".
                     a.isSigned() ? d.opShiftRS(a, b, a.width()) : d.opShiftR(a, b);
                 }, false}},
        {"{}", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opConcat(a, b); }, false}},
        {"==", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opEq(a, b); }, true}},
        {"!=", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opNeq(a, b); }, true}},
        {"===", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opCaseEq(a, b); }, true}},
        {"!==", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opCaseNeq(a, b); }, true}},
        {"==?", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opWildEq(a, b); }, true}},
        {">", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) {
                   a.isSigned() && b.isSigned() ? d.opGtS(a, b) : d.opGt(a, b);
               }, true}},
        {"<", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) {
                   a.isSigned() && b.isSigned() ? d.opLtS(a, b) : d.opLt(a, b);
               }, true}},
        {">=", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) {
                    a.isSigned() && b.isSigned() ? d.opGteS(a, b) : d.opGte(a, b);
                }, true}},
        {"<=", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) {
                    a.isSigned() && b.isSigned() ? d.opLteS(a, b) : d.opLte(a, b);
                }, true}},
        {"&&", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opLogAnd(a, b); }, true}},
        {"||", {[](TqNumber& d, const TqNumber& a, const TqNumber& b) { d.opLogOr(a, b); }, true}},
    };
    return table;
}

// The bool plays the same part as BinaryOp::oneBit: true gives a one-bit unsigned result, false
// keeps the operand's width and signedness.
const std::map<std::string, std::pair<Unary, bool>>& unaryOps() {
    static const std::map<std::string, std::pair<Unary, bool>> table = {
        {"~", {[](TqNumber& d, const TqNumber& a) { d.opNot(a); }, false}},
        {"-", {[](TqNumber& d, const TqNumber& a) { d.opNegate(a); }, false}},
        {"!", {[](TqNumber& d, const TqNumber& a) { d.opLogNot(a); }, true}},
        {"&", {[](TqNumber& d, const TqNumber& a) { d.opRedAnd(a); }, true}},
        {"|", {[](TqNumber& d, const TqNumber& a) { d.opRedOr(a); }, true}},
        {"^", {[](TqNumber& d, const TqNumber& a) { d.opRedXor(a); }, true}},
        {"$clog2", {[](TqNumber& d, const TqNumber& a) { d.opCLog2(a); }, false}},
        {"$countones", {[](TqNumber& d, const TqNumber& a) { d.opCountOnes(a); }, false}},
    };
    return table;
}

// An operand widened to the expression width: sign-extended when the expression is signed.
TqNumber widened(FileLine* fl, const TqNumber& num, int width, bool isSigned) {
    // Starts as a zero of the expression width, so the copy below only has to fill it.
    TqNumber out{fl, width, 0};
    if (isSigned) {
        // Extends from the operand's own top bit, e.g. a signed 4'sh8 widened to 8 bits becomes
        // 8'shf8.
        out.opExtendS(num, num.width());
    } else {
        out.opAssign(num);
    }
    // Set last, so the operand carries the expression's signedness whatever the literal had; the
    // binary lambdas then read a.isSigned() and b.isSigned() on these widened copies to choose the
    // signed or unsigned variant.
    out.isSigned(isSigned);
    return out;
}

// Status 2 marks a command-line mistake, the same as an unknown operator or a bad format; errors
// reported by the number class give 1 instead.
int usage() {
    std::cerr << "usage: tarvox_number_eval LITERAL [OP LITERAL] [FORMAT...]\n"
                 "       tarvox_number_eval UNARY-OP LITERAL [FORMAT...]\n";
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    // Drops the program name, so args[0] is the first literal or unary operator.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    // The location that the number class attaches to any message about a literal or an operation.
    FileLine fl{"<command-line>"};
    fl.lineno(1);
    size_t next = 0;
    // A placeholder; every path below replaces it before it is printed.
    TqNumber result{&fl, 1, 0};
    // A literal never begins with an operator character, so the first word tells the form.
    const bool unary = args.size() >= 2 && unaryOps().count(args[0]);
    // The unary form needs at least two words, so a lone "-" is parsed as a literal and fails
    // there.
    if (unary) {
        const auto& [fn, oneBit] = unaryOps().at(args[0]);
        const TqNumber lhs = TqNumber::fromLiteral(&fl, args[1]);
        // One-bit operators give 1 bit; the others keep the operand's width, e.g. "- 8'sd5" yields
        // an 8-bit result that prints as 8'shfb.
        result = TqNumber{&fl, oneBit ? (args[0][0] == '$' ? 32 : 1) : lhs.width(), 0};
        result.isSigned(!oneBit && lhs.isSigned());
        fn(result, lhs);
        // next indexes the first word after the expression; every remaining word must be a format.
        next = 2;
    } else {
        const TqNumber lhs = TqNumber::fromLiteral(&fl, args[0]);
        result = lhs;
        next = 1;
        // With only two words, or a second word starting with '%', the expression is the bare
        // literal and the remaining words are formats.
        if (args.size() >= 3 && args[1][0] != '%') {
            const auto it = binaryOps().find(args[1]);
            if (it == binaryOps().end()) {
                std::cerr << "tarvox_number_eval: unknown operator '" << args[1] << "'\n";
                return 2;
            }
            const TqNumber rhs = TqNumber::fromLiteral(&fl, args[2]);
            // The expression is signed only when both literals are signed; one unsigned side makes
            // both widened operands unsigned.
            const bool isSigned = lhs.isSigned() && rhs.isSigned();
            // For these operators the result keeps the left operand's width and the right operand
            // is passed unchanged.
            const bool shift = args[1] == "<<" || args[1] == ">>" || args[1] == ">>>" || args[1] == "**";
            // E.g. "{}" of 8 and 4 bits gives 12, "<<" of 300'h1 by 9'd299 gives 300, and "+" of 8
            // and 4 bits gives 8.
            const int width = args[1] == "{}"   ? lhs.width() + rhs.width()
                              : shift           ? lhs.width()
                                                : std::max(lhs.width(), rhs.width());
            // Shifts, powers and concatenation take their operands as written; every other
            // operator works on copies widened to the common width.
            const bool keep = shift || args[1] == "{}";
            const TqNumber l = keep ? lhs : widened(&fl, lhs, width, isSigned);
            const TqNumber r = keep ? rhs : widened(&fl, rhs, width, isSigned);
            // Comparisons and logical operators get one bit whatever the operand width, e.g.
            // "4'b1x00 == 4'b0x00" prints 1'h0.
            result = TqNumber{&fl, it->second.oneBit ? 1 : width, 0};
            result.isSigned(!it->second.oneBit && (keep ? lhs.isSigned() : isSigned));
            it->second.fn(result, l, r);
            next = 3;
        }
    }
    // The literal text is printed before the formats are checked, so a bad format word still
    // leaves this line on stdout.
    std::cout << result.ascii() << "\n";
    for (; next < args.size(); ++next) {
        // A word counts as a format when its last character is a display format character; the
        // first one that is not ends the run with status 2.
        if (!TqNumber::isDisplayFormatChar(args[next].back())) {
            std::cerr << "tarvox_number_eval: not a format: '" << args[next] << "'\n";
            return 2;
        }
        std::cout << result.displayed(&fl, args[next], result.isSigned() ? '~' : '#') << "\n";
    }
    // Exits 1 when the number class reported an error, even though a result was printed; "4'hff"
    // prints 4'hf and exits 1.
    return TqError::errorCount() ? 1 : 0;
}
