// Literal parsing, text forms and C++ constants of numbers, with their messages.

#include <gtest/gtest.h>

#include "TqError.h"
#include "TqFileLine.h"
#include "TqNumber.h"

namespace {
// Checks how TqNumber turns literal text into numbers and back into text: width, sized and signed
// flags, the ascii form, $display-like formatting, C constants and wide decimals, plus the
// messages and fatal exits for bad input. The fixture resets the global TqNumber settings before
// and after each test. It parses through a helper that captures stderr, so a case either inspects
// the printed messages or fails on any output. Every parse shares one FileLine named lit.v, which
// is why error messages are expected to name that file.
class NumberText : public ::testing::Test {
protected:
    void SetUp() override { TqNumber::settings() = TqNumberSettings{}; }
    void TearDown() override { TqNumber::settings() = TqNumberSettings{}; }
    // One static FileLine serves every call, and its line number is set to 3 each time, so every
    // message carries the same position.
    FileLine* fl() {
        static FileLine s_fl{"lit.v"};
        s_fl.lineno(3);
        return &s_fl;
    }
    // Parses a literal and returns the messages it printed.
    TqNumber parse(const std::string& text, std::string* messages = nullptr) {
        ::testing::internal::CaptureStderr();
        TqNumber num = TqNumber::fromLiteral(fl(), text);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // With a messages pointer the caller checks the captured stderr itself; without one, any
        // output at all fails the test for that literal.
        if (messages) {
            *messages = err;
        } else {
            EXPECT_EQ(err, "") << "literal " << text;
        }
        return num;
    }
    // Lists the bits most significant first, one bitIs character per bit, so an 8-bit 0x0A reads
    // 00001010.
    static std::string bits(const TqNumber& num) {
        std::string out;
        for (int b = num.width() - 1; b >= 0; --b) out += num.bitIs(b);
        return out;
    }
};
}  // namespace

TEST_F(NumberText, LiteralsGiveWidthFlagsAndDigits) {
    struct Case {
        const char* text;
        int width;
        bool sized;
        bool isSigned;
        const char* ascii;
    };
    // Unsized decimals are signed and 32 bits wide unless the value needs more: 5000000000 lies
    // between 2^32 = 4294967296 and 2^33, so it gets 33 bits. The ascii form marks an unsized
    // width as ?N? and a signed one with s. 12_34 reads as 1234 = 0x4d2. 5'h3F keeps its low 5
    // bits, 0x3f & 0x1f = 0x1f, with no message.
    const Case cases[] = {
        {"5", 32, false, true, "?32?sh5"},
        {"5000000000", 33, false, true, "?33?sh12a05f200"},
        {"'hFF", 32, false, false, "?32?hff"},
        {"'shFF", 32, false, true, "?32?shff"},
        {"8'hx", 8, true, false, "8'bxxxxxxxx"},
        {"8'h1x", 8, true, false, "8'b1xxxx"},
        {"4'b00001", 4, true, false, "4'h1"},
        {"5'h3F", 5, true, false, "5'h1f"},
        {"8'c17", 8, true, false, "8'hf"},
        {"'0", 1, false, false, "'0"},
        {"'1", 1, false, false, "'1"},
        {"'x", 1, false, false, "'x"},
        {"'Z", 1, false, false, "'z"},
        {"'dx", 32, false, false, "?32?bxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"0'h5", 32, false, false, "?32?h5"},
        {"6'b10x0z1", 6, true, false, "6'b10x0z1"},
        {"8'b1z", 8, true, false, "8'b1z"},
        {"16'd65535", 16, true, false, "16'hffff"},
        {"100'd1267650600228229401496703205375", 100, true, false, "100'hfffffffffffffffffffffffff"},
        {"12_34", 32, false, true, "?32?sh4d2"},
        {"8'sd_5", 8, true, true, "8'sh5"},
    };
    for (const Case& c : cases) {
        const TqNumber num = parse(c.text);
        EXPECT_EQ(num.width(), c.width) << c.text;
        EXPECT_EQ(num.sized(), c.sized) << c.text;
        EXPECT_EQ(num.isSigned(), c.isSigned) << c.text;
        EXPECT_EQ(num.ascii(), c.ascii) << c.text;
    }
    // ascii(true, true) of 5 gives 'sh5 instead of ?32?sh5, dropping the unsized width mark but
    // keeping the signed one.
    EXPECT_TRUE(parse("'1").unbasedUnsized());
    EXPECT_EQ(parse("5").ascii(true, true), "'sh5");
}

TEST_F(NumberText, LiteralFaultsAreErrorsThatKeepWhatWasRead) {
    struct Case {
        const char* text;
        const char* message;
        const char* ascii;
    };
    // A fault prints an error, yet parsing still returns a number built from what was read. 4'hff
    // keeps its last digit, f, and 4'd20 keeps 20 = 0b10100 masked to 0100 = 4. A size given with
    // '1 is dropped, which leaves the unsized '1. Rows without an ascii value check only the
    // message.
    const Case cases[] = {
        {"4'hff", "Too many digits for 4 bit number: '4'hff'", "4'hf"},
        {"4'b10001", "Too many digits for 4 bit number: '4'b10001'", "4'h1"},
        {"4'd20", "Value too large for 4 bit number: 20", "4'h4"},
        {"8'd", "Number is missing value digits: 8'd", "8'h0"},
        {"4'1", "Syntax error: size cannot be provided with '0/'1/'x/'z: 4'1 (IEEE 1800-2023 5.7.1)", "'1"},
        {"'d1x", "Mixing X/Z/? with digits not legal in decimal constant: 1x", nullptr},
        {"4'b102", "Illegal character in binary constant: 2", nullptr},
        {"8'o19", "Illegal character in octal constant", nullptr},
        {"8'hg", "Illegal character in hex constant: g", nullptr},
        {"8'q1", "Illegal base character: q", nullptr},
        {"8'd1a", "Illegal character in decimal constant: a", nullptr},
        {"70000'h1", "Unsupported: Width of number exceeds implementation limit: 70000'h1  (IEEE 1800-2023 6.9.1)", nullptr},
        // A size beyond any integer is refused the same way, never wrapped around.
        {"99999999999999999999'h1", "Width of number exceeds implementation limit: 99999999999999999999'h1", nullptr},
        {"4294967297'h1", "Width of number exceeds implementation limit", nullptr},
    };
    for (const Case& c : cases) {
        std::string messages;
        const TqNumber num = parse(c.text, &messages);
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.text << " printed: " << messages;
        EXPECT_NE(messages.find("lit.v"), std::string::npos) << c.text;
        if (c.ascii) {
            EXPECT_EQ(num.ascii(), c.ascii) << c.text;
        }
    }
    std::string messages;
    // 4294967297 is 2^32 + 1, which a 32-bit size would wrap to 1; the number is instead expected
    // to come back 65536 bits wide.
    EXPECT_EQ(parse("4294967297'h1", &messages).width(), 65536);
}

TEST_F(NumberText, DisplayFormats) {
    const TqNumber a = parse("8'h0A");
    const TqNumber mixed = parse("6'b10x0z1");
    struct Case {
        const TqNumber* num;
        const char* format;
        char mode;
        const char* expected;
    };
    const TqNumber xx = parse("8'hxx");
    const TqNumber zz = parse("8'bzzzz_zzzz");
    const TqNumber oneX = parse("8'b0000_000x");
    TqNumber five{nullptr, 32, 5};
    TqNumber minus5{nullptr, 32, static_cast<uint32_t>(-5)};
    const TqNumber s1 = parse("16'h4100");
    const TqNumber s2 = parse("16'h0041");
    // A hex or octal digit that mixes x or z with known bits shows as capital X or Z: in 6'b10x0z1
    // the top pair 10 prints 2 and the nibble x0z1 prints X. Plain %d pads to the widest decimal
    // of the width, which is 3 characters for 8 bits and 10 for 32. %s shows a zero byte as a
    // space, while %0s drops a leading one.
    const Case cases[] = {
        {&a, "%h", '#', "0a"},         {&a, "%0h", '#', "a"},           {&a, "%5h", '#', "0000a"},
        {&a, "%-5h", '#', "a    "},    {&mixed, "%h", '#', "2X"},       {&mixed, "%o", '#', "XZ"},
        {&mixed, "%b", '#', "10x0z1"}, {&xx, "%h", '#', "xx"},          {&zz, "%0d", '#', "z"},
        {&oneX, "%0d", '#', "X"},      {&zz, "%d", '#', "  z"},         {&oneX, "%d", '#', "  X"},
        {&five, "%d", '#', "         5"}, {&minus5, "%d", '~', "         -5"}, {&five, "%0d", '#', "5"},
        {&s1, "%s", '#', "A "},        {&s1, "%0s", '#', "A "},         {&s2, "%0s", '#', "A"},
        {&s2, "%s", '#', " A"},        {&a, "%v", '#', "St0 St0 St0 St0 St1 St0 St1 St0 "},
        {&five, "%5.1f", '#', "  5.0"}, {&five, "%p", '#', "5"},        {&five, "%0p", '#', "'h5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.num->displayed(fl(), c.format, c.mode), c.expected) << c.format << " of " << c.num->ascii();
    }
    // A user field width of any size is written in full, never into a fixed buffer.
    const TqNumber real = TqNumber::makeDouble(nullptr, 1.5);
    // Width 5000 yields exactly 5000 characters, with the value right-aligned and given six
    // decimals.
    const std::string wide = real.displayed(fl(), "%5000f", 'D');
    EXPECT_EQ(wide.size(), 5000U);
    EXPECT_EQ(wide.substr(wide.size() - 8), "1.500000");
    EXPECT_EQ(real.displayed(fl(), "%-20000.3e", 'D').size(), 20000U);
    EXPECT_EQ(TqNumber::displayPad(4, '0', false, "7"), "0007");
}

TEST_F(NumberText, CharacterOfWideValueWarns) {
    TqNumber num{nullptr, 16, 0x4142};
    ::testing::internal::CaptureStderr();
    // %c of the 16-bit value 0x4142 prints only the low byte 0x42, B, and warns with WIDTHTRUNC.
    EXPECT_EQ(num.displayed(fl(), "%c", '#'), "B");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("WIDTHTRUNC"), std::string::npos) << err;
    EXPECT_NE(err.find("$display-like format of %c format of > 8 bit value"), std::string::npos) << err;
}

TEST_F(NumberText, AsciiOfKinds) {
    TqNumber four{nullptr, 4, 5};
    EXPECT_EQ(four.ascii(), "4'h5");
    EXPECT_EQ(four.ascii(false), "5");
    EXPECT_EQ(TqNumber::makeDouble(nullptr, 2).ascii(), "2.0");
    EXPECT_EQ(TqNumber::makeString(nullptr, "abc").ascii(), "\"abc\"");
    // The number is shrunk to 4 bits, grown to 8 so that assigning 0xff sets bits 4 to 7, then
    // shrunk to 4 again. Those set bits now lie above the width, and ascii reports them by
    // starting with %E-hidden-bits.
    TqNumber hidden{nullptr, 40, 0};
    hidden.width(4);
    TqNumber big{nullptr, 8, 0xff};
    hidden.width(8);
    hidden.opAssign(big);
    hidden.width(4);
    EXPECT_EQ(hidden.ascii().rfind("%E-hidden-bits", 0), 0U);
}

TEST_F(NumberText, EmitC) {
    // Here 3 prints in decimal while 200 prints in hex. Hex constants are zero-padded: 12 bits
    // give 4 digits, 20 bits give 8, and 40 bits give a 16-digit ULL constant.
    EXPECT_EQ(TqNumber(nullptr, 8, 200).emitC(), "0xc8U");
    EXPECT_EQ(TqNumber(nullptr, 8, 3).emitC(), "3U");
    EXPECT_EQ(TqNumber(nullptr, 12, 300).emitC(), "0x012cU");
    EXPECT_EQ(TqNumber(nullptr, 20, 300).emitC(), "0x0000012cU");
    TqNumber forty{nullptr, 40, 0};
    forty.setQuad(0x123456789ULL);
    EXPECT_EQ(forty.emitC(), "0x0000000123456789ULL");
    // Past 64 bits the value becomes a TzWide of 32-bit words, least significant first: 65 bits
    // take 3 words, and 160 bits take 5, written four to a line.
    EXPECT_EQ(parse("65'h1").emitC(), "TzWide<3>{{0x00000001, 0x00000000, 0x00000000}}");
    const TqNumber wide = parse("160'h5_00000004_00000003_00000002_00000001");
    EXPECT_EQ(wide.emitC(),
              "TzWide<5>{{\n0x00000001, 0x00000002, 0x00000003, 0x00000004,\n0x00000005\n}}");
    EXPECT_EQ(TqNumber::makeDouble(nullptr, 1.0).emitC(), "1.0");
    // 0.1 prints with 17 significant digits, enough to read back as the same double.
    EXPECT_EQ(TqNumber::makeDouble(nullptr, 0.1).emitC(), "1.00000000000000006e-01");
    EXPECT_EQ(TqNumber::makeDouble(nullptr, -1.0 / 0.0).emitC(), "-std::numeric_limits<double>::infinity()");
    // The quote gets a backslash, the newline becomes octal \012, and the trailing s makes a
    // std::string literal.
    EXPECT_EQ(TqNumber::makeString(nullptr, "a\"b\n").emitC(), "\"a\\\"b\\012\"s");
}

TEST_F(NumberText, DecimalOfWideNumbers) {
    EXPECT_EQ(TqNumber::toDecimalU(TqNumber{nullptr, 65, 0}), "0");
    // This value is 2^64 = 18446744073709551616; the 128-bit all-ones value is 2^128 - 1.
    EXPECT_EQ(TqNumber::toDecimalU(parse("65'h1_0000_0000_0000_0000")), "18446744073709551616");
    EXPECT_EQ(TqNumber::toDecimalU(parse("128'hffffffff_ffffffff_ffffffff_ffffffff")),
              "340282366920938463463374607431768211455");
    EXPECT_EQ(TqNumber::toDecimalU(parse("200'd100000000000000000000000000000000000000000000000000")),
              "100000000000000000000000000000000000000000000000000");
    TqNumber ones{nullptr, 72, 0};
    ones.setAllBits1();
    EXPECT_EQ(TqNumber::toDecimalS(ones), "-1");
    // Only bit 71 is set, so toDecimalS gives -2^71, while %0d prints the unsigned 2^71.
    EXPECT_EQ(TqNumber::toDecimalS(parse("72'h80_0000_0000_0000_0000")), "-2361183241434822606848");
    EXPECT_EQ(parse("72'h80_0000_0000_0000_0000").displayed(fl(), "%0d", '#'), "2361183241434822606848");
    EXPECT_EQ(TqNumber::toDecimalS(parse("8'h80")), "-128");
}

TEST_F(NumberText, FatalFormatFaults) {
    TqNumber num{nullptr, 8, 1};
    // EXPECT_EXIT runs each call in a child process that must exit with code 1 and print a
    // matching message.
    EXPECT_EXIT(num.displayed(fl(), "d", '#'), ::testing::ExitedWithCode(1),
                "\\$display-like function with non-format argument 8'h1");
    EXPECT_EXIT(num.displayed(fl(), "%q", '#'), ::testing::ExitedWithCode(1),
                "Unknown \\$display-like format code for number: %q");
    EXPECT_EXIT(TqNumber::fromLiteral(fl(), "8'bx").emitC(), ::testing::ExitedWithCode(1), "toUInt with 4-state 8'bxxxxxxxx");
}
