// The base layer seen from the command line: a small driver program runs message scripts
// through positions, the diagnostics state, waivers, statistics and the SARIF log.

#include <gtest/gtest.h>

#include "testkit.h"

namespace {

// Working directory for each driver run; it holds the warnings.txt and errors.txt message scripts.
const std::string kProbeDir = TEST_DATA_DIR "/probe";

// Field-by-field summary of a SARIF log, one line per checked item.
std::string sarifSummary(const std::string& path) {
    static const char* script = R"(
import json, sys
d = json.load(open(sys.argv[1]))
print('schema', d['$schema'].endswith('sarif-2.1.0-rtm.5.json'), 'version', d['version'])
run = d['runs'][0]
drv = run['tool']['driver']
print('driver', drv['name'], drv['informationUri'] != '')
print('rules', ','.join(r['id'] for r in drv['rules']), all('/warn/' + r['id'] + '?v=' in r['helpUri'] for r in drv['rules']))
inv = run['invocations'][0]
print('success', inv['executionSuccessful'], 'key-hidden', 'TOPSECRET' not in inv['commandLine'])
for r in run['results']:
    loc = r.get('locations', [{}])[0].get('physicalLocation')
    where = ''
    if loc:
        reg = loc['region']
        where = '%s:%d:%d-%d' % (loc['artifactLocation']['uri'].split('/')[-1], reg['startLine'], reg['startColumn'], reg['endColumn'])
        assert loc['artifactLocation']['uri'].startswith('file:///'), loc
        assert reg['startLine'] >= 1 and reg['startColumn'] >= 1
        assert reg['snippet']['markdown'].startswith('```\n') and reg['snippet']['markdown'].endswith('```\n')
    assert r['message']['markdown'].startswith('```\n') and r['message']['markdown'].endswith('\n```\n')
    text = r['message']['text']
    assert '\n ' not in text and not text.endswith(' '), repr(text)
    rel = len(r.get('relatedLocations', []))
    print(r['level'], r.get('ruleId', '-'), r.get('ruleIndex', '-'), where, 'related=%d' % rel, text.split('\n')[0])
)";
    const plat_run_result res = plat_run({"python3", "-c", script, path});
    // On failure python's stderr is returned instead, so the golden comparison shows why.
    return res.status == 0 ? res.out : "python failed: " + res.err;
}

}  // namespace

TEST(Probe, WarningsRunGoldenOutputAndFiles) {
    testkit::TempDir dir;
    // -Wno-fatal lets the warnings end with status 0; -diagnostics-sarif without a path writes the
    // log into the -Mdir directory as Tmodel.sarif.
    const plat_run_result r = testkit::run(
        "tarvox_base_probe", {"-Mdir", dir.file("obj"), "-diagnostics-sarif", "-waiver-output", dir.file("obj/w.vlt"),
                              "-stats", "-protect-key", "TOPSECRET", "-Wno-fatal", "warnings.txt"},
        kProbeDir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testkit::compare_golden(r.err, TEST_DATA_DIR "/golden/probe_warnings.err"), "");
    // The report header printed on standard output spells its words with spaced letters.
    EXPECT_NE(r.out.find("- T a r v o x a t i o n   R e p o r t: "), std::string::npos) << r.out;

    const std::string sarif = dir.file("obj/Tmodel.sarif");
    // json.tool first shows the file parses as JSON before its fields are summarised.
    const plat_run_result valid = plat_run({"python3", "-m", "json.tool", sarif});
    EXPECT_EQ(valid.status, 0) << valid.err;
    EXPECT_EQ(testkit::compare_golden(sarifSummary(sarif), TEST_DATA_DIR "/golden/probe_warnings.sarif.txt"), "");
    EXPECT_EQ(testkit::compare_golden(testkit::read_file(dir.file("obj/w.vlt")), TEST_DATA_DIR "/golden/probe_warnings.vlt"), "");
    const std::string stats = testkit::read_file(dir.file("obj/Tmodel__stats.txt"));
    EXPECT_NE(stats.find("  Input,_files "), std::string::npos) << stats;
    // The -protect-key value must not leak into the statistics file.
    EXPECT_EQ(stats.find("TOPSECRET"), std::string::npos) << stats;
}

// Three jobs and the self-tests must leave standard error byte-for-byte the same as the
// single-threaded run; only standard output names the thread count.
TEST(Probe, ParallelJobsAndSelfTests) {
    const plat_run_result r = testkit::run(
        "tarvox_base_probe", {"-tarvoxate-jobs", "3", "-debug-self-test", "-Wno-fatal", "warnings.txt"}, kProbeDir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testkit::compare_golden(r.err, TEST_DATA_DIR "/golden/probe_warnings.err"), "");
    EXPECT_NE(r.out.find(" on 3 threads"), std::string::npos) << r.out;
}

// errors.txt with WIDTHEXPAND raised to an error ends with status 1, prints no run summary, and
// still writes the SARIF log to the explicit path.
TEST(Probe, ErrorsRunEndsWithTheFatalAndAFailedLog) {
    testkit::TempDir dir;
    const std::string sarif = dir.file("run.sarif");
    const plat_run_result r = testkit::run(
        "tarvox_base_probe", {"-Mdir", dir.file("obj"), "-diagnostics-sarif-output", sarif, "-Werror-WIDTHEXPAND",
                              "errors.txt"},
        kProbeDir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(testkit::compare_golden(r.err, TEST_DATA_DIR "/golden/probe_errors.err"), "");
    EXPECT_EQ(r.out, "") << "no run summary after a fatal error";
    EXPECT_EQ(testkit::compare_golden(sarifSummary(sarif), TEST_DATA_DIR "/golden/probe_errors.sarif.txt"), "");

    // A log that cannot be written on the fatal path is reported, and the run still ends
    // with status 1.
    const plat_run_result noLog = testkit::run(
        "tarvox_base_probe", {"-diagnostics-sarif-output", dir.file("no/such/dir/run.sarif"), "errors.txt"}, kProbeDir);
    EXPECT_EQ(noLog.status, 1);
    EXPECT_TRUE(noLog.err.ends_with("%Error: Can't write file: " + dir.file("no/such/dir/run.sarif") + "\n")) << noLog.err;
}

TEST(Probe, WarningsAloneFailTheRunUnlessNotFatal) {
    // Without -Wno-fatal, four remaining warnings fail the run with a final count line;
    // -Wno-context drops the " | " excerpt lines and -Wno-WIDTH also silences WIDTHTRUNC.
    const plat_run_result r = testkit::run("tarvox_base_probe", {"-Wno-context", "-Wno-WIDTH", "warnings.txt"}, kProbeDir);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.ends_with("%Error: Exiting due to 4 warning(s)\n")) << r.err;
    EXPECT_EQ(r.err.find(" | "), std::string::npos) << "no excerpts with -Wno-context: " << r.err;
    EXPECT_EQ(r.err.find("WIDTHTRUNC"), std::string::npos) << "WIDTH switches its members off: " << r.err;
    // -quiet-exit drops the "Exiting due to" line, but the status stays 1.
    const plat_run_result quiet = testkit::run("tarvox_base_probe", {"-quiet-exit", "-error-limit", "1", "errors.txt"},
                                               kProbeDir);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err.find("Exiting due to"), std::string::npos) << quiet.err;
}
