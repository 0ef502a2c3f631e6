// Recording of statistics and the stage clock.

#include "TqStats.h"

#include <iomanip>

#include "TqGlobal.h"
#include "TqOs.h"

TqMutex TqStats::statsMutex;
int32_t TqStats::s_stageCounter = 0;
double TqStats::s_lastStageWallTime = -1.0;

void TqStatistic::writeValue(std::ostream& os) const {
    const std::ios_base::fmtflags flags = os.flags();
    const std::streamsize precision = os.precision();
    os << " " << std::fixed << std::right << std::setprecision(m_precision) << std::setw(9) << m_value;
    os.flags(flags);
    os.precision(precision);
}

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

double TqStats::statValue(const std::string& name) {
    for (const TqStatistic& stat : statList()) {
        if (stat.name() == name) return stat.value();
    }
    return 0.0;
}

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
