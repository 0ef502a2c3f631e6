#pragma once
// The control-file rule store: line-range message rules, waivers and line attributes by
// file-name pattern. Patterns are merged per concrete file name on first use; every new
// rule drops the merged entries so they are rebuilt with it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TqControlRange.h"
#include "TqError.h"

struct TqControlWaiver final {
    TqErrorCode code;
    std::string contents;  // empty: any source text
    std::string match;     // always ends in '*'
};

// The rules of one file pattern, or of all patterns that match one file name.
class TqControlRules final {
public:
    using CodeBits = TqErrorGuarded::CodeBits;
    enum Attr : uint32_t { COVERAGE_BLOCK_OFF = 1u << 0, FULL_CASE = 1u << 11, PARALLEL_CASE = 1u << 12 };

    std::map<int32_t, uint32_t> lineAttrs;  // line 0: every line
    std::vector<uint32_t> ruleIndices;
    std::vector<TqControlWaiver> waivers;

    void merge(const TqControlRules& other);
    void buildIndex() { tree.rebuild(ruleIndices); }
    bool lineMatch(int32_t line, Attr attr) const;
    // The codes the line-range rules leave enabled at line: all enabled, then each hitting
    // rule applied in the order added. Repeated lines below the last predicted change are
    // answered from the previous result.
    const CodeBits& enabledAt(int32_t line);

private:
    TqControlRangeTree tree;
    int32_t lastLine = -1;
    int32_t nextChange = -1;
    CodeBits lastMask;
    std::vector<uint32_t> hits;
};

class TqControlStore final {
public:
    // Line-range rule; "*" edits the default message state instead. A reversed range or a
    // negative line is refused with an error and false.
    static bool addIgnore(TqErrorCode code, bool on, const std::string& filePattern, int32_t lineMin, int32_t lineMax);
    static void addWaiver(TqErrorCode code, const std::string& filePattern, const std::string& contents,
                          std::string match);
    static void addCaseFull(const std::string& filePattern, int32_t line);
    static void addCaseParallel(const std::string& filePattern, int32_t line);
    static void addCoverageBlockOff(const std::string& filePattern, int32_t line);
    // The merged rules of a file name, or null when no pattern matches it.
    static TqControlRules* resolve(const std::string& filename);
    static bool codeEnabled(const std::string& filename, int32_t line, TqErrorCode code);
    static bool waive(const std::string& filename, TqErrorCode code, const std::string& message);
    static bool lineMatch(const std::string& filename, int32_t line, TqControlRules::Attr attr);
    static void contentsPushText(const std::string& text);
    // Forgets every rule, waiver and pushed text (for tests).
    static void clear();
};
