// Results a batch run must not lose or get wrong: the .temp card, the .meas cards of every
// analysis of a deck, .print over the two noise plots, .print of vi(), and output that cannot
// be written; and the memory a large batch operating point takes per device. Each runs the real
// corvane and checks against closed forms.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "simkit.h"
#include "testkit.h"

extern char** environ;

namespace {

using simkit::kSim;
using simkit::measured;

plat_run_result corvane(const std::vector<std::string>& args) { return testkit::run("corvane", args); }

// The values of row 0 of a .print table whose header holds COLUMNS (blank separated).
std::vector<double> first_row(const std::string& out, const std::string& columns) {
  std::vector<double> row;
  size_t at = out.find("Index   " + columns);
  if (at == std::string::npos) return row;
  size_t line = out.find("\n0\t", at);
  if (line == std::string::npos) return row;
  size_t end = out.find('\n', line + 1);
  std::string text = out.substr(line + 3, end - line - 3);
  const char* p = text.c_str();
  char* q = nullptr;
  for (double v = std::strtod(p, &q); q != p; v = std::strtod(p, &q)) {
    row.push_back(v);
    p = q;
  }
  return row;
}

constexpr double kBoltzmann = 1.380649e-23;

TEST(BatchResults, TempCardSetsTheCircuitTemperature) {
  plat_run_result r = corvane({"-b", kSim + "temp_card.cir"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Doing analysis at TEMP = 100.000000"), std::string::npos) << r.out;
  std::vector<double> row = first_row(r.out, "v1#branch       @r1[temp]");
  ASSERT_EQ(row.size(), 2u) << r.out;
  // The resistor follows the circuit temperature: 1k * (1 + 0.01 * 73).
  EXPECT_NEAR(row[0], -1.0 / 1730.0, 1e-9) << r.out;
  EXPECT_NEAR(row[1], 100.0, 1e-9) << r.out;
}

TEST(BatchResults, MeasCardsOfEveryAnalysisAreEvaluated) {
  plat_run_result r = corvane({"-b", kSim + "meas_ac_tran.cir"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The AC cards are measured on the AC results though the transient runs after them.
  EXPECT_NE(r.out.find("  Measurements for AC Analysis"), std::string::npos) << r.out;
  EXPECT_NEAR(measured(r.out, "corner"), -10 * std::log10(2.0), 1e-2) << r.out;
  const double fc = 1 / (2 * M_PI * 1e-3);
  EXPECT_NEAR(measured(r.out, "fcross"), fc * std::sqrt(99.0), fc * std::sqrt(99.0) * 0.02) << r.out;
  EXPECT_NE(r.out.find("  Measurements for Transient Analysis"), std::string::npos) << r.out;
  EXPECT_NEAR(measured(r.out, "vtau"), 1 - std::exp(-1.0), 1e-3) << r.out;
  EXPECT_EQ(r.err.find("failed"), std::string::npos) << r.err;
}

TEST(BatchResults, MeasResultsFileKeepsEveryAnalysis) {
  testkit::TempDir dir;
  std::string deck = testkit::read_file(kSim + "meas_ac_tran.cir");
  deck.replace(deck.find(".end\n"), 5, ".control\nset measoutfile=res.txt\nrun\n.endc\n.end\n");
  std::string path = dir.write("m.cir", deck);
  plat_run_result r = testkit::run("corvane", {"-b", path}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string file = dir.read("res.txt");
  EXPECT_NEAR(measured(file, "corner"), -10 * std::log10(2.0), 1e-2) << file;
  EXPECT_NEAR(measured(file, "vtau"), 1 - std::exp(-1.0), 1e-3) << file;
}

TEST(BatchResults, NoisePrintGivesSpectrumAndTotal) {
  plat_run_result r = corvane({"-b", kSim + "noise_print.cir"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const double density = std::sqrt(4 * kBoltzmann * 300.15 * 500);
  std::vector<double> spectrum = first_row(r.out, "frequency       onoise_spectrum");
  ASSERT_EQ(spectrum.size(), 2u) << r.out;
  EXPECT_NEAR(spectrum[0], 1e3, 1e-6);
  EXPECT_NEAR(spectrum[1] / density, 1.0, 2e-3) << r.out;
  // The flat density integrated over 1k..10k.
  std::vector<double> total = first_row(r.out, "onoise_total");
  ASSERT_EQ(total.size(), 1u) << r.out;
  EXPECT_NEAR(total[0] / (density * std::sqrt(9e3)), 1.0, 2e-3) << r.out;
  EXPECT_EQ(r.err.find("no data saved"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("checkvalid"), std::string::npos) << r.err;
}

TEST(BatchResults, NoisePrintOfOnePlotKeepsTheAnalysis) {
  testkit::TempDir dir;
  for (const char* name : {"onoise_spectrum", "onoise_total"}) {
    std::string deck = testkit::read_file(kSim + "noise_print.cir");
    deck.replace(deck.find("onoise_spectrum onoise_total"), 28, name);
    plat_run_result r = corvane({"-b", dir.write("n.cir", deck)});
    EXPECT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("Index   ") + (name[7] == 's' ? "frequency       " : "") + name),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err.find("no data saved"), std::string::npos) << r.err;
  }
}

TEST(BatchResults, PrintAcImaginaryPartOfANodeVoltage) {
  plat_run_result r = corvane({"-b", kSim + "print_vi.cir"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // vi(out) alone asks for the node out, not for a branch current named out.
  std::vector<double> im = first_row(r.out, "frequency       vi(out)");
  ASSERT_EQ(im.size(), 2u) << r.out;
  EXPECT_NEAR(im[1], -0.5, 1e-5);
  std::vector<double> re = first_row(r.out, "frequency       vr(out)");
  ASSERT_EQ(re.size(), 2u) << r.out;
  EXPECT_NEAR(re[1], 0.5, 1e-5);
}

// Runs corvane with its standard output on OUT_PATH; the status and what it wrote on
// standard error.
std::pair<int, std::string> run_with_stdout(const std::vector<std::string>& args, const std::string& out_path,
                                            const testkit::TempDir& dir) {
  std::string program = testkit::bin_path("corvane");
  std::string err_path = dir.file("stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testkit::read_file(err_path)};
}

TEST(BatchResults, FullDiskIsAnError) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  testkit::TempDir dir;
  // Standard output on a full device.
  auto [status, err] = run_with_stdout({"-b", kSim + "print_vi.cir"}, "/dev/full", dir);
  EXPECT_EQ(status, 1) << err;
  EXPECT_NE(err.find("Error: writing the standard output failed: No space left on device"), std::string::npos) << err;
  // The raw file of the run on a full device.
  plat_run_result r = corvane({"-b", "-r", "/dev/full", kSim + "print_vi.cir"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Error: writing the raw file /dev/full failed"), std::string::npos) << r.err;
  // And the same run into a real file succeeds.
  r = corvane({"-b", "-r", dir.file("ok.raw"), kSim + "print_vi.cir"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// A raw file that takes nothing is removed after the run only when it is a regular file:
// a device named as the raw file stays.
TEST(BatchResults, RawFileOnADeviceIsNotRemoved) {
  struct stat before {};
  ASSERT_EQ(stat("/dev/null", &before), 0);
  plat_run_result r = corvane({"-b", "-r", "/dev/null", kSim + "print_vi.cir"});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat after {};
  ASSERT_EQ(stat("/dev/null", &after), 0) << "the run removed /dev/null";
  EXPECT_TRUE(S_ISCHR(after.st_mode));
}

TEST(BatchResults, WriteCommandOnAFullDeviceSetsTheStatus) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  testkit::TempDir dir;
  std::string deck = testkit::read_file(kSim + "print_vi.cir");
  deck.replace(deck.find(".end\n"), 5, ".control\nrun\nwrite /dev/full\n.endc\n.end\n");
  plat_run_result r = corvane({"-b", dir.write("w.cir", deck)});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("/dev/full: No space left on device"), std::string::npos) << r.err;
}

// The program's own peak size report, in bytes (0 when absent).
double reported_peak_bytes(const std::string& out) {
  const std::string label = "Maximum corvane program size =";
  size_t at = out.find(label);
  if (at == std::string::npos) return 0;
  const char* p = out.c_str() + at + label.size();
  char* unit = nullptr;
  double value = std::strtod(p, &unit);
  if (unit == p) return 0;
  while (*unit == ' ') ++unit;
  if (std::strncmp(unit, "MB", 2) == 0) return value * 1048576.0;
  if (std::strncmp(unit, "kB", 2) == 0) return value * 1024.0;
  return value;
}

// N resistors to ground over N/2 nodes fed by one source, with an operating point.
std::string resistors_deck(int n) {
  std::string s = "resistors to ground\nV1 n0 0 1\n";
  for (int i = 1; i <= n; i++) s += "R" + std::to_string(i) + " n" + std::to_string((i + 1) / 2) + " 0 1k\n";
  return s + ".op\n.end\n";
}

// A batch operating point of 10^5 resistors stays within a bound of bytes per device over the
// program's footprint on a deck of ten (peak sizes as the program itself reports them).
TEST(BatchResults, LargeOperatingPointStaysWithinBytesPerDevice) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sizes under the address sanitizer are not the program's own";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "sizes under the address sanitizer are not the program's own";
#endif
#endif
  constexpr int kDevices = 100000;
  constexpr double kBytesPerDevice = 1300;
  testkit::TempDir dir;
  plat_run_result small = corvane({"-b", dir.write("small.cir", resistors_deck(10))});
  plat_run_result large = corvane({"-b", dir.write("large.cir", resistors_deck(kDevices))});
  ASSERT_EQ(small.status, 0) << small.out << small.err;
  ASSERT_EQ(large.status, 0) << large.err;
  double base = reported_peak_bytes(small.out), peak = reported_peak_bytes(large.out);
  ASSERT_GT(base, 0) << small.out;
  ASSERT_GT(peak, base) << large.out;
  EXPECT_LT((peak - base) / kDevices, kBytesPerDevice) << "peak " << peak << " base " << base;
}

}  // namespace
