// Representation, conversions and the operator families of numbers on the cases where
// four-state rules, signs and extension decide the answer.

#include <gtest/gtest.h>

#include <cmath>

#include "TqFileLine.h"
#include "TqNumber.h"

namespace {
// Exercises TqNumber's storage, conversions and operators on chosen cases whose answers depend on
// x/z bits, signedness, extension, truncation and the global settings. Each operator writes into a
// destination whose width fixes the result width, and tests reuse one destination across calls.
// The fixture resets TqNumber::settings() around each test, so a test may change xsRemoved,
// xAssign or replicationLimit partway through. The helpers build literals without a FileLine that
// fail on any stderr output, plain-width values, strings and doubles.
class NumberOps : public ::testing::Test {
protected:
    void SetUp() override { TqNumber::settings() = TqNumberSettings{}; }
    void TearDown() override { TqNumber::settings() = TqNumberSettings{}; }
    static TqNumber L(const char* text) {
        ::testing::internal::CaptureStderr();
        TqNumber num = TqNumber::fromLiteral(nullptr, text);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "") << text;
        return num;
    }
    static TqNumber W(int width, uint32_t value = 0) { return TqNumber{nullptr, width, value}; }
    static TqNumber S(const char* text) { return TqNumber::makeString(nullptr, text); }
    static TqNumber D(double value) { return TqNumber::makeDouble(nullptr, value); }
    static std::string A(const TqNumber& num) { return num.ascii(); }
};
}  // namespace

TEST_F(NumberOps, StorageAndSetters) {
    // Width 0 is stored as an unsized 1-bit number, so 5 keeps only its low bit, 1; likewise 0x1FF
    // in 8 bits keeps 0xFF.
    const TqNumber zeroWidth{nullptr, 0, 5, true};
    EXPECT_EQ(zeroWidth.width(), 1);
    EXPECT_FALSE(zeroWidth.sized());
    EXPECT_EQ(zeroWidth.word(0).value, 1U);
    EXPECT_EQ(W(8, 0x1FF).word(0).value, 0xFFU);
    TqNumber wide = L("200'h1234_5678_9abc_def0_1111_2222_3333_4444");
    wide.width(40);
    wide.opCleanThis();
    EXPECT_EQ(A(wide), "40'h2233334444");
    TqNumber x70 = W(70);
    x70.setSingleBit('x');
    EXPECT_EQ(x70.bitIs(0), 'x');
    EXPECT_EQ(x70.countX(0, 70), 1);
    TqNumber str = S("abc");
    str.setBit(5, '1');  // at or above the width: ignored, no guard
    TqNumber top1 = L("4'b1000");
    // Bit 7 lies above the 4-bit width; it is expected to read as 0 for 4'b1000 but not for
    // 4'bz000.
    EXPECT_TRUE(top1.bitIs0(7));
    EXPECT_FALSE(L("4'bz000").bitIs0(7));
    EXPECT_EQ(L("4'b10x1").isCaseEq(L("4'b10x1")), true);
    // Case equality also needs equal widths: these two hold the same bits after zero extension yet
    // compare unequal.
    EXPECT_EQ(L("4'b10x1").isCaseEq(L("5'b010x1")), false);
    TqNumber mask = W(16);
    // Sets 4 bits starting at bit 2: 0b111100 = 0x3c.
    mask.setMask(4, 2);
    EXPECT_EQ(A(mask), "16'h3c");
}

TEST_F(NumberOps, Conversions) {
    TqNumber s8 = L("8'sh80");
    // toSInt follows the signed flag and width: 8'sh80 is -128, 8'h80 is 128, and 40'sh80 is 128
    // because its sign bit is bit 39. toSQuad gives -1 even for the unsigned 8'hFF.
    EXPECT_EQ(s8.toSInt(), -128);
    EXPECT_EQ(L("8'h80").toSInt(), 128);
    EXPECT_EQ(L("40'sh80").toSInt(), 128);
    EXPECT_EQ(L("8'hFF").toSQuad(), -1);
    EXPECT_EQ(L("24'h410042").toString(), "AB");
    EXPECT_EQ(W(32, 5).widthToFit(), 3);
    EXPECT_EQ(W(32, 0).widthToFit(), 1);
    // An x top bit makes all 8 bits count, whereas 5 fits in 3 bits (101) and 0 still takes 1.
    EXPECT_EQ(L("8'bx000_0000").widthToFit(), 8);
    EXPECT_EQ(L("8'b0010_1000").leastSetBitP1(), 4);
    EXPECT_TRUE(L("8'h0F").isEqAllOnes(4));
    EXPECT_FALSE(L("8'h0F").isEqAllOnes());
    // Counts bits equal to any of the three 1-bit values: three 1s and three 0s make 6, and x and
    // z are left out.
    EXPECT_EQ(L("8'b0101_1x0z").countBitsLike3(W(1, 1), W(1, 1), W(1, 0)), 6);
    TqNumber four = W(4);
    four.opAssign(L("8'hFF"));
    EXPECT_EQ(A(four), "4'hf");
    TqNumber eight = W(8);
    eight.opAssign(L("4'bx1z0"));
    EXPECT_EQ(A(eight), "8'bx1z0");
    const TqNumber forty = L("40'h1_0000_0005");
    ::testing::internal::CaptureStderr();
    // Only the low 32 bits, 5, come back, with a warning.
    EXPECT_EQ(forty.toUInt(), 5U);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Value too wide for 32-bits expected in this context"),
              std::string::npos);
    EXPECT_TRUE(L("4'b1000").keyLess(L("4'b0001")) != L("4'b0001").keyLess(L("4'b1000")));
}

TEST_F(NumberOps, WorkedArithmetic) {
    TqNumber r8 = W(8);
    // 200 + 100 = 300 wraps in 8 bits to 300 - 256 = 44 = 0x2c. Division by zero gives all x
    // unless xsRemoved is set; then xAssign picks the fill, all ones for "1" and zero for
    // "unique".
    EXPECT_EQ(A(r8.opAdd(L("8'd200"), L("8'd100"))), "8'h2c");
    EXPECT_EQ(A(r8.opDiv(L("8'h07"), L("8'h00"))), "8'bxxxxxxxx");
    TqNumber::settings().xsRemoved = true;
    TqNumber::settings().xAssign = "1";
    EXPECT_EQ(A(r8.opDiv(L("8'h07"), L("8'h00"))), "8'hff");
    TqNumber::settings().xAssign = "unique";
    EXPECT_EQ(A(r8.opDiv(L("8'h07"), L("8'h00"))), "8'h0");
    TqNumber::settings() = TqNumberSettings{};
    // Signed -128 / -1 overflows 8 bits and wraps back to 0x80; -2 * -3 = 6.
    EXPECT_EQ(A(r8.opDivS(L("8'h80"), L("8'hFF"))), "8'h80");
    EXPECT_EQ(A(r8.opMulS(L("8'hFE"), L("8'hFD"))), "8'h6");
    TqNumber r128 = W(128);
    EXPECT_EQ(A(r128.opDiv(L("128'h7FFF_8000_0000_0000_0000_0000_0000_0000"), L("128'h8000_0000_0000_0000_0000_0001"))),
              "128'hfffeffff");
    EXPECT_EQ(A(r128.opModDiv(L("128'h7FFF_8000_0000_0000_0000_0000_0000_0000"), L("128'h8000_0000_0000_0000_0000_0001"))),
              "128'h7fffffffffffffff00010001");
    EXPECT_EQ(A(r128.opDiv(L("128'h10_0000_0000_0000_0000_0000_0007"), L("128'd10"))),
              "128'h199999999999999999999999a");
    TqNumber r16 = W(16);
    EXPECT_EQ(A(r16.opPow(W(16, 2), W(16, 10))), "16'h400");
    TqNumber one = W(8);
    TqNumber minus1 = L("8'shFF");
    // The last two flags mark the operands signed: 0 to a negative power is all x, (-1)^-1 is -1,
    // (-1)^-2 is 1, and 2^-1 truncates to 0.
    EXPECT_EQ(A(one.opPow(W(8, 0), minus1, false, true)), "8'bxxxxxxxx");
    EXPECT_EQ(A(one.opPow(minus1, minus1, true, true)), "8'hff");
    EXPECT_EQ(A(one.opPow(minus1, L("8'shFE"), true, true)), "8'h1");
    EXPECT_EQ(A(one.opPow(W(8, 2), minus1, false, true)), "8'h0");
    TqNumber real = W(64);
    // An x bit converts as 0, so 8'b1x00_0001 reads as 0b10000001 = 129.
    EXPECT_EQ(real.opIToRD(L("8'hFF"), true).toDouble(), -1.0);
    EXPECT_EQ(real.opIToRD(L("8'b1x00_0001")).toDouble(), 129.0);
    EXPECT_EQ(real.opIToRD(L("70'h20_0000_0000_0000_0000")).toDouble(), std::ldexp(1.0, 69));
}

TEST_F(NumberOps, FourStateComparisonsAndLogic) {
    struct Case {
        const char* op;
        const char* lhs;
        const char* rhs;
        char expected;
    };
    // A definite mismatching bit decides eq even beside x, while a mismatch hidden under x gives
    // x. Narrower operands are zero-extended first. In wildeq, x or z in the right operand matches
    // anything. A 0 decides a reduction-and, and a 1 decides a logical or, despite x.
    const Case cases[] = {
        {"eq", "4'b1x00", "4'b0x00", '0'}, {"eq", "4'b1x00", "4'b1000", 'x'}, {"eq", "3'b101", "5'b00101", '1'},
        {"eq", "2'bx1", "4'b0001", 'x'},   {"neq", "4'b1x00", "4'b0x00", '1'}, {"neq", "3'b101", "5'b00101", '0'},
        {"caseneq", "4'b10xz", "4'b10xz", '0'}, {"caseneq", "4'b10xz", "4'b10zx", '1'},
        {"caseneq", "2'bx1", "4'b00x1", '0'}, {"caseneq", "2'bx1", "4'bxxx1", '1'},
        {"wildeq", "4'b1011", "4'b1x1z", '1'}, {"wildeq", "4'bx010", "4'b0011", '0'}, {"wildeq", "4'b101x", "4'b0011", 'x'},
        {"gt", "4'b1000", "4'b0111", '1'}, {"gt", "4'b0x11", "4'b0100", 'x'}, {"gt", "4'b10x0", "4'b0111", '1'},
        {"gt", "4'b0101", "4'b0101", '0'}, {"gts", "4'b1111", "4'b0001", '0'}, {"gts", "4'b0001", "4'b1000", '1'},
        {"gts", "4'bx000", "4'b0000", 'x'}, {"gte", "4'b0101", "4'b0101", '1'}, {"gte", "4'b0x01", "4'b0101", 'x'},
        {"logand", "4'b0000", "4'bxxxx", '0'}, {"logor", "4'b0x00", "4'b0000", 'x'}, {"logor", "4'b0x10", "4'b0000", '1'},
        {"logif", "1'b0", "1'bx", '1'}, {"logeq", "1'b1", "1'b1", '1'},
        {"redand", "4'b1x11", "1'b0", 'x'}, {"redand", "4'b1x01", "1'b0", '0'}, {"redxor", "4'b1011", "1'b0", '1'},
        {"redor", "4'b0z00", "1'b0", 'x'}, {"onehot", "4'b0100", "1'b0", '1'}, {"onehot0", "4'b0000", "1'b0", '1'},
    };
    // Unary operators read only the left operand, and every result is judged by bit 0 of a 1-bit
    // destination.
    for (const Case& c : cases) {
        const TqNumber lhs = L(c.lhs);
        const TqNumber rhs = L(c.rhs);
        TqNumber out = W(1);
        const std::string op = c.op;
        if (op == "eq") out.opEq(lhs, rhs);
        if (op == "neq") out.opNeq(lhs, rhs);
        if (op == "caseneq") out.opCaseNeq(lhs, rhs);
        if (op == "wildeq") out.opWildEq(lhs, rhs);
        if (op == "gt") out.opGt(lhs, rhs);
        if (op == "gts") out.opGtS(lhs, rhs);
        if (op == "gte") out.opGte(lhs, rhs);
        if (op == "logand") out.opLogAnd(lhs, rhs);
        if (op == "logor") out.opLogOr(lhs, rhs);
        if (op == "logif") out.opLogIf(lhs, rhs);
        if (op == "logeq") out.opLogEq(lhs, rhs);
        if (op == "redand") out.opRedAnd(lhs);
        if (op == "redxor") out.opRedXor(lhs);
        if (op == "redor") out.opRedOr(lhs);
        if (op == "onehot") out.opOneHot(lhs);
        if (op == "onehot0") out.opOneHot0(lhs);
        EXPECT_EQ(out.bitIs(0), c.expected) << c.op << "(" << c.lhs << ", " << c.rhs << ")";
    }
}

TEST_F(NumberOps, SelectsConcatsShiftsAndExtension) {
    TqNumber r4 = W(4);
    // 8'hA5 is 1010_0101, so bits 5 down to 2 are 1001 = 9; bits 9 and 8 lie outside the source
    // and read x, or 0 once xsRemoved is set.
    EXPECT_EQ(A(r4.opSel(L("8'hA5"), 5, 2)), "4'h9");
    EXPECT_EQ(A(r4.opSel(L("8'hA5"), 9, 6)), "4'bxx10");
    TqNumber::settings().xsRemoved = true;
    EXPECT_EQ(A(r4.opSel(L("8'hA5"), 9, 6)), "4'h2");
    TqNumber::settings().xsRemoved = false;
    TqNumber into = L("8'hFF");
    // 2'b1z is written from bit 3 over 2 bits: its low z lands on bit 3 and its 1 on bit 4.
    into.opSelInto(L("2'b1z"), 3, 2);
    EXPECT_EQ(A(into), "8'b1111z111");
    TqNumber r6 = W(6);
    EXPECT_EQ(A(r6.opConcat(L("4'b10x1"), L("2'b0z"))), "6'b10x10z");
    EXPECT_EQ(A(r6.opRepl(L("2'b01"), 3U)), "6'h15");
    TqNumber r8 = W(8);
    // The 2-bit slices swap order: 11 00 10 10 becomes 10 10 00 11 = 0xa3.
    EXPECT_EQ(A(r8.opStreamL(L("8'b1100_1010"), W(32, 2))), "8'ha3");
    // Only the low 3 bits, x10, are kept, and their top bit, x, fills bits 3 to 7.
    EXPECT_EQ(A(r8.opExtendS(L("4'b1x10"), 3)), "8'bxxxxxx10");
    EXPECT_EQ(A(r8.opShiftRS(L("8'b1000_0000"), W(32, 3), 8)), "8'hf0");
    EXPECT_EQ(A(r8.opShiftRS(L("8'bx000_0000"), W(32, 2), 8)), "8'bxxx00000");
    // The last argument is the width that holds the sign: in 4 bits, 1000 shifted once is 1100,
    // and the sign fills upward to 1111_1100 = 0xfc.
    EXPECT_EQ(A(r8.opShiftRS(L("8'b0000_1000"), W(32, 1), 4)), "8'hfc");
    EXPECT_EQ(A(r8.opShiftR(L("8'b1x00_0000"), W(32, 6))), "8'b1x");
    // Shift amounts of 2^35 or 2^31 clear the value, and an amount with an x bit makes every bit
    // x.
    EXPECT_EQ(A(r8.opShiftL(L("8'h03"), L("40'h8_0000_0000"))), "8'h0");
    EXPECT_EQ(A(r8.opShiftL(L("8'h03"), W(32, 0x80000000U))), "8'h0");
    EXPECT_EQ(A(r8.opShiftL(L("8'h03"), L("4'bx000"))), "8'bxxxxxxxx");
    const TqNumber pair = L("2'b01");
    ::testing::internal::CaptureStderr();
    TqNumber::settings().replicationLimit = 2;
    EXPECT_EQ(A(r6.opRepl(pair, 3U)), "6'h15");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Replication of more that --replication-limit 2 is suspect: 3"),
              std::string::npos);
}

TEST_F(NumberOps, RealsAndStrings) {
    TqNumber bit = W(1);
    EXPECT_EQ(bit.opEqD(D(NAN), D(NAN)).bitIs(0), '0');
    EXPECT_EQ(bit.opNeqD(D(NAN), D(NAN)).bitIs(0), '1');
    TqNumber r = W(64);
    EXPECT_EQ(r.opPowD(D(2.0), D(0.5)).toDouble(), std::sqrt(2.0));
    TqNumber i32 = W(32);
    // opRToIS truncates -2.7 to -2 = 0xFFFFFFFE; opRToIRoundS wraps 300 to 44 in 8 bits and rounds
    // -2.5 to -3 = 0xfd.
    EXPECT_EQ(i32.opRToIS(D(-2.7)).word(0).value, 0xFFFFFFFEU);
    TqNumber i8 = W(8);
    EXPECT_EQ(A(i8.opRToIRoundS(D(300.0))), "8'h2c");
    EXPECT_EQ(A(i8.opRToIRoundS(D(-2.5))), "8'hfd");
    TqNumber bits = W(64);
    EXPECT_EQ(bits.opRealToBits(D(1.0)).toUQuad(), 0x3FF0000000000000ULL);
    EXPECT_FALSE(TqNumber::epsilonIntegral(1.0001));
    EXPECT_TRUE(TqNumber::epsilonEqual(1e20, 1e20 + 1e4));
    TqNumber::selfTest();
    TqNumber s = S("");
    EXPECT_EQ(s.opConcatN(S("ab"), S("cd")).toString(), "abcd");
    EXPECT_EQ(s.opReplN(S("ab"), 3U).toString(), "ababab");
    // Substring bounds are inclusive: positions 1 to 3 of hello give ell.
    EXPECT_EQ(s.opSubstrN(S("hello"), W(32, 1), W(32, 3)).toString(), "ell");
    EXPECT_EQ(s.opPutcN(S("hello"), W(32, 0), W(8, 0x4A)).toString(), "Jello");
    EXPECT_EQ(bit.opLtN(S("ab"), S("abc")).bitIs(0), '1');
    // Bytes compare as unsigned, so \xff sorts after a.
    EXPECT_EQ(bit.opGtN(S("\xff"), S("a")).bitIs(0), '1');
    EXPECT_EQ(i32.opCompareNN(S("abc"), S("ABC"), true).toSInt(), 0);
    EXPECT_EQ(i32.opAtoN(S("0x1F"), 16).toSInt(), 31);
    EXPECT_EQ(i32.opAtoN(S("3000000000"), 10).toSInt(), 0);
    EXPECT_EQ(r.opAtoN(S("1.5e2"), TqNumber::ATOREAL).toDouble(), 150.0);
    TqNumber b24 = W(24);
    EXPECT_EQ(A(b24.opNToI(S("AB"))), "24'h4142");
    TqNumber getc = W(8);
    EXPECT_EQ(A(getc.opGetcN(S("hello"), L("8'sd255"))), "8'h0");  // signed -1
}

TEST_F(NumberOps, ContractFaultsAreFatal) {
    TqNumber n = W(8, 1);
    // Each contract violation ends the process with code 1, which EXPECT_EXIT checks in a child
    // process.
    EXPECT_EXIT(n.opAdd(n, W(8)), ::testing::ExitedWithCode(1), "Number operation called with same source and dest");
    EXPECT_EXIT(n.opAnd(S("a"), W(8)), ::testing::ExitedWithCode(1),
                "Number operation called with non-logic \\(double or string\\) argument: '\"a\"'");
    EXPECT_EXIT(n.opAddD(W(64), D(1)), ::testing::ExitedWithCode(1), "Number operation called with non-double argument");
    EXPECT_EXIT(n.setDouble(1.5), ::testing::ExitedWithCode(1), "Real operation on wrong sized number");
    EXPECT_EXIT(n.opExtendS(W(4), 5), ::testing::ExitedWithCode(1), "Extend of wrong size");
    EXPECT_EXIT(S("a").word(0), ::testing::ExitedWithCode(1), "`num` member accessed when data type is STRING");
    EXPECT_EXIT(n.opAtoN(S("1"), 3), ::testing::ExitedWithCode(1), "base must be one of AstAtoN::ATOREAL, 2, 8, 10, or 16.");
}
