// Statistics: values, summing, the stage clock, the report file and the run summary.

#include <gtest/gtest.h>

#include <iomanip>

#include "TqGlobal.h"
#include "TqStats.h"
#include "TqStatsReport.h"
#include "isolate.h"

// Each statistic is written right-aligned in a fixed-width field with its own precision, and a
// value wider than the field, such as 12345678901, is written in full with no exponent.
TEST(Statistic, WriteValueKeepsTheStreamFormat) {
    std::ostringstream os;
    TqStatistic{"*", "n", 42, 0}.writeValue(os);
    TqStatistic{"*", "n", 0.5, 6}.writeValue(os);
    TqStatistic{"*", "n", 12345678901.0, 0}.writeValue(os);
    // Default output of 1.25 and a working setw(3) afterwards show that writeValue leaves the
    // caller's precision and width settings as they were.
    os << "|" << 1.25 << "|" << std::setw(3) << 7;
    EXPECT_EQ(os.str(), "        42  0.500000 12345678901|1.25|  7");
}

TEST(Statistic, SummedEntriesCombineOnce) {
    const Isolated r = runIsolated([] {
        TqStats::statList().clear();  // start from an empty list, whatever ran before
        TqStats::addSummedStat("Output, C++ bytes written", 100);
        TqStats::addSummedStat("Output, C++ bytes written", 200);
        TqStats::addSummedStat("Output, C++ bytes written", 300);
        TqStats::addStat("Plain", 1);
        TqStats::addSummedStat("Plain", 5);
        // A statistic of stage Link under the same name as the summed entries is excluded from the
        // stage "*" total below.
        TqStats::addStat(TqStatistic{"Link", "Output, C++ bytes written", 7, 0, true});
        // combineSummed is called twice to show that a second call does not add the same entries
        // again: the total stays 600, not 1200.
        TqStatsReport::combineSummed();
        TqStatsReport::combineSummed();
        int printed = 0;
        double total = 0;
        for (const TqStatistic& s : TqStats::statList()) {
            if (s.printed()) ++printed;
            if (s.printed() && s.name() == "Output, C++ bytes written" && s.stage() == "*") total += s.value();
        }
        // The expected 4 printed entries are the single combined Output entry (100+200+300 = 600),
        // the plain Plain, the summed Plain and the Link entry; statValue("Plain") returns 1, so
        // the summed 5 is not added to the plain entry of that name.
        std::cout << printed << " " << total << " " << TqStats::statValue("Plain");
    });
    EXPECT_EQ(r.out, "4 600 1");
}

TEST(Statistic, StageClockTags) {
    const Isolated r = runIsolated([] {
        // Each statsStage call adds a stage numbered in three digits, so seven calls give
        // 001_scope through 007_scope.
        for (int i = 0; i < 7; ++i) TqStats::statsStage("scope");
        // The first stage's elapsed time is expected to be 0, and the seventh stage's memory peak
        // must be above 0.
        std::cout << TqStats::statValue("Stage, Elapsed time (sec), 001_scope") << " "
                  << (TqStats::statValue("Stage, Memory peak (MB), 007_scope") > 0);
        int totals = 0;
        for (const TqStatistic& s : TqStats::statList()) {
            // Every statsStage call adds its own elapsed-time TOTAL entry, giving 7 after 7 calls.
            if (s.name() == "Stage, Elapsed time (sec), TOTAL") ++totals;
        }
        std::cout << " " << totals;
    });
    EXPECT_EQ(r.out, "0 1 7");
}

TEST(StatsReport, GoldenReportFile) {
    testkit::TempDir dir;
    const Isolated r = runIsolated([&] {
        TqOptions& opt = tqGlobal.opt;
        opt.makeDirectory = dir.path();
        opt.modelPrefix = "Vm";
        // The protect key is passed on the command line text so the report can be checked for it
        // not appearing.
        opt.commandLineText = "-cc top.v --protect-key=HIDDEN";
        opt.buildJobs = 2;
        opt.tarvoxateJobs = 3;
        TqStats::statList().clear();
        TqStats::addSummedStat("Output, C++ bytes written", 100);
        TqStats::addSummedStat("Output, C++ bytes written", 250);
        TqStats::addStat("Optimizations, Tables created", 4);
        TqStats::addPerformanceStat("Wall time, Elaboration (sec)", 0.25);
        TqStats::addStat(TqStatistic{"Link", "Node count, VAR", 10, 0});
        TqStats::addStat(TqStatistic{"Link", "Node count, VARREF", 12, 0});
        TqStats::addStat(TqStatistic{"Final", "Node count, VAR", 8, 0});
        TqStats::addStat(TqStatistic{"Final", "Vars, width    32", 3, 0});
        TqStats::addStat(TqStatistic{"Link", "Node mem %, VAR", 45.5, 2});
        // statsReport writes the file named from makeDirectory and modelPrefix with a __stats.txt
        // suffix, here Vm__stats.txt.
        statsReport();
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string report = testkit::read_file(dir.file("Vm__stats.txt"));
    // The key's value must not be in the report in any section, the command line included.
    EXPECT_EQ(report.find("HIDDEN"), std::string::npos) << "the protection key must not be reported";
    // The peak memory figure changes from run to run.
    const size_t peak = report.find("Peak Memory Usage (MB)");
    ASSERT_NE(peak, std::string::npos);
    const size_t eol = report.find('\n', peak);
    report.replace(peak, eol - peak, "Peak Memory Usage (MB) <PEAK>");
    // The report holds a <masked-...> token; its text is replaced with <MASKED> so the golden
    // comparison does not depend on it.
    const size_t masked = report.find("<masked-");
    ASSERT_NE(masked, std::string::npos);
    report.replace(masked, report.find('>', masked) + 1 - masked, "<MASKED>");
    EXPECT_EQ(testkit::compare_golden(report, TEST_DATA_DIR "/golden/stats_report.txt"), "");
}

TEST(StatsReport, EmptyListReport) {
    testkit::TempDir dir;
    const Isolated r = runIsolated([&] {
        // No modelPrefix is set here, so the file below is named from the default prefix, Tmodel.
        tqGlobal.opt.makeDirectory = dir.path();
        TqStats::statList().clear();
        statsReport();
    });
    const std::string report = testkit::read_file(dir.file("Tmodel__stats.txt"));
    // With no statistics every section heading is still written, and the stage table is only its
    // header and dash rows.
    EXPECT_TRUE(report.ends_with("Stage Statistics:\n  Stat     \n  -------- \n")) << report;
    EXPECT_NE(report.find("Global Statistics:\n\n  Peak Memory Usage (MB) "), std::string::npos) << report;
    EXPECT_NE(report.find("Performance Statistics:\n\n\nStage"), std::string::npos) << report;
}

TEST(StatsReport, RunSummary) {
    const Isolated r = runIsolated([] {
        TqStats::statList().clear();
        // Two summed entries of 1048576 bytes add up to 2097152, which the summary shows as 2.000
        // MB.
        TqStats::addSummedStat("Input, Verilog bytes read", 1048576);
        TqStats::addSummedStat("Input, Verilog bytes read", 1048576);
        TqStats::addSummedStat("Input, Verilog modules read", 3);
        TqStats::addSummedStat("Output, C++ files written", 7);
        TqStats::addPerformanceStat("Wall time, Total (sec)", 1.5);
        // The thread count in the summary comes from buildJobs, shown as "on 4 threads".
        tqGlobal.opt.buildJobs = 4;
        TqStats::runSummary();
        // Printed after runSummary to check that the summary's three-decimal format does not stay
        // on std::cout.
        std::cout << 1.5 << "\n";
    });
    std::istringstream lines{r.out};
    std::string first, second, third, fourth;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    std::getline(lines, fourth);
    EXPECT_EQ(first, "- T a r v o x a t i o n   R e p o r t: " + tqGlobal.opt.versionText);
    // No bytes-written statistics were added, so both output sizes show 0.000 MB.
    EXPECT_EQ(second, "- Tarvox: Built from 2.000 MB sources in 3 modules, into 0.000 MB in 7 C++ files needing 0.000 MB");
    EXPECT_TRUE(third.starts_with("- Tarvox: Walltime 1.500 s (elab=0.000, cvt=0.000, bld=0.000); cpu 0.000 s on 4 threads; allocated "))
        << third;
    EXPECT_EQ(fourth, "1.5") << "standard output keeps its own number format";
}

namespace {
// Type info by index: a name and a per-node size in bytes, which countNode indices below refer to;
// the node memory percentages are computed from these sizes.
const TqNodeTypeInfo kTypes[] = {{"NETLIST", 100}, {"VAR", 200}, {"VARREF", 100}, {"CFUNC", 300}, {"IF", 200}};
}  // namespace

TEST(TreeStats, EntriesOfOneCount) {
    const Isolated r = runIsolated([] {
        TqStats::statList().clear();
        TqTreeStatsCounter counter{"Link", false, 5, false};
        // Index 0 is counted as the root node, alongside three VAR, one VARREF and one IF; CFUNC
        // is never counted, so it gets no entry.
        counter.countNode(0, true);
        for (int i = 0; i < 3; ++i) counter.countNode(1, false);
        counter.countNode(2, false);
        counter.countNode(4, false);
        // A branch hint of 0 gives an entry with an empty name suffix, while hint 2 gives
        // TZ_UNLIKELY.
        counter.countBranchHint(0);
        counter.countBranchHint(2);
        counter.countVar(32, false, "a", false, 0, 0);
        counter.countVar(32, false, "b", false, 0, 0);
        // A width-0 variable still gets its own entry, padded to five columns like the others.
        counter.countVar(0, false, "z", false, 0, 0);
        counter.countVar(8, true, "c", false, 0, 0);
        // Table variables are grouped by element width and entry count, so t1 and t2 add up to 2
        // under width 32 x 16.
        counter.countVar(32, true, "t1", true, 32, 16);  // [0:15]
        counter.countVar(32, true, "t2", true, 32, 16);  // [15:0], the same shape
        counter.record(kTypes);
        for (const TqStatistic& s : TqStats::statList()) {
            std::cout << s.stage() << "|" << s.name() << "|" << s.value() << "|" << s.precision() << "\n";
        }
    });
    // Node memory: NETLIST 100, VAR 3 x 200 = 600, VARREF 100, IF 200, total 1000 bytes, which
    // gives 10, 60, 10 and 20 percent; 1000 bytes is listed as 0 MiB.
    EXPECT_EQ(r.out,
              "Link|Vars, width     0|1|0\n"
              "Link|Vars, width    32|2|0\n"
              "Link|Vars Const, width     8|1|0\n"
              "Link|Vars Table, width    32 x    16|2|0\n"
              "Link|Node count, NETLIST|1|0\n"
              "Link|Node count, VAR|3|0\n"
              "Link|Node count, VARREF|1|0\n"
              "Link|Node count, IF|1|0\n"
              "Link|Node mem TOTAL (MiB)|0|0\n"
              "Link|Node mem %, NETLIST|10|2\n"
              "Link|Node mem %, VAR|60|2\n"
              "Link|Node mem %, VARREF|10|2\n"
              "Link|Node mem %, IF|20|2\n"
              "Link|Branch prediction, |1|0\n"
              "Link|Branch prediction, TZ_UNLIKELY|1|0\n");
}

TEST(TreeStats, RootOnlyAndFastRegions) {
    const Isolated r = runIsolated([] {
        TqStats::statList().clear();
        TqTreeStatsCounter rootOnly{"Final", false, 5, false};
        rootOnly.countNode(0, true);
        // A counter that saw only the root node records nothing, which the size 0 printed next
        // shows.
        rootOnly.record(kTypes);
        std::cout << TqStats::statList().size() << " ";
        // With the last constructor argument true, nodes are counted only while countInto is on,
        // and the root node also gets no count entry here.
        TqTreeStatsCounter fast{"WroteFast", true, 5, true};
        fast.countNode(0, true);
        fast.countNode(1, false);                      // outside any function: not counted
        // countInto returns the previous setting so it can be put back after the function's nodes.
        const bool previous = fast.countInto(true);   // a function not marked slow
        fast.countNode(3, false);
        fast.countNode(2, false);
        fast.countInto(previous);
        fast.countVar(4, false, "v", false, 0, 0);     // variables count anywhere
        // Only VARREF (100) and CFUNC (300) were counted, so the percentages are 25 and 75; with
        // this counter's settings the variable entry's name ends with the variable's name, giving
        // "width     4 v".
        fast.record(kTypes);
        for (const TqStatistic& s : TqStats::statList()) std::cout << s.name() << "=" << s.value() << ";";
    });
    EXPECT_EQ(r.out, "0 Vars, width     4 v=1;Node count, VARREF=1;Node count, CFUNC=1;Node mem TOTAL (MiB)=0;"
                     "Node mem %, VARREF=25;Node mem %, CFUNC=75;");
}
