// Operating-system helpers: file names, environment, commands, clocks and randomness.

#include <gtest/gtest.h>

#include <cstdlib>

#include "TqOs.h"
#include "isolate.h"

TEST(TqOsNames, Parts) {
    // Both '/' and '\' separate components. A bare name has directory "." while "/foo" has an
    // empty one. The extension starts at the first dot of the last component, so "c.d.e" gives
    // stem "c" and ".d.e", and ".x" has an empty stem.
    struct Case {
        const char* name;
        const char* dir;
        const char* nonDir;
        const char* stem;
        const char* ext;
    } cases[] = {
        {"foo", ".", "foo", "foo", ""},
        {"/foo", "", "foo", "foo", ""},
        {"a/b\\c", "a/b", "c", "c", ""},
        {"a/", "a", "", "", ""},
        {"a/b\\c.d.e", "a/b", "c.d.e", "c", ".d.e"},
        {"d/.x", "d", ".x", "", ".x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TqOs::filenameDir(c.name), c.dir) << c.name;
        EXPECT_EQ(TqOs::filenameNonDir(c.name), c.nonDir) << c.name;
        EXPECT_EQ(TqOs::filenameNonDirExt(c.name), c.stem) << c.name;
        EXPECT_EQ(TqOs::filenameExt(c.name), c.ext) << c.name;
    }
}

TEST(TqOsNames, CleanJoinRelative) {
    // Runs of separators collapse, leading "./" and a trailing slash are dropped, and "./" or
    // "./." reduce to "."; a doubled backslash becomes one, and in a mixed pair "\/" the first one
    // is kept.
    EXPECT_EQ(TqOs::filenameClean(".//a//b/"), "a/b");
    EXPECT_EQ(TqOs::filenameClean("./"), ".");
    EXPECT_EQ(TqOs::filenameClean("/"), "/");
    EXPECT_EQ(TqOs::filenameClean("./a"), "a");
    EXPECT_EQ(TqOs::filenameClean("./."), ".");
    EXPECT_EQ(TqOs::filenameClean("a//b\\\\c/"), "a/b\\c");
    EXPECT_EQ(TqOs::filenameClean("././x"), "x");
    EXPECT_EQ(TqOs::filenameClean("a\\/b"), "a\\b");
    // Empty and "." pieces are skipped, so only "." joins to an empty string.
    EXPECT_EQ(TqOs::filenameJoin({"", "dir", ".", "f.v"}), "dir/f.v");
    EXPECT_EQ(TqOs::filenameJoin({"."}), "");
    // The second argument is the base: an equal path gives ".", a base two levels deeper gives
    // "../..", and "/w/src/a.v" from "/w/obj" goes up one level and then down.
    EXPECT_EQ(TqOs::filenameRelativeTo("/w/a", "/w/a"), ".");
    EXPECT_EQ(TqOs::filenameRelativeTo("/w/a", "/w/a/b/c"), "../..");
    EXPECT_EQ(TqOs::filenameRelativeTo("/w/x", "/w"), "x");
    EXPECT_EQ(TqOs::filenameRelativeTo("/w/src/a.v", "/w/obj"), "../src/a.v");
    // Only a leading '/' counts as absolute here: the empty name is not relative, while "\x" and
    // "C:\x" are.
    EXPECT_FALSE(TqOs::filenameIsRelative(""));
    EXPECT_TRUE(TqOs::filenameIsRelative("\\x"));
    EXPECT_TRUE(TqOs::filenameIsRelative("C:\\x"));
    EXPECT_FALSE(TqOs::filenameIsRelative("/x"));
    EXPECT_EQ(TqOs::filenameForwardSlashes("a\\b"), "a/b");
    EXPECT_EQ(TqOs::filenameRealPath("/a/./b/../c"), "/a/c");
    // A path that does not exist still comes back absolute and ends with the given relative part.
    const std::string rel = TqOs::filenameRealPath("not/there.v");
    EXPECT_TRUE(rel.starts_with("/") && rel.ends_with("/not/there.v")) << rel;
}

TEST(TqOsText, SplitAndReadLine) {
    // "a,,b," gives three pieces: the empty piece between the commas is kept, but the trailing
    // comma adds none.
    const std::deque<std::string> pieces = TqOs::splitText("a,,b,", ',');
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], "a");
    EXPECT_EQ(pieces[1], "");
    EXPECT_EQ(pieces[2], "b");
    EXPECT_TRUE(TqOs::splitText("", ',').empty());
    // Each call reads up to the delimiter and consumes it; the second reads the rest of the
    // stream.
    std::istringstream is{"ab\"cd"};
    EXPECT_EQ(TqOs::readLine(is, '"'), "ab");
    EXPECT_EQ(TqOs::readLine(is, '"'), "cd");
}

TEST(TqOsEnv, Substitution) {
    ::setenv("TQTEST_HOME", "/h", 1);
    ::unsetenv("TQTEST_UNSET");
    ::setenv("TQTEST_EMPTY", "", 1);
    ::setenv("TQTEST_WIN", "C:\\Program Files", 1);
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"$TQTEST_HOME/a", "/h/a"},       {"${TQTEST_HOME}x", "/hx"},  {"$(TQTEST_HOME)", "/h"},
        {"$TQTEST_UNSET/a", "$TQTEST_UNSET/a"}, {"${TQTEST_UNSET}", "{TQTEST_UNSET}"}, {"a$", "a$"},
        {"$(TQTEST_UNSET)", "(TQTEST_UNSET)"}, {"$TQTEST_WIN", "C:\\\\Program\\ Files"},
    };
    for (const Case& c : cases) EXPECT_EQ(TqOs::substituteEnv(c.in), c.out) << c.in;
    // A set but empty variable yields "", the default only applies when it is unset.
    EXPECT_EQ(TqOs::getenvStr("TQTEST_EMPTY", "dflt"), "");
    EXPECT_EQ(TqOs::getenvStr("TQTEST_UNSET", "dflt"), "dflt");
    // Unlike substitution, getenvRaw returns the value without added escapes.
    EXPECT_EQ(TqOs::getenvRaw("TQTEST_WIN", ""), "C:\\Program Files");
    TqOs::exportEnv("TQTEST_EXPORTED", "v1", "reason");
    EXPECT_STREQ(std::getenv("TQTEST_EXPORTED"), "v1");
    // Unclosed or empty brackets end the process with status 1 and a message that repeats the
    // input text.
    for (const char* bad : {"${TQTEST_HOME", "${}", "a$("}) {
        const Isolated r = runIsolated([&] { TqOs::substituteEnv(bad); });
        EXPECT_EQ(r.exitCode, 1) << bad;
        EXPECT_NE(r.err.find(std::string{"Unmatched brackets in variable substitution in file: "} + bad),
                  std::string::npos)
            << r.err;
    }
}

TEST(TqOsProcess, RunCommandReturnsTheExitStatus) {
    // The command's own exit status is returned; a program that cannot be started ends the process
    // with status 1 instead.
    EXPECT_EQ(TqOs::runCommand({"/bin/sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(TqOs::runCommand({"true"}), 0);
    const Isolated r = runIsolated([] { TqOs::runCommand({"/no/such/program"}); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("%Error: Failed to execute command:/no/such/program "), std::string::npos) << r.err;
}

TEST(TqOsProcess, FilesAndDirectories) {
    testkit::TempDir dir;
    // An existing directory gives a nonzero status without ending the run.
    EXPECT_EQ(TqOs::makeDir(dir.file("sub")), 0);
    EXPECT_NE(TqOs::makeDir(dir.file("sub")), 0) << "an existing directory is no error, only a status";
    dir.write("m_1.tree", "x");
    dir.write("m_2.dot", "x");
    dir.write("keep.v", "x");
    // Only files matching the pattern go, so m_2.dot stays; a missing directory just returns.
    TqOs::unlinkMatching(dir.path(), "m_*.tree");
    EXPECT_FALSE(plat_exists(dir.file("m_1.tree").c_str()));
    EXPECT_TRUE(plat_exists(dir.file("m_2.dot").c_str()));
    TqOs::unlinkMatching(dir.file("missing"), "*");
    // 0 for an existing file, -1 for a missing one.
    EXPECT_EQ(TqOs::refreshFileView(dir.file("keep.v")), 0);
    EXPECT_EQ(TqOs::refreshFileView(dir.file("none")), -1);
}

TEST(TqOsMachine, ClocksMemoryRandom) {
    const double w0 = TqOs::wallTime();
    TqOs::sleepMicros(2000);
    // Checked against 1.5 ms, below the requested 2 ms.
    EXPECT_GE(TqOs::wallTime() - w0, 0.0015);
    const uint64_t before = TqOs::nowMicroseconds();
    // Zero and negative sleeps both return at once, well inside one second.
    TqOs::sleepMicros(0);
    TqOs::sleepMicros(-5);
    EXPECT_LT(TqOs::nowMicroseconds() - before, 1000000u);
    EXPECT_GE(TqOs::cpuTime(), 0.0);
    uint64_t peak = 0, current = 0;
    TqOs::memoryUsage(peak, current);
    EXPECT_GT(peak, 0u);
    EXPECT_GT(current, 0u);
    EXPECT_GE(TqOs::processorCount(), 1u);
    EXPECT_LT(TqOs::currentProcessor(), 4096u);
    // Zero bytes give an empty string; two 32-byte draws must differ.
    EXPECT_EQ(TqOs::systemRandomBytes(0), "");
    const std::string a = TqOs::systemRandomBytes(32);
    const std::string b = TqOs::systemRandomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    // From {1, 2} the step returns their sum, 3. With t = 1 ^ 2 = 3, state[0] becomes 1 rotated
    // left by 55, that is 1<<55, xored with 3 and 3<<14, and state[1] becomes 3 rotated left by
    // 36, that is 3<<36.
    uint64_t state[2] = {1, 2};
    EXPECT_EQ(TqOs::randomStep(state), 3u);
    const uint64_t t = 1 ^ 2;
    EXPECT_EQ(state[0], ((uint64_t{1} << 55) | (uint64_t{1} >> 9)) ^ t ^ (t << 14));
    EXPECT_EQ(state[1], (t << 36) | (t >> 28));
}
