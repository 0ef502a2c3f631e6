// The line-range interval tree: the covering ranges of a line and where that can change.

#include <gtest/gtest.h>

#include <limits>

#include "TqControlRange.h"

namespace {

// query reports this value as the next change when no later line can change the result.
constexpr int32_t NEVER = std::numeric_limits<int32_t>::max();

class RangeTreeTest : public ::testing::Test {
protected:
    uint32_t base = 0;
    // The range list is global and keeps growing across tests; base records its size before this
    // call so that relative() can turn absolute indices into positions 0, 1, ... within this call.
    std::vector<uint32_t> add(std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
        std::vector<TqControlLineRange>& list = tqControlLineRanges();
        base = static_cast<uint32_t>(list.size());
        std::vector<uint32_t> indices;
        for (const auto& [first, last] : ranges) {
            indices.push_back(static_cast<uint32_t>(list.size()));
            // The code and flag are fixed; only the line bounds matter to the tree.
            list.push_back({first, last, TqErrorCode::I_LINT, false});
        }
        return indices;
    }
    std::vector<uint32_t> relative(const std::vector<uint32_t>& v) const {
        std::vector<uint32_t> out;
        for (const uint32_t i : v) out.push_back(i - base);
        return out;
    }
};

TEST_F(RangeTreeTest, CoveringRangesAndNextChange) {
    TqControlRangeTree tree;
    // Indices 0 to 4 are [10,10], [20,20], [40,40], [10,30] and [20,40].
    tree.rebuild(add({{10, 10}, {20, 20}, {40, 40}, {10, 30}, {20, 40}}));
    const struct {
        int32_t line;
        std::vector<uint32_t> expect;
        int32_t next;
    } cases[] = {{0, {}, 10},        {10, {0, 3}, 11},    {11, {3}, 15},     {20, {1, 3, 4}, 21}, {21, {3, 4}, 25},
                 {30, {3, 4}, 31}, {40, {2, 4}, 41},    {41, {}, NEVER}};
    std::vector<uint32_t> results;
    int32_t next = 0;
    for (const auto& c : cases) {
        tree.query(c.line, results, next);
        EXPECT_EQ(relative(results), c.expect) << "line " << c.line;
        EXPECT_EQ(next, c.next) << "line " << c.line;
    }
}

TEST_F(RangeTreeTest, WholeFileEmptyAndReversedRanges) {
    // results starts non-empty to show that query replaces its contents rather than appending to
    // them.
    std::vector<uint32_t> results{99};
    int32_t next = 0;
    TqControlRangeTree empty;
    empty.rebuild({});
    empty.query(5, results, next);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(next, NEVER);
    TqControlRangeTree whole;
    whole.rebuild(add({{0, 0}, {0, 0}}));
    whole.query(123, results, next);
    EXPECT_EQ(relative(results), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(next, NEVER);
    // A reversed range covers no line and the build ends.
    TqControlRangeTree reversed;
    reversed.rebuild(add({{30, 10}, {5, 6}}));
    for (const int32_t line : {10, 20, 30}) {
        reversed.query(line, results, next);
        EXPECT_TRUE(results.empty()) << line;
    }
    reversed.query(5, results, next);
    EXPECT_EQ(relative(results), (std::vector<uint32_t>{1}));
}

TEST_F(RangeTreeTest, ExtremeLineNumbersDoNotOverflow) {
    TqControlRangeTree tree;
    // Ranges ending at the int32 maximum must not wrap when one past the end is computed; next
    // stays at NEVER.
    tree.rebuild(add({{1, NEVER}, {NEVER - 1, NEVER}, {2, 3}}));
    std::vector<uint32_t> results;
    int32_t next = 0;
    tree.query(NEVER, results, next);
    EXPECT_EQ(relative(results), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(next, NEVER);
    tree.query(2, results, next);
    EXPECT_EQ(relative(results), (std::vector<uint32_t>{0, 2}));
    EXPECT_GT(next, 2);
    EXPECT_LE(next, 4);
}

TEST(RangeTreeSelfTest, Passes) { TqControlRangeTree::selfTest(); }

}  // namespace
