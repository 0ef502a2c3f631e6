// Interval tree over control-file line ranges.

#include "TqControlRange.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

// The largest int32 serves both as "no further change" and as the starting value for minimum
// searches; lastPlusOne never adds one to it, so it cannot overflow.
constexpr int32_t NEVER = std::numeric_limits<int32_t>::max();

}  // namespace

// A function-local static created on first call. Trees and rule lists hold indices into it rather
// than references, so growing the vector never invalidates them.
std::vector<TqControlLineRange>& tqControlLineRanges() {
    static std::vector<TqControlLineRange> ranges;
    return ranges;
}

// Builds a centered interval tree over the ranges named in live and returns the new node's index,
// or -1 when live is empty. The center is the midpoint of the span of all live ranges. Ranges
// ending before the center go to the left subtree and ranges starting after it go to the right
// subtree. Ranges that contain the center stay in this node, once in byFirst and once in byLast.
// For example, for 10-10, 20-20, 40-40, 10-30 and 20-40 the center is 25: 10-30 and 20-40 stay
// here, the first two go left and 40-40 goes right.
int32_t TqControlRangeTree::build(std::vector<uint32_t>& live) {
    if (live.empty()) return -1;
    const std::vector<TqControlLineRange>& ranges = tqControlLineRanges();
    int32_t lo = NEVER;
    int32_t hi = std::numeric_limits<int32_t>::min();
    for (const uint32_t idx : live) {
        lo = std::min(lo, ranges[idx].firstLine);
        hi = std::max(hi, ranges[idx].lastLine);
    }
    // Half the span in 64 bits: the sum of two line numbers may not fit 32.
    const int32_t center = static_cast<int32_t>(lo + (static_cast<int64_t>(hi) - lo) / 2);
    std::vector<uint32_t> leftList;
    std::vector<uint32_t> rightList;
    std::vector<Entry> firsts;
    std::vector<Entry> lasts;
    for (const uint32_t idx : live) {
        const TqControlLineRange& r = ranges[idx];
        if (r.lastLine < center) {
            leftList.push_back(idx);
        } else if (r.firstLine > center) {
            rightList.push_back(idx);
        } else {
            firsts.push_back({r.firstLine, idx});
            lasts.push_back({r.lastLine, idx});
        }
    }
    // Equal lines keep the order in which they appear in live.
    std::stable_sort(firsts.begin(), firsts.end(), [](const Entry& a, const Entry& b) { return a.line < b.line; });
    std::stable_sort(lasts.begin(), lasts.end(), [](const Entry& a, const Entry& b) { return a.line > b.line; });
    // The node records where its entries will start before they are appended. Both arrays get the
    // same count, so one begin/end pair addresses the node in each array.
    const int32_t self = static_cast<int32_t>(nodes.size());
    nodes.push_back({center, -1, -1, static_cast<uint32_t>(byFirst.size()),
                     static_cast<uint32_t>(byFirst.size() + firsts.size())});
    byFirst.insert(byFirst.end(), firsts.begin(), firsts.end());
    byLast.insert(byLast.end(), lasts.begin(), lasts.end());
    // The list is no longer needed once split, so its memory is released before recursing rather
    // than held through the whole depth.
    live.clear();
    live.shrink_to_fit();
    // Stored into a local and written back by index, because the recursive call appends to nodes
    // and may move its storage.
    const int32_t left = build(leftList);
    nodes[self].left = left;
    const int32_t right = build(rightList);
    nodes[self].right = right;
    return self;
}

// Whole-file ranges (0-0) are set aside and returned for every line. Ranges whose first line is
// after their last line are dropped. ranges.at throws std::out_of_range for an index outside the
// process-wide list.
void TqControlRangeTree::rebuild(const std::vector<uint32_t>& indices) {
    nodes.clear();
    byFirst.clear();
    byLast.clear();
    const std::vector<TqControlLineRange>& ranges = tqControlLineRanges();
    std::vector<uint32_t> live;
    for (const uint32_t idx : indices) {
        const TqControlLineRange& r = ranges.at(idx);
        if (r.wholeFile()) {
            wholeFile.push_back(idx);
        } else if (r.firstLine <= r.lastLine) {  // a reversed range covers no line
            live.push_back(idx);
        }
    }
    build(live);
}

void TqControlRangeTree::query(int32_t line, std::vector<uint32_t>& results, int32_t& nextChange) const {
    results = wholeFile;
    nextChange = NEVER;
    // Adding one to NEVER would overflow, so a range ending there never bounds the next change.
    const auto lastPlusOne = [](int32_t last) { return last == NEVER ? NEVER : last + 1; };
    for (int32_t at = nodes.empty() ? -1 : 0; at >= 0;) {
        const Node& node = nodes[static_cast<size_t>(at)];
        if (line < node.center) {
            // The center caps the next change. Every range added at this node ends at or after the
            // center, and every range to the right starts after it.
            nextChange = std::min(nextChange, node.center);
            for (uint32_t i = node.begin; i < node.end; ++i) {
                if (byFirst[i].line > line) {
                    nextChange = std::min(nextChange, byFirst[i].line);
                    break;
                }
                results.push_back(byFirst[i].index);
            }
            at = node.left;
        } else if (line > node.center) {
            for (uint32_t i = node.begin; i < node.end; ++i) {
                if (byLast[i].line < line) break;
                // A covering range stops covering the line after its last line.
                nextChange = std::min(nextChange, lastPlusOne(byLast[i].line));
                results.push_back(byLast[i].index);
            }
            at = node.right;
        } else {
            // Every range at this node contains the center, so all of them apply, and the earliest
            // end decides the next change.
            for (uint32_t i = node.begin; i < node.end; ++i) {
                nextChange = std::min(nextChange, lastPlusOne(byLast[i].line));
                results.push_back(byLast[i].index);
            }
            at = node.right;
        }
    }
    // Indices grow in the order ranges were added to the process-wide list, so sorting returns the
    // hits in the order added whatever path found them.
    std::sort(results.begin(), results.end());
}

// Appends six ranges to the process-wide list, where they remain, and checks the tree's answers
// against a fixed table using indices relative to base. Any mismatch is fatal.
void TqControlRangeTree::selfTest() {
    std::vector<TqControlLineRange>& ranges = tqControlLineRanges();
    const uint32_t base = static_cast<uint32_t>(ranges.size());
    for (const auto& [first, last] : {std::pair{10, 10}, {20, 20}, {40, 40}, {10, 30}, {20, 40}}) {
        ranges.push_back({first, last, TqErrorCode::I_LINT, true});
    }
    std::vector<uint32_t> indices{base, base + 1, base + 2, base + 3, base + 4};
    TqControlRangeTree tree;
    tree.rebuild(indices);
    struct Case {
        int32_t line;
        std::vector<uint32_t> expect;
        int32_t next;
    };
    const Case cases[] = {{0, {}, 10},        {10, {0, 3}, 11},    {11, {3}, 15}, {20, {1, 3, 4}, 21},
                          {21, {3, 4}, 25}, {30, {3, 4}, 31},    {40, {2, 4}, 41}, {41, {}, NEVER}};
    std::vector<uint32_t> results;
    int32_t nextChange = 0;
    const auto check = [](const std::string& cond, const std::string& got, const std::string& expected) {
        if (got != expected) {
            TQ_FATAL_SRC("TqControl", "Self-test failed '" << cond << "' got=" << got << " expected=" << expected);
        }
    };
    const auto text = [base](const std::vector<uint32_t>& v) {
        std::string s;
        for (const uint32_t i : v) s += (s.empty() ? "" : ",") + std::to_string(i - base);
        return s;
    };
    for (const Case& c : cases) {
        tree.query(c.line, results, nextChange);
        // Actual results are printed relative to base; the expected ones are already relative.
        check("results==" + text(c.expect) + " at line " + std::to_string(c.line), text(results), [&] {
            std::string s;
            for (const uint32_t i : c.expect) s += (s.empty() ? "" : ",") + std::to_string(i);
            return s;
        }());
        check("nextChange==" + std::to_string(c.next), std::to_string(nextChange), std::to_string(c.next));
    }
    ranges.push_back({0, 0, TqErrorCode::I_LINT, true});
    indices.push_back(base + 5);
    TqControlRangeTree whole;
    whole.rebuild(indices);
    whole.query(50, results, nextChange);
    check("results==5", text(results), "5");
}
