// The transient operating point: the optran command, the pseudo-transient fall-back with a
// source ramp that stays up after the ramp time, and its breakpoint list.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "harness.h"
#include "wordlist.h"

// The ramp factor is called directly, through the declaration given here.
double OPTRANrampFactor(double t, double rampTime);

namespace {

using harness::start;

// A word list owned by the test.
class Words {
 public:
  // Builds a doubly linked wordlist over its own strings. nodes_ is resized before any address is
  // taken, and neither vector changes afterwards, so the wl_word, wl_next and wl_prev pointers
  // stay valid for the object's life.
  explicit Words(std::vector<std::string> words) : text_(std::move(words)) {
    nodes_.resize(text_.size());
    for (size_t i = 0; i < text_.size(); i++) {
      nodes_[i].wl_word = text_[i].data();
      nodes_[i].wl_next = i + 1 < text_.size() ? &nodes_[i + 1] : nullptr;
      nodes_[i].wl_prev = i ? &nodes_[i - 1] : nullptr;
    }
  }
  // An empty word vector gives a null list, the same thing the command sees when it has no
  // arguments.
  const wordlist* get() const { return nodes_.empty() ? nullptr : &nodes_[0]; }

 private:
  std::vector<std::string> text_;
  std::vector<wordlist> nodes_;
};

// Restores the process-wide settings after each test.
class Optran : public ::testing::Test {
 protected:
  // The optran settings are a single process-wide struct. Copying it in and out keeps one test's
  // command from changing the next test.
  void SetUp() override { saved_ = *OPTRANsettings(); }
  void TearDown() override { *OPTRANsettings() = saved_; }
  OptranSettings saved_{};
};

TEST_F(Optran, CommandSetsTaskAndTimes) {
  start();
  kit::Circuit c;
  testing::internal::CaptureStdout();
  // After the command, the second and third words become the task's gmin and source step counts (3
  // and 4). The last three words become the step, final time and ramp time, expected as 100 ns, 10
  // µs and 2 µs.
  com_optran(c.task(), Words({"0", "3", "4", "100n", "10u", "2u"}).get());
  testing::internal::GetCapturedStdout();
  OptranSettings* s = OPTRANsettings();
  EXPECT_FALSE(s->off);
  EXPECT_TRUE(s->given);
  EXPECT_TRUE(c.task()->TSKflags & TSK_NOOPITER);
  EXPECT_EQ(c.task()->TSKnumGminSteps, 3);
  EXPECT_EQ(c.task()->TSKnumSrcSteps, 4);
  EXPECT_NEAR(s->step, 100e-9, 1e-20);
  EXPECT_NEAR(s->finalTime, 10e-6, 1e-18);
  EXPECT_NEAR(s->rampTime, 2e-6, 1e-18);
}

TEST_F(Optran, CommandChecks) {
  start();
  kit::Circuit c;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // A 1 µs step with a 10 µs final time is replaced by 10 µs / 50 = 200 ns, and a note saying so
  // is printed.
  com_optran(c.task(), Words({"1", "1", "1", "1u", "10u", "0"}).get());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Note: Optran step size set to 2.000000e-07, (stepsize = finaltime / 50)."), std::string::npos)
      << out;
  EXPECT_NEAR(OPTRANsettings()->step, 2e-7, 1e-20);
  // A 20 µs step is longer than the 10 µs final time, so the command reports an error.
  com_optran(c.task(), Words({"1", "1", "1", "20u", "10u", "0"}).get());
  // A 20 µs ramp is longer than the 10 µs final time, which gives the second error message.
  com_optran(c.task(), Words({"1", "1", "1", "10n", "10u", "20u"}).get());
  // A non-numeric count is also passed; only the two messages above are checked in the captured
  // stderr.
  com_optran(c.task(), Words({"1", "x", "1", "10n", "10u", "0"}).get());
  std::string errs = testing::internal::GetCapturedStderr();
  EXPECT_NE(errs.find("Error: Optran step size larger than final time.\nError in command 'optran'\n"),
            std::string::npos);
  EXPECT_NE(errs.find("Error: Optran ramp time larger than final time.\n"), std::string::npos);
  testing::internal::CaptureStdout();
  com_optran(c.task(), Words({"1", "1", "1", "0", "10u", "0"}).get());
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OPTRANsettings()->off) << "a step of 0 switches the fall-back off";
}

TEST_F(Optran, WithoutACircuitTheIntegersWaitForTheNextOne) {
  start();
  OptranSettings* s = OPTRANsettings();
  s->given = false;
  s->pending = false;
  testing::internal::CaptureStdout();
  // Without a circuit there is no task to write to, so the counts and the no-iteration flag are
  // kept in the settings and marked pending.
  com_optran(nullptr, Words({"0", "5", "6", "10n", "1u", "0"}).get());
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(s->pending);
  EXPECT_EQ(s->gminsteps, 5);
  EXPECT_EQ(s->srcsteps, 6);
  EXPECT_EQ(s->noopiter, 1);
  testing::internal::CaptureStderr();
  // A null task with no words is a syntax error and produces a warning.
  com_optran(nullptr, nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Warning: syntax error with command 'optran'!"),
            std::string::npos);
  kit::Circuit c;
  // A circuit with no words applies the pending values to its task and clears pending.
  com_optran(c.task(), nullptr);  // the deck loader's call after a circuit is made
  EXPECT_FALSE(s->pending);
  EXPECT_EQ(c.task()->TSKnumGminSteps, 5);
  EXPECT_EQ(c.task()->TSKnumSrcSteps, 6);
  EXPECT_TRUE(c.task()->TSKflags & TSK_NOOPITER);
}

// Checks the factor at 0, T/2, T, 1.5T and 2T with T = 1 µs. It rises from 0 through 0.5 to 1 at T
// and stays at 1 afterwards.
TEST_F(Optran, RampHoldsAfterTheRampTime) {
  EXPECT_DOUBLE_EQ(OPTRANrampFactor(0, 1e-6), 0.0);
  EXPECT_NEAR(OPTRANrampFactor(0.5e-6, 1e-6), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(OPTRANrampFactor(1e-6, 1e-6), 1.0);
  EXPECT_DOUBLE_EQ(OPTRANrampFactor(1.5e-6, 1e-6), 1.0);
  EXPECT_DOUBLE_EQ(OPTRANrampFactor(2e-6, 1e-6), 1.0) << "the raised cosine would be back at 0 here";
}

TEST_F(Optran, RescuesTheOperatingPointWhenSteppingIsOff) {
  auto& rec = start();
  kit::Circuit c;
  c.vsource("v1", "in", "0", 50.0);
  c.resistor("r1", "in", "a", 1.0);
  harness::rawDiode(c, "d1", "a", "0", 1e-14);
  testing::internal::CaptureStdout();
  // The counts 0 and 0 turn off gmin and source stepping, leaving the transient fall-back with a
  // 10 ns step, 1 µs final time and 0.5 µs ramp.
  com_optran(c.task(), Words({"1", "0", "0", "10n", "1u", "0.5u"}).get());
  harness::job(c, ANAL_OP, "op");
  testing::internal::CaptureStderr();
  int err = harness::run(c);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << rec.reports;
  EXPECT_NE(rec.reports.find("Note: Transient op started"), std::string::npos);
  EXPECT_NE(rec.reports.find("Note: Transient op finished successfully"), std::string::npos);
  EXPECT_EQ(c.ckt()->CKTsourceScale, 1.0) << "the ramp ends at full supplies";
  double va = c.v("a");
  double id = 50.0 - va;
  // Kirchhoff check: the 1 Ω current 50 − va must equal Is·(e^(va/vt) − 1) to within 0.1 %.
  EXPECT_NEAR(id, 1e-14 * (std::exp(va / c.ckt()->CKTthermalVolt) - 1), id * 1e-3);
  EXPECT_EQ(rec.find("op")->rows.size(), 1u);
}

// Counts a non-convergence on every call, so no timepoint of the transient fall-back ever
// converges and the step keeps shrinking. Returning 0 means the hook itself reports no error.
int neverConverges(GENmodel*, CKTcircuit* ckt) {
  ckt->CKTnonconCount++;
  return 0;
}

TEST_F(Optran, TimestepTooSmallIsReportedAsSuch) {
  auto& rec = start();
  kit::Circuit c;
  c.vsource("v1", "in", "0", 1.0);
  c.resistor("r1", "in", "0", 1.0);
  testing::internal::CaptureStdout();
  com_optran(c.task(), Words({"1", "0", "0", "10n", "1u", "0"}).get());
  testing::internal::GetCapturedStdout();
  harness::job(c, ANAL_OP, "op");
  // The convergence test is installed after the job is made, and cleared again before any
  // assertion can return early.
  DEVices[DEVKIND_Resistor]->DEVconvTest = neverConverges;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int err = harness::run(c);
  std::string errs = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  DEVices[DEVKIND_Resistor]->DEVconvTest = nullptr;
  EXPECT_EQ(err, E_TIMESTEP);
  EXPECT_NE(errs.find("Error: Transient op failed, timestep too small"), std::string::npos) << errs;
  // The failure also leaves a pending error text. It is reset at the end of the test so later
  // tests start with none.
  ASSERT_NE(pendingErrorText, nullptr);
  EXPECT_NE(std::string(pendingErrorText).find("Timestep too small"), std::string::npos) << pendingErrorText;
  EXPECT_TRUE(rec.find("op")->closed);
  setPendingErrorText(nullptr);
}

TEST_F(Optran, BreakpointList) {
  start();
  kit::Circuit c;
  ASSERT_EQ(c.setup(), 0);
  CKTcircuit* ckt = c.ckt();
  // Break points closer than 1 ns are treated as one.
  ckt->CKTbreakMinGap = 1e-9;
  // Without a run the list is empty: every insertion appends or merges.
  EXPECT_EQ(OPTRANsetBreak(ckt, 1e-6), 0);
  EXPECT_EQ(OPTRANsetBreak(ckt, 5e-7), 0);
  EXPECT_EQ(OPTRANsetBreak(ckt, 5e-7 + 1e-10), 0);  // within the gap of 5e-7
  EXPECT_EQ(OPTRANclearBreak(ckt), 0);
  // Clearing a second time, on what is left of the list, still returns 0.
  EXPECT_EQ(OPTRANclearBreak(ckt), 0);
}

}  // namespace
