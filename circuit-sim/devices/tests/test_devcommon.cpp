// The shared device framework: the static split and the parallel load frame, binning and the
// size-set cache, binding of a large instance, model-check reports, the shared
// safe-operating-area warnings and the readiness guard of queries.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "devbin.h"
#include "devcheck.h"
#include "devcommon.h"
#include "devkit.h"
#include "devpar.h"
#include "devsoa.h"
#include "frontend_services.h"

namespace {

// ---- split and parallel load ------------------------------------------------------------------

TEST(DeviceFramework, StaticSplitGivesTheFirstPartsOneMore) {
  // sizes holds the expected size of each part, in part order.
  struct Case {
    int count, parts;
    std::vector<int> sizes;
  };
  // 10 over 4 is 2 each with 2 left over, so the first two parts take 3; 3 over 5 leaves the last
  // two parts empty; a count of 0 gives every part an empty range.
  const Case cases[] = {{10, 4, {3, 3, 2, 2}}, {3, 5, {1, 1, 1, 0, 0}}, {8, 2, {4, 4}}, {0, 3, {0, 0, 0}}};
  for (const Case& c : cases) {
    // Each part must start where the previous one ended, so the parts are contiguous and in order.
    int next = 0;
    for (int p = 0; p < c.parts; p++) {
      int first = -1, end = -1;
      DEVsplit(c.count, c.parts, p, &first, &end);
      EXPECT_EQ(first, next) << c.count << " over " << c.parts << ", part " << p;
      EXPECT_EQ(end - first, c.sizes[p]) << c.count << " over " << c.parts << ", part " << p;
      next = end;
    }
    EXPECT_EQ(next, c.count);
  }
}

// gen comes first, so the GENinstance pointers in the list and the array also point at the whole
// record that toyEval and toyStamp receive.
struct ToyInstance {
  GENinstance gen;
  double x;
  double stamp;  // the per-instance record
  // Returned by toyEval; any nonzero value is an evaluation failure.
  int fail;
};

double toySum;  // the "matrix" the toy load stamps into

// Computes the record from x alone and touches nothing shared, so evaluations may run on any
// thread.
int toyEval(CKTcircuit*, ToyInstance* h) {
  double v = 0;
  for (int k = 1; k <= 50; k++) v += std::sin(h->x * k) / k;
  h->stamp = v * 1e-3 + 1e7;  // large offset: any change of summation order shows
  return h->fail;
}
// Adds into one shared sum without locking; the sums compared below only match if stamps run one
// at a time in one fixed order.
void toyStamp(CKTcircuit*, ToyInstance* h) { toySum += h->stamp; }

class ParallelLoad : public ::testing::Test {
 protected:
  // Pushes instances from the last index down onto the list front, so the list runs insts[0],
  // insts[1] … insts[1000] before it is flattened into the array.
  void SetUp() override {
    model.GENinstances = nullptr;
    insts.resize(1001);
    for (size_t k = insts.size(); k-- > 0;) {
      insts[k] = {};
      insts[k].x = 0.37 * static_cast<double>(k) + 0.1;
      insts[k].gen.GENnextInstance = model.GENinstances;
      model.GENinstances = &insts[k].gen;
    }
    DEVinstanceArrayBuild(&array, &model);
  }
  void TearDown() override {
    DEVinstanceArrayFree(&array);
#ifdef _OPENMP
    // Puts the thread count back to one so later tests start from a single thread.
    omp_set_num_threads(1);
#endif
  }
  // Clears the sum before each load so each call's result stands alone.
  double run(int threads, int* err) {
#ifdef _OPENMP
    omp_set_num_threads(threads);
#else
    (void)threads;
#endif
    toySum = 0;
    *err = DEVparallelLoad<ToyInstance, toyEval, toyStamp>(nullptr, array);
    return toySum;
  }
  GENmodel model{};
  std::vector<ToyInstance> insts;
  DEVinstanceArray array{};
};

// 1001 instances split unevenly over 2, 4, 8 and 15 threads; memcmp compares the bits of the two
// sums, so even a last-bit rounding difference fails.
TEST_F(ParallelLoad, AnyThreadCountStampsBitIdentically) {
  ASSERT_EQ(array.count, 1001);
  EXPECT_EQ(array.items[0], &insts[0].gen);
  EXPECT_EQ(array.items[1000], &insts[1000].gen);
  int err = 0;
  const double one = run(1, &err);
  ASSERT_EQ(err, OK);
  for (int threads : {2, 4, 8, 15}) {
    double many = run(threads, &err);
    ASSERT_EQ(err, OK);
    EXPECT_EQ(memcmp(&one, &many, sizeof one), 0) << threads << " threads: " << many << " against " << one;
  }
}

// The failure at 300 is reported although 700's E_NOMEM may finish first on another thread; a sum
// of 0 shows no stamp ran once any evaluation failed.
TEST_F(ParallelLoad, ReportsTheFirstFailureInArrayOrderAndStampsNothing) {
  insts[700].fail = E_NOMEM;
  insts[300].fail = E_BADPARM;
  int err = 0;
  double sum = run(8, &err);
  EXPECT_EQ(err, E_BADPARM);
  EXPECT_EQ(sum, 0.0);
}

// ---- binning and size sets ----------------------------------------------------------------------

TEST(DeviceFramework, BinningFormulaInBothUnits) {
  struct Case {
    double leff, weff;
    int binunit;
    double p0, pl, pw, pp, expect;
  };
  // Binunit 1 takes sizes in micrometres: 0.01 / 1 = 0.01, 0.02 / 2 = 0.01, 0.04 / (1 × 2) = 0.02.
  // In metres the last case gives 2e-7 / 4e-7 = 0.5, 1e-6 / 5e-6 = 0.2 and 2e-12 / (4e-7 × 5e-6) =
  // 1.0.
  const Case cases[] = {
      {1e-6, 2e-6, 1, 0.5, 0.01, 0, 0, 0.51},            // length term in micrometres
      {1e-6, 2e-6, 0, 0.5, 0.01, 0, 0, 0.5 + 1e4},       // the same term in metres
      {1e-6, 2e-6, 1, 0.5, 0, 0.02, 0, 0.51},            // width term
      {1e-6, 2e-6, 1, 0.5, 0, 0, 0.04, 0.52},            // cross term
      {4e-7, 5e-6, 0, 1.0, 2e-7, 1e-6, 2e-12, 1.0 + 0.5 + 0.2 + 1.0},
  };
  for (const Case& c : cases) {
    DEVbinScale s = DEVbinScaleOf(c.leff, c.weff, c.binunit);
    // The tolerance is relative, since expected values range from 0.5 to above 1e4.
    EXPECT_NEAR(DEVbinned(s, c.p0, c.pl, c.pw, c.pp), c.expect, 1e-12 * std::fabs(c.expect))
        << "leff " << c.leff << " weff " << c.weff << " binunit " << c.binunit;
  }
}

// DEVsizeLookup is handed a list of these, matching on key and linking through next.
struct ToySet {
  DEVsizeKey key;
  double vth0;
  ToySet* next;
};

TEST(DeviceFramework, SizeSetsAreSharedOnlyByExactlyEqualSizes) {
  ToySet* head = nullptr;
  bool created = false;
  ToySet* a = DEVsizeLookup(&head, {1e-6, 2e-6, 1}, &created);
  EXPECT_TRUE(created);
  a->vth0 = 0.7;
  ToySet* b = DEVsizeLookup(&head, {1e-6, 2e-6, 1}, &created);
  EXPECT_FALSE(created);
  EXPECT_EQ(a, b);
  // A length off by one part in 1e10 still makes a new set: keys match only when exactly equal.
  ToySet* c = DEVsizeLookup(&head, {1.0000000001e-6, 2e-6, 1}, &created);
  EXPECT_TRUE(created);
  EXPECT_NE(a, c);
  EXPECT_EQ(c->vth0, 0.0);  // new sets start zero-filled
  DEVsizeLookup(&head, {1e-6, 2e-6, 2}, &created);
  EXPECT_TRUE(created);  // another finger count is another size
  // The two lookups of the first key made one set, so three distinct keys give three.
  EXPECT_EQ(DEVsizeCount(head), 3);
  EXPECT_EQ(DEVsizeFind(head, DEVsizeKey{1.0000000001e-6, 2e-6, 1}), c);
  // New sets go at the end, so the first one created stays at the head.
  EXPECT_EQ(head, a);  // creation order
  DEVsizeFree(&head);
  EXPECT_EQ(head, nullptr);
}

// ---- binding of a 70-element instance ---------------------------------------------------------

struct BigModel {
  GENmodel gen;
};
// One pointer slot per stamped position, overwritten by each binding call.
struct BigInstance {
  GENinstance gen;
  double* ptr[70];
};
// Walks rows 0 to 8 and columns 1 to 9 until 70 entries; the first nine, in row 0, are those the
// binding sends to the trash element.
int bigElements(BigInstance* h, DEVelem* out) {
  // Every position of a 9-node block but eleven, one of them on ground.
  int n = 0;
  for (int r = 0; r <= 8 && n < 70; r++)
    for (int c = 1; c <= 9 && n < 70; c++) out[n] = {&h->ptr[n], r, c}, n++;
  return n;
}

TEST(DeviceFramework, SeventyElementInstanceBindsAndSwitchesBetweenRealAndComplex) {
  static_assert(DEV_MAX_ELEMENTS >= 70, "the largest families stamp 70 positions");
  SMPmatrix matrix{};
  matrix.CKTkluMODE = 1;
  ASSERT_EQ(SMPcreate(&matrix, 9), 0);
  CKTcircuit ckt{};
  ckt.CKTsolver = &matrix;
  BigModel model{};
  BigInstance inst{};
  model.gen.GENinstances = &inst.gen;
  DEVelem e[DEV_MAX_ELEMENTS];
  const int n = bigElements(&inst, e);
  ASSERT_EQ(n, 70);
  // Elements are registered and the matrix compressed before any binding, so the value arrays and
  // trash element the checks below compare against are in place.
  ASSERT_EQ(DEVgetElements(&matrix, e, n), OK);
  ASSERT_NE(SMPcompressKLU(&matrix), nullptr);
  KLUmatrix* k = matrix.SMPkluMatrix;

  // Redirects every pointer slot from its registration handle to its place in the compressed real
  // values, or to the trash element for row 0.
  ASSERT_EQ((DEVbindCSC<BigModel, BigInstance, bigElements>(&model.gen, &ckt)), OK);
  for (int i = 0; i < n; i++) {
    if (e[i].row <= 0) {
      EXPECT_EQ(inst.ptr[i], k->KLUtrash);
      continue;
    }
    ASSERT_TRUE(inst.ptr[i] >= k->KLUvalues && inst.ptr[i] < k->KLUvalues + k->KLUnz) << "element " << i;
    *inst.ptr[i] = i;
  }
  // Each element reaches its own position: the values written land in distinct places.
  for (int i = 0; i < n; i++) {
    if (e[i].row > 0) {
      EXPECT_EQ(*inst.ptr[i], i);
    }
  }

  // Complex values take two doubles per nonzero, hence the range of 2 × KLUnz.
  ASSERT_EQ((DEVbindCSCComplex<BigModel, BigInstance, bigElements>(&model.gen, &ckt)), OK);
  for (int i = 0; i < n; i++) {
    if (e[i].row > 0) {
      EXPECT_TRUE(inst.ptr[i] >= k->KLUvaluesComplex && inst.ptr[i] < k->KLUvaluesComplex + 2 * k->KLUnz);
    }
  }
  // The indices written before the complex binding must read back unchanged after returning to the
  // real values.
  ASSERT_EQ((DEVbindCSCComplexToReal<BigModel, BigInstance, bigElements>(&model.gen, &ckt)), OK);
  for (int i = 0; i < n; i++) {
    if (e[i].row > 0) {
      EXPECT_EQ(*inst.ptr[i], i) << "element " << i << " after the round trip";
    }
  }

  // A handle the table never handed out is an error and ends on the trash element.
  double stray[2] = {0, 0};
  // handle starts at an address outside every registered element.
  double* handle = stray;
  testing::internal::CaptureStdout();
  EXPECT_EQ(DEVbindElement(&ckt, &handle, 1, 1), E_NOTFOUND);
  // handle is reset to stray inside the call, so the complex lookup also starts from an unknown
  // handle; both lookups print their notice on standard output.
  EXPECT_EQ(DEVbindElementComplex(&ckt, &(handle = stray), 1, 1), E_NOTFOUND);
  std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(handle, k->KLUtrash);
  EXPECT_NE(said.find("not found in BindStruct Table"), std::string::npos) << said;
  SMPfree(&matrix);
}

// ---- model-check reports ------------------------------------------------------------------------

class CheckLog : public ::testing::Test {
 protected:
  // Each test gets its own fresh directory, so the log path starts absent.
  void SetUp() override {
    char tmpl[] = "/tmp/devcheckXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    log = dir + "/check.log";
  }
  // Removes both files before the directory, since rmdir needs it empty, and drops cv_nomodcheck
  // so the next test sees checks on.
  void TearDown() override {
    unlink(log.c_str());
    unlink((dir + "/target").c_str());
    rmdir(dir.c_str());
    fe_remove("cv_nomodcheck");
  }
  static std::string read(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // DEVcheckFinish gives 1 when the report holds a fatal finding and 0 for warnings or nothing, as
  // the tests below expect; its standard-error text is captured for comparison.
  int finish(const DEVcheckReport& r, std::string* err) {
    testing::internal::CaptureStderr();
    int fatal = DEVcheckFinish(r, log.c_str());
    *err = testing::internal::GetCapturedStderr();
    return fatal;
  }
  std::string dir, log;
};

// The heading and findings go out unchanged and in order to both places; one fatal finding makes
// the result 1.
TEST_F(CheckLog, FindingsGoToTheLogAndStandardError) {
  DEVcheckReport r;
  DEVcheckStart(&r, "\nChecking parameters for model %s\n", "nch");
  DEVcheckAdd(&r, false, "Warning: Noff = %g is too small.\n", 0.05);
  DEVcheckAdd(&r, true, "Fatal: Tox = %g is not positive.\n", 0.0);
  std::string err;
  EXPECT_EQ(finish(r, &err), 1);
  const std::string all =
      "\nChecking parameters for model nch\nWarning: Noff = 0.05 is too small.\nFatal: Tox = 0 is not positive.\n";
  EXPECT_EQ(read(log), all);
  EXPECT_EQ(err, all);
}

// With no findings not even the heading is printed, and stat failing shows no log file was made.
TEST_F(CheckLog, HeadingAloneWritesNothing) {
  DEVcheckReport r;
  DEVcheckStart(&r, "\nChecking parameters for model %s\n", "nch");
  std::string err;
  EXPECT_EQ(finish(r, &err), 0);
  EXPECT_EQ(err, "");
  struct stat st;
  EXPECT_NE(stat(log.c_str(), &st), 0);
}

// The log path is a symbolic link to target; finishing leaves target's text as it was, notes that
// the log could not be written, and still prints the report and returns 1.
TEST_F(CheckLog, SymbolicLinkIsNotFollowedAndTheCheckStillReports) {
  const std::string target = dir + "/target";
  { std::ofstream(target) << "keep\n"; }
  ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
  DEVcheckReport r;
  DEVcheckStart(&r, "heading\n");
  DEVcheckAdd(&r, true, "Fatal: finding\n");
  std::string err;
  EXPECT_EQ(finish(r, &err), 1);
  EXPECT_EQ(read(target), "keep\n");
  EXPECT_NE(err.find("cannot write the model check log"), std::string::npos) << err;
  EXPECT_NE(err.find("heading\nFatal: finding\n"), std::string::npos) << err;
}

// A warning-only report still reaches standard error and returns 0 when the log cannot be written.
TEST_F(CheckLog, ADirectoryInThePlaceOfTheLogIsRefused) {
  ASSERT_EQ(mkdir(log.c_str(), 0755), 0);
  DEVcheckReport r;
  DEVcheckStart(&r, "heading\n");
  DEVcheckAdd(&r, false, "Warning: finding\n");
  std::string err;
  EXPECT_EQ(finish(r, &err), 0);
  EXPECT_NE(err.find("Warning: finding\n"), std::string::npos) << err;
  // TearDown only unlinks files, so this directory is removed here; otherwise rmdir of the
  // temporary directory would fail.
  rmdir(log.c_str());
}

TEST_F(CheckLog, NoModCheckVariableSwitchesTheChecksOff) {
  // Checks are on while the variable is unset.
  EXPECT_FALSE(DEVcheckDisabled());
  fe_set_bool("cv_nomodcheck", true);
  EXPECT_TRUE(DEVcheckDisabled());
}

// ---- safe-operating-area warnings ------------------------------------------------------------------

class SoaCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // These names appear in every warning, as Instance: m1 Model: nch.
    model.GENmodName = const_cast<char*>("nch");
    inst.GENmodPtr = &model;
    inst.GENname = const_cast<char*>("m1");
    // At most two warnings of each kind print before that kind falls silent.
    ckt.CKTsoaWarnLimit = 2;
    DEVsoaReset(counters, DEV_SOA_MOS_COUNT);
    // Every listed limit is 1e99 and every given flag false, so only limits a test sets can warn.
    lim = {1e99, 1e99, 1e99, 1e99, 1e99, 1e99, 1e99, 1e99, 1e99, 1e99, 1e99, false, false, false, false, false, false, false};
  }
  // Each call returns only what that one check printed.
  std::string run(int type, const DEVsoaMosVoltages& v) {
    testing::internal::CaptureStdout();
    DEVsoaMosCheck(&ckt, &inst, type, lim, v, counters);
    return testing::internal::GetCapturedStdout();
  }
  CKTcircuit ckt{};
  GENmodel model{};
  GENinstance inst{};
  int counters[DEV_SOA_MOS_COUNT];
  DEVsoaMosLimits lim;
};

TEST_F(SoaCheck, EachKindStopsAtMaxwarns) {
  lim.vdsMax = 3;
  lim.vgsMax = 2;
  std::string out;
  // The first value is Vgs and the fourth Vds, as the messages show: 2.5 exceeds 2 and 3.5 exceeds
  // 3 on all four calls, yet each kind prints twice, Vgs before Vds.
  for (int k = 0; k < 4; k++) out += run(+1, {2.5, 0, 0, 3.5, 0, 0});
  EXPECT_EQ(counters[DEV_SOA_VDS], 2);
  EXPECT_EQ(counters[DEV_SOA_VGS], 2);
  EXPECT_EQ(out,
            "Instance: m1 Model: nch Vgs=2.5 has exceeded Vgs_max=2\n"
            "Instance: m1 Model: nch Vds=3.5 has exceeded Vds_max=3\n"
            "Instance: m1 Model: nch Vgs=2.5 has exceeded Vgs_max=2\n"
            "Instance: m1 Model: nch Vds=3.5 has exceeded Vds_max=3\n");
  DEVsoaReset(counters, DEV_SOA_MOS_COUNT);
  // Reset counters let the kinds warn again.
  EXPECT_NE(run(+1, {2.5, 0, 0, 3.5, 0, 0}), "");
}

TEST_F(SoaCheck, ReverseLimitsSwapForPChannel) {
  lim.vgdMax = 3;
  lim.vgdrMax = 1;
  lim.vgdrMaxGiven = true;
  // n-channel: Vgd = −2 is checked against the reverse limit 1, since vgdrMaxGiven is set, not
  // against the forward 3.
  EXPECT_EQ(run(+1, {0, -2, 0, 0, 0, 0}), "Instance: m1 Model: nch Vgd=-2 has exceeded Vgdr_max=1\n");
  EXPECT_EQ(run(-1, {0, -2, 0, 0, 0, 0}), "");  // p-channel: the forward limit 3 holds downwards
  // p-channel mirrors the sign: −2 falls within the forward limit 3, while +2 exceeds the reverse
  // limit 1.
  EXPECT_EQ(run(-1, {0, 2, 0, 0, 0, 0}), "Instance: m1 Model: nch Vgd=2 has exceeded Vgdr_max=1\n");
  EXPECT_EQ(counters[DEV_SOA_VGD], 2);
  // 5 exceeds both limits, but Vgd has already used its two warnings.
  EXPECT_EQ(run(-1, {0, 5, 0, 0, 0, 0}), "");  // a third warning of the kind stays silent
}

TEST_F(SoaCheck, EqualToTheLimitOrNotANumberNeverWarns) {
  lim.vdsMax = 3;
  // A value equal to the limit is not above it, and any comparison with NaN is false.
  EXPECT_EQ(run(+1, {0, 0, 0, 3, 0, 0}), "");
  EXPECT_EQ(run(+1, {0, 0, 0, NAN, 0, 0}), "");
  // The three cases fit 0.5 − (T − 300) / 100 above 300 and 0.5 below: 350 gives 0.5 − 0.5 = 0,
  // 320 gives 0.5 − 0.2 = 0.3, 290 stays 0.5.
  EXPECT_DOUBLE_EQ(DEVsoaDeratedPower(0.5, 350, 300, 100), 0.0);
  EXPECT_DOUBLE_EQ(DEVsoaDeratedPower(0.5, 320, 300, 100), 0.3);
  EXPECT_DOUBLE_EQ(DEVsoaDeratedPower(0.5, 290, 300, 100), 0.5);
}

// ---- queries that need set-up ---------------------------------------------------------------------

// The device's own ask operation, so that its pending text can be read before the engine
// takes it.
int askDirect(devkit::Circuit& c, GENinstance* inst, const char* keyword) {
  // Searches the kind's instance parameter table by keyword and passes the matching id to the
  // device's ask with an empty value and no selector; −1 means the keyword is not in the table.
  const IFdevice& pub = DEVices[inst->GENmodPtr->GENmodType]->DEVpublic;
  for (int i = 0; i < *pub.numInstanceParms; i++)
    if (strcmp(pub.instanceParms[i].keyword, keyword) == 0) {
      IFvalue v{};
      return DEVices[inst->GENmodPtr->GENmodType]->DEVask(c.ckt(), inst, pub.instanceParms[i].id, &v, nullptr);
    }
  return -1;
}

TEST(DeviceFramework, OperatingPointQueriesBeforeSetUpAreErrors) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  c.set(v, "dc", 0.6);
  GENinstance* d = c.add("Diode", "d1", {"a", "0"});
  GENinstance* m = c.add("Mos1", "m1", {"a", "a", "0", "0"});
  int err = OK;
  // The engine's ask reports its error code through err.
  c.ask(d, "id", &err);
  EXPECT_EQ(err, E_BADPARM);
  c.ask(m, "vgs", &err);
  EXPECT_EQ(err, E_BADPARM);
  EXPECT_EQ(askDirect(c, d, "id"), E_BADPARM);
  // The direct ask left its message pending; the taken text is released by the caller with free.
  char* text = takePendingErrorText();
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("d1: this operating-point value is not available before the circuit is set up"),
            std::string::npos)
      << text;
  free(text);
  // The temperature has its own message, as it exists only after the temperature step.
  EXPECT_EQ(askDirect(c, d, "temp"), E_BADPARM);
  text = takePendingErrorText();
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("d1: the temperature is not available before the temperature step"),
            std::string::npos)
      << text;
  free(text);
  c.ask(d, "area", &err);  // a parameter can be asked at once
  EXPECT_EQ(err, OK);
  ASSERT_EQ(c.setup(), OK);
  ASSERT_EQ(c.op(), OK);
  // With v1 holding a at 0.6 V forward, the diode current is positive after the operating point.
  EXPECT_GT(c.ask(d, "id", &err), 0.0);
  EXPECT_EQ(err, OK);
  EXPECT_NEAR(c.ask(d, "temp", &err), 27.0, 1e-9);
  EXPECT_EQ(err, OK);
  // a sits at 0.6 V, so m1 reports a vgs of 0.6.
  EXPECT_NEAR(c.ask(m, "vgs", &err), 0.6, 1e-9);
  EXPECT_EQ(err, OK);
}

}  // namespace
