#pragma once
// Line ranges of control-file items and the interval tree over one file's ranges: for any
// line, the ranges that cover it and the next line at which that set can change.

#include <cstdint>
#include <memory>
#include <vector>

#include "TqError.h"

struct TqControlLineRange final {
    int32_t firstLine = 0;
    int32_t lastLine = 0;  // 0-0 covers the whole file
    TqErrorCode code;
    bool on = false;
    bool wholeFile() const { return firstLine == 0 && lastLine == 0; }
};

// The process-wide list of ranges; it only grows.
std::vector<TqControlLineRange>& tqControlLineRanges();

class TqControlRangeTree final {
public:
    TqControlRangeTree();
    ~TqControlRangeTree();
    TqControlRangeTree(TqControlRangeTree&&) noexcept;
    TqControlRangeTree& operator=(TqControlRangeTree&&) noexcept;

    void rebuild(const std::vector<uint32_t>& indices);
    // Indices covering line, ascending; nextChange > line is where the answer may change.
    void query(int32_t line, std::vector<uint32_t>& results, int32_t& nextChange) const;
    static void selfTest();

    struct Node;

private:
    std::unique_ptr<Node> root;
    std::vector<uint32_t> wholeFile;
};
