// Circuit set-up and undoing it, the .ic/.nodeset step and the circuit load.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "enghooks.h"
#include "frontend_services.h"
#include "kit.h"
#include "niter.h"

namespace {

// Counts the non-null entries of CKTstates, the number of state vectors setup allocated.
int stateVectors(CKTcircuit* ckt) {
  int n = 0;
  for (double* s : ckt->CKTstates) n += s != nullptr;
  return n;
}

TEST(Setup, StateVectorsFollowMaxOrder) {
  struct Case {
    int maxord, vectors;
  } cases[] = {{6, 8}, {1, 4}, {2, 4}, {3, 5}};
  for (const Case& cs : cases) {
    kit::Circuit c;
    c.capacitor("c1", "a", "0", 1e-9);
    c.resistor("r1", "a", "0", 1);
    c.task()->TSKmaxOrder = cs.maxord;
    testing::internal::CaptureStdout();
    ASSERT_EQ(c.setup(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(stateVectors(c.ckt()), cs.vectors) << "maxord " << cs.maxord;
    // The capacitor has two state entries per vector.
    EXPECT_EQ(c.ckt()->CKTstateCount, 2);
  }
  kit::Circuit c;
  c.resistor("r1", "a", "0", 1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(c.setup(), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(stateVectors(c.ckt()), 0) << "no device states, no vectors";
}

TEST(Setup, SetupTwiceAndUnsetupRemovesDeviceNodes) {
  kit::Circuit c;
  c.vsource("v1", "a", "0", 1);
  c.resistor("r1", "a", "0", 1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(c.setup(), 0);
  // A second setup on a circuit already set up returns E_NOCHANGE.
  EXPECT_EQ(CKTsetup(c.ckt()), E_NOCHANGE);
  testing::internal::GetCapturedStdout();
  // Equation 0 is ground, 1 is node a and 2 is the source branch, so the next free number is 3;
  // unsetup removes the branch equation and leaves 2.
  EXPECT_EQ(c.ckt()->CKTnextEqNumber, 3) << "node a and the branch";
  EXPECT_EQ(CKTunsetup(c.ckt()), 0);
  EXPECT_EQ(c.ckt()->CKTnextEqNumber, 2);
  EXPECT_EQ(c.ckt()->CKTsolver, nullptr);
  EXPECT_FALSE(CKTisSetup(c.ckt()));
  EXPECT_EQ(CKTunsetup(c.ckt()), 0) << "nothing to undo";
}

TEST(SetupDeath, RemovingANetlistNodeEndsTheProgram) {
  // Node 1 is netlist node a, not a node created by a device, so deleting it must print the
  // internal error and exit with code 1.
  EXPECT_EXIT(
      {
        kit::Circuit c;
        c.resistor("r1", "a", "0", 1);
        testing::internal::CaptureStdout();
        c.setup();
        CKTdltNNum(c.ckt(), 1);
      },
      ::testing::ExitedWithCode(1), "Internal Error: CKTdltNNum\\(\\) removing a non device-local node");
}

TEST(Setup, RunTaskCopiesOptionsAndChoosesSolver) {
  kit::Circuit c;
  c.resistor("r1", "a", "0", 1);
  c.task()->TSKsolverFlags = CKTS_KLU;
  c.task()->TSKreltol = 0.01;
  testing::internal::CaptureStdout();
  EXPECT_EQ(CKTrunTask(c.ckt(), 1, c.task()), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Using KLU as Direct Linear Solver\n"), std::string::npos) << out;
  EXPECT_TRUE(SMPisKLU(c.ckt()->CKTsolver));
  EXPECT_EQ(c.ckt()->CKTrelativeTol, 0.01);
  // The thermal voltage is the temperature 300.15 K times Boltzmann's constant in eV/K.
  EXPECT_NEAR(c.ckt()->CKTthermalVolt, 300.15 * 8.617330337217213e-05, 1e-15);
  // Changing the choice takes effect at the next restarting run.
  c.task()->TSKsolverFlags = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(CKTrunTask(c.ckt(), 1, c.task()), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(SMPisKLU(c.ckt()->CKTsolver));
}

TEST(Load, NodesetRowWithBranchColumnKeepsItAndScales) {
  for (bool klu : {false, true}) {
    kit::Circuit c(klu);
    GENinstance* v1 = c.vsource("v1", "a", "0", 2.0);
    c.resistor("r1", "a", "b", 1);
    c.resistor("r2", "b", "0", 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(c.setup(), 0);
    testing::internal::GetCapturedStdout();
    CKTcircuit* ckt = c.ckt();
    IFvalue v;
    v.rValue = 0.75;
    CKTsetNodPm(ckt, CKTnum2nod(ckt, c.node("a")), 1, &v, nullptr);
    CKTsetNodPm(ckt, CKTnum2nod(ckt, c.node("b")), 1, &v, nullptr);
    ASSERT_EQ(CKTapplyIc(ckt), 0);
    ckt->CKTmodeWord = MODEDCOP | MODEINITJCT;
    // The source scale multiplies the nodeset value: 0.75 × 0.5 = 0.375 V.
    ckt->CKTsourceScale = 0.5;
    ASSERT_EQ(CKTloadReal(ckt), 0);
    int a = c.node("a"), b = c.node("b"), br = c.branch(v1);
    SMPmatrix* m = ckt->CKTsolver;
    // Row a holds the branch column: kept, the rest scaled by 1e10.
    EXPECT_EQ(*SMPfindElement(m, a, br, 0), 1.0);
    EXPECT_EQ(*SMPfindElement(m, a, b, 0), 0.0);
    EXPECT_EQ(*SMPfindElement(m, a, a, 0), 1e10);
    EXPECT_EQ(ckt->CKTrhs[a], 1e10 * 0.75 * 0.5);
    // Row b has no current column: an identity row.
    EXPECT_EQ(*SMPfindElement(m, b, b, 0), 1.0);
    EXPECT_EQ(*SMPfindElement(m, b, a, 0), 0.0);
    EXPECT_EQ(ckt->CKTrhs[b], 0.75 * 0.5);
    // In the float phase nodesets are not enforced.
    ckt->CKTmodeWord = MODEDCOP | MODEINITFLOAT;
    ASSERT_EQ(CKTloadReal(ckt), 0);
    // In the float phase row b holds its ordinary conductance, 1 S from each resistor: 2.
    EXPECT_EQ(*SMPfindElement(m, b, b, 0), 2.0);
  }
}

TEST(Load, InitialConditionsOnlyInTransientOpWithoutUic) {
  kit::Circuit c;
  c.resistor("r1", "a", "0", 4);
  testing::internal::CaptureStdout();
  ASSERT_EQ(c.setup(), 0);
  testing::internal::GetCapturedStdout();
  CKTcircuit* ckt = c.ckt();
  IFvalue v;
  v.rValue = 3.0;
  // Parameter 2 is the initial condition; CKTapplyIc copies 3.0 into CKTrhsOld straight away.
  CKTsetNodPm(ckt, CKTnum2nod(ckt, c.node("a")), 2, &v, nullptr);
  ASSERT_EQ(CKTapplyIc(ckt), 0);
  EXPECT_EQ(ckt->CKTrhsOld[c.node("a")], 3.0);
  ckt->CKTmodeWord = MODETRANOP | MODEINITFLOAT;
  ASSERT_EQ(CKTloadReal(ckt), 0);
  // In the transient operating point without UIC the initial condition replaces row 1 with an
  // identity row and rhs 3.0.
  EXPECT_EQ(*SMPfindElement(ckt->CKTsolver, 1, 1, 0), 1.0);
  EXPECT_EQ(ckt->CKTrhs[1], 3.0);
  ckt->CKTmodeWord = MODEDCOP | MODEINITFLOAT;
  ASSERT_EQ(CKTloadReal(ckt), 0);
  // In a plain DC operating point the condition is ignored and the row holds the 4 Ω conductance,
  // 0.25.
  EXPECT_EQ(*SMPfindElement(ckt->CKTsolver, 1, 1, 0), 0.25);
}

// [[x, 1], [1, x]] from a negative resistor between a and b: with x = 2 the diagonal
// pivots are kept; with x = 0 the kept order meets an exact zero pivot although the
// matrix is regular, so the Newton layer must factor again with new pivots.
TEST(Newton, ZeroPivotInKeptOrderFactorsAgain) {
  for (bool klu : {false, true}) {
    kit::Circuit c(klu);
    c.resistor("rab", "a", "b", -1.0);
    GENinstance* ra = c.resistor("ra", "a", "0", 1.0 / 3);
    GENinstance* rb = c.resistor("rb", "b", "0", 1.0 / 3);
    c.isource("i1", "0", "a", 1.0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(c.setup(), 0);
    testing::internal::GetCapturedStdout();
    CKTcircuit* ckt = c.ckt();
    // With gmin at zero the diagonal becomes exactly 0 once ra and rb are 1 Ω.
    ckt->CKTgminValue = 0;
    ckt->CKTmodeWord = MODEDCOP | MODEINITFLOAT;
    ASSERT_EQ(NIiterate(ckt, 100), 0);
    // With 1/3 Ω shunts the diagonal is 3 − 1 = 2, and solving [[2,1],[1,2]][a b] = [1 0] gives a
    // = 2/3, b = −1/3.
    EXPECT_NEAR(c.v("a"), 2.0 / 3, 1e-12);
    IFvalue v;
    v.rValue = 1.0;
    CKTparam(ckt, ra, kit::P_VALUE, &v, nullptr);
    CKTparam(ckt, rb, kit::P_VALUE, &v, nullptr);
    // cvdebug is set only around this solve and removed afterwards; with KLU its stderr must
    // contain the refactor warning.
    fe_set_bool("cvdebug", true);
    testing::internal::CaptureStderr();
    ckt->CKTmodeWord = MODEDCOP | MODEINITFLOAT;
    int err = NIiterate(ckt, 100);
    std::string text = testing::internal::GetCapturedStderr();
    fe_remove("cvdebug");
    ASSERT_EQ(err, 0) << (klu ? "KLU" : "Sparse");
    // x = 0: a = 0 * ..., solve [[0,1],[1,0]] [a b] = [1 0] -> b = 1, a = 0
    EXPECT_NEAR(c.v("a"), 0.0, 1e-12);
    EXPECT_NEAR(c.v("b"), 1.0, 1e-12);
    if (klu) {
      EXPECT_NE(text.find("Warning: KLU ReFactor failed. Factoring again...\n"), std::string::npos) << text;
    }
  }
}

TEST(Setup, AnalogCodeModelsLowerTrtol) {
  kit::Circuit c;
  c.resistor("r1", "a", "0", 1);
  // The code-model flag makes the run lower trtol to 1 and print a notice about it.
  c.ckt()->CKTflags |= CKTF_HAS_CODE_MODELS;
  testing::internal::CaptureStdout();
  EXPECT_EQ(CKTrunTask(c.ckt(), 1, c.task()), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Reducing trtol to 1 for plexa 'A' devices\n"), std::string::npos) << out;
  EXPECT_EQ(c.ckt()->CKTtruncFactor, 1.0);
  // The xtrtol variable overrides that value, here to 5, at the next run.
  fe_set_int("xtrtol", 5);
  testing::internal::CaptureStdout();
  EXPECT_EQ(CKTrunTask(c.ckt(), 1, c.task()), 0);
  out = testing::internal::GetCapturedStdout();
  fe_remove("xtrtol");
  EXPECT_NE(out.find("Override trtol to 5 for plexa 'A' devices\n"), std::string::npos) << out;
  EXPECT_EQ(c.ckt()->CKTtruncFactor, 5.0);
}

TEST(Setup, TroubleTextOfSweep) {
  kit::Circuit c;
  GENinstance* v1 = c.vsource("v1", "a", "0", 1.5);
  c.resistor("r1", "a", "0", 1);
  JOB* j = nullptr;
  CKTnewAnal(c.ckt(), ANAL_DC, const_cast<char*>("dc"), &j, c.task());
  // The job created for ANAL_DC is used as a TRCVjob to fill in the two sweep variables.
  TRCVjob* dc = reinterpret_cast<TRCVjob*>(j);
  dc->TRCVvName[0] = v1->GENname;
  dc->TRCVvElt[0] = v1;
  dc->TRCVvName[1] = const_cast<char*>("temp");
  dc->TRCVvType[1] = TEMP_CODE;
  // Nest level 1 means two sweep levels, so the trouble text lists v1 = 1.5 and then temp = 27.
  dc->TRCVnestLevel = 1;
  // CKTtroubleText reads the sweep values from the circuit's active job.
  c.ckt()->CKTactiveJob = j;
  char* t = CKTtroubleText(c.ckt(), "Too many iterations without convergence");
  EXPECT_STREQ(t, "DC:  Too many iterations without convergence;  v1 = 1.5:  temp = 27: cause unrecorded.\n");
  free(t);
}

TEST(Setup, ThreadCountDefaultsToTwoAndIsStoredBack) {
  // The variable is removed first so setup falls back to its default and writes 2 back.
  fe_remove("num_threads");
  kit::Circuit c;
  c.resistor("r1", "a", "0", 1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(c.setup(), 0);
  testing::internal::GetCapturedStdout();
  int stored = -1;
  EXPECT_TRUE(fe_var_int("num_threads", &stored));
  fe_remove("num_threads");
  EXPECT_EQ(stored, 2);
}

}  // namespace
