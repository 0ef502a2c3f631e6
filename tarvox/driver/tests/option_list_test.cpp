// Option lists and option files through the option state: file sorting, "-j", list values,
// quoting, comments, fargs lines and self-including files.

#include <gtest/gtest.h>

#include "TqDriver.h"
#include "TqError.h"
#include "TqFileLine.h"
#include "TqOs.h"
#include "testkit.h"

namespace {

// Walks in a single test share one option state, so each walk adds to what earlier walks set.
class OptionListTest : public ::testing::Test {
protected:
    TqOptions opt;
    FileLine fl{"<command-line>"};
    int errorsBefore = 0;
    void SetUp() override { errorsBefore = TqError::errorCount(); }
    void walk(std::vector<const char*> argv) {
        opt.parseOptsList(&fl, ".", static_cast<int>(argv.size()), argv.data());
    }
    int newErrors() const { return TqError::errorCount() - errorsBefore; }
};

TEST_F(OptionListTest, FilesAreSortedByEnding) {
    walk({"x.v", "x.sv", "x", "x.duz", "m.cpp", "m.CPP", "lib.so", "a.o", "-work", "lib2", "y.v"});
    const std::vector<std::pair<std::string, std::string>> vFiles{
        {"x.v", "work"}, {"x.sv", "work"}, {"x", "work"}, {"m.CPP", "work"}, {"y.v", "lib2"}};
    EXPECT_EQ(opt.vFiles, vFiles);
    EXPECT_EQ(opt.cppFiles, (std::set<std::string>{"m.cpp"}));
    EXPECT_EQ(opt.linkInputs, (std::vector<std::string>{"lib.so", "a.o"}));
    EXPECT_EQ(opt.duzFiles.size(), 1u);
    // Link inputs are kept for rereading, Verilog files are not.
    ASSERT_GE(opt.argGroups.size(), 8u);
    EXPECT_FALSE(opt.argGroups[0].keptForRereading);
    EXPECT_TRUE(opt.argGroups[6].keptForRereading);
}

TEST_F(OptionListTest, JobCounts) {
    // A plain -j sets the build jobs, the compile jobs and the output groups together.
    walk({"-j", "4"});
    EXPECT_EQ(opt.buildJobs, 4);
    EXPECT_EQ(opt.tarvoxateJobs, 4);
    EXPECT_EQ(opt.outputGroups, 4);
    TqOptions other;
    // An explicit -build-jobs stays even when -j comes after it. A final -j with no number does
    // not consume -trace and leaves the compile jobs at 8.
    std::vector<const char*> argv{"-build-jobs", "2", "-j", "8", "-j", "-trace"};
    other.parseOptsList(&fl, ".", static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(other.buildJobs, 2);
    EXPECT_EQ(other.tarvoxateJobs, 8);
    // A huge job count is capped instead of starting that many jobs.
    TqOptions huge;
    std::vector<const char*> hugeArgs{"-j", "1000000"};
    huge.parseOptsList(&fl, ".", 2, hugeArgs.data());
    EXPECT_EQ(huge.buildJobs, TqDriver::MAX_JOBS);
    TqOptions negative;
    std::vector<const char*> negArgs{"-build-jobs", "-3"};
    negative.parseOptsList(&fl, ".", 2, negArgs.data());
    // A negative count falls back to 1 and reports one error.
    EXPECT_EQ(negative.buildJobs, 1);
    EXPECT_EQ(newErrors(), 1);
}

TEST_F(OptionListTest, ListValuesAndIncludeDirs) {
    // +libext adds .vh once and does not repeat .v; in +define, B gets an empty value; -DC=x=y
    // splits only at the first '='.
    walk({"+libext+.v+.vh+", "+define+A=1+B", "-DC=x=y", "-I.", "+incdir+inc1+inc2"});
    EXPECT_EQ(opt.libraryExtensions, (std::vector<std::string>{"", ".v", ".sv", ".vh"}));
    const std::vector<std::pair<std::string, std::string>> defines{{"A", "1"}, {"B", ""}, {"C", "x=y"}};
    EXPECT_EQ(opt.defines, defines);
    EXPECT_EQ(opt.userIncludeDirs, (std::vector<std::string>{".", "inc1", "inc2"}));
    // A directory given by -I or +incdir is taken out of the fallback list, and adding it there
    // again has no effect.
    EXPECT_TRUE(opt.fallbackIncludeDirs.empty());  // "." moved to the user list
    opt.addFallbackIncludeDir("inc1");
    EXPECT_TRUE(opt.fallbackIncludeDirs.empty());
}

TEST_F(OptionListTest, NegationsAndDerivedForms) {
    // -no-coverage clears every coverage kind and the later -coverage-line turns only line
    // coverage back on; -fno-gate leaves flife alone.
    walk({"-coverage", "-no-coverage", "-coverage-line", "-fno-gate", "-notrace"});
    EXPECT_TRUE(opt.coverageLine);
    EXPECT_FALSE(opt.coverageToggle);
    EXPECT_FALSE(opt.coverageUser);
    EXPECT_FALSE(opt.fgate);
    EXPECT_TRUE(opt.flife);
    EXPECT_FALSE(opt.trace);
}

TEST_F(OptionListTest, Languages) {
    // Extension options map each listed ending to a language standard. -default-language comes
    // last, so it decides the default.
    walk({"+1364-2001ext+v+vh", "+systemverilogext+sv", "-language", "1364-2005", "-default-language", "1800-2012"});
    EXPECT_EQ(opt.languageExtensions,
              (std::map<std::string, std::string>{{"v", "1364-2001"}, {"vh", "1364-2001"}, {"sv", "1800-2017"}}));
    EXPECT_EQ(opt.defaultLanguage, "1800-2012");
    // An unknown standard is refused with one error and the earlier default stays.
    walk({"-language", "1800-2099"});
    EXPECT_EQ(opt.defaultLanguage, "1800-2012");
    EXPECT_EQ(newErrors(), 1);
}

TEST_F(OptionListTest, OptimisationLevelsAndSwitchGroups) {
    // A level overrides a single switch given before it, and a switch given after it wins.
    walk({"-fno-gate", "-O2"});
    EXPECT_TRUE(opt.fgate);
    EXPECT_EQ(opt.inlineMult, 2000);
    walk({"-O0", "-fgate"});
    EXPECT_TRUE(opt.fgate);
    EXPECT_FALSE(opt.fconst);
    EXPECT_FALSE(opt.fdfg);
    EXPECT_FALSE(opt.fcaseTable);
    // Switches outside the level set are left alone.
    EXPECT_TRUE(opt.fconstEager);
    EXPECT_TRUE(opt.ffuncOptSplitCat);
    EXPECT_TRUE(opt.fslice);
    walk({"-fgate", "-O0"});
    EXPECT_FALSE(opt.fgate);
    walk({"-O3"});
    EXPECT_TRUE(opt.fvarSplit && opt.fdfg && opt.facycSimp);
    EXPECT_EQ(opt.inlineMult, -1);

    // A group switch clears all of its members. Peephole A is disabled and then enabled again, and
    // C was never disabled, so only B stays in the set.
    walk({"-fno-case", "-fno-func-opt", "-fno-dfg-peephole-A", "-fno-dfg-peephole-B", "-fdfg-peephole-A",
          "-fdfg-peephole-C"});
    EXPECT_FALSE(opt.fcaseDecoder || opt.fcaseTable || opt.fcaseTree);
    EXPECT_FALSE(opt.ffuncOptSplitCat || opt.ffuncOptBalanceCat);
    EXPECT_EQ(opt.disabledDfgPeepholes, (std::set<std::string>{"B"}));
    // This switch stays in its default state until an option sets it true or false.
    EXPECT_TRUE(opt.ficoChangeDetect.isDefault());
    walk({"-fno-ico-change-detect"});
    EXPECT_TRUE(opt.ficoChangeDetect.isSetFalse());
    walk({"-fico-change-detect"});
    EXPECT_TRUE(opt.ficoChangeDetect.isSetTrue());
    // The old data-flow switches only warn; the scoped one still sets the switch.
    walk({"-fno-dfg-pre-inline", "-fdfg-post-inline", "-fno-dfg-scoped"});
    EXPECT_FALSE(opt.fdfg);
    walk({"-fdfg-scoped"});
    EXPECT_TRUE(opt.fdfg);
    // None of the walks in this test adds to the error count.
    EXPECT_EQ(newErrors(), 0);
}

TEST_F(OptionListTest, FixedWordChoicesAndQuiet) {
    // The defaults are checked before any walk.
    EXPECT_EQ(opt.xAssign, "fast");
    EXPECT_EQ(opt.xInitial, "unique");
    const struct {
        const char* option;
        const char* word;
        bool accepted;
    } cases[] = {{"-x-assign", "0", true},      {"-x-assign", "1", true},     {"-x-assign", "unique", true},
                 {"-x-assign", "FAST", false},  {"-x-assign", "2", false},    {"-x-initial", "fast", true},
                 {"-x-initial", "1", false},    {"-x-initial", "0", true},    {"-x-initial", "", false}};
    for (const auto& c : cases) {
        const std::string assignBefore = opt.xAssign, initialBefore = opt.xInitial;
        const int errors = newErrors();
        walk({c.option, c.word});
        const std::string& now = std::string{c.option} == "-x-assign" ? opt.xAssign : opt.xInitial;
        const std::string& before = std::string{c.option} == "-x-assign" ? assignBefore : initialBefore;
        EXPECT_EQ(now, c.accepted ? std::string{c.word} : before) << c.option << " " << c.word;
        EXPECT_EQ(newErrors() - errors, c.accepted ? 0 : 1) << c.option << " " << c.word;
    }
    walk({"-quiet"});
    // -quiet sets all three quiet switches, and -no-quiet clears all three.
    EXPECT_TRUE(opt.quietBuild && opt.quietExit && opt.quietStats);
    walk({"-no-quiet"});
    EXPECT_FALSE(opt.quietBuild || opt.quietExit || opt.quietStats);
}

TEST_F(OptionListTest, BoundedNumbersKeepTheValueAndReport) {
    const struct {
        const char* option;
        const char* value;
        // A pointer to member lets one loop check a different field for each option.
        int TqOptions::*member;
        int expect;
        bool accepted;
    } cases[] = {
        {"-output-groups", "-1", &TqOptions::outputGroups, -1, true},
        {"-output-groups", "-2", &TqOptions::outputGroups, -2, false},
        {"-output-split-cfuncs", "0", &TqOptions::outputSplitCfuncs, 0, true},
        {"-output-split-cfuncs", "-5", &TqOptions::outputSplitCfuncs, -5, false},
        {"-output-split-ctrace", "-1", &TqOptions::outputSplitCtrace, -1, false},
        {"-pins-bv", "65", &TqOptions::pinsBv, 65, true},
        {"-pins-bv", "66", &TqOptions::pinsBv, 66, false},
        {"-pins-bv", "x", &TqOptions::pinsBv, 0, true},
        {"-preproc-token-limit", "0", &TqOptions::preprocTokenLimit, 0, false},
        {"-reloop-limit", "2", &TqOptions::reloopLimit, 2, true},
        {"-reloop-limit", "x", &TqOptions::reloopLimit, 0, false},
        {"-replication-limit", "-1", &TqOptions::replicationLimit, -1, false},
        {"-expand-limit", "-7", &TqOptions::expandLimit, -7, true},
    };
    for (const auto& c : cases) {
        const int errors = newErrors();
        walk({c.option, c.value});
        EXPECT_EQ(opt.*c.member, c.expect) << c.option << " " << c.value;
        EXPECT_EQ(newErrors() - errors, c.accepted ? 0 : 1) << c.option << " " << c.value;
    }
}

TEST_F(OptionListTest, PinWidthsCompilersAndDpiThreads) {
    // The two SystemC pin options give 513 whichever order they come in.
    walk({"-pins-sc-biguint", "-pins-sc-uint"});
    EXPECT_EQ(opt.pinsBv, 513);
    TqOptions reverse;
    std::vector<const char*> args{"-pins-sc-uint", "-pins-sc-biguint"};
    reverse.parseOptsList(&fl, ".", 2, args.data());
    EXPECT_EQ(reverse.pinsBv, 513);
    walk({"-no-pins64"});
    EXPECT_EQ(opt.pinsBv, 33);
    walk({"-no-pins-sc-biguint"});
    EXPECT_EQ(opt.pinsBv, 513);

    // Under clang the block limit becomes 80 while an explicit parens limit given after it stays
    // at 100; -compiler msvc given after an explicit parens limit resets it to 80.
    walk({"-compiler", "clang", "-comp-limit-parens", "100"});
    EXPECT_EQ(opt.compLimitBlocks, 80);
    EXPECT_EQ(opt.compLimitParens, 100);
    walk({"-comp-limit-parens", "100", "-compiler", "msvc"});
    EXPECT_EQ(opt.compLimitMembers, 0);
    EXPECT_EQ(opt.compLimitParens, 80);
    walk({"-threads-dpi", "all"});
    EXPECT_TRUE(opt.dpiPureOnThreads && opt.dpiImpureOnThreads);
    walk({"-threads-dpi", "none"});
    EXPECT_FALSE(opt.dpiPureOnThreads || opt.dpiImpureOnThreads);
    walk({"-threads-dpi", "pure"});
    EXPECT_TRUE(opt.dpiPureOnThreads && !opt.dpiImpureOnThreads);
    EXPECT_EQ(newErrors(), 0);
    // An unknown compiler and an unknown DPI word each report one error and leave the earlier
    // values unchanged.
    walk({"-compiler", "icc", "-threads-dpi", "some"});
    EXPECT_EQ(opt.compLimitParens, 80);
    EXPECT_TRUE(opt.dpiPureOnThreads && !opt.dpiImpureOnThreads);
    EXPECT_EQ(newErrors(), 2);

    // -private after -public turns public off; -prof-cfuncs also sets -prof-c; two errors are
    // reported in this walk.
    walk({"-public", "-private", "-prof-cfuncs", "-structs-packed", "-clk", "x", "-trace-threads", "2"});
    EXPECT_FALSE(opt.publicOn);
    EXPECT_TRUE(opt.profC && opt.profCfuncs && opt.structsPacked);
    EXPECT_EQ(newErrors(), 2);
}

TEST_F(OptionListTest, OutputNamesFlagsAndSwitchPairs) {
    // -json-only-output also turns on json-only; -LDFLAGS values join the link inputs; a repeated
    // -compiler-include is kept once; -l2name with no value sets "v".
    walk({"-json-only-output", "t.json", "-LDFLAGS", "-lfoo", "-compiler-include", "a.h", "-compiler-include", "a.h",
          "-FI", "pre.vh", "-diagnostics-sarif-output", "d.sarif", "-l2name", "-stats-vars", "-no-stats-vars",
          "-public-flat-rw", "-public-params", "-no-public-params", "-Wpedantic", "-no-decoration"});
    EXPECT_EQ(opt.jsonOnlyOutput, "t.json");
    EXPECT_TRUE(opt.jsonOnly);
    EXPECT_EQ(opt.linkInputs, (std::vector<std::string>{"-lfoo"}));
    EXPECT_EQ(opt.compilerIncludes, (std::set<std::string>{"a.h"}));
    EXPECT_EQ(opt.forcedIncludes, (std::vector<std::string>{"pre.vh"}));
    EXPECT_TRUE(opt.sarifEnabled);
    EXPECT_EQ(opt.sarifOutputName, "d.sarif");
    EXPECT_EQ(opt.l2Name, "v");
    // Switching the variable statistics off leaves the statistics on.
    EXPECT_TRUE(opt.stats);
    EXPECT_FALSE(opt.statsVars);
    EXPECT_TRUE(opt.publicFlatRw);
    EXPECT_FALSE(opt.publicParams);
    EXPECT_TRUE(opt.pedantic);
    EXPECT_FALSE(opt.decoration);
    // -no-l2name empties the name, and a later -decoration undoes the earlier -no-decoration.
    walk({"-no-l2name", "-decoration", "-json-only-meta-output", "m.json"});
    EXPECT_EQ(opt.l2Name, "");
    EXPECT_TRUE(opt.decoration);
    EXPECT_EQ(opt.jsonOnlyMetaOutput, "m.json");
    EXPECT_EQ(newErrors(), 0);
}

TEST_F(OptionListTest, WallAndNoLintInOrder) {
    // WIDTH is a member of the lint group. The walks below change the shared default position, so
    // every lint member's state is saved first and restored at the end.
    const TqErrorCode width{"WIDTH"};
    ASSERT_TRUE(width.lintError());
    std::vector<std::pair<TqErrorCode, bool>> saved;
    TqErrorCode{TqErrorCode::I_LINT}.forEachMember(
        [&](TqErrorCode code) { saved.emplace_back(code, FileLine::defaultPosition().msgEn().enabled(code)); });
    // The later option wins: -Wall after -Wno-lint re-enables WIDTH, and the reverse order leaves
    // it off.
    walk({"-Wno-lint", "-Wall"});
    EXPECT_TRUE(FileLine::defaultPosition().msgEn().enabled(width));
    walk({"-Wall", "-Wno-lint"});
    EXPECT_FALSE(FileLine::defaultPosition().msgEn().enabled(width));
    for (const auto& [code, on] : saved) FileLine::defaultPosition().setCodeEnabled(code, on);
}

TEST(OptionWords, QuotingRules) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"a  b\tc\n", {"a", "b", "c"}},
        {"-DX='\"hi\"'", {"-DX=\"hi\""}},
        {"\"\"", {}},
        {"\"a b\" c\\ d", {"a b", "c d"}},
        {"8'hFF x", {"8'hFF", "x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(tqSplitOptionWords(c.text), c.words) << c.text;
}

TEST_F(OptionListTest, OptionFilesCommentsAndFargs) {
    testkit::TempDir dir;
    const std::string plain = dir.write("plain.f", "a//b a //b\n# dropped x.v\n-trace # y.v\n/* c\n d */ e.v\n");
    walk({"-f", plain.c_str()});
    const std::vector<std::pair<std::string, std::string>> vFiles{{"a//b", "work"}, {"a", "work"}, {"#", "work"},
                                                                  {"y.v", "work"}, {"e.v", "work"}};
    EXPECT_EQ(opt.vFiles, vFiles);
    TqOptions fargs;
    // Once a file has fargs lines, only their contents are read: junk.v and more.v are skipped,
    // and -trace is taken as an option.
    const std::string f = dir.write("fargs.f", "junk.v\n// tarvox fargs -trace top.v\nmore.v\n// tarvox fargs t2.v\n");
    std::vector<const char*> argv{"-f", f.c_str()};
    fargs.parseOptsList(&fl, ".", 2, argv.data());
    EXPECT_EQ(fargs.vFiles, (std::vector<std::pair<std::string, std::string>>{{"top.v", "work"}, {"t2.v", "work"}}));
}

TEST_F(OptionListTest, RelativeOptionFilesAndMissingFiles) {
    testkit::TempDir dir;
    const std::string sub = dir.write("sub/opts.f", "x.v\n");
    // -F resolves names relative to the option file's own directory, while -f resolves them
    // relative to the current one.
    walk({"-F", sub.c_str(), "-f", sub.c_str()});
    ASSERT_EQ(opt.vFiles.size(), 2u);
    EXPECT_EQ(opt.vFiles[0].first, dir.path() + "/sub/x.v");
    EXPECT_EQ(opt.vFiles[1].first, "x.v");
    const std::string missing = dir.file("none.f");
    walk({"-f", missing.c_str()});
    // A missing option file reports one error.
    EXPECT_EQ(newErrors(), 1);
}

TEST_F(OptionListTest, SelfIncludingOptionFilesAreRefused) {
    testkit::TempDir dir;
    // a.f and b.f name each other and self.f names itself; each cycle is refused with one error
    // after its Verilog file is taken, which gives a.v, b.v and s.v.
    dir.write("a.f", "a.v -f " + dir.file("b.f") + "\n");
    dir.write("b.f", "b.v -f " + dir.file("a.f") + "\n");
    const std::string self = dir.write("self.f", "s.v -f " + dir.file("self.f") + "\n");
    const std::string a = dir.file("a.f");
    walk({"-f", a.c_str(), "-f", self.c_str()});
    EXPECT_EQ(opt.vFiles.size(), 3u);
    EXPECT_EQ(newErrors(), 2);
    // The stack of open option files unwinds fully even after the refusals.
    EXPECT_TRUE(opt.optionFileStack.empty());
}

TEST_F(OptionListTest, DeepChainsStopAtTheDepthLimit) {
    testkit::TempDir dir;
    // The chain is five files longer than the depth limit; reading stops with one error after
    // exactly the limit's number of files.
    const size_t files = TqOptions::MAX_OPTION_FILE_DEPTH + 5;
    for (size_t i = 0; i < files; ++i) {
        dir.write("f" + std::to_string(i) + ".f", "v" + std::to_string(i) + ".v -f " + dir.file("f" + std::to_string(i + 1) + ".f") + "\n");
    }
    const std::string first = dir.file("f0.f");
    walk({"-f", first.c_str()});
    EXPECT_EQ(opt.vFiles.size(), TqOptions::MAX_OPTION_FILE_DEPTH);
    EXPECT_EQ(newErrors(), 1);
}

TEST(MakeCommand, ArgumentListWithoutAShell) {
    TqOptions opt;
    // The directory contains a space and the make flag contains shell characters; each still
    // reaches make as a single argument, and $MAKE names the program.
    opt.makeDirectory = "out dir";
    opt.modelPrefix = "Tt";
    opt.buildJobs = 3;
    opt.quietBuild = true;
    opt.makeFlags = {"A=1; rm -rf x"};
    ::setenv("MAKE", "/bin/my make", 1);
    ::unsetenv("MAKEFLAGS");
    // Quiet builds add -s and --no-print-directory, and -j 3 is added only while MAKEFLAGS is
    // unset.
    const std::vector<std::string> expect{"/bin/my make", "-C", "out dir", "-f", "Tt.mk", "-s", "--no-print-directory",
                                          "-j", "3", "A=1; rm -rf x"};
    EXPECT_EQ(TqDriver::makeCommand(opt), expect);
    ::setenv("MAKEFLAGS", "-j --jobserver-auth=3,4", 1);
    opt.quietBuild = false;
    // With a jobserver in MAKEFLAGS no -j is added, and with quiet off the two quiet arguments are
    // left out.
    EXPECT_EQ(TqDriver::makeCommand(opt),
              (std::vector<std::string>{"/bin/my make", "-C", "out dir", "-f", "Tt.mk", "A=1; rm -rf x"}));
    ::unsetenv("MAKE");
    ::unsetenv("MAKEFLAGS");
}

}  // namespace
