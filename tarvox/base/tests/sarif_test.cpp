// The SARIF log: switched off, file naming, URIs, regions and broken related markers.

#include <gtest/gtest.h>

#include "TqDiagSarif.h"
#include "TqFileLine.h"
#include "TqGlobal.h"
#include "isolate.h"

// With SARIF left disabled, even a recorded diagnostic followed by output() must leave the make
// directory empty and the run must still exit with 0.
TEST(Sarif, OffWritesNothing) {
    testkit::TempDir dir;
    const Isolated r = runIsolated([&] {
        tqGlobal.opt.makeDirectory = dir.path();
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::CASEX);
        os << "x";
        TqError::tqerrorEnd(os);
        TqDiagSarif::output(true);
    });
    EXPECT_EQ(r.exitCode, 0);
    std::vector<plat_dir_entry> entries;
    plat_list_dir(dir.path().c_str(), entries);
    EXPECT_TRUE(entries.empty());
}

// The source directory name holds a space and a '#', so the URI check below shows the
// percent-encoding (space to %20, '#' to %23).
TEST(Sarif, EmptyLogUrisAndRegions) {
    testkit::TempDir dir;
    const std::string srcDir = dir.path() + "/dir with space#1";
    plat_mkdirs(srcDir.c_str());
    const Isolated r = runIsolated([&] {
        tqGlobal.opt.sarifEnabled = true;
        tqGlobal.opt.makeDirectory = dir.file("out");
        tqGlobal.opt.modelPrefix = "Model";
        // The first output() runs before any diagnostic and before sarifOutputName is set, so it
        // writes an empty log named from makeDirectory and modelPrefix, here out/Model.sarif.
        TqDiagSarif::output(true);
        // Setting the name afterwards sends the second output() of the same run to its own file,
        // so both logs can be checked separately.
        tqGlobal.opt.sarifOutputName = dir.file("second.sarif");
        FileLine fl{srcDir + "/a.v"};
        fl.lineno(3);
        fl.lastLineOffset(2);
        // Column 0 here is expected as startColumn 1 in the log.
        fl.firstColumn(0);
        fl.lastColumn(4);
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::CASEX);
        os << "spans";
        fl.tqerrorEnd(os);
        TqDiagSarif::output(true);
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // An empty log still lists the rules and results arrays, each opened and followed by a blank
    // line.
    const std::string empty = testkit::read_file(dir.file("out/Model.sarif"));
    EXPECT_NE(empty.find("\"rules\": [\n\n"), std::string::npos) << empty;
    EXPECT_NE(empty.find("\"results\": [\n\n"), std::string::npos) << empty;
    const std::string log = testkit::read_file(dir.file("second.sarif"));
    EXPECT_NE(log.find("dir%20with%20space%231/a.v\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"startLine\": 3,"), std::string::npos) << log;
    EXPECT_NE(log.find("\"startColumn\": 1,"), std::string::npos) << "columns count from 1: " << log;
    EXPECT_NE(log.find("\"endLine\": 5,"), std::string::npos) << log;
    // Running Python's json.tool on the file checks that the whole log parses as JSON.
    const plat_run_result valid = plat_run({"python3", "-m", "json.tool", dir.file("second.sarif")});
    EXPECT_EQ(valid.status, 0) << valid.err;
}

// The message text holds a related-item marker but the message is ended through TqError rather
// than a FileLine, so no position exists for it.
TEST(Sarif, RelatedMarkerWithoutPositionIsInternalError) {
    testkit::TempDir dir;
    const Isolated r = runIsolated([&] {
        tqGlobal.opt.sarifEnabled = true;
        tqGlobal.opt.sarifOutputName = dir.file("bad.sarif");
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::CASEX);
        os << "text\n__WARNRELATED(3)__WARNBEGIN__x: __WARNEND__other";
        TqError::tqerrorEnd(os);
        TqDiagSarif::output(true);
    });
    // This mistake is an internal error that ends the child by a signal, not a normal error exit.
    EXPECT_NE(r.signal, 0);
    EXPECT_NE(r.err.find("Internal Error: TqDiagSarif:117:Error message warnRelated without fileline"), std::string::npos)
        << r.err;
}
