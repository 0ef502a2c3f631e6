// The checkout as a new user gets it: every script the README tells them to run can be run
// as written, both in this working tree and as stored in git (a clone gets the stored mode).

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>

#include "platform.h"
#include "testkit.h"

namespace {

const std::string kRoot = KORVEX_SOURCE_DIR;

// Every "scripts/NAME" the README mentions as a path from the top of the checkout (not the
// end of a longer path such as share/corvane/scripts/spinit).
std::set<std::string> readme_scripts() {
  const std::string readme = testkit::read_file(kRoot + "/README.md");
  static const std::regex script_re(R"((^|[^/A-Za-z0-9_.-])(scripts/[A-Za-z0-9_.-]+))");
  std::set<std::string> out;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), script_re); it != std::sregex_iterator(); ++it)
    out.insert((*it)[2].str());
  return out;
}

TEST(Checkout, ReadmeNamesTheMainScripts) {
  const std::set<std::string> scripts = readme_scripts();
  for (const char* s : {"scripts/demo", "scripts/test"}) EXPECT_TRUE(scripts.count(s)) << s << " is not in the README";
}

TEST(Checkout, EveryReadmeScriptIsExecutable) {
  for (const std::string& rel : readme_scripts()) {
    const std::string path = kRoot + "/" + rel;
    ASSERT_TRUE(plat_is_file(path.c_str())) << rel << " is named in the README but does not exist";
    EXPECT_EQ(access(path.c_str(), X_OK), 0) << rel << " is not executable in the working tree";
  }
}

TEST(Checkout, EveryReadmeScriptIsStoredExecutable) {
  // Only meaningful in a git checkout; an unpacked source archive has no index to ask.
  plat_run_result top = plat_run({"git", "-C", kRoot, "rev-parse", "--show-toplevel"});
  if (top.status != 0) GTEST_SKIP() << "not a git checkout";
  for (const std::string& rel : readme_scripts()) {
    plat_run_result r = plat_run({"git", "-C", kRoot, "ls-files", "--stage", "--", rel});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty()) << rel << " is not tracked by git";
    EXPECT_EQ(r.out.substr(0, 6), "100755") << rel << " is stored without its execute bit: " << r.out;
  }
}

}  // namespace
