// The circuit record and kernel: registry, simulator-interface operations, tasks and jobs,
// options, breakpoints, truncation error, trouble text, device support helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "devsup.h"
#include "enghooks.h"
#include "kit.h"
#include "niter.h"

namespace {

// Casts away const so string literals can be passed to engine parameters typed char*.
char* U(const char* s) { return const_cast<char*>(s); }

// kit::install registers the kit records and starts the engine. The table then holds at least 52
// kinds at fixed indices: the mutual kind has zero terminals, and B4SOI's fifth terminal name is
// empty.
TEST(Registry, FiftyTwoKindsInOrder) {
  kit::install();
  ASSERT_GE(DEVkindCount, 52);
  EXPECT_STREQ(DEVices[0]->DEVpublic.name, "URC");
  EXPECT_STREQ(DEVices[9]->DEVpublic.name, "B4SOI");
  EXPECT_STREQ(DEVices[30]->DEVpublic.name, "mutual");
  EXPECT_EQ(*DEVices[30]->DEVpublic.terms, 0);
  EXPECT_STREQ(DEVices[51]->DEVpublic.name, "VDMOS");
  EXPECT_STREQ(DEVices[9]->DEVpublic.termNames[4], "");
  EXPECT_EQ(DEVices[2]->DEVpublic.flags, 1) << "BJT";
  EXPECT_EQ(DEVices[42]->DEVpublic.flags == 0 || DEVices[42]->DEVpublic.flags == 1, true);
  // CKTkindIndex matches names case-sensitively and returns -1 when nothing matches.
  // device_kind_flag also returns -1 for an invalid kind.
  EXPECT_EQ(CKTkindIndex("Resistor"), 42);
  EXPECT_EQ(CKTkindIndex("resistor"), -1) << "names compare exactly";
  EXPECT_EQ(CKTkindIndex("nothing"), -1);
  EXPECT_EQ(device_kind_flag(0), 0);
  EXPECT_EQ(device_kind_flag(-1), -1);
  EXPECT_EQ(SIMinfo.numDevices, DEVkindCount);
  // A name absent from the built-in table cannot be registered and gives E_NODEV.
  EXPECT_EQ(DEVregisterBuiltin("NoSuchKind", nullptr), E_NODEV);
}

TEST(Registry, UnfilledKindRefusesModels) {
  kit::Circuit c;
  GENmodel* m = nullptr;
  // BSIM4 has an index but no record filled by the kit, so model creation on it is refused.
  EXPECT_EQ(CKTmodCrt(c.ckt(), DEVKIND_BSIM4, &m, U("bsim4model")), E_UNSUPP);
}

TEST(Registry, CodeModelKindsGrowExistingCircuits) {
  kit::Circuit c;
  int before = c.ckt()->CKTkindCount;
  // The record and its terminal count are static so they outlive this test while they stay
  // registered.
  static SPICEdev cm{};
  static int three = 3;
  cm.DEVpublic.name = "test_codemodel";
  cm.DEVpublic.terms = &three;
  SPICEdev* list[] = {&cm};
  // These hook sizes become the instance and model sizes of the added code model kind, as the
  // check on DEVinstSize shows.
  ENGhook.mif_instance_size = 128;
  ENGhook.mif_model_size = 96;
  // The new kind gets an index at or past the old count and flag 1. SIMinfo.numDevices follows the
  // enlarged registry.
  ASSERT_EQ(DEVaddCodeModels(1, list), 0);
  int kind = CKTkindIndex("test_codemodel");
  ASSERT_GE(kind, before);
  EXPECT_EQ(device_kind_flag(kind), 1);
  EXPECT_EQ(*cm.DEVinstSize, 128);
  EXPECT_EQ(SIMinfo.numDevices, DEVkindCount);
  // The circuit made before the library grows its per-kind arrays on use.
  GENmodel* m = nullptr;
  ASSERT_EQ(CKTmodCrt(c.ckt(), kind, &m, U("cm1")), 0);
  EXPECT_EQ(c.ckt()->CKTkindCount, DEVkindCount);
  GENinstance* inst = nullptr;
  ASSERT_EQ(CKTcrtElt(c.ckt(), m, &inst, U("a1")), 0);
  EXPECT_EQ(c.ckt()->CKTstat->STATdevNum[kind], 1);
}

// A missing library makes load_codemodel_library return 1 and print an error that quotes the file
// name.
TEST(Registry, CodeModelLibraryMissingBesideProgram) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(load_codemodel_library("no-such-library.cm"), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error opening code model \"no-such-library.cm\"\n: "), std::string::npos) << err;
}

// CKTinit fills the defaults shown here. Temperatures are in kelvin (300.15 is 27 C), and equation
// numbers start at 1 because 0 is ground.
TEST(Kernel, FreshCircuitDefaults) {
  kit::install();
  CKTcircuit* ckt = nullptr;
  ASSERT_EQ(CKTinit(&ckt), 0);
  EXPECT_EQ(ckt->CKTrelativeTol, 0.001);
  EXPECT_EQ(ckt->CKTcurrentTol, 1e-12);
  EXPECT_EQ(ckt->CKTvoltageTol, 1e-6);
  EXPECT_EQ(ckt->CKTchargeTol, 1e-14);
  EXPECT_EQ(ckt->CKTtruncFactor, 7);
  EXPECT_EQ(ckt->CKTgminValue, 1e-12);
  EXPECT_EQ(ckt->CKTcircTemp, 300.15);
  EXPECT_EQ(ckt->CKTnominalTemp, 300.15);
  EXPECT_EQ(ckt->CKTnextEqNumber, 1);
  // CKTinit makes the new circuit current, and CKTdestroy clears that again. A null circuit gives
  // E_NOTFOUND.
  EXPECT_EQ(ENGcurrentCircuit, ckt);
  EXPECT_EQ(CKTdestroy(ckt), 0);
  EXPECT_EQ(ENGcurrentCircuit, nullptr);
  EXPECT_EQ(CKTdestroy(nullptr), E_NOTFOUND);
}

TEST(Kernel, NodesAndGround) {
  kit::Circuit c;
  CKTcircuit* ckt = c.ckt();
  CKTnodeEntry* n1 = nullptr;
  ASSERT_EQ(CKTnewNode(ckt, &n1, U("a")), 0);
  // The first named node gets number 1 because an unnamed ground is placed at the head first.
  EXPECT_EQ(n1->number, 1) << "an implicit ground comes first";
  EXPECT_EQ(ckt->CKTnodeHead->number, 0);
  EXPECT_STREQ(CKTnodName(ckt, 0), "UNKNOWN NODE") << "unnamed ground";
  CKTnodeEntry* g = nullptr;
  // CKTground names the existing ground. A second name is refused with E_EXISTS.
  EXPECT_EQ(CKTground(ckt, &g, U("gnd")), 0);
  EXPECT_EQ(CKTground(ckt, &g, U("gnd2")), E_EXISTS);
  EXPECT_STREQ(CKTnodName(ckt, 0), "gnd");
  // A number with no node gives the same placeholder text as an unnamed ground.
  EXPECT_STREQ(CKTnodName(ckt, 7), "UNKNOWN NODE");
  CKTnodeEntry* f = nullptr;
  EXPECT_EQ(CKTfndNode(ckt, &f, n1->name), 0);
  EXPECT_EQ(f, n1);
  EXPECT_EQ(CKTfndNode(ckt, &f, U("zz")), E_NOTFOUND);
  int count = 0;
  IFuid* names = nullptr;
  // CKTnames lists only the non-ground nodes, in an array the caller frees.
  CKTnames(ckt, &count, &names);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(names[0], "a");
  free(names);
  IFvalue v;
  v.rValue = 2.5;
  // Node parameter 2 stores an initial condition and sets NODE_IC_GIVEN. Unknown ids such as 9
  // give E_BADPARM.
  EXPECT_EQ(CKTsetNodPm(ckt, n1, 2, &v, nullptr), 0);
  EXPECT_TRUE(n1->flags & NODE_IC_GIVEN);
  EXPECT_EQ(CKTsetNodPm(ckt, n1, 9, &v, nullptr), E_BADPARM);
  EXPECT_EQ(CKTaskNodQst(ckt, n1, 2, &v, nullptr), 0);
  EXPECT_EQ(v.rValue, 2.5);
}

// Nodes are found by name through an index: every one of many nodes, the ground by its name,
// and a device-local node no longer once it is removed.
TEST(Kernel, NodeLookupByNameFollowsCreationAndRemoval) {
  kit::Circuit c;
  CKTcircuit* ckt = c.ckt();
  CKTnodeEntry* g = nullptr;
  ASSERT_EQ(CKTground(ckt, &g, U("0")), 0);
  std::vector<CKTnodeEntry*> made;
  std::deque<std::string> names;  // the uids: one stable string per node
  for (int i = 0; i < 20000; i++) {
    CKTnodeEntry* n = nullptr;
    names.push_back("n" + std::to_string(i));
    ASSERT_EQ(CKTnewNode(ckt, &n, names.back().data()), 0);
    made.push_back(n);
  }
  // Checking every 997th node samples the lookup across the whole range of 20000.
  for (int i = 0; i < 20000; i += 997) {
    CKTnodeEntry* f = nullptr;
    ASSERT_EQ(CKTfndNode(ckt, &f, made[i]->name), 0) << "node n" << i;
    EXPECT_EQ(f, made[i]);
  }
  CKTnodeEntry* f = nullptr;
  EXPECT_EQ(CKTfndNode(ckt, &f, g->name), 0);
  EXPECT_EQ(f, ckt->CKTnodeHead);
  // The set-up tail points at the current last node while the device-local node is made, and it is
  // reset to null at the end.
  ckt->CKTsetupNodeTail = ckt->CKTnodeTail;
  CKTnodeEntry* local = nullptr;
  ASSERT_EQ(CKTmkVolt(ckt, &local, U("r1"), "internal"), 0);
  IFuid localName = local->name;
  ASSERT_EQ(CKTfndNode(ckt, &f, localName), 0);
  EXPECT_EQ(f, local);
  // Deleting by number must also drop the node from the name index, so its name is no longer
  // found.
  EXPECT_EQ(CKTdltNNum(ckt, local->number), 0);
  EXPECT_EQ(CKTfndNode(ckt, &f, localName), E_NOTFOUND);
  ckt->CKTsetupNodeTail = nullptr;
}

// A duplicate model name returns E_EXISTS but hands back the existing model. A duplicate instance
// returns E_EXISTS_BAIL with the existing instance, so the device total stays 1.
TEST(Kernel, DuplicateModelsAndInstances) {
  kit::Circuit c;
  CKTcircuit* ckt = c.ckt();
  GENmodel *m1 = nullptr, *m2 = nullptr;
  ASSERT_EQ(CKTmodCrt(ckt, DEVKIND_Resistor, &m1, U("rmod")), 0);
  EXPECT_EQ(CKTmodCrt(ckt, DEVKIND_Resistor, &m2, U("rmod")), E_EXISTS);
  EXPECT_EQ(m1, m2);
  GENinstance *i1 = nullptr, *i2 = nullptr;
  ASSERT_EQ(CKTcrtElt(ckt, m1, &i1, U("r1")), 0);
  EXPECT_EQ(CKTcrtElt(ckt, m1, &i2, U("r1")), E_EXISTS_BAIL);
  EXPECT_EQ(i1, i2);
  // An instance needs a model; a null model gives E_NOMOD.
  EXPECT_EQ(CKTcrtElt(ckt, nullptr, &i2, U("r2")), E_NOMOD);
  EXPECT_EQ(CKTfndDev(ckt, U("r1")), i1);
  EXPECT_EQ(CKTfndMod(ckt, U("rmod")), m1);
  EXPECT_EQ(ckt->CKTstat->STATtotalDev, 1);
  // Terminal binding out of range leaves the instance unchanged.
  CKTnodeEntry* n = nullptr;
  CKTnewNode(ckt, &n, U("x"));
  // Terminals are numbered from 1 and the resistor has two, so 0 and 3 are out of range and
  // GENnode[0] stays 0.
  EXPECT_EQ(CKTbindNode(ckt, i1, 0, n), E_NOTERM);
  EXPECT_EQ(CKTbindNode(ckt, i1, 3, n), E_NOTERM);
  EXPECT_EQ(i1->GENnode[0], 0);
  EXPECT_EQ(CKTbindNode(ckt, i1, 1, n), 0);
  CKTnodeEntry* back = nullptr;
  IFuid name = nullptr;
  EXPECT_EQ(CKTterminalNode(ckt, i1, 1, &back, &name), 0);
  EXPECT_EQ(back, n);
  // Deleting the model takes its instance with it, so neither name is found afterwards.
  EXPECT_EQ(CKTdltMod(ckt, m1), 0);
  EXPECT_EQ(CKTfndDev(ckt, U("r1")), nullptr);
  EXPECT_EQ(CKTfndMod(ckt, U("rmod")), nullptr);
}

TEST(Kernel, SetParameterByKeyword) {
  kit::Circuit c;
  GENinstance* r = c.resistor("r1", "a", "0", 5);
  IFvalue v;
  v.rValue = 42;
  // The keyword "value" maps to P_VALUE, so asking for P_VALUE reads back 42; unknown keywords
  // give E_BADPARM.
  EXPECT_EQ(CKTsetInstanceParmByKeyword("value", &v, c.ckt(), DEVKIND_Resistor, r), 0);
  EXPECT_EQ(CKTsetInstanceParmByKeyword("nope", &v, c.ckt(), DEVKIND_Resistor, r), E_BADPARM);
  IFvalue out;
  EXPECT_EQ(CKTask(c.ckt(), r, kit::P_VALUE, &out, nullptr), 0);
  EXPECT_EQ(out.rValue, 42);
}

// ---- tasks and the job runner -------------------------------------------------------------------

std::vector<std::string> runLog;
// Stands in for the analysis functions and logs the type name and job name of the active job.
int logRun(CKTcircuit* ckt, int) {
  runLog.push_back(analInfo[ckt->CKTactiveJob->JOBtype]->name + std::string(":") + ckt->CKTactiveJob->JOBname);
  return 0;
}

TEST(Tasks, JobsRunInTableOrderNewestFirst) {
  kit::Circuit c;
  c.resistor("r1", "a", "0", 5);
  // Copies of the AC, OP and TRAN records, carrying logRun, replace the table entries. The saved
  // pointers are put back at the end so later tests run the real analyses.
  static SPICEanalysis ac = *analInfo[ANAL_AC], op = *analInfo[ANAL_OP], tran = *analInfo[ANAL_TRAN];
  SPICEanalysis* saved[3] = {analInfo[ANAL_AC], analInfo[ANAL_OP], analInfo[ANAL_TRAN]};
  ac.an_func = op.an_func = tran.an_func = logRun;
  ASSERT_EQ(ANALregister(ANAL_AC, &ac), 0);
  ASSERT_EQ(ANALregister(ANAL_OP, &op), 0);
  ASSERT_EQ(ANALregister(ANAL_TRAN, &tran), 0);
  // A record is accepted only at the index whose table name it carries.
  EXPECT_EQ(ANALregister(ANAL_TRAN, &ac), E_NOANAL) << "name must match the table";
  JOB* j = nullptr;
  CKTnewAnal(c.ckt(), ANAL_TRAN, U("t1"), &j, c.task());
  CKTnewAnal(c.ckt(), ANAL_AC, U("ac1"), &j, c.task());
  CKTnewAnal(c.ckt(), ANAL_OP, U("op1"), &j, c.task());
  CKTnewAnal(c.ckt(), ANAL_AC, U("ac2"), &j, c.task());
  runLog.clear();
  testing::internal::CaptureStdout();
  EXPECT_EQ(CKTrunTask(c.ckt(), 1, c.task()), 0);
  std::string out = testing::internal::GetCapturedStdout();
  // Jobs run grouped in analysis table order, and newest first within a type: ac2 was created
  // after ac1.
  EXPECT_EQ(runLog, (std::vector<std::string>{"AC:ac2", "AC:ac1", "OP:op1", "TRAN:t1"}));
  // Before the jobs run, the task temperatures are printed in degrees C, along with the default
  // Sparse solver.
  EXPECT_NE(out.find("Doing analysis at TEMP = 27.000000 and TNOM = 27.000000\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Using SPARSE 1.3 as Direct Linear Solver\n"), std::string::npos) << out;
  JOB* found = nullptr;
  EXPECT_EQ(CKTfndAnal(c.ckt(), nullptr, &found, U("op1"), c.task()), 0);
  EXPECT_EQ(found->JOBtype, ANAL_OP);
  analInfo[ANAL_AC] = saved[0];
  analInfo[ANAL_OP] = saved[1];
  analInfo[ANAL_TRAN] = saved[2];
}

TEST(Tasks, SpecialTaskCopiesOptionsButMinbreakAndOldlimit) {
  kit::install();
  TSKtask *a = nullptr, *b = nullptr;
  CKTnewTask(nullptr, &a, U("first"), nullptr);
  a->TSKreltol = 0.01;
  a->TSKminBreak = 1e-9;
  a->TSKflags = TSK_OLDLIMIT | TSK_NODEDAMPING;
  // A task made from an existing one copies its options except the minimum breakpoint, which
  // becomes 0, and the old-limit flag. Jobs are not copied.
  CKTnewTask(nullptr, &b, U("special"), &a);
  EXPECT_EQ(b->TSKreltol, 0.01);
  EXPECT_EQ(b->TSKminBreak, 0.0);
  EXPECT_EQ(b->TSKflags, TSK_NODEDAMPING);
  EXPECT_EQ(b->jobs, nullptr);
  CKTdelTask(nullptr, a);
  CKTdelTask(nullptr, b);
}

TEST(Tasks, DcSetterAndOpSetter) {
  kit::Circuit c;
  JOB* j = nullptr;
  ASSERT_EQ(CKTnewAnal(c.ckt(), ANAL_DC, U("dc"), &j, c.task()), 0);
  IFvalue v;
  v.rValue = 2.0;
  // DC parameter 7 sets the stop value of the second sweep (index 1). That raises the nest level
  // to 1 and marks the sweep as set.
  ASSERT_EQ(CKTsetAnalPm(c.ckt(), j, 7, &v, nullptr), 0);
  TRCVjob* dc = reinterpret_cast<TRCVjob*>(j);
  EXPECT_EQ(dc->TRCVvStop[1], 2.0);
  EXPECT_EQ(dc->TRCVnestLevel, 1);
  EXPECT_EQ(dc->TRCVset[1], 1);
  // 11 is not a DC parameter, and operating-point jobs take no parameter 1.
  EXPECT_EQ(CKTsetAnalPm(c.ckt(), j, 11, &v, nullptr), E_BADPARM);
  ASSERT_EQ(CKTnewAnal(c.ckt(), ANAL_OP, U("op"), &j, c.task()), 0);
  EXPECT_EQ(CKTsetAnalPm(c.ckt(), j, 1, &v, nullptr), E_BADPARM);
}

// ---- options -------------------------------------------------------------------------------------------

TEST(Options, SetterCases) {
  kit::Circuit c;
  JOB* opts = nullptr;
  CKTnewAnal(c.ckt(), ANAL_OPTIONS, U("options"), &opts, c.task());
  TSKtask* t = c.task();
  IFvalue v;
  v.sValue = U("trapezoidal");
  // Option 42 takes the integration method by name. Names compare case-sensitively, so "Gear" is
  // E_METHOD.
  EXPECT_EQ(CKTsetOpt(c.ckt(), opts, 42, &v), 0);
  EXPECT_EQ(t->TSKintegrateMethod, TRAPEZOIDAL);
  v.sValue = U("gear");
  EXPECT_EQ(CKTsetOpt(c.ckt(), opts, 42, &v), 0);
  EXPECT_EQ(t->TSKintegrateMethod, GEAR);
  v.sValue = U("Gear");
  EXPECT_EQ(CKTsetOpt(c.ckt(), opts, 42, &v), E_METHOD);
  testing::internal::CaptureStderr();
  // Option 20, the maximum order, is clamped into 1..6 with a warning on stderr for each clamp.
  v.iValue = 0;
  CKTsetOpt(c.ckt(), opts, 20, &v);
  EXPECT_EQ(t->TSKmaxOrder, 1);
  v.iValue = 9;
  CKTsetOpt(c.ckt(), opts, 20, &v);
  EXPECT_EQ(t->TSKmaxOrder, 6);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\nWarning -- Option maxord < 1 not allowed in corvane\nSet to 1\n\n"), std::string::npos);
  EXPECT_NE(err.find("\nWarning -- Option maxord > 6 not allowed in corvane\nSet to 6\n\n"), std::string::npos);
  // Option 33 takes degrees C and stores kelvin: 27 + 273.15 = 300.15.
  v.rValue = 27;
  CKTsetOpt(c.ckt(), opts, 33, &v);
  EXPECT_DOUBLE_EQ(t->TSKtemp, 300.15);
  testing::internal::CaptureStdout();
  // A zero shunt resistance (option 108) is rejected with a warning on stdout, and shunting stays
  // off.
  v.rValue = 0;
  CKTsetOpt(c.ckt(), opts, 108, &v);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING - Rshunt option too small.  Ignored.\n");
  EXPECT_EQ(c.ckt()->enh->rshuntOn, 0);
  v.rValue = 2.5;
  CKTsetOpt(c.ckt(), opts, 75, &v);
  EXPECT_EQ(t->TSKkluMemGrowFactor, 2.5) << "the factor given is stored";
  // Option 74 sets the KLU solver flag and option 73 clears it again.
  v.iValue = 1;
  CKTsetOpt(c.ckt(), opts, 74, &v);
  EXPECT_EQ(t->TSKsolverFlags, CKTS_KLU);
  CKTsetOpt(c.ckt(), opts, 73, &v);
  EXPECT_EQ(t->TSKsolverFlags, 0);
  // Statistics ids cannot be set, so option 21 returns -1.
  EXPECT_EQ(CKTsetOpt(c.ckt(), opts, 21, &v), -1) << "statistics are not set";
  EXPECT_EQ(analInfo[ANAL_OPTIONS]->numParms, 94);
}

TEST(Options, QuestionsAndKluGrowthReachTheMatrix) {
  // Circuit(true) selects KLU. Set-up prints the KLU solver line and passes the task's growth
  // factor on to the solver record.
  kit::Circuit c(true);
  c.vsource("v1", "a", "0", 1.0);
  c.resistor("r1", "a", "0", 2.0);
  c.task()->TSKkluMemGrowFactor = 1.7;
  testing::internal::CaptureStdout();
  ASSERT_EQ(c.setup(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Using KLU as Direct Linear Solver\n");
  EXPECT_EQ(c.ckt()->CKTsolver->CKTkluMemGrowFactor, 1.7);
  c.ckt()->CKTmodeWord = MODEDCOP | MODEINITJCT;
  ASSERT_EQ(NIiterate(c.ckt(), 100), 0);
  IFvalue v;
  // Questions read values after the solve. 33 returns the temperature in degrees C, and an unknown
  // id such as 999 returns -1.
  EXPECT_EQ(OPTaskQuestion(c.ckt(), nullptr, 40, &v), 0);
  EXPECT_EQ(v.iValue, 3);
  EXPECT_EQ(OPTaskQuestion(c.ckt(), nullptr, 52, &v), 0);
  EXPECT_EQ(v.iValue, 3) << "(a,a), (a,branch), (branch,a)";
  EXPECT_EQ(OPTaskQuestion(c.ckt(), nullptr, 54, &v), 0);
  EXPECT_GE(v.iValue, 3);
  EXPECT_EQ(OPTaskQuestion(c.ckt(), nullptr, 33, &v), 0);
  EXPECT_NEAR(v.rValue, 27.0, 1e-12);
  EXPECT_EQ(OPTaskQuestion(c.ckt(), nullptr, 999, &v), -1);
}

// ---- breakpoints, truncation error, trouble text ---------------------------------------------------------

std::vector<double> breaks(CKTcircuit* ckt) { return std::vector<double>(ckt->CKTbreaks, ckt->CKTbreaks + ckt->CKTbreakCount); }

TEST(Breakpoints, TableCases) {
  kit::Circuit c;
  CKTcircuit* ckt = c.ckt();
  // Breakpoints stay sorted whatever order they are added in.
  CKTaddBreak(ckt, 2e-9);
  CKTaddBreak(ckt, 1e-9);
  EXPECT_EQ(breaks(ckt), (std::vector<double>{1e-9, 2e-9}));
  CKTaddBreak(ckt, 1e-9);
  EXPECT_EQ(breaks(ckt), (std::vector<double>{1e-9, 2e-9})) << "equal times merge";
  ckt->CKTbreakMinGap = 1e-10;
  // 1.95e-9 lies within the 1e-10 gap of 2e-9 and replaces it, so the earlier time of the two is
  // kept.
  CKTaddBreak(ckt, 1.95e-9);
  EXPECT_EQ(breaks(ckt), (std::vector<double>{1e-9, 1.95e-9}));
  // 1.05e-9 lies within the gap of the earlier 1e-9, so the table does not change.
  CKTaddBreak(ckt, 1.05e-9);
  EXPECT_EQ(breaks(ckt), (std::vector<double>{1e-9, 1.95e-9}));
  CKTaddBreak(ckt, 5e-9);
  EXPECT_EQ(breaks(ckt).back(), 5e-9);
  ckt->CKTcurTime = 3e-9;
  // A breakpoint at the current time is accepted. One before it gives E_PANIC and a panic message
  // on stderr.
  EXPECT_EQ(CKTaddBreak(ckt, 3e-9), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(CKTaddBreak(ckt, 2.5e-9), E_PANIC);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Panic: breakpoint in the past - HELP!\n");
}

TEST(Truncation, OrderOneEstimate) {
  kit::install();
  CKTcircuit* ckt = nullptr;
  CKTinit(&ckt);
  // Slot 0 of each state vector holds the charge and slot 1 its current. The three vectors are the
  // present and two past time points.
  double s0[2] = {3e-12, 1e-9}, s1[2] = {1e-12, 1e-9}, s2[2] = {0.5e-12, 0};
  ckt->CKTstates[0] = s0;
  ckt->CKTstates[1] = s1;
  ckt->CKTstates[2] = s2;
  ckt->CKTintegOrder = 1;
  ckt->CKTcurStep = 1e-9;
  for (double& p : ckt->CKTpastSteps) p = 1e-9;
  for (int method : {TRAPEZOIDAL, GEAR}) {
    ckt->CKTintegMethod = method;
    double step = 1.0;
    CKTchargeTruncError(0, ckt, &step);
    // The current tolerance plus reltol times the current slot is 1e-12 + 1e-12 = 2e-12. Reltol
    // times charge over step is 3e-6, so tol = 3e-6.
    double tol = std::max(1e-12 + 1e-3 * 1e-9, 1e-3 * 3e-12 / 1e-9);
    // Second divided difference: ((3-1)/1 - (1-0.5)/1)e-12/1e-9 / 2e-9
    double d1 = (3e-12 - 1e-12) / 1e-9, d2 = (1e-12 - 0.5e-12) / 1e-9;
    double diff = (d1 - d2) / 2e-9;
    // The divided difference is (2e-3 - 5e-4) / 2e-9 = 7.5e5, so the step is 7 * 3e-6 / 3.75e5 =
    // 5.6e-11. The 1e-12 floor keeps the divisor positive, and both methods must agree at order
    // one.
    double expect = 7 * tol / std::max(1e-12, 0.5 * diff);
    EXPECT_NEAR(step, expect, expect * 1e-9) << "method " << method;
  }
  // The state pointers point at stack arrays, so they are set to null before CKTdestroy runs.
  for (double*& s : ckt->CKTstates) s = nullptr;
  CKTdestroy(ckt);
}

TEST(TroubleText, TransientAtTimeZeroWithNode) {
  kit::Circuit c;
  c.resistor("r1", "out", "0", 1);
  JOB* j = nullptr;
  CKTnewAnal(c.ckt(), ANAL_TRAN, U("tran"), &j, c.task());
  // With no active job, CKTtroubleText returns null.
  EXPECT_EQ(CKTtroubleText(c.ckt(), ""), nullptr) << "no current job";
  c.ckt()->CKTactiveJob = j;
  c.ckt()->CKTblameNode = c.node("out");
  // At time zero the text names the analysis, the initial timepoint and the blamed node. The
  // caller frees the result.
  char* t = CKTtroubleText(c.ckt(), "");
  EXPECT_STREQ(t, "TRAN:  initial timepoint: trouble with node \"out\"\n");
  free(t);
  c.ckt()->CKTcurTime = 1e-6;
  c.ckt()->CKTcurStep = 1e-9;
  c.ckt()->CKTblameNode = 0;
  // A 2000-character message must come back whole. Past time zero the text gives the time and step
  // and, with no blamed node, says the cause is unrecorded.
  std::string longMessage(2000, 'x');
  t = CKTtroubleText(c.ckt(), longMessage.c_str());
  EXPECT_EQ(std::string(t), "TRAN:  " + longMessage + "; time = 1e-06, timestep = 1e-09: cause unrecorded.\n");
  free(t);
}

// ---- device support --------------------------------------------------------------------------------------

TEST(DevSupport, Limiting) {
  // A rise from 5 to 10 passes unchanged, while 20 is capped at 3 * 5 + 2 = 17. With the old value
  // 2, a rise to 1 passes and a fall to -3 stops at -0.5.
  EXPECT_EQ(limvds(10, 5), 10);
  EXPECT_EQ(limvds(20, 5), 17);
  EXPECT_EQ(limvds(1, 2), 1);
  EXPECT_EQ(limvds(-3, 2), -0.5);
  int check = -1;
  // Below the critical voltage 0.6, the value 0.3 passes unchanged and check is cleared.
  EXPECT_EQ(pnjlim(0.3, 0.2, 0.025, 0.6, &check), 0.3);
  EXPECT_EQ(check, 0);
  // Above the critical voltage and far from the old 0.7, the step is compressed logarithmically
  // and check is set.
  double v = pnjlim(5.0, 0.7, 0.025, 0.6, &check);
  EXPECT_EQ(check, 1);
  EXPECT_NEAR(v, 0.7 + 0.025 * (2 + std::log((5.0 - 0.7) / 0.025 - 2)), 1e-12);
  // A reverse jump from 0.5 stops at -1 - 0.5 = -1.5.
  EXPECT_EQ(pnjlim(-5, 0.5, 0.025, 0.6, &check), -1.5);
  EXPECT_EQ(check, 1);
  EXPECT_EQ(fetlim(10, 1, 1), 5) << "on, below vto + 3.5: capped at vto + 4";
  EXPECT_EQ(fetlim(-10, 1, 1), 0.5) << "on, falling: floor vto - 0.5";
  EXPECT_EQ(fetlim(-10, 0, 1), -4) << "off, falling more than vtsthi";
}

TEST(DevSupport, MeyerRaisesSmallVdsat) {
  double gs1, gd1, gb1, gs2, gd2, gb2;
  // The two vdsat values 0.01 and 0.025 must give identical gate-source and gate-drain results, so
  // the smaller one is raised before use.
  DEVmeyerCaps(2.0, 1.99, 0, 1.0, 0.01, &gs1, &gd1, &gb1, 0.7, 3.0);
  DEVmeyerCaps(2.0, 1.99, 0, 1.0, 0.025, &gs2, &gd2, &gb2, 0.7, 3.0);
  EXPECT_EQ(gs1, gs2);
  EXPECT_EQ(gd1, gd2);
  EXPECT_EQ(gb1, 0.0);
  // With both gate voltages at -5, these arguments put 1.5 on the gate-bulk output and nothing on
  // gate-source.
  DEVmeyerCaps(-5, -5, 0, 1.0, 0.1, &gs1, &gd1, &gb1, 0.7, 3.0);
  EXPECT_EQ(gb1, 1.5);
  EXPECT_EQ(gs1, 0.0);
}

TEST(DevSupport, LimitlogWarnsOnce) {
  int check = 0;
  testing::internal::CaptureStderr();
  // The first NaN prints one warning and returns 300 - 10 - log10(30), about 288.52, with check
  // set. A second NaN prints nothing, passes through as NaN and leaves check at 0.
  double v = limitlog(NAN, 300, 10, &check);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(v, 0.0 > 300 - 10 ? 0.0 : 300 - 10 - std::log10(300 / 10.0));
  EXPECT_EQ(check, 1);
  EXPECT_NE(err.find("The temperature limiting function received NaN."), std::string::npos);
  testing::internal::CaptureStderr();
  v = limitlog(NAN, 300, 10, &check);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(std::isnan(v));
  EXPECT_EQ(check, 0);
}

}  // namespace
