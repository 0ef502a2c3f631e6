// Recording of statistics and the stage clock.

#include "TqStats.h"

#include <iomanip>

#include "TqGlobal.h"
#include "TqOs.h"

// Only addSummedStat takes this lock among the adders shown.
TqMutex TqStats::statsMutex;
int32_t TqStats::s_stageCounter = 0;
// A negative value means no stage has been timed yet, so the first statsStage records an elapsed
// time of 0.
double TqStats::s_lastStageWallTime = -1.0;

// std::fixed, std::right and setprecision persist on the stream, so the caller's flags and
// precision are put back. setw applies only to the next output.
void TqStatistic::writeValue(std::ostream& os) const {
    const std::ios_base::fmtflags flags = os.flags();
    const std::streamsize precision = os.precision();
    os << " " << std::fixed << std::right << std::setprecision(m_precision) << std::setw(9) << m_value;
    os.flags(flags);
    os.precision(precision);
}

// Allocated on the heap and never deleted, so the list can still be used while other static
// objects are being destroyed.
std::vector<TqStatistic>& TqStats::statList() {
    static std::vector<TqStatistic>* const s_listp = new std::vector<TqStatistic>;
    return *s_listp;
}

void TqStats::addStat(const TqStatistic& stat) { statList().push_back(stat); }

void TqStats::addStat(const std::string& name, double value, int precision) {
    statList().emplace_back("*", name, value, precision);
}

void TqStats::addSummedStat(const std::string& name, double value) {
    TqScopedLock lock{statsMutex};
    statList().emplace_back("*", name, value, 0, true);
}

void TqStats::addPerformanceStat(const std::string& name, double value) {
    statList().emplace_back("*", name, value, 6, true, true);
}

// Returns the first entry with that name. A missing name gives 0.0, which cannot be told apart
// from a recorded zero.
double TqStats::statValue(const std::string& name) {
    for (const TqStatistic& stat : statList()) {
        if (stat.name() == name) return stat.value();
    }
    return 0.0;
}

// Elapsed time is measured from the previous call. Each call also adds another "TOTAL" entry under
// the same name, marked summed. Memory figures are turned into MiB by dividing by 1024 twice, so
// 3145728 bytes gives 3.0.
void TqStats::statsStage(const std::string& stageName) {
    ++s_stageCounter;
    const std::string tag = TqGlobal::threeDigitNumber(s_stageCounter) + "_" + stageName;
    const double now = static_cast<double>(TqOs::nowMicroseconds()) / 1e6;
    const double elapsed = s_lastStageWallTime < 0 ? 0.0 : now - s_lastStageWallTime;
    s_lastStageWallTime = now;
    addPerformanceStat("Stage, Elapsed time (sec), " + tag, elapsed);
    addPerformanceStat("Stage, Elapsed time (sec), TOTAL", elapsed);
    uint64_t peakBytes = 0, currentBytes = 0;
    TqOs::memoryUsage(peakBytes, currentBytes);
    addPerformanceStat("Stage, Memory current (MB), " + tag, static_cast<double>(currentBytes) / 1024 / 1024);
    addPerformanceStat("Stage, Memory peak (MB), " + tag, static_cast<double>(peakBytes) / 1024 / 1024);
}

//######################################################################
// Tree statistics counts

TqTreeStatsCounter::TqTreeStatsCounter(std::string stage, bool fastOnly, size_t typeCount, bool statsVars)
    : m_stage{std::move(stage)}, m_fastOnly{fastOnly}, m_statsVars{statsVars},
      m_currentp{fastOnly ? &m_discarded : &m_counted} {
    // Both blocks have one slot per node type, so every typeIndex passed to countNode must be
    // below typeCount. With fastOnly, counting starts in the discarded block until the walker
    // calls countInto(true).
    m_counted.nodes.assign(typeCount, 0);
    m_discarded.nodes.assign(typeCount, 0);
}

bool TqTreeStatsCounter::countInto(bool counted) {
    const bool previous = m_currentp == &m_counted;
    m_currentp = counted ? &m_counted : &m_discarded;
    return previous;
}

void TqTreeStatsCounter::countNode(size_t typeIndex, bool isRoot) {
    ++m_currentp->nodes[typeIndex];
    // A single non-root node is enough to make record produce entries.
    if (!isRoot) m_onlyRoot = false;
}

void TqTreeStatsCounter::countBranchHint(unsigned hint) {
    if (hint < 3) ++m_currentp->branchHints[hint];
}

// Leaves five spare slots when growing; for example, width 8 on an empty vector gives size 13.
void TqTreeStatsCounter::grow(std::vector<uint64_t>& counts, size_t width) {
    if (width >= counts.size()) counts.resize(width + 5, 0);
}

void TqTreeStatsCounter::countVar(int32_t width, bool constPool, const std::string& prettyName,
                                  bool unpackedArray, int32_t elementWidth, int32_t elementCount) {
    // A negative width is counted as width 0.
    const size_t w = static_cast<size_t>(std::max(width, 0));
    if (!constPool) {
        grow(m_varWidths, w);
        ++m_varWidths[w];
        if (m_statsVars) {
            if (w >= m_varNamesByWidth.size()) m_varNamesByWidth.resize(w + 5);
            ++m_varNamesByWidth[w][prettyName];
        }
    } else if (unpackedArray) {
        ++m_tableShapes[{elementWidth, elementCount}];
    } else {
        grow(m_constVarWidths, w);
        ++m_constVarWidths[w];
    }
}

// col5 left-pads a number to five characters, so 32 becomes "   32". With statsVars, the per-name
// entries take the place of the per-width total.
void TqTreeStatsCounter::record(const TqNodeTypeInfo* types) const {
    if (m_onlyRoot) return;
    const auto col5 = [](int64_t n) {
        std::string text = std::to_string(n);
        return text.size() < 5 ? std::string(5 - text.size(), ' ') + text : text;
    };
    const auto add = [&](const std::string& name, double value, int precision = 0) {
        TqStats::addStat(TqStatistic{m_stage, name, value, precision});
    };
    for (size_t w = 0; w < m_varWidths.size(); ++w) {
        if (!m_varWidths[w]) continue;
        if (!m_statsVars) {
            add("Vars, width " + col5(static_cast<int64_t>(w)), static_cast<double>(m_varWidths[w]));
        } else if (w < m_varNamesByWidth.size()) {
            for (const auto& [name, count] : m_varNamesByWidth[w]) {
                add("Vars, width " + col5(static_cast<int64_t>(w)) + " " + name, count);
            }
        }
    }
    for (size_t w = 0; w < m_constVarWidths.size(); ++w) {
        if (m_constVarWidths[w]) {
            add("Vars Const, width " + col5(static_cast<int64_t>(w)), static_cast<double>(m_constVarWidths[w]));
        }
    }
    for (const auto& [shape, count] : m_tableShapes) {
        add("Vars Table, width " + col5(shape.first) + " x " + col5(shape.second), count);
    }
    uint64_t totalBytes = 0;
    for (size_t t = 0; t < m_counted.nodes.size(); ++t) {
        const uint64_t count = m_counted.nodes[t];
        if (!count) continue;
        add(std::string{"Node count, "} + types[t].name, static_cast<double>(count));
        totalBytes += count * types[t].bytes;
    }
    // The shift cuts the total to whole MiB, so 3.5 MiB shows as 3. The percentages below use the
    // unshifted byte total.
    add("Node mem TOTAL (MiB)", static_cast<double>(totalBytes >> 20));
    for (size_t t = 0; t < m_counted.nodes.size(); ++t) {
        const uint64_t count = m_counted.nodes[t];
        if (!count || !totalBytes) continue;
        add(std::string{"Node mem %, "} + types[t].name,
            static_cast<double>(count) * 100.0 * static_cast<double>(types[t].bytes) / static_cast<double>(totalBytes), 2);
    }
    // Hint 0 has an empty name, so its entry ends in ", ".
    for (unsigned h = 0; h < 3; ++h) {
        if (m_counted.branchHints[h]) {
            add(std::string{"Branch prediction, "} + BRANCH_HINT_NAMES[h], static_cast<double>(m_counted.branchHints[h]));
        }
    }
}
