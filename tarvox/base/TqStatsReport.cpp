// The statistics report file and the run summary.

#include "TqStatsReport.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>

#include "TqError.h"
#include "TqFile.h"
#include "TqGlobal.h"
#include "TqOs.h"
#include "TqStats.h"

namespace {

TqDebugLevel s_debugLevel{"TqStatsReport"};

using ByName = std::multimap<std::string, TqStatistic*>;

// Pads with trailing spaces up to width and returns text unchanged when it is already that long or
// longer, so an over-long name pushes its row's values to the right instead of being cut.
std::string padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

// Sorting into a multimap keeps entries with equal names next to each other, in list order. Each
// printed, summed entry absorbs the printed entries after it with the same name and stage, and
// those are hidden. A second call adds nothing again, because merged entries are no longer
// printed.
void TqStatsReport::combineSummed() {
    ByName byName;
    for (TqStatistic& stat : TqStats::statList()) byName.emplace(stat.name(), &stat);
    TqStatistic* lastp = nullptr;
    for (auto& [name, statp] : byName) {
        // lastp stays on the first entry of a run, so three matching entries all add into the
        // first one; any mismatch starts a new run.
        if (lastp && lastp->summed() && lastp->printed() && statp->printed() && statp->name() == lastp->name()
            && statp->stage() == lastp->stage()) {
            lastp->value(lastp->value() + statp->value());
            statp->printed(false);
        } else {
            lastp = statp;
        }
    }
}

void TqStatsReport::writeGlobalSections(std::ostream& os) {
    ByName byName;
    size_t width = 0;
    for (TqStatistic& stat : TqStats::statList()) {
        // Only stage "*" entries belong to the global sections; every other stage goes to
        // writeStageTable.
        if (stat.stage() != "*" || !stat.printed()) continue;
        byName.emplace(stat.name(), &stat);
        width = std::max(width, stat.name().size());
    }
    os << "\nGlobal Statistics:\n\n";
    for (const auto& [name, statp] : byName) {
        // The same sorted set is walked twice, so performance entries are split from the rest and
        // both groups stay in name order.
        if (statp->performance()) continue;
        os << "  " << padded(name, width);
        statp->writeValue(os);
        os << "\n";
    }
    os << "\nPerformance Statistics:\n\n";
    for (const auto& [name, statp] : byName) {
        if (!statp->performance()) continue;
        os << "  " << padded(name, width);
        statp->writeValue(os);
        os << "\n";
    }
    os << "\n";
}

// Writes one row per statistic name and one column per stage, with stages in the order they are
// first met in the statistic list.
void TqStatsReport::writeStageTable(std::ostream& os) {
    ByName byName;
    size_t width = 0;
    std::vector<std::string> stages;
    for (TqStatistic& stat : TqStats::statList()) {
        if (stat.stage() == "*" || !stat.printed()) continue;
        byName.emplace(stat.name(), &stat);
        width = std::max(width, stat.name().size());
        if (std::find(stages.begin(), stages.end(), stat.stage()) == stages.end()) stages.push_back(stat.stage());
    }
    // Widens the header's name column past its eight-character "Stat" and dash cells when names
    // are longer; for a width of 20 this adds 13 spaces.
    const std::string extra(width >= 8 ? width - 7 : 0, ' ');
    os << "Stage Statistics:\n";
    os << "  Stat     " << extra;
    for (const std::string& stage : stages) os << " " << padded(stage, 9);
    os << "\n";
    os << "  -------- " << extra;
    for (size_t i = 0; i < stages.size(); ++i) os << " " << padded("-------", 9);
    // The sentinels differ from any real name, so the first statistic always starts a new row and
    // a new group.
    std::string lastName = "__NONE__";
    std::string lastGroup = "__NONE__";
    size_t column = 0;
    for (const auto& [name, statp] : byName) {
        if (name != lastName) {
            lastName = name;
            // The group is the text before the first comma, e.g. "Wall time" for "Wall time, Total
            // (sec)"; a blank line separates groups.
            const std::string group = name.substr(0, name.find(','));
            if (group != lastGroup) {
                lastGroup = group;
                os << "\n";
            }
            os << "\n";
            column = 0;
            os << "  " << padded(name, width);
        }
        // Skips columns of stages this name has no value for, ten spaces each, matching the width
        // of one header column.
        while (column < stages.size() && stages[column] != statp->stage()) {
            os << std::string(10, ' ');
            ++column;
        }
        statp->writeValue(os);
        ++column;
    }
    os << "\n";
}

void TqStats::writeInfoHeader(std::ostream& os, const std::string& prefix) {
    const TqOptions& opt = tqGlobal.opt;
    os << prefix << "Information:\n";
    os << prefix << "  Version: " << opt.versionText << "\n";
    os << prefix << "  Arguments: " << opt.commandLineMasked() << "\n";
    os << prefix << "  Build jobs: " << opt.buildJobs << "\n";
    os << prefix << "  Tarvoxate jobs: " << opt.tarvoxateJobs << "\n";
}

void statsReport() {
    // Debug output appears only above level 1.
    if (s_debugLevel.level() > 1) TqError::debugLine("TqStatsReport", __LINE__, "statsReport:\n");
    uint64_t peakBytes = 0, currentBytes = 0;
    TqOs::memoryUsage(peakBytes, currentBytes);
    // Added as a stage "*" entry before the report is written, so it appears under Global
    // Statistics.
    TqStats::statList().emplace_back("*", "Peak Memory Usage (MB)", static_cast<double>(peakBytes) / 1024 / 1024, 0);
    const TqOptions& opt = tqGlobal.opt;
    const std::string filename = opt.hierDataDir() + "/" + opt.modelPrefix + "__stats.txt";
    // Registered as a build target and its directories created before the file is opened with
    // truncation.
    TqDependRegistry::addTarget(filename);
    TqFile::makeDirPath(filename);
    std::ofstream os{filename, std::ios::out | std::ios::trunc};
    if (!os) TqFile::cantWrite(filename);
    os << "Tarvox Statistics Report\n\n";
    TqStats::writeInfoHeader(os, "");
    // Duplicates are merged first, so each summed statistic prints once with its total.
    TqStatsReport::combineSummed();
    TqStatsReport::writeGlobalSections(os);
    TqStatsReport::writeStageTable(os);
    // Checking the stream after close also catches write errors that surface only on flush.
    os.close();
    if (!os) TqFile::writeFailed(filename);
}

void TqStats::runSummary() {
    // Merges duplicates as statsReport does, so summed statistics are folded into one entry before
    // values are looked up by name.
    TqStatsReport::combineSummed();
    const TqOptions& opt = tqGlobal.opt;
    std::ostringstream os;
    os << "- T a r v o x a t i o n   R e p o r t: " << opt.versionText << "\n";
    os << std::fixed << std::setprecision(3);
    // Byte and file counts are truncated to whole numbers before scaling; 1572864 bytes prints as
    // 1.500 MB at the three decimals set above, which also apply to every time shown.
    const auto whole = [](double v) { return static_cast<uint64_t>(v); };
    const double sources = static_cast<double>(whole(statValue("Input, Verilog bytes read"))) / 1024 / 1024;
    const uint64_t modules = whole(statValue("Input, Verilog modules read"));
    const double output = static_cast<double>(whole(statValue("Output, C++ bytes written"))) / 1024 / 1024;
    const uint64_t files = whole(statValue("Output, C++ files written"));
    const double model = statValue("Size prediction, Model total (bytes)") / 1024 / 1024;
    os << "- Tarvox: Built from " << sources << " MB sources in " << modules << " modules, into " << output
       << " MB in " << files << " C++ files needing " << model << " MB\n";
    os << "- Tarvox: Walltime " << statValue("Wall time, Total (sec)") << " s (elab="
       << statValue("Wall time, Elaboration (sec)") << ", cvt=" << statValue("Wall time, Conversion (sec)")
       << ", bld=" << statValue("Wall time, Build (sec)") << "); cpu " << statValue("CPU time, Total (sec)")
       << " s on " << std::max(opt.buildJobs, opt.tarvoxateJobs) << " threads";
    uint64_t peakBytes = 0, currentBytes = 0;
    TqOs::memoryUsage(peakBytes, currentBytes);
    const double peakMb = static_cast<double>(peakBytes) / 1024 / 1024;
    // The allocation part is left out when no peak is reported.
    if (peakMb != 0) os << "; allocated " << peakMb << " MB";
    os << "\n";
    // Written through a separate stream, so the standard output keeps its own formatting.
    std::cout << os.str() << std::flush;
}
