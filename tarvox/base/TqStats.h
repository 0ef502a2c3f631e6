#pragma once
// Named statistics recorded during a run, the stage clock, and the report they feed.

#include <cstdint>
#include <ostream>
#include <string>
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
