// Runs real circuits through corvane in batch mode and checks the results against closed forms:
// RC step and frequency responses, a sine's RMS value and spectrum; raw files written while
// the run goes on and by the write command, read back in both forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "cktdefs.h"
#include "dvec.h"
#include "outif.h"
#include "rawfile.h"
#include "simkit.h"
#include "testkit.h"

namespace {

using simkit::kSim;
using simkit::measured;

plat_run_result corvane(const std::vector<std::string>& args) { return testkit::run("corvane", args); }

// Plots read by raw_read in the test process, freed at scope exit.
struct plots_guard {
  plot* list;
  ~plots_guard() {
    while (list) {
      plot* n = list->pl_next;
      plot_free_record(list);
      list = n;
    }
  }
};


TEST(SimBatch, RcStepPrintsTableAndMeasuresTimeConstant) {
  plat_run_result r = corvane({"-b", kSim + "rc_tran.cir"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // 63.2 % of the step is reached after one time constant, 1 ms.
  double t63 = measured(r.out, "t63");
  EXPECT_NEAR(t63, 1.000e-3, 1e-6) << r.out;
  // A param= measurement is evaluated after the run from the results before it.
  EXPECT_NEAR(measured(r.out, "t63ms"), 1.000, 1e-3) << r.out << r.err;
  EXPECT_NE(r.out.find("  Measurements for Transient Analysis"), std::string::npos);
  // The .print card: a column table of time, v(in), v(out) and the source current.
  EXPECT_NE(r.out.find("Index   time            v(in)           v(out)          v1#branch"), std::string::npos) << r.out;
  // The last row: 5 ms, v(out) = 1 - e^-5, current -(1 - v(out)) / 1k.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\n\d+\t5\.000000e-03\t1\.000000e\+00\t([-0-9.e+]+)\t([-0-9.e+]+))")))
      << r.out;
  EXPECT_NEAR(std::stod(m[1]), 1 - std::exp(-5.0), 1e-4);
  EXPECT_NEAR(std::stod(m[2]), -std::exp(-5.0) / 1e3, 1e-7);
  // A window with no points is a failed measurement, not a value of 0.
  EXPECT_NE(r.err.find("Error: measure  empty  min(TRIG) : out of interval"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(".meas tran empty min v(out) from=10 to=20 failed!"), std::string::npos) << r.err;
}

TEST(SimBatch, OperatingPointTable) {
  plat_run_result r = corvane({"-b", kSim + "divider_op.cir"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\tin                               3.000000e+00\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\tout                              2.000000e+00\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\tv1#branch                        -1.00000e-03\n"), std::string::npos) << r.out;
}

TEST(SimBatch, AcCornerFrequency) {
  plat_run_result r = corvane({"-b", kSim + "rc_ac.cir"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // -3 dB at 1 / (2 pi R C).
  EXPECT_NEAR(measured(r.out, "f3db"), 1.0 / (2 * M_PI * 1e-3), 0.05) << r.out;
  EXPECT_NE(r.out.find("Index   frequency       vdb(out)"), std::string::npos) << r.out;
}

TEST(SimBatch, SineRmsAndFourier) {
  plat_run_result r = corvane({"-b", kSim + "sine.cir"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NEAR(measured(r.out, "vrms"), 1 / std::sqrt(2.0), 1e-4) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(THD: ([-0-9.e+]+) %)"))) << r.out;
  EXPECT_LT(std::stod(m[1]), 0.01);
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\n 1       1000\s+([-0-9.e+]+)\s+([-0-9.e+]+))"))) << r.out;
  EXPECT_NEAR(std::stod(m[1]), 1.0, 1e-3);
  EXPECT_NEAR(std::stod(m[2]), 0.0, 0.1);
}

TEST(SimBatch, FourierExpressionThatDoesNotParseFails) {
  plat_run_result r = corvane({"-b", kSim + "badfour.cir"});
  EXPECT_NE(r.err.find("No transient data available for fourier analysis"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Fourier analysis for"), std::string::npos) << r.out;
}

TEST(SimBatch, AutostopStopsOnlyWithoutRawFile) {
  testkit::TempDir dir;
  plat_run_result plain = corvane({"-b", kSim + "autostop.cir"});
  plat_run_result raw = corvane({"-b", "-r", dir.file("a.raw"), kSim + "autostop.cir"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(raw.status, 0) << raw.err;
  std::smatch m1, m2;
  ASSERT_TRUE(std::regex_search(plain.out, m1, std::regex(R"(No. of Data Rows : (\d+))")));
  ASSERT_TRUE(std::regex_search(raw.out, m2, std::regex(R"(No. of Data Rows : (\d+))")));
  // The measurement is fulfilled near 1 ms of 5 ms: the plain run ends early.
  EXPECT_LT(std::stoi(m1[1]), 300);
  // With a raw file nothing can be measured, so the run goes on to its end.
  EXPECT_GT(std::stoi(m2[1]), 500);
}

std::string masked_raw(const std::string& text, const testkit::TempDir& dir) {
  std::string s = testkit::mask_volatile(text, {{{dir.path(), "<TMP>"}}});
  s = std::regex_replace(s, std::regex(R"(Date: [^\n]*)"), "Date: <DATE>");
  s = std::regex_replace(s, std::regex(R"(Command: corvane[^\n]*)"), "Command: <COMMAND>");
  return s;
}

TEST(SimRawFile, StreamedTextRawFileMatchesGolden) {
  testkit::TempDir dir;
  setenv("SPICE_ASCIIRAWFILE", "1", 1);
  plat_run_result r = corvane({"-b", "-r", dir.file("op.raw"), kSim + "divider_op.cir"});
  unsetenv("SPICE_ASCIIRAWFILE");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ASCII raw file"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("No. of Data Rows : 1\n"), std::string::npos) << r.out;
  std::string msg = testkit::compare_golden(masked_raw(dir.read("op.raw"), dir), kSim + "golden/op.raw");
  EXPECT_TRUE(msg.empty()) << msg;
}

TEST(SimRawFile, StreamedBinaryRawFileReadsBack) {
  testkit::TempDir dir;
  plat_run_result r = corvane({"-b", "-r", dir.file("tran.raw"), kSim + "rc_tran.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(".print line ignored since rawfile was produced."), std::string::npos) << r.out;
  plot* pl = raw_read(dir.file("tran.raw").c_str());
  plots_guard g{pl};
  ASSERT_NE(pl, nullptr);
  EXPECT_STREQ(pl->pl_name, "Transient Analysis");
  std::vector<dvec*> vecs;
  for (dvec* v = pl->pl_dvecs; v; v = v->v_next) vecs.push_back(v);
  ASSERT_EQ(vecs.size(), 4u);
  EXPECT_STREQ(vecs[0]->v_name, "time");
  EXPECT_STREQ(vecs[2]->v_name, "v(out)");
  EXPECT_STREQ(vecs[3]->v_name, "i(v1)");
  EXPECT_EQ(vecs[3]->v_type, SV_CURRENT);
  int n = vecs[0]->v_length;
  ASSERT_GT(n, 100);
  EXPECT_DOUBLE_EQ(vecs[0]->v_realdata[n - 1], 5e-3);
  EXPECT_NEAR(vecs[2]->v_realdata[n - 1], 1 - std::exp(-5.0), 1e-4);
}

TEST(SimRawFile, WriteAndLoadRoundTripRealAndComplex) {
  testkit::TempDir dir;
  for (const char* deck : {"roundtrip.cir", "ac_raw.cir"}) {
    std::string text = testkit::read_file(kSim + deck);
    std::string path = dir.write(deck, text);
    plat_run_result r = testkit::run("corvane", {"-b", path}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The same values printed after loading the binary and the text file.
    std::regex printed(deck == std::string("roundtrip.cir") ? R"(v\(out\) = [^\n]*\ni\(v1\) = [^\n]*\nv\(in\) = [^\n]*)"
                                                              : R"(\n0\t[^\n]*\n1\t[^\n]*\n2\t[^\n]*)");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), printed); it != std::sregex_iterator(); ++it)
      found.push_back(it->str());
    ASSERT_EQ(found.size(), 2u) << r.out;
    EXPECT_EQ(found[0], found[1]);
  }
  // The loaded operating point keeps its values exactly.
  plot* pl = raw_read(dir.file("rt.txt.raw").c_str());
  plots_guard g1{pl};
  ASSERT_NE(pl, nullptr);
  bool seen = false;
  for (dvec* v = pl->pl_dvecs; v; v = v->v_next)
    if (std::string(v->v_name) == "v(out)") {
      seen = true;
      EXPECT_DOUBLE_EQ(v->v_realdata[0], 2.0);
    }
  EXPECT_TRUE(seen);
  plot* ac = raw_read(dir.file("ac.bin.raw").c_str());
  plots_guard g2{ac};
  ASSERT_NE(ac, nullptr);
  std::string flags = testkit::read_file(dir.file("ac.txt.raw"));
  EXPECT_NE(flags.find("Flags: complex\n"), std::string::npos);
  // A complex plot writes every value as a pair, its frequency scale too.
  EXPECT_NE(flags.find(" 0\t1.000000000000000e+00,0.000000000000000e+00\n"), std::string::npos) << flags;
}

struct BadRaw {
  const char* name;
  const char* text;
  const char* message;
};

class RawReaderRefuses : public ::testing::TestWithParam<BadRaw> {};

TEST_P(RawReaderRefuses, DamagedHeader) {
  testkit::TempDir dir;
  std::string path = dir.write("bad.raw", GetParam().text);
  // The reader reports the file and returns nothing; the process goes on.
  testing::internal::CaptureStderr();
  plot* pl = raw_read(path.c_str());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(pl, nullptr);
  EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawReaderRefuses,
    ::testing::Values(
        BadRaw{"HugePoints",
               "Title: t\nPlotname: p\nFlags: real\nNo. Variables: 2\nNo. Points: 99999999999\nVariables:\n\t0\ttime\ttime\n"
               "\t1\tv(a)\tvoltage\nBinary:\n",
               "too large for the file"},
        BadRaw{"HugeVariables",
               "Title: t\nPlotname: p\nFlags: real\nNo. Variables: 2000000000\nNo. Points: 1\nVariables:\n\t0\ttime\ttime\n",
               "too large for the file"},
        BadRaw{"NoNumber", "Title: t\nPlotname: p\nFlags: real\nNo. Variables: x\n", "bad No. Variables: line"},
        BadRaw{"NoRealOrComplex",
               "Title: t\nPlotname: p\nFlags: padded\nNo. Variables: 1\nNo. Points: 1\nVariables:\n\t0\ttime\ttime\nValues:\n 0\t1\n",
               "no real or complex"},
        BadRaw{"ShortBinary",
               "Title: t\nPlotname: p\nFlags: real\nNo. Variables: 1\nNo. Points: 2\nVariables:\n\t0\ttime\ttime\nBinary:\n"
               "12345678",
               "point 1, var time"},
        BadRaw{"NoPlotname", "Title: t\nFlags: real\nVariables:\n", "Error: no plot name given"}),
    [](const testing::TestParamInfo<BadRaw>& i) { return std::string(i.param.name); });

TEST(SimRawFile, PointCountPlaceholderHoldsLargeCounts) {
  testkit::TempDir dir;
  std::string path = dir.file("count.raw");
  FILE* fp = fopen(path.c_str(), "w+b");
  ASSERT_NE(fp, nullptr);
  fputs("No. Points: ", fp);
  long pos = ftell(fp);
  fprintf(fp, "%-*d\n", OUT_COUNT_FIELD, 0);
  fputs("Variables:\n", fp);
  out_write_point_count(fp, pos, 123456789012LL);
  fclose(fp);
  std::string text = testkit::read_file(path);
  // The count does not run into the next line however many digits it has.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "No. Points: 123456789012        \n");
  EXPECT_NE(text.find("\nVariables:\n"), std::string::npos) << text;
}

TEST(SimCommands, RunWithoutCircuitAndAnalysisCommands) {
  testkit::TempDir dir;
  std::string deck = dir.write("cmds.cir",
                               "analysis commands\n.control\nop\nprint v(out)\ntran 10u 1m\nprint v(out)[0]\n"
                               "setcirc\nremcirc\nrun\n.endc\nV1 in 0 DC 3\nR1 in out 1k\nR2 out 0 2k\n.end\n");
  plat_run_result r = corvane({"-b", deck});
  EXPECT_NE(r.out.find("v(out) = 2.000000e+00"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("v(out)[0] = 2.000000e+00"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("List of circuits loaded:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Current\t1\tanalysis commands"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Error: there aren't any circuits loaded."), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(SimCommands, AlterChangesInstanceParametersBetweenRuns) {
  plat_run_result r = corvane({"-b", kSim + "alter.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  // 3 V over 1k and R2: 2k, 4k, 1k, back to 2k with the parameter named.
  std::vector<std::string> values;
  std::regex re(R"(v\(out\) = ([-0-9.e+]+))");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), re); it != std::sregex_iterator(); ++it)
    values.push_back((*it)[1]);
  EXPECT_EQ(values, (std::vector<std::string>{"2.000000e+00", "2.400000e+00", "1.500000e+00", "2.000000e+00"}))
      << r.out;
  EXPECT_NE(r.out.find("@r2[resistance] = 2.000000e+03"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Error: Only a single param - value pair supported.\nCannot alter parameters.\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("usage: alter dev param = expression\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Error: no such parameter nosuch."), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(SimCommands, StopSaveStatusResumeAndStep) {
  plat_run_result r = corvane({"-b", kSim + "stop.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1    save out\n2    stop when v(out) gt 0.5\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("2 : condition met: stop  when v(out) gt 0.5\ntran simulation interrupted\n"), std::string::npos)
      << r.err;
  // The run paused at the first point above 0.5 and kept only the saved vector and its scale.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(v\(out\)\[length\(v\(out\)\)-1\] = ([-0-9.e+]+))"))) << r.out;
  EXPECT_GT(std::stod(m[1]), 0.5);
  EXPECT_LT(std::stod(m[1]), 0.51);
  EXPECT_NE(r.out.find("    out                 : voltage, real,"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("    in "), std::string::npos) << r.out;
  // A resumed run stops again while the condition holds; step 3 stops after three points.
  EXPECT_NE(r.err.find("Stopped after 3 steps.\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\tExecution trace (remove with the \"delete\" command)\nout = "), std::string::npos) << r.out;
}

TEST(SimCommands, StopSyntaxErrorsAddNothing) {
  testkit::TempDir dir;
  std::string deck = dir.write("s.cir",
                               "stop syntax\n.control\nstop after x\nstop when v(out)\nstop sometime\nstatus\ndelete 7\n"
                               "delete\ndelete abc\n.endc\nR1 1 0 1k\n.end\n");
  plat_run_result r = corvane({"-b", deck});
  size_t n = 0;
  for (size_t p = 0; (p = r.err.find("Syntax error parsing breakpoint specification.", p)) != std::string::npos; p++) n++;
  EXPECT_EQ(n, 3u) << r.err;
  EXPECT_NE(r.err.find("Error: no debugs in effect\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Error: abc isn't a number.\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("    stop"), std::string::npos) << r.out;
}

}  // namespace

namespace {

TEST(SimCommands, LinearizeAndCutout) {
  plat_run_result r = corvane({"-b", kSim + "linearize.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  // 0 to 100 us in steps of 1 us, whatever steps the simulator took; v(out) = 1 - e^-10.
  EXPECT_NE(r.out.find("length(time) = 1.010000e+02\ntime[100] = 1.000000e-04\n"), std::string::npos) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(v\(out\)\[100\] = ([-0-9.e+]+))"))) << r.out;
  EXPECT_NEAR(std::stod(m[1]), 1 - std::exp(-10.0), 1e-3);
  // The window keeps samples after 20 us up to 40 us.
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(time\[0\] = ([-0-9.e+]+)\ntime\[length\(time\)-1\] = ([-0-9.e+]+))")))
      << r.out;
  EXPECT_GT(std::stod(m[1]), 20e-6);
  EXPECT_LE(std::stod(m[2]), 40e-6);
  EXPECT_NE(r.err.find("Error: no such vector nosuch\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Error: bad parameters -- start = 0, stop = 0.0001, step = 0.0002\n"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(SimCommands, SpectrumCommandsOnAUnitSine) {
  plat_run_result r = corvane({"-b", kSim + "spectrum.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  // 801 samples pad to 1024 points: 513 output points.
  EXPECT_NE(r.out.find("FFT: Time span: 0.004 s, input length: 801, zero padding: 223\n"
                       "FFT: Frequency resolution: 250 Hz, output length: 513\n"),
            std::string::npos)
      << r.out;
  // The Fourier sum at 1 kHz of a unit sine has magnitude 1.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(mag\(v\(out\)\[4\]\) = ([-0-9.e+]+))"))) << r.out;
  EXPECT_NEAR(std::stod(m[1]), 1.0, 1e-3);
  EXPECT_NE(r.out.find("Total noise power up to Nyquist frequency"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Number of averaged data points:  1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Warning: unknown window type nosuch\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Error: bad step freq 50k\n"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(SimCommands, DevhelpAndParameterTableCheck) {
  plat_run_result r = corvane({"-b", kSim + "devhelp.cir"});
  EXPECT_NE(r.out.find("\nDevices available in the simulator\n\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Resistor             :\tSimple linear resistor\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Resistor - Simple linear resistor\n\nModel Parameters\n"
                       "  id#\t Name      \t Dir\t Type      \t Flags \t Description\n"),
            std::string::npos)
      << r.out;
  // An alias row carries the R letter after its own flags.
  EXPECT_NE(r.out.find("  106\t dw        \t inout\t real      \t ZR   \t Narrowing of resistor\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Model Parameters\nid#, Name, Dir, Description\n107, r, inout, Resistor model default value\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Error: Device nosuch not found\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Error: Parameter nosuch not found\n"), std::string::npos) << r.out;
  // Every built-in table is checked and none is inconsistent.
  EXPECT_NE(r.err.find(" checking Resistor modelParams\n checking Resistor instanceParams\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(SimCommands, ShowAndShowmod) {
  plat_run_result r = corvane({"-b", kSim + "show.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Without arguments: the default kinds only (the diode and the source, not the resistors).
  size_t first_resistor = r.out.find(" Resistor: Simple linear resistor\n");
  size_t diode = r.out.find(" Diode: Junction Diode model\n     device                    d1\n      model                  dmod\n");
  ASSERT_NE(diode, std::string::npos) << r.out;
  EXPECT_LT(diode, first_resistor);
  // A named parameter of one instance.
  EXPECT_NE(r.out.find(" Resistor: Simple linear resistor\n     device                    r1\n      model                     R\n"
                       " resistance                  1000\n\n"),
            std::string::npos)
      << r.out;
  // All resistors side by side, with their operating-point currents.
  EXPECT_NE(r.out.find("     device                    r2                    r1\n"), std::string::npos) << r.out;
  // One parameter per line with altshow.
  EXPECT_NE(r.out.find("v1:\n    model              = V\n    dc                 = 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Diode models (Junction Diode model)\n      model                  dmod\n\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("         is                 1e-14\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("No matching instances or models\n"), std::string::npos) << r.out;
}

}  // namespace

namespace {

TEST(SimCommands, TouchstoneFileOfASeriesResistor) {
  testkit::TempDir dir;
  std::string deck = dir.write("sp.cir", testkit::read_file(kSim + "sparam.cir"));
  plat_run_result r = testkit::run("corvane", {"-b", deck}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Note: only 2 ports 1 and 2 are supported by wrs2p\n"), std::string::npos) << r.err;
  std::string s2p = dir.read("t.s2p");
  std::string masked = std::regex_replace(s2p, std::regex("at [^\n]*"), "at <DATE>");
  // 50 ohm in series between two 50 ohm ports: S11 = 1/3, S21 = 2/3.
  EXPECT_EQ(masked,
            "!2-port S-parameter file\n!Title: two-port through line\n!Generated by corvane at <DATE>\n# Hz S RI R 50\n"
            "!freq           ReS11          ImS11          ReS21          ImS21          ReS12          ImS12          "
            "ReS22          ImS22        \n"
            " 1.000000e+09   3.333333e-01   0.000000e+00   6.666667e-01   0.000000e+00   6.666667e-01   0.000000e+00   "
            "3.333333e-01   0.000000e+00  \n"
            " 2.000000e+09   3.333333e-01   0.000000e+00   6.666667e-01   0.000000e+00   6.666667e-01   0.000000e+00   "
            "3.333333e-01   0.000000e+00  \n"
            " 3.000000e+09   3.333333e-01   0.000000e+00   6.666667e-01   0.000000e+00   6.666667e-01   0.000000e+00   "
            "3.333333e-01   0.000000e+00  \n");
}

}  // namespace

namespace {

TEST(SimRawFile, InterpolatedTransientOnTheRegularGrid) {
  plat_run_result r = corvane({"-b", kSim + "interp.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Warning: Interpolated raw file data!\n"), std::string::npos) << r.out;
  // 0 to 1 ms in steps of 10 us: 101 rows, the 50th at 0.5 ms.
  EXPECT_NE(r.out.find("length(time) = 1.010000e+02\ntime[50] = 5.000000e-04\n"), std::string::npos) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(v\(out\)\[50\] = ([-0-9.e+]+))"))) << r.out;
  EXPECT_NEAR(std::stod(m[1]), 1 - std::exp(-0.5), 1e-4);
  // The same into a text raw file: the header counts only the grid rows.
  testkit::TempDir dir;
  setenv("SPICE_ASCIIRAWFILE", "1", 1);
  plat_run_result f = corvane({"-b", "-r", dir.file("i.raw"), kSim + "interp2.cir"});
  unsetenv("SPICE_ASCIIRAWFILE");
  ASSERT_EQ(f.status, 0) << f.err;
  std::string raw = dir.read("i.raw");
  EXPECT_NE(raw.find("No. Points: 101 "), std::string::npos) << raw.substr(0, 300);
  EXPECT_NE(raw.find("\n100\t\t1.000000000000000e-03\n"), std::string::npos);
  EXPECT_EQ(raw.find("\n101\t"), std::string::npos);
}

}  // namespace

namespace {

TEST(SimCommands, ShowVerboseListsParameterValues) {
  plat_run_result r = corvane({"-b", kSim + "showv.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("r1:\n\tresistance = 1000\n\ti = 0.001\nr2:\n\tresistance = 2000\n\ti = 0.001\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("v1:\n\tdc = 3\n"), std::string::npos) << r.out;
}

TEST(SimCommands, ResetReloadsAndRemcircRemoves) {
  plat_run_result r = corvane({"-b", kSim + "reset.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> values;
  std::regex re(R"(v\(out\) = ([-0-9.e+]+))");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), re); it != std::sregex_iterator(); ++it)
    values.push_back((*it)[1]);
  // The alteration is gone after the reload.
  EXPECT_EQ(values, (std::vector<std::string>{"2.000000e+00", "2.400000e+00", "2.000000e+00"})) << r.out;
  EXPECT_NE(r.err.find("Error: there aren't any circuits loaded.\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Warning: there is no circuit loaded.\n    Command 'reset' is ignored.\n"), std::string::npos)
      << r.err;
}

}  // namespace

namespace {

TEST(SimCommands, AltermodTakesModelCardsFromAFile) {
  plat_run_result r = testkit::run("corvane", {"-b", kSim + "altermod.cir"}, kSim);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("         is                 1e-12\n          n                     2\n"), std::string::npos) << r.out;
  std::vector<double> v;
  std::regex re(R"(v\(out\) = ([-0-9.e+]+))");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), re); it != std::sregex_iterator(); ++it)
    v.push_back(std::stod((*it)[1]));
  ASSERT_EQ(v.size(), 2u) << r.out;
  // With n = 2 and is = 1e-12 the diode drop is 2 Vt ln(I / Is) at about 3.86 mA.
  EXPECT_NEAR(v[1], 2 * 0.025865 * std::log((5 - v[1]) / 1e3 / 1e-12), 2e-3);
  EXPECT_GT(v[1], v[0]);
}

}  // namespace

namespace {

TEST(SimSnapshot, SaveLoadAndResumeContinuesTheTransient) {
  testkit::TempDir dir;
  for (const char* f : {"rcsn.cir", "sn1.cir", "sn2.cir"}) dir.write(f, testkit::read_file(kSim + f));
  plat_run_result a = testkit::run("corvane", {"-b", "sn1.cir"}, dir.path());
  EXPECT_NE(a.out.find("Snapshot saved to rc.snap.\n"), std::string::npos) << a.out << a.err;
  plat_run_result b = testkit::run("corvane", {"-b", "sn2.cir"}, dir.path());
  // The loaded run goes on from the saved time: 50 points fewer, the same end value.
  EXPECT_NE(b.out.find("v(out)[length(v(out))-1] = 9.932623e-01\nlength(time) = 4.760000e+02\n"), std::string::npos)
      << b.out << b.err;

  // A snapshot whose block sizes do not fit the circuit is refused, not read on.
  std::string snap = dir.read("rc.snap");
  size_t first_block = 4 + sizeof(CKTcircuit);
  ASSERT_GT(snap.size(), first_block + 4);
  int32_t wrong = 12345;
  memcpy(&snap[first_block], &wrong, 4);
  dir.write("rc.snap", snap);
  plat_run_result c = testkit::run("corvane", {"-b", "sn2.cir"}, dir.path());
  EXPECT_NE(c.err.find("but got 12345 for ckt->CKTstates[0]\n"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("Error: snapshot does not match the circuit, nothing loaded\n"), std::string::npos) << c.err;
  EXPECT_EQ(c.out.find("length(time) = 4.760000e+02"), std::string::npos) << c.out;

  // Another record layout is refused by the version word.
  int32_t version = 7;
  memcpy(&snap[0], &version, 4);
  dir.write("rc.snap", snap);
  plat_run_result d = testkit::run("corvane", {"-b", "sn2.cir"}, dir.path());
  EXPECT_NE(d.err.find("Error: snapshot saved with different version of spice\n"), std::string::npos) << d.err;
}

}  // namespace

namespace {

TEST(SimMeasure, MeasCommandKindsAgainstClosedForms) {
  plat_run_result r = corvane({"-b", kSim + "meascmd.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A one-element vector made by meas stands for its value in a later meas.
  EXPECT_NE(r.out.find("vmax = 9.932623e-01\n"), std::string::npos) << r.out;
  EXPECT_NEAR(measured(r.out, "tmax"), 5e-3, 1e-8) << r.out;
  // Half way up a 1 ms RC: ln 2 ms after the input step.
  EXPECT_NEAR(measured(r.out, "t1"), std::log(2.0) * 1e-3, 1e-6) << r.out;
  // Mean of 1 - e^(-t/tau) over 5 tau, and the integral of 1 V over 2 ms.
  EXPECT_NEAR(measured(r.out, "a"), 1 - (1 - std::exp(-5.0)) / 5, 1e-4) << r.out;
  EXPECT_NEAR(measured(r.out, "i"), 2e-3, 1e-9) << r.out;
  EXPECT_NE(r.err.find("\tinvalid num params\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\tno such function as 'nosuch'\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("\tfunction 'deriv' currently not supported\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find(" meas tran bad failed!\n"), std::string::npos) << r.out;
}

TEST(SimMeasure, ResultsFileAndParamCards) {
  testkit::TempDir dir;
  std::string deck = dir.write("m.cir",
                               "meas cards\nV1 in 0 PULSE(0 1 0 1n 1n 10 20)\nR1 in out 1k\nC1 out 0 1u\n"
                               ".tran 10u 5m\n.print tran v(out)\n"
                               ".meas tran tdelay trig v(in) val=0.5 rise=1 targ v(out) val=0.5 rise=1\n"
                               ".meas ac nothere max vdb(out)\n"
                               ".control\nset measoutfile=res.txt\nrun\n.endc\n.end\n");
  plat_run_result r = testkit::run("corvane", {"-b", deck}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string file = dir.read("res.txt");
  EXPECT_NE(file.find("\n  Measurements for Transient Analysis\n\n"), std::string::npos) << file;
  EXPECT_NEAR(measured(file, "tdelay"), std::log(2.0) * 1e-3, 1e-6) << file;
  // The .control run is the only run: one header on standard output.
  size_t first = r.out.find("Measurements for Transient Analysis");
  EXPECT_NE(first, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Measurements for Transient Analysis", first + 1), std::string::npos) << r.out;
  EXPECT_EQ(file.find("nothere"), std::string::npos) << file;
}

}  // namespace
