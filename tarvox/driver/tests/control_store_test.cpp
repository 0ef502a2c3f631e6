// The control-file rule store through its API: precedence of line-range rules, file-less
// rules, waivers, contents patterns and line attributes.

#include <gtest/gtest.h>

#include "TqControlStore.h"
#include "TqError.h"
#include "TqFileLine.h"

namespace {

class ControlStoreTest : public ::testing::Test {
protected:
    // The store is global, so it is cleared before and after each test.
    void SetUp() override { TqControlStore::clear(); }
    void TearDown() override {
        TqControlStore::clear();
        // The file-less rule test switches CASEX off on the shared default position, so it is
        // switched back on here.
        FileLine::defaultPosition().setCodeEnabled(TqErrorCode::CASEX, true);
    }
};

TEST_F(ControlStoreTest, LineRangeRulesApplyInTheOrderAdded) {
    const struct {
        bool offFirst;
        std::vector<int> offLines;
    } cases[] = {{true, {5, 6, 8, 9}}, {false, {5, 6, 7, 8, 9}}};
    for (const auto& c : cases) {
        TqControlStore::clear();
        const auto off = [] { TqControlStore::addIgnore(TqErrorCode::WIDTH, false, "*.v", 5, 9); };
        const auto on = [] { TqControlStore::addIgnore(TqErrorCode::WIDTH, true, "a.v", 7, 7); };
        if (c.offFirst) {
            off();
            on();
        } else {
            on();
            off();
        }
        for (int line = 1; line <= 12; ++line) {
            const bool expectOff = std::find(c.offLines.begin(), c.offLines.end(), line) != c.offLines.end();
            EXPECT_EQ(TqControlStore::codeEnabled("a.v", line, TqErrorCode::WIDTH), !expectOff)
                << "line " << line << (c.offFirst ? " off first" : " on first");
            // Rules for WIDTH never touch other codes.
            EXPECT_TRUE(TqControlStore::codeEnabled("a.v", line, TqErrorCode::CASEX)) << line;
        }
        // b.v matches only the off rule; a.sv matches nothing.
        EXPECT_FALSE(TqControlStore::codeEnabled("b.v", 7, TqErrorCode::WIDTH));
        EXPECT_TRUE(TqControlStore::codeEnabled("a.sv", 7, TqErrorCode::WIDTH));
    }
}

TEST_F(ControlStoreTest, GroupCodesAndNewRulesRebuildMergedEntries) {
    // A range of 0 to 0 covers the whole file, and the lint group holds both WIDTH and CASEX.
    TqControlStore::addIgnore(TqErrorCode::I_LINT, false, "x*", 0, 0);
    EXPECT_FALSE(TqControlStore::codeEnabled("x.v", 100, TqErrorCode::WIDTH));
    EXPECT_FALSE(TqControlStore::codeEnabled("x.v", 100, TqErrorCode::CASEX));
    TqControlStore::addIgnore(TqErrorCode::CASEX, true, "xy*", 50, 150);
    EXPECT_TRUE(TqControlStore::codeEnabled("xy.v", 100, TqErrorCode::CASEX));
    EXPECT_FALSE(TqControlStore::codeEnabled("xy.v", 100, TqErrorCode::WIDTH));
    EXPECT_FALSE(TqControlStore::codeEnabled("xy.v", 151, TqErrorCode::CASEX));
}

TEST_F(ControlStoreTest, FileLessRulesEditTheDefaultPosition) {
    // The "*" pattern with a whole-file range goes to the default position rather than to a
    // per-file entry, so it also applies to FileLines made later.
    TqControlStore::addIgnore(TqErrorCode::CASEX, false, "*", 0, 0);
    EXPECT_TRUE(FileLine::defaultPosition().warnIsOff(TqErrorCode::CASEX));
    EXPECT_TRUE(FileLine{"later.v"}.warnIsOff(TqErrorCode::CASEX));
    EXPECT_TRUE(TqControlStore::codeEnabled("a.v", 3, TqErrorCode::CASEX));  // nothing stored per file
    // A file-scoped rule cannot bring back what the default position switched off.
    TqControlStore::addIgnore(TqErrorCode::CASEX, true, "a.v", 0, 0);
    EXPECT_TRUE(FileLine{"a.v"}.warnIsOff(TqErrorCode::CASEX));
    TqControlStore::addIgnore(TqErrorCode::CASEX, true, "*", 0, 0);
    EXPECT_FALSE(FileLine::defaultPosition().warnIsOff(TqErrorCode::CASEX));
}

TEST_F(ControlStoreTest, BadLineRangesAreRefused) {
    // The error count is global, so only the change from here on is checked.
    const int before = TqError::errorCount();
    const struct {
        int32_t lo, hi;
    } bad[] = {{9, 5}, {-1, 3}, {0, 5}, {3, -2}};
    for (const auto& r : bad) EXPECT_FALSE(TqControlStore::addIgnore(TqErrorCode::WIDTH, false, "a.v", r.lo, r.hi));
    EXPECT_EQ(TqError::errorCount() - before, 4);
    // Nothing was stored for a.v, so no rule set resolves.
    EXPECT_EQ(TqControlStore::resolve("a.v"), nullptr);
}

TEST_F(ControlStoreTest, Waivers) {
    // Arguments are the code, the file pattern, a source-contents pattern and a message pattern.
    TqControlStore::addWaiver(TqErrorCode::WIDTH, "a.v", "", "Operator ASSIGN");
    TqControlStore::addWaiver(TqErrorCode::I_STYLE, "a.v", "", "");
    TqControlStore::addWaiver(TqErrorCode::I_LINT, "l.v", "", "*");
    TqControlStore::addWaiver(TqErrorCode::UNUSED, "u.v", "*magic_word*", "");
    const struct {
        const char* file;
        TqErrorCode code;
        const char* message;
        bool waived;
    } cases[] = {
        {"a.v", TqErrorCode::WIDTH, "Operator ASSIGN expects 8 bits", true},
        {"a.v", TqErrorCode::WIDTH, "Operator ADD expects 8 bits", false},
        {"a.v", TqErrorCode::WIDTHTRUNC, "Operator ASSIGN expects 8 bits", true},  // WIDTH covers it
        {"a.v", TqErrorCode::CMPCONST, "Operator ASSIGN expects 8 bits", false},
        {"a.v", TqErrorCode::BLKSEQ, "anything", true},
        {"a.v", TqErrorCode::CASEX, "anything", false},
        {"l.v", TqErrorCode::CASEX, "anything", true},
        {"l.v", TqErrorCode::INFO, "anything", true},
        {"l.v", TqErrorCode::ERROR, "anything", false},  // errors are never waived
        {"l.v", TqErrorCode::UNSUPPORTED, "anything", false},
        {"b.v", TqErrorCode::WIDTH, "Operator ASSIGN", false},
        {"u.v", TqErrorCode::UNUSEDSIGNAL, "Signal is not used", false},  // no such source text yet
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TqControlStore::waive(c.file, c.code, c.message), c.waived) << c.file << " " << c.code.name() << " "
                                                                               << c.message;
    }
    // Pushed text builds up across calls. After the first push the source ends in "magic", so
    // "*magic_word*" does not match yet; the second push completes the word.
    TqControlStore::contentsPushText("module m;\n  wire magic");
    EXPECT_FALSE(TqControlStore::waive("u.v", TqErrorCode::UNUSEDSIGNAL, "x"));
    TqControlStore::contentsPushText("_word;\nendmodule\n");
    EXPECT_TRUE(TqControlStore::waive("u.v", TqErrorCode::UNUSEDSIGNAL, "x"));
    // The contents waiver is for UNUSED, which does not cover WIDTH.
    EXPECT_FALSE(TqControlStore::waive("u.v", TqErrorCode::WIDTH, "x"));
}

TEST_F(ControlStoreTest, LineAttributesMergeOverPatterns) {
    TqControlStore::addCaseFull("a*", 10);
    TqControlStore::addCaseParallel("ab*", 0);
    TqControlStore::addCoverageBlockOff("ab.v", 3);
    EXPECT_TRUE(TqControlStore::lineMatch("ab.v", 10, TqControlRules::FULL_CASE));
    EXPECT_FALSE(TqControlStore::lineMatch("ab.v", 11, TqControlRules::FULL_CASE));
    EXPECT_TRUE(TqControlStore::lineMatch("ab.v", 999, TqControlRules::PARALLEL_CASE));
    EXPECT_FALSE(TqControlStore::lineMatch("ac.v", 999, TqControlRules::PARALLEL_CASE));
    EXPECT_TRUE(TqControlStore::lineMatch("ab.v", 3, TqControlRules::COVERAGE_BLOCK_OFF));
    EXPECT_FALSE(TqControlStore::lineMatch("zz.v", 10, TqControlRules::FULL_CASE));
}

}  // namespace
