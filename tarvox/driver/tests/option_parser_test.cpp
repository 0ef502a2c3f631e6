// The option parser: spellings, negations, prefixes, values and its misuse checks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TqOptionParser.h"

namespace {

// Tests TqOptionParser through a fixture that registers one table of spellings, each bound to a
// field of a Targets value, and then finalizes the parser. Each test parses a single argument list
// from index 0 and checks the first member of the returned pair as the number of arguments
// consumed, which is 0 when the word is not recognised. The cases cover negated and doubled-dash
// forms of on/off options, values taken from the next argument, integer conversion and clamping,
// prefix callbacks, hidden entries and suggestions. They also cover the fatal checks on bad
// registrations and on calling finalize and parse out of order.
struct Targets {
    // Starts true so that the negated spellings have something to clear; every case below first
    // seeds the opposite of the value it expects.
    bool trace = true;
    bool gate = true;
    bool build = false;
    int limit = 0;
    std::string out;
    std::string wno;
    // A separate holder type for on/off values; after -no-timing the test reads its isSetFalse()
    // rather than a plain bool.
    TOptionBool timing;
};

// Registers a small table and parses one element list from the start.
class ParserTest : public ::testing::Test {
protected:
    Targets t;
    TqOptionParser parser;
    void SetUp() override {
        // Each call registers one spelling with a kind tag and a target; hide() on the last entry
        // keeps -secret parseable but drops it from suggestions.
        const TqOptionParser::AppendHelper add{parser};
        add("-trace", TqOptionParser::OnOff{}, &t.trace);
        add("-fgate", TqOptionParser::FOnOff{}, &t.gate);
        add("-build", TqOptionParser::Set{}, &t.build);
        add("-limit", TqOptionParser::Set{}, &t.limit);
        add("-o", TqOptionParser::Set{}, &t.out);
        add("-timing", TqOptionParser::OnOff{}, &t.timing);
        // A prefix entry: the callback gets the text after -Wno-, which is empty when nothing
        // follows.
        add("-Wno-", TqOptionParser::CbPartialMatch{}, [this](const char* rest) { t.wno = rest; });
        // Registered next to the prefix entry; ValuesAndPrefixes checks that this exact spelling
        // wins over the prefix.
        add("-Wno-fatal", TqOptionParser::CbCall{}, [this] { t.wno = "<fatal>"; });
        add("-secret", TqOptionParser::Set{}, &t.build).hide();
        // Must follow every add and come before any parse; the death test checks both orders.
        parser.finalize();
    }
    // Takes the vector by value so that a braced list of literals can be passed; data() stays
    // valid only for this call.
    std::pair<int, bool> parse(std::vector<const char*> argv) {
        return parser.parse(0, static_cast<int>(argv.size()), argv.data());
    }
};

TEST_F(ParserTest, NegationsAndDoubledDashes) {
    const struct {
        const char* arg;
        bool trace;
    } cases[] = {{"-no-trace", false}, {"-notrace", false}, {"--no-trace", false}, {"-trace", true}, {"--trace", true}};
    for (const auto& c : cases) {
        // Seeding the opposite value means a parse that consumed the word but set nothing would
        // fail the second check.
        t.trace = !c.trace;
        EXPECT_EQ(parse({c.arg}).first, 1) << c.arg;
        EXPECT_EQ(t.trace, c.trace) << c.arg;
    }
    // Three dashes are not accepted, so nothing is consumed.
    EXPECT_EQ(parse({"---trace"}).first, 0);
    // An FOnOff entry takes its negation after -f (-fno-gate) rather than as -no-fgate.
    EXPECT_EQ(parse({"-fno-gate"}).first, 1);
    EXPECT_FALSE(t.gate);
    EXPECT_EQ(parse({"-fgate"}).first, 1);
    EXPECT_TRUE(t.gate);
    EXPECT_EQ(parse({"-no-timing"}).first, 1);
    EXPECT_TRUE(t.timing.isSetFalse());
}

TEST_F(ParserTest, ValuesAndPrefixes) {
    // The value is taken verbatim from the next argument even when it starts with '-', so two
    // arguments are consumed.
    EXPECT_EQ(parse({"-o", "-x"}), (std::pair<int, bool>{2, true}));
    EXPECT_EQ(t.out, "-x");
    EXPECT_EQ(parse({"-o"}).first, 0);  // missing value: as unknown
    const struct {
        const char* text;
        int value;
    } ints[] = {{"12abc", 12}, {"abc", 0}, {" -3", -3}, {"+7", 7}};
    // The conversion reads a leading integer and stops at the first non-digit: 12abc gives 12, abc
    // gives 0, and a leading space or sign is accepted.
    for (const auto& c : ints) {
        parse({"-limit", c.text});
        EXPECT_EQ(t.limit, c.value) << c.text;
    }
    parse({"-Wno-WIDTH"});
    EXPECT_EQ(t.wno, "WIDTH");
    parse({"-Wno-"});
    EXPECT_EQ(t.wno, "");
    parse({"-Wno-fatal"});
    EXPECT_EQ(t.wno, "<fatal>");  // the exact spelling wins over the prefix
    // A plus sign is not accepted in place of the dash for these spellings.
    EXPECT_EQ(parse({"+trace"}).first, 0);
    EXPECT_EQ(parse({"-secret"}).first, 1);  // hidden options still work
}

TEST_F(ParserTest, Suggestions) {
    // -tracee is one character away from -trace, so that registered spelling is offered.
    EXPECT_EQ(parser.suggestionFor("-tracee"), "... Suggested alternative: '-trace'");
    EXPECT_EQ(parser.suggestionFor("-secrett"), "");  // hidden spellings are never offered
    EXPECT_EQ(parser.suggestionFor("-qqqqqqqqqqqqqqq"), "");
}

// Values beyond the int range saturate at INT_MAX or INT_MIN instead of wrapping.
TEST(OptionAtoi, OutOfRangeIsClampedNotWrapped) {
    EXPECT_EQ(tqOptionAtoi("2147483647"), 2147483647);
    EXPECT_EQ(tqOptionAtoi("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(tqOptionAtoi("99999999999999999999"), 2147483647);
    EXPECT_EQ(tqOptionAtoi("-99999999999"), -2147483647 - 1);
}

using ParserDeathTest = ::testing::Test;

TEST(ParserDeathTest, MisuseIsAnInternalError) {
    // The threadsafe style runs each death statement in a freshly started test process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    bool flag = false;
    // Each case registers -x and then a second name; the first case repeats -x, and the others are
    // malformed spellings.
    const struct {
        const char* name;
        const char* message;
    } cases[] = {{"-x", "is already registered"},
                 {"--y", "Option must have single '-', but "},
                 {"xy", "does not start with either '-' or '\\+'"},
                 {"x", "is too short"},
                 {"-", "is too short"}};
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                TqOptionParser p;
                const TqOptionParser::AppendHelper add{p};
                add("-x", TqOptionParser::Set{}, &flag);
                add(c.name, TqOptionParser::Set{}, &flag);
            },
            c.message)
            << c.name;
    }
    EXPECT_DEATH(
        {
            TqOptionParser p;
            p.finalize();
            p.finalize();
        },
        "finalize\\(\\) must not be called twice");
    EXPECT_DEATH(
        {
            TqOptionParser p;
            const char* argv[] = {"-x"};
            p.parse(0, 1, argv);
        },
        "finalize\\(\\) must be called before parse\\(\\)");
    EXPECT_DEATH(
        {
            TqOptionParser p;
            p.finalize();
            TqOptionParser::AppendHelper{p}("-x", TqOptionParser::Set{}, &flag);
        },
        "Cannot add after finalize\\(\\) is called");
}

// 10005 candidates are registered, but the dump stops at 10000 lines and starts with the first one
// added.
TEST(ParserLimits, CandidateListStopsAt10000) {
    TqOptionParser p;
    for (int i = 0; i < 10005; ++i) p.addCandidate("-c" + std::to_string(i));
    p.finalize();
    testing::internal::CaptureStdout();
    p.dumpCandidates();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 10000);
    EXPECT_EQ(out.rfind("OPTION: \"-c0\"\n", 0), 0u);
}

}  // namespace
