// The install as a user gets it: cmake --install into a temporary prefix, the prefix moved
// somewhere else, and every program run from the moved copy on a small input. Programs must
// find their libraries and data relative to themselves, never in the build tree.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "build_layout.h"
#include "platform.h"
#include "testkit.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = KORVEX_SOURCE_DIR;
const std::string kBuild = KORVEX_BINARY_DIR;

// The programs and libraries that cmake --install puts below the prefix.
std::vector<built_binary> installed_binaries() {
  std::vector<built_binary> out;
  for (const built_binary& b : build_layout())
    if (b.kind == "program" || b.kind == "library") out.push_back(b);
  return out;
}

// One install for the whole suite, made in a folder that is then renamed.
class Install : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = std::make_unique<testkit::TempDir>();
    const std::string staged = tmp_->file("staged");
    install_result_ = plat_run({CMAKE_COMMAND, "--install", kBuild, "--prefix", staged});
    prefix_ = tmp_->file("moved/elsewhere");
    if (install_result_.status == 0) {
      fs::create_directories(tmp_->file("moved"));
      fs::rename(staged, prefix_);
    }
  }
  static void TearDownTestSuite() { tmp_.reset(); }

  void SetUp() override { ASSERT_EQ(install_result_.status, 0) << install_result_.out << install_result_.err; }

  // Skips a test whose program this build leaves out (KORVEX_COMPONENTS).
  static bool built(const std::string& program) {
    for (const built_binary& b : installed_binaries())
      if (b.kind == "program" && b.name == program) return true;
    return false;
  }

  // Runs an installed program by its path in the moved prefix.
  static plat_run_result run(const std::string& program, const std::vector<std::string>& args,
                             const std::string& cwd = {}) {
    std::vector<std::string> argv = {prefix_ + "/bin/" + program};
    argv.insert(argv.end(), args.begin(), args.end());
    return plat_run(argv, cwd);
  }
  static bool has(const std::string& rel) { return plat_exists((prefix_ + "/" + rel).c_str()); }

  static std::unique_ptr<testkit::TempDir> tmp_;
  static plat_run_result install_result_;
  static std::string prefix_;
};
std::unique_ptr<testkit::TempDir> Install::tmp_;
plat_run_result Install::install_result_;
std::string Install::prefix_;

TEST_F(Install, EveryProgramAndLibraryInItsFolder) {
  std::set<std::string> programs;
  for (const built_binary& b : installed_binaries()) {
    const std::string rel = fs::relative(b.path, kBuild).string();  // bin/x, lib/x, lib/qbl/x
    EXPECT_TRUE(has(rel)) << b.name << " is not installed as " << rel;
    if (b.kind == "program") {
      programs.insert(plat_basename(b.path));
      struct stat st {};
      ASSERT_EQ(stat((prefix_ + "/" + rel).c_str(), &st), 0);
      EXPECT_TRUE(st.st_mode & S_IXUSR) << rel << " is not executable";
    }
  }
  if (KORVEX_ALL_COMPONENTS) {
    for (const char* p : {"corvane", "kwhash", "modgen", "zkwdump", "qvxhost", "korvex"})
      EXPECT_TRUE(programs.count(p)) << p << " is not among the installed programs";
    EXPECT_TRUE(has("lib/libqvx.so"));
  }
  // bin holds the user programs and nothing else.
  std::vector<plat_dir_entry> bin;
  ASSERT_TRUE(plat_list_dir((prefix_ + "/bin").c_str(), bin));
  for (const plat_dir_entry& e : bin) EXPECT_TRUE(programs.count(e.name)) << "bin/" << e.name << " is not a user program";
}

TEST_F(Install, RunPathsAreRelative) {
  for (const built_binary& b : installed_binaries()) {
    const std::string rel = fs::relative(b.path, kBuild).string();
    plat_run_result r = plat_run({"readelf", "-d", prefix_ + "/" + rel});
    if (r.status != 0 && r.out.empty()) GTEST_SKIP() << "readelf is not available";
    EXPECT_EQ(r.out.find(kBuild), std::string::npos) << rel << " has a run path into the build tree";
    const size_t at = r.out.find("runpath: [");
    if (at == std::string::npos) continue;  // needs no library of ours
    const std::string path = r.out.substr(at + 10, r.out.find(']', at) - at - 10);
    EXPECT_EQ(path.rfind("$ORIGIN", 0), 0u) << rel << " has run path " << path;
    EXPECT_EQ(path.find("::"), std::string::npos) << rel << " has an empty run path entry (the current folder)";
  }
}

TEST_F(Install, CircuitSimulatorRunsAndFindsItsStartupScript) {
  if (!built("corvane")) GTEST_SKIP() << "corvane is not part of this build";
  testkit::TempDir work;
  const std::string deck = work.write("rc.cir", testkit::read_file(kSource + "/circuit-sim/examples/rc.cir"));
  plat_run_result r = run("corvane", {"-b", deck}, work.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // v(out) reaches 1 - 1/e at one time constant, 1 ms.
  const size_t at = r.out.find("t63");
  ASSERT_NE(at, std::string::npos) << r.out;
  const double t63 = std::stod(r.out.substr(r.out.find('=', at) + 1));
  EXPECT_NEAR(t63, 1e-3, 1e-5);
  if (has("share/corvane/scripts/spinit")) {
    EXPECT_EQ(r.err.find("can't find the initialization file"), std::string::npos) << r.err;
  }

  // The start-up script is found from the program's own place, also when it was started by
  // its bare name from the search path in an unrelated folder.
  fs::create_directories(prefix_ + "/share/corvane/scripts");
  const std::string spinit = prefix_ + "/share/corvane/scripts/spinit";
  const auto shipped = plat_read_file(spinit.c_str());
  testkit::write_file(spinit, (shipped ? *shipped : std::string("* start-up\n")) + "echo start-up script of the moved install\n");
  r = plat_run({"/usr/bin/env", "PATH=" + prefix_ + "/bin:/usr/bin:/bin", "corvane", "-b", deck}, work.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("start-up script of the moved install"), std::string::npos) << r.out << r.err;
  if (shipped) testkit::write_file(spinit, *shipped);
  else fs::remove(spinit);
}

TEST_F(Install, WaveformDumperPrintsTheExample) {
  if (!built("zkwdump")) GTEST_SKIP() << "zkwdump is not part of this build";
  plat_run_result r = run("zkwdump", {"-H", kSource + "/zkwdump/examples/mixed.zkw"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("port-in /top/d: word (7 downto 0): #2-#9"), std::string::npos) << r.out;
}

TEST_F(Install, PreprocessorTranslatesTheExample) {
  if (!built("modgen")) GTEST_SKIP() << "modgen is not part of this build";
  testkit::TempDir work;
  for (const char* f : {"ifspec.ifs", "cfunc.mod"})
    work.write(f, testkit::read_file(kSource + "/modgen/examples/gain/" + f));
  plat_run_result r = run("modgen", {"-ifs"}, work.path());
  ASSERT_EQ(r.status, 0) << r.err;
  r = run("modgen", {"-mod"}, work.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(work.read("ifspec.c").find("\"gain\""), std::string::npos);
  EXPECT_NE(work.read("cfunc.c").find("void cm_gain("), std::string::npos);
}

TEST_F(Install, PerfectHashGeneratorWritesALookup) {
  if (!built("kwhash")) GTEST_SKIP() << "kwhash is not part of this build";
  testkit::TempDir work;
  const std::string words = work.write("words.txt", "alpha\nbeta\ngamma\n");
  plat_run_result r = run("kwhash", {words});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* w : {"\"alpha\"", "\"beta\"", "\"gamma\""}) EXPECT_NE(r.out.find(w), std::string::npos) << w;
}

TEST_F(Install, RunTimeHostRunsADesign) {
  if (!built("qvxhost")) GTEST_SKIP() << "qvxhost is not part of this build";
  // The host reaches the run-time library through its relative run path.
  testkit::TempDir work;
  const std::string design = work.write("wait.qvx",
                                        ":qbl_version \"14.0 (devel)\";\n"
                                        ":vpi_time_precision + 0;\n"
                                        "S_top .scope module, \"top\" \"top\" 0 1;\n"
                                        " .timescale 0 0;\n"
                                        "T_0 ;\n"
                                        "    %delay 7, 0;\n"
                                        "    %end;\n"
                                        "    .thread T_0;\n");
  plat_run_result r = run("qvxhost", {"-v", design});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("QVX file version 14.0"), std::string::npos) << r.out << r.err;
}

}  // namespace
