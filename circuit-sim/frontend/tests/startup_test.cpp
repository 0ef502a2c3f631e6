// First start of corvane as installed: the system start-up script is found from where the
// program lies (also when it was started through the search path), SPICE_LIB_DIR and
// SPICE_SCRIPTS still name another place, and every output names one version.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "corvane_version.h"
#include "simkit.h"
#include "testkit.h"

namespace {

using simkit::kSim;
const char kNoSpinit[] = "can't find the initialization file spinit";

// Sets or clears environment variables for one test and puts the old values back after it.
class StartupEnv : public ::testing::Test {
 protected:
  void TearDown() override {
    // Newest first, so that a variable set twice gets its value from before the test.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      const auto& [name, value] = *it;
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  void set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  // Neither of the variables that name the start-up folder, no user start-up script.
  void plain_install() {
    set("SPICE_LIB_DIR", std::nullopt);
    set("SPICE_SCRIPTS", std::nullopt);
    set("SPICE_USERINIT_DIR", std::nullopt);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(StartupEnv, SystemScriptIsFoundBesideTheProgram) {
  plain_install();
  testkit::TempDir dir;
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(), "echo $sourcepath\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find(kNoSpinit), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("/share/corvane/scripts"), std::string::npos) << r.out;
}

TEST_F(StartupEnv, SystemScriptIsFoundWhenStartedThroughTheSearchPath) {
  plain_install();
  std::string bin = testkit::bin_path("corvane");
  bin.resize(bin.rfind('/'));
  const char* path = getenv("PATH");
  set("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
  testkit::TempDir dir;
  plat_run_result r = plat_run({"corvane", "-b", kSim + "divider_op.cir"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find(kNoSpinit), std::string::npos) << r.err;
}

TEST_F(StartupEnv, LibraryFolderAndScriptsFolderOverride) {
  plain_install();
  testkit::TempDir dir;
  dir.write("lib/scripts/spinit", "* site start-up\necho start-up from the library folder\n");
  dir.write("only/spinit", "* site start-up\necho start-up from the scripts folder\n");
  set("SPICE_LIB_DIR", dir.file("lib"));
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(), "quit\n");
  EXPECT_NE(r.out.find("start-up from the library folder\n"), std::string::npos) << r.out << r.err;
  set("SPICE_SCRIPTS", dir.file("only"));
  r = testkit::run("corvane", {"-n", "-p"}, dir.path(), "quit\n");
  EXPECT_NE(r.out.find("start-up from the scripts folder\n"), std::string::npos) << r.out << r.err;
  // A folder without the script is still reported.
  set("SPICE_SCRIPTS", dir.file("lib"));
  r = testkit::run("corvane", {"-n", "-p"}, dir.path(), "quit\n");
  EXPECT_NE(r.err.find(kNoSpinit), std::string::npos) << r.err;
}

// The banner, the version command, the end of a session and raw files name one version.
TEST(Version, OneVersionTextEverywhere) {
  const std::string name = std::string("corvane-") + CORVANE_VERSION_TEXT;
  plat_run_result r = testkit::run("corvane", {"-v"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("** " + name + " : Circuit level simulation program\n"), std::string::npos) << r.out;
  testkit::TempDir dir;
  r = testkit::run("corvane", {"-n", "-p"}, dir.path(), "version -v\nquit\n");
  EXPECT_NE(r.out.find(name + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(name + " done\n"), std::string::npos) << r.out;
  r = testkit::run("corvane", {"-b", "-r", dir.file("op.raw"), kSim + "divider_op.cir"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(dir.read("op.raw").find("\nCommand: " + name + ", Build"), std::string::npos) << dir.read("op.raw");
  // The write command's raw files too.
  r = testkit::run("corvane", {"-n", "-p"}, dir.path(),
                   "source " + kSim + "divider_op.cir\nop\nwrite w.raw\nquit\n");
  EXPECT_NE(dir.read("w.raw").find("\nCommand: " + name + ", Build"), std::string::npos) << r.out << r.err;
}

}  // namespace
