// The launcher is run for real: the built korvex is copied into a fake install tree whose
// interpreters are shell scripts that record what they were started with.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "launch_env.h"
#include "platform.h"
#include "testkit.h"

namespace fs = std::filesystem;

namespace {

// The tools and interpreters under this platform's file names, as a real install has them.
const std::string kEditor = plat_exe_name("eeschema");
const std::string kSimulator = plat_exe_name("corvane");
// Interpreter paths relative to the install. Where the platform spells both names alike these two
// strings are equal, and the start-failure test checks for that before it leaves out one of them.
const std::string kPython = "python/" + plat_exe_name("python");
const std::string kPythonw = "python/" + plat_windowless_exe_name("python");

// What a fake interpreter saw.
struct Record {
  std::vector<std::string> argv;  // argv[0] is the interpreter itself
  // Every record line other than argv, keyed by the text before its first '=': PATH,
  // SPICE_LIB_DIR, KORVEX_ENV_READY, cwd and session.
  std::map<std::string, std::string> vars;
};

// A fake interpreter: records argv, the three variables, the working directory and whether
// it leads its own session, writing the record atomically so polling never sees half.
std::string fake_interpreter(const std::string& record) {
  // The record goes to a temporary name and is then moved over the real one, so record() sees
  // either no file or a whole one. ${VAR-<unset>} prints <unset> only when the variable is unset,
  // which keeps unset apart from empty. The sixth field of /proc/$$/stat is the session id; it
  // equals the script's own pid only when the script leads its session.
  return "#!/bin/sh\n"
         "out='" + record + "'\n"
         "{\n"
         "  printf 'argv=%s\\n' \"$0\"\n"
         "  for a in \"$@\"; do printf 'argv=%s\\n' \"$a\"; done\n"
         "  printf 'PATH=%s\\n' \"${PATH-<unset>}\"\n"
         "  printf 'SPICE_LIB_DIR=%s\\n' \"${SPICE_LIB_DIR-<unset>}\"\n"
         "  printf 'KORVEX_ENV_READY=%s\\n' \"${KORVEX_ENV_READY-<unset>}\"\n"
         "  printf 'cwd=%s\\n' \"$(pwd -P)\"\n"
         "  read -r pid comm state ppid pgrp sid rest < /proc/$$/stat\n"
         "  if [ \"$sid\" = \"$$\" ]; then echo 'session=new'; else echo 'session=inherited'; fi\n"
         "} > \"$out.tmp\" && /bin/mv \"$out.tmp\" \"$out\"\n";
}

void make_executable(const std::string& path) { ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path; }

// One throwaway tree per test: the temp root holds Korvex/ (the copied launcher, python/ and any
// tools), record.txt, and whatever else a test places below the root, such as a PF/ folder passed
// as ProgramFiles.
class FakeInstall {
 public:
  FakeInstall() {
    // The cwd check compares install() with the interpreter's `pwd -P`, so the root is taken in
    // the form plat_full_path gives.
    root_ = *plat_full_path(tmp_.path().c_str());
    install_ = root_ + "/Korvex";
    record_ = root_ + "/record.txt";
    fs::create_directories(install_);
    // The launcher takes its install as its own path cut at the last '/', so this copy makes
    // install_ the install it finds.
    fs::copy_file(testkit::bin_path("korvex"), install_ + "/korvex");
    make_executable(install_ + "/korvex");
  }
  const std::string& install() const { return install_; }
  const std::string& root() const { return root_; }

  void add_interpreters(bool python = true, bool pythonw = true) {
    if (python) add_script(kPython);
    if (pythonw) add_script(kPythonw);
  }
  void add_script(const std::string& rel) {
    // Both interpreters write the same record file, so whichever one the launcher starts leaves
    // its record there.
    std::string p = tmp_.write("Korvex/" + rel, fake_interpreter(record_));
    make_executable(p);
  }
  // An empty file (a tool the launcher only looks for) at a path below the temp root.
  void touch(const std::string& rel_to_root) { tmp_.write(rel_to_root, ""); }
  void mkdir(const std::string& rel_to_root) { fs::create_directories(root_ + "/" + rel_to_root); }

  // Runs korvex with exactly these environment variables (nullopt PATH leaves it unset).
  plat_run_result run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    // env -i starts korvex with an empty environment plus the NAME=VALUE strings in env, so any
    // variable a test does not list is unset; korvex is named by full path because no PATH is left
    // to search.
    std::vector<std::string> argv = {"/usr/bin/env", "-i"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(install_ + "/korvex");
    argv.insert(argv.end(), args.begin(), args.end());
    return plat_run(argv);
  }

  // Waits briefly for the interpreter's record; the launcher itself does not wait.
  std::optional<Record> record() const {
    // Up to 500 tries 10 ms apart, about five seconds, because the launcher returns without
    // waiting for the front end.
    for (int i = 0; i < 500; ++i) {
      if (auto text = plat_read_file(record_.c_str())) {
        Record r;
        size_t pos = 0;
        while (pos < text->size()) {
          size_t nl = text->find('\n', pos);
          // When no newline is left, nl - pos wraps to a huge count and substr takes the rest of
          // the text.
          std::string line = text->substr(pos, nl - pos);
          pos = nl == std::string::npos ? text->size() : nl + 1;
          size_t eq = line.find('=');
          std::string key = line.substr(0, eq), val = line.substr(eq + 1);
          if (key == "argv") r.argv.push_back(val);
          else r.vars[key] = val;
        }
        return r;
      }
      usleep(10000);
    }
    return std::nullopt;
  }
  // Checks once, without waiting; the failure test sleeps before calling it.
  bool record_exists() const { return plat_exists(record_.c_str()); }

 private:
  testkit::TempDir tmp_;
  std::string root_, install_, record_;
};

const std::string kOldPath = "/usr/local/bin:/usr/bin:/bin";


// With no tool present, only the simulator directory goes before the old PATH, because it is added
// unconditionally; the console build shows up as a new session.
TEST(LauncherRun, PlainInstallPutsSimulatorBeforeOldPath) {
  FakeInstall f;
  f.add_interpreters();
  plat_run_result r = f.run({}, {"PATH=" + kOldPath});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  auto rec = f.record();
  ASSERT_TRUE(rec) << "the front end was not started";
  const std::string& I = f.install();
  EXPECT_EQ(rec->vars["PATH"], I + "/tools/corvane/bin:" + kOldPath);
  EXPECT_EQ(rec->vars["SPICE_LIB_DIR"], "<unset>");
  EXPECT_EQ(rec->vars["KORVEX_ENV_READY"], "1");
  EXPECT_EQ(rec->vars["cwd"], I);
  EXPECT_EQ(rec->vars["session"], "new");
  // Nothing is appended after the script when there are no arguments.
  std::vector<std::string> want = {I + "/" + kPython, "-u", I + "/src/frontEnd/Application.py"};
  EXPECT_EQ(rec->argv, want);
}

// Order of the new PATH: the bundled editor, the versioned installs under ProgramFiles, the Dravik
// bin, the simulator, then the old PATH. Of the PF entries only 7.0 and 8.0 count: .hidden starts
// with a dot, notes.txt is not a directory, 6.0 lacks the editor and 5.0 has a directory by the
// editor's name.
TEST(LauncherRun, EveryToolDirectoryInItsPlace) {
  FakeInstall f;
  f.add_interpreters();
  f.touch("Korvex/tools/kicad/bin/" + kEditor);
  f.touch("Korvex/tools/dravik/install_dir/bin/" + kSimulator);
  f.touch("PF/KiCad/7.0/bin/" + kEditor);
  f.touch("PF/KiCad/8.0/bin/" + kEditor);
  f.touch("PF/KiCad/.hidden/bin/" + kEditor);  // dot entries are skipped
  f.touch("PF/KiCad/notes.txt");                 // a file, not a version directory
  f.mkdir("PF/KiCad/6.0/bin");                   // a version without the editor
  f.mkdir("PF/KiCad/5.0/bin/" + kEditor);      // the editor's name on a directory

  plat_run_result r = f.run({}, {"PATH=" + kOldPath, "ProgramFiles=" + f.root() + "/PF"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto rec = f.record();
  ASSERT_TRUE(rec);
  const std::string& I = f.install();
  const std::string pf = f.root() + "/PF/KiCad";
  // The expected order is read through the same plat_list_dir the launcher uses, so the test does
  // not assume a sorted listing.
  std::vector<plat_dir_entry> listing;
  ASSERT_TRUE(plat_list_dir(pf.c_str(), listing));
  std::string want = I + "/tools/kicad/bin:";
  for (const auto& e : listing)  // versions in the order the directory lists them
    if (e.name == "7.0" || e.name == "8.0") want += pf + "/" + e.name + "/bin:";
  want += I + "/tools/dravik/install_dir/bin:" + I + "/tools/corvane/bin:" + kOldPath;
  EXPECT_EQ(rec->vars["PATH"], want);
  EXPECT_EQ(rec->vars["SPICE_LIB_DIR"], I + "/tools/dravik/install_dir/share/corvane");
}

TEST(LauncherRun, ToolNamesOnDirectoriesAreNotTools) {
  FakeInstall f;
  f.add_interpreters();
  // Directories named like the tools fail plat_exists_not_dir, so neither the bundled editor nor
  // Dravik is added.
  f.mkdir("Korvex/tools/kicad/bin/" + kEditor);
  f.mkdir("Korvex/tools/dravik/install_dir/bin/" + kSimulator);
  f.touch("PF/KiCad/8.0/bin/" + kEditor);
  // Without ProgramFiles the versioned installs are not searched at all.
  plat_run_result r = f.run({}, {"PATH=" + kOldPath});
  ASSERT_EQ(r.status, 0) << r.err;
  auto rec = f.record();
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->vars["PATH"], f.install() + "/tools/corvane/bin:" + kOldPath);
  EXPECT_EQ(rec->vars["SPICE_LIB_DIR"], "<unset>");
}

// Without Dravik the launcher leaves SPICE_LIB_DIR alone, so the caller's value reaches the front
// end; KORVEX_ENV_READY is set to 1 whatever it held before.
TEST(LauncherRun, SpiceLibDirChangesOnlyWithDravik) {
  FakeInstall f;
  f.add_interpreters();
  const std::vector<std::string> env = {"PATH=" + kOldPath, "SPICE_LIB_DIR=/user/lib", "KORVEX_ENV_READY=0"};
  plat_run_result r = f.run({}, env);
  ASSERT_EQ(r.status, 0) << r.err;
  auto rec = f.record();
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->vars["SPICE_LIB_DIR"], "/user/lib");
  EXPECT_EQ(rec->vars["KORVEX_ENV_READY"], "1");

  FakeInstall g;
  g.add_interpreters();
  g.touch("Korvex/tools/dravik/install_dir/bin/" + kSimulator);
  r = g.run({}, env);
  ASSERT_EQ(r.status, 0) << r.err;
  rec = g.record();
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->vars["SPICE_LIB_DIR"], g.install() + "/tools/dravik/install_dir/share/corvane");
}

// With PATH unset, and ProgramFiles too, the trailing ':' after the only entry is dropped instead
// of leaving an empty entry.
TEST(LauncherRun, UnsetPathLeavesNoEmptyEntry) {
  FakeInstall f;
  f.add_interpreters();
  plat_run_result r = f.run({}, {});
  ASSERT_EQ(r.status, 0) << r.err;
  auto rec = f.record();
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->vars["PATH"], f.install() + "/tools/corvane/bin");
}

// The old PATH alone is longer than the 65535 characters the buffer holds, so the result is the
// head followed by as much of the old PATH as fits, exactly launcher_path_buffer - 1 characters.
TEST(LauncherRun, OverlongPathIsCutNotOverrun) {
  FakeInstall f;
  f.add_interpreters();
  std::string old = "/usr/bin:/bin:" + std::string(70000, 'x');
  plat_run_result r = f.run({}, {"PATH=" + old});
  ASSERT_EQ(r.status, 0) << r.err;
  auto rec = f.record();
  ASSERT_TRUE(rec);
  std::string head = f.install() + "/tools/corvane/bin:";
  std::string want = (head + old).substr(0, launcher_path_buffer - 1);
  EXPECT_EQ(rec->vars["PATH"].size(), launcher_path_buffer - 1);
  EXPECT_EQ(rec->vars["PATH"], want);
}

// One start of the launcher: its arguments, the interpreter it should run, the argv expected after
// it (where "SCRIPT" is replaced by the front-end script's full path) and the session state the
// record should show.
struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> want_tail;  // after the install-relative interpreter
  std::string interpreter;  // relative to the install
  const char* session;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class LauncherCommandRun : public ::testing::TestWithParam<CommandCase> {};

TEST_P(LauncherCommandRun, StartsTheRightCommand) {
  const CommandCase& c = GetParam();
  FakeInstall f;
  f.add_interpreters();
  plat_run_result r = f.run(c.args, {"PATH=" + kOldPath});
  ASSERT_EQ(r.status, 0) << r.err;
  auto rec = f.record();
  ASSERT_TRUE(rec);
  const std::string& I = f.install();
  std::vector<std::string> want = {I + "/" + c.interpreter};
  for (const std::string& a : c.want_tail)
    want.push_back(a == "SCRIPT" ? I + "/src/frontEnd/Application.py" : a);
  EXPECT_EQ(rec->argv, want);
  EXPECT_EQ(rec->vars["session"], c.session);
  EXPECT_EQ(rec->vars["KORVEX_ENV_READY"], "1");
}

// --no-console picks the windowless interpreter, with no -u and no session of its own, and passes
// every argument on, the flag included. --doctor is found inside any argument, wins over
// --no-console and drops the other arguments. Matching is case-sensitive, so --NO-CONSOLE is an
// ordinary argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherCommandRun,
    ::testing::Values(
        CommandCase{"NoConsole", {"--no-console"}, {"SCRIPT", "--no-console"}, kPythonw, "inherited"},
        CommandCase{"NoConsoleKeepsAll", {"a b", "--no-console", "c"}, {"SCRIPT", "a b", "--no-console", "c"},
                    kPythonw, "inherited"},
        CommandCase{"ArgumentsPassOn", {"design.sch", "--flag=1"}, {"-u", "SCRIPT", "design.sch", "--flag=1"},
                    kPython, "new"},
        CommandCase{"DoctorInsideAnotherArgument", {"x", "y--doctorz"}, {"SCRIPT", "--doctor"},
                    kPython, "new"},
        CommandCase{"DoctorWinsOverNoConsole", {"--no-console", "--doctor"}, {"SCRIPT", "--doctor"},
                    kPython, "new"},
        CommandCase{"FlagsAreCaseSensitive", {"--NO-CONSOLE"}, {"-u", "SCRIPT", "--NO-CONSOLE"},
                    kPython, "new"}),
    [](const ::testing::TestParamInfo<CommandCase>& i) { return std::string(i.param.name); });

// Which interpreters the install has, and the arguments that make the launcher need the missing
// one.
struct FailCase {
  const char* name;
  bool python, pythonw;
  std::vector<std::string> args;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class LauncherStartFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(LauncherStartFailure, ShowsTheDamagedInstallTextAndEndsWithOne) {
  const FailCase& c = GetParam();
  // When both names are one file, an install with one interpreter but not the other cannot be set
  // up.
  if (c.python != c.pythonw && kPython == kPythonw)
    GTEST_SKIP() << "one interpreter serves with and without a console on this platform";
  FakeInstall f;
  f.add_interpreters(c.python, c.pythonw);
  plat_run_result r = f.run(c.args, {"PATH=" + kOldPath});
  // The expected stderr is the message box shown as "Korvex: " followed by the text; status 1
  // comes from the launcher's failure path.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("Korvex: ") + launcher_msg_start + "\n");
  EXPECT_EQ(r.out, "");
  // The header spells the dash as escaped bytes and this line as a universal character name; both
  // must give the same string.
  EXPECT_EQ(std::string(launcher_msg_start),
            "Could not start Korvex.\n\nThe install may be damaged \u2014 python\\pythonw.exe was not found "
            "next to Korvex.exe. Reinstalling Korvex should fix this.");
  // Gives a wrongly started interpreter time to write its record before the check that none
  // exists.
  usleep(50000);
  EXPECT_FALSE(f.record_exists());
}

// A plain start with neither interpreter, --no-console without the windowless one, and --doctor
// with only the windowless one, since the self-check runs the console interpreter.
INSTANTIATE_TEST_SUITE_P(Cases, LauncherStartFailure,
                         ::testing::Values(FailCase{"NoInterpreters", false, false, {}},
                                           FailCase{"NoPythonw", true, false, {"--no-console"}},
                                           FailCase{"NoPythonForDoctor", false, true, {"--doctor"}}),
                         [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

// A path with no slash is kept whole, a slash at index 0 gives an empty string, and the size bound
// is exclusive: 4096 characters is refused, 4095 is accepted.
TEST(LauncherInstallDir, CutAtLastSlashWithinTheLimit) {
  EXPECT_EQ(launcher_install_dir("/opt/Korvex/korvex"), "/opt/Korvex");
  EXPECT_EQ(launcher_install_dir("korvex"), "korvex");
  EXPECT_EQ(launcher_install_dir("/korvex"), "");
  EXPECT_EQ(launcher_install_dir(""), std::nullopt);
  std::string at_limit(launcher_max_exe_path, 'a');
  at_limit[0] = '/';
  EXPECT_EQ(launcher_install_dir(at_limit), std::nullopt);
  std::string below = at_limit.substr(0, launcher_max_exe_path - 1);
  EXPECT_EQ(launcher_install_dir(below), "");
}

// Capacity is 65535 characters: after 65533 'a's only two more fit, so "xyz" adds "xy", and a
// further append adds nothing.
TEST(LauncherPathBufferTest, AppendsOnlyWhatFits) {
  LauncherPathBuffer b;
  b.append(std::string(launcher_path_buffer - 3, 'a'));
  b.append("xyz");
  EXPECT_EQ(b.text().size(), launcher_path_buffer - 1);
  EXPECT_EQ(b.text().substr(b.text().size() - 3), "axy");
  b.append("more");
  EXPECT_EQ(b.text().size(), launcher_path_buffer - 1);
}

TEST(LauncherMessages, FailureTexts) {
  EXPECT_STREQ(launcher_msg_location, "Could not resolve the Korvex install location.");
  EXPECT_STREQ(launcher_msg_env_memory, "Out of memory building the Korvex environment.");
  EXPECT_STREQ(launcher_msg_cmd_memory, "Out of memory building the Korvex command line.");
}

}  // namespace
