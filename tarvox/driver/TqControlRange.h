#pragma once
// Line ranges of control-file items and the interval tree over one file's ranges: for any
// line, the ranges that cover it and the next line at which that set can change.

#include <cstdint>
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
    void rebuild(const std::vector<uint32_t>& indices);
    // Indices covering line, ascending; nextChange > line is where the answer may change.
    void query(int32_t line, std::vector<uint32_t>& results, int32_t& nextChange) const;
    static void selfTest();

private:
    // Nodes live in one array with the line of each entry beside its index, so a query
    // walks contiguous memory and never looks into the process-wide list.
    struct Entry final {
        int32_t line;  // first line in byFirst, last line in byLast
        uint32_t index;
    };
    struct Node final {
        int32_t center = 0;
        int32_t left = -1;
        int32_t right = -1;
        uint32_t begin = 0;  // this node's entries in byFirst and byLast
        uint32_t end = 0;
    };
    int32_t build(std::vector<uint32_t>& live);

    std::vector<Node> nodes;  // nodes[0] is the root
    std::vector<Entry> byFirst;  // per node: ascending first line
    std::vector<Entry> byLast;   // per node: descending last line
    std::vector<uint32_t> wholeFile;
};
