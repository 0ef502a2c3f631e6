#pragma once
// Named statistics recorded during a run, the stage clock, and the report they feed.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TqThreadPool.h"

class TqStatistic {
public:
    TqStatistic(const std::string& stage, const std::string& name, double value, int precision,
                bool summed = false, bool performance = false)
        : m_name{name}, m_value{value}, m_precision{precision}, m_stage{stage}, m_summed{summed},
          m_performance{performance} {}
    virtual ~TqStatistic() = default;
    TqStatistic(const TqStatistic&) = default;
    TqStatistic& operator=(const TqStatistic&) = default;

    // A blank, then the value right-aligned in 9 characters with the entry's precision;
    // the stream's own formatting is restored afterwards.
    virtual void writeValue(std::ostream& os) const;

    const std::string& name() const { return m_name; }
    double value() const { return m_value; }
    void value(double v) { m_value = v; }
    int precision() const { return m_precision; }
    const std::string& stage() const { return m_stage; }
    bool summed() const { return m_summed; }
    bool performance() const { return m_performance; }
    bool printed() const { return m_printed; }
    void printed(bool flag) { m_printed = flag; }

private:
    std::string m_name;
    double m_value;
    int m_precision;
    std::string m_stage;
    bool m_summed;
    bool m_performance;
    bool m_printed = true;
};

class TqStats final {
public:
    static void addStat(const TqStatistic& stat);
    static void addStat(const std::string& name, double value, int precision = 0);
    static void addSummedStat(const std::string& name, double value);
    static void addPerformanceStat(const std::string& name, double value);
    static double statValue(const std::string& name);
    static void statsStage(const std::string& stageName);

    static std::vector<TqStatistic>& statList();
    static TqMutex statsMutex;

    // Report side
    static void runSummary();
    static void writeInfoHeader(std::ostream& os, const std::string& prefix);

private:
    static int32_t s_stageCounter;
    static double s_lastStageWallTime;
};

// Name and node size of one node type, indexed by type code.
struct TqNodeTypeInfo {
    const char* name;
    size_t bytes;
};

// The counts of one tree statistics pass: the tree walker feeds nodes, branch hints and
// variables, and the counts are recorded as per-stage entries. With fastOnly, nodes count
// only inside the regions the walker marks as counted (functions not marked slow).
class TqTreeStatsCounter final {
public:
    TqTreeStatsCounter(std::string stage, bool fastOnly, size_t typeCount, bool statsVars);

    bool fastOnly() const { return m_fastOnly; }
    // Makes the counted block current (true) or the block of the region outside (false);
    // returns the previous choice so that the walker can restore it.
    bool countInto(bool counted);
    void countNode(size_t typeIndex, bool isRoot);
    void countBranchHint(unsigned hint);
    // A variable of the given data-type width; constant-pool tables give their element
    // width and count.
    void countVar(int32_t width, bool constPool, const std::string& prettyName, bool unpackedArray,
                  int32_t elementWidth, int32_t elementCount);
    // Records the entries of this count (nothing when the tree held only its root).
    void record(const TqNodeTypeInfo* types) const;

    static constexpr const char* BRANCH_HINT_NAMES[3] = {"", "TZ_LIKELY", "TZ_UNLIKELY"};

private:
    struct Block {
        std::vector<uint64_t> nodes;
        uint64_t branchHints[3] = {0, 0, 0};
    };
    static void grow(std::vector<uint64_t>& counts, size_t width);

    std::string m_stage;
    bool m_fastOnly;
    bool m_statsVars;
    bool m_onlyRoot = true;
    Block m_counted;
    Block m_discarded;
    Block* m_currentp;
    std::vector<uint64_t> m_varWidths;
    std::vector<std::map<std::string, uint32_t>> m_varNamesByWidth;
    std::vector<uint64_t> m_constVarWidths;
    std::map<std::pair<int32_t, int32_t>, uint32_t> m_tableShapes;
};
