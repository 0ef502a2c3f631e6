// Interval tree over control-file line ranges.

#include "TqControlRange.h"

#include <algorithm>
#include <limits>
#include <string>

struct TqControlRangeTree::Node final {
    int32_t center = 0;
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
    std::vector<uint32_t> byFirst;  // ascending first line
    std::vector<uint32_t> byLast;   // descending last line
};

namespace {

constexpr int32_t NEVER = std::numeric_limits<int32_t>::max();

std::unique_ptr<TqControlRangeTree::Node> build(const std::vector<uint32_t>& indices,
                                                std::vector<uint32_t>& wholeFile) {
    const std::vector<TqControlLineRange>& ranges = tqControlLineRanges();
    std::vector<uint32_t> live;
    int32_t lo = NEVER;
    int32_t hi = std::numeric_limits<int32_t>::min();
    for (const uint32_t idx : indices) {
        const TqControlLineRange& r = ranges.at(idx);
        if (r.wholeFile()) {
            wholeFile.push_back(idx);
        } else if (r.firstLine <= r.lastLine) {  // a reversed range covers no line
            live.push_back(idx);
            lo = std::min(lo, r.firstLine);
            hi = std::max(hi, r.lastLine);
        }
    }
    if (live.empty()) return nullptr;
    auto nodep = std::make_unique<TqControlRangeTree::Node>();
    // Half the span in 64 bits: the sum of two line numbers may not fit 32.
    nodep->center = static_cast<int32_t>(lo + (static_cast<int64_t>(hi) - lo) / 2);
    std::vector<uint32_t> leftList;
    std::vector<uint32_t> rightList;
    for (const uint32_t idx : live) {
        const TqControlLineRange& r = ranges[idx];
        if (r.lastLine < nodep->center) {
            leftList.push_back(idx);
        } else if (r.firstLine > nodep->center) {
            rightList.push_back(idx);
        } else {
            nodep->byFirst.push_back(idx);
        }
    }
    nodep->byLast = nodep->byFirst;
    std::stable_sort(nodep->byFirst.begin(), nodep->byFirst.end(),
                     [&](uint32_t a, uint32_t b) { return ranges[a].firstLine < ranges[b].firstLine; });
    std::stable_sort(nodep->byLast.begin(), nodep->byLast.end(),
                     [&](uint32_t a, uint32_t b) { return ranges[a].lastLine > ranges[b].lastLine; });
    std::vector<uint32_t> unused;
    nodep->left = build(leftList, unused);
    nodep->right = build(rightList, unused);
    return nodep;
}

}  // namespace

std::vector<TqControlLineRange>& tqControlLineRanges() {
    static std::vector<TqControlLineRange> ranges;
    return ranges;
}

TqControlRangeTree::TqControlRangeTree() = default;
TqControlRangeTree::~TqControlRangeTree() = default;
TqControlRangeTree::TqControlRangeTree(TqControlRangeTree&&) noexcept = default;
TqControlRangeTree& TqControlRangeTree::operator=(TqControlRangeTree&&) noexcept = default;

void TqControlRangeTree::rebuild(const std::vector<uint32_t>& indices) {
    root = build(indices, wholeFile);
}

void TqControlRangeTree::query(int32_t line, std::vector<uint32_t>& results, int32_t& nextChange) const {
    const std::vector<TqControlLineRange>& ranges = tqControlLineRanges();
    results = wholeFile;
    nextChange = NEVER;
    const auto lastPlusOne = [](int32_t last) { return last == NEVER ? NEVER : last + 1; };
    for (const Node* nodep = root.get(); nodep;) {
        if (line < nodep->center) {
            nextChange = std::min(nextChange, nodep->center);
            for (const uint32_t idx : nodep->byFirst) {
                if (ranges[idx].firstLine > line) {
                    nextChange = std::min(nextChange, ranges[idx].firstLine);
                    break;
                }
                results.push_back(idx);
            }
            nodep = nodep->left.get();
        } else if (line > nodep->center) {
            for (const uint32_t idx : nodep->byLast) {
                if (ranges[idx].lastLine < line) break;
                nextChange = std::min(nextChange, lastPlusOne(ranges[idx].lastLine));
                results.push_back(idx);
            }
            nodep = nodep->right.get();
        } else {
            for (const uint32_t idx : nodep->byFirst) {
                nextChange = std::min(nextChange, lastPlusOne(ranges[idx].lastLine));
                results.push_back(idx);
            }
            nodep = nodep->right.get();
        }
    }
    std::sort(results.begin(), results.end());
}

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
