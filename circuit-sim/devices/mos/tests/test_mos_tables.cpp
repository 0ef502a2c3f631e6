// Device records, parameter tables, set and ask, setup of internal nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frontend_services.h"
#include "mosdefs.h"
#include "moskit.h"

namespace {

// Runs moskit::install before every lookup, then maps the level to its kind name and that name to
// an index into DEVices.
SPICEdev* record(int level) {
  moskit::install();
  return DEVices[CKTkindIndex(moskit::kindOf(level).c_str())];
}

// For each level, checks the published name and description, the instance and model parameter
// counts, four terminals in Drain, Gate, Source, Bulk order, a flags value of 1, and a CSC binder.
TEST(MosTables, RecordsPublishTheirTables) {
  struct Case {
    int level, inst, model;
    const char* description;
  } cases[] = {{1, 80, 37, "Level 1 MOSfet model with Meyer capacitance model"},
               {2, 81, 44, "Level 2 MOSfet model with Meyer capacitance model"},
               {3, 81, 51, "Level 3 MOSfet model with Meyer capacitance model"},
               {6, 80, 42, "Level 6 MOSfet model with Meyer capacitance model"},
               {9, 81, 49, "Modified Level 3 MOSfet model"}};
  for (const Case& k : cases) {
    SPICEdev* d = record(k.level);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->DEVpublic.name, moskit::kindOf(k.level).c_str());
    EXPECT_STREQ(d->DEVpublic.description, k.description);
    EXPECT_EQ(*d->DEVpublic.numInstanceParms, k.inst) << k.level;
    EXPECT_EQ(*d->DEVpublic.numModelParms, k.model) << k.level;
    EXPECT_EQ(*d->DEVpublic.terms, 4);
    EXPECT_EQ(d->DEVpublic.flags, 1);
    const char* names[] = {"Drain", "Gate", "Source", "Bulk"};
    for (int t = 0; t < 4; t++) EXPECT_STREQ(d->DEVpublic.termNames[t], names[t]);
    // Level 6 is the one case expected to lack the AC load, the pole-zero load and the pole-zero
    // setup; every other level must have all three.
    bool small = k.level != 6;
    EXPECT_EQ(d->DEVacLoad != nullptr, small) << k.level;
    EXPECT_EQ(d->DEVpzLoad != nullptr, small) << k.level;
    EXPECT_EQ(d->DEVpzSetup != nullptr, small) << k.level;
    EXPECT_NE(d->DEVbindCSC, nullptr);
  }
}

TEST(MosTables, RowsCarryIdentifiersAndMarks) {
  // Linear scan by keyword over the first n rows, returning null when nothing matches. The counts
  // passed in are the table sizes checked by the previous test.
  auto find = [](IFparm* t, int n, const char* kw) -> IFparm* {
    for (int i = 0; i < n; i++)
      if (!strcmp(t[i].keyword, kw)) return &t[i];
    return nullptr;
  };
  SPICEdev* l1 = record(1);
  IFparm* p = find(l1->DEVpublic.instanceParms, 80, "m");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->id, 21);
  // The "m" row must carry exactly these four marks and nothing else.
  EXPECT_EQ(p->dataType, IF_SET | IF_ASK | IF_REAL | IF_UNINTERESTING);
  EXPECT_EQ(find(l1->DEVpublic.instanceParms, 80, "cd"), nullptr);
  SPICEdev* l3 = record(3);
  p = find(l3->DEVpublic.modelParms, 51, "delvt0");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->id, 150);
  // Only the redundant bit is tested here; other bits on the row may also be set.
  EXPECT_EQ(p->dataType & IF_REDUNDANT, IF_REDUNDANT);
  // Negative lookups: level 9 has no "nlev" model row and level 6 has no "gmb" instance row.
  EXPECT_EQ(find(record(9)->DEVpublic.modelParms, 49, "nlev"), nullptr);
  EXPECT_EQ(find(record(6)->DEVpublic.instanceParms, 80, "gmb"), nullptr);
  EXPECT_STREQ(find(l1->DEVpublic.instanceParms, 80, "p")->description, "Instaneous power");
}

TEST(MosParams, SetAndAskRules) {
  moskit::install();
  devkit::Circuit c;
  GENmodel* m = c.model("Mos1", "n");
  GENinstance* i = c.add("Mos1", "m1", {"d", "g", "0", "0"}, m);
  // A one-element ic vector sets icvds only. A two-element vector also sets icvgs. Four elements
  // are refused with E_BADPARM.
  EXPECT_EQ(c.setVec(i, "ic", {1.5}), 0);
  EXPECT_DOUBLE_EQ(c.ask(i, "icvds"), 1.5);
  EXPECT_EQ(c.setVec(i, "ic", {1.5, 2.5}), 0);
  EXPECT_DOUBLE_EQ(c.ask(i, "icvgs"), 2.5);
  EXPECT_EQ(c.setVec(i, "ic", {1, 2, 3, 4}), E_BADPARM);
  EXPECT_DOUBLE_EQ(c.ask(i, "icvds"), 1.5) << "a refused vector stores nothing";
  // temp is stored in kelvin (27 + 273.15 = 300.15) and read back in Celsius.
  EXPECT_EQ(c.set(i, "temp", 27.0), 0);
  EXPECT_NEAR(reinterpret_cast<MOSinstance*>(i)->temp, 300.15, 1e-12);
  EXPECT_NEAR(c.ask(i, "temp"), 27.0, 1e-12);
  int err = 0;
  // Asking the vector parameter ic must report an error code rather than a value.
  c.ask(i, "ic", &err);
  EXPECT_NE(err, 0);

  // Model type: nmos 0 changes nothing, a model of type 0 asks back as pmos.
  MOSmodel* mm = reinterpret_cast<MOSmodel*>(m);
  IFvalue v;
  v.iValue = 0;
  CKTsetModelParmByKeyword("nmos", &v, c.ckt(), m->GENmodType, m);
  EXPECT_EQ(mm->type, 0);
  EXPECT_FALSE(mm->typeGiven);
  IFvalue out{};
  const IFdevice& pub = DEVices[m->GENmodType]->DEVpublic;
  // The first model row is the one that reports the channel type as a string.
  EXPECT_EQ(CKTmodAsk(c.ckt(), m, pub.modelParms[0].id, &out, nullptr), 0);
  EXPECT_STREQ(out.sValue, "pmos");
  // With value 1, the pmos set and then the nmos set leave type at 1.
  v.iValue = 1;
  CKTsetModelParmByKeyword("pmos", &v, c.ckt(), m->GENmodType, m);
  CKTsetModelParmByKeyword("nmos", &v, c.ckt(), m->GENmodType, m);
  EXPECT_EQ(mm->type, 1);
  // tnom, like temp, is stored in kelvin.
  EXPECT_EQ(c.setModel(m, "tnom", 27.0), 0);
  EXPECT_NEAR(mm->tnom, 300.15, 1e-12);

  // Level 3 refuses the derived fields on a card.
  GENmodel* m3 = c.model("Mos3", "n3");
  // xd and input_delta are refused on a level 3 card, while delta is accepted and lands in
  // inputDelta.
  EXPECT_EQ(c.setModel(m3, "xd", 1.0), E_BADPARM);
  EXPECT_EQ(c.setModel(m3, "input_delta", 1.0), E_BADPARM);
  EXPECT_EQ(c.setModel(m3, "delta", 0.5), 0);
  EXPECT_DOUBLE_EQ(reinterpret_cast<MOSmodel*>(m3)->inputDelta, 0.5);
}

// With m = 2, w reads back as 10e-6 * 2 = 20e-6 and id as twice the per-device h->id. rd reads
// back as 100 / 2 = 50, while l stays 2e-6.
TEST(MosParams, Level6AnswersForTheWholeInstance) {
  moskit::install();
  devkit::Circuit c;
  GENmodel* m = c.model("Mos6", "n");
  c.setModel(m, "vto", 1.0);
  c.setModel(m, "rd", 100.0);
  GENinstance* vg = c.add("Vsource", "vg", {"g", "0"});
  GENinstance* vd = c.add("Vsource", "vd", {"d", "0"});
  c.set(vg, "dc", 2.0);
  c.set(vd, "dc", 3.0);
  GENinstance* i = c.add("Mos6", "m1", {"d", "g", "0", "0"}, m);
  c.set(i, "w", 10e-6);
  c.set(i, "l", 2e-6);
  c.set(i, "m", 2.0);
  // setup has to succeed before op can compute the operating point that h->id is read from.
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  MOSinstance* h = reinterpret_cast<MOSinstance*>(i);
  EXPECT_DOUBLE_EQ(c.ask(i, "w"), 20e-6);
  EXPECT_DOUBLE_EQ(c.ask(i, "l"), 2e-6);
  EXPECT_DOUBLE_EQ(c.ask(i, "id"), 2 * h->id);
  EXPECT_DOUBLE_EQ(c.ask(i, "rd"), 50.0);
  // The drain source delivers the whole instance's current.
  GENinstance* vsrc = vd;
  double isrc = c.ask(vsrc, "i");
  EXPECT_NEAR(std::fabs(isrc), 2 * h->id, 1e-12);
}

// Each case states whether a separate internal drain or source node appears. rd alone gives only a
// drain node and rs alone only a source node. rsh on level 9 gives both, rsh on level 6 gives
// neither, and no resistance gives none. Levels 1 and 6 name the drain node "m1#drain", levels 2
// and 9 "m1#internal#drain".
TEST(MosSetup, InternalNodesAndTheirNames) {
  struct Case {
    int level;
    std::map<std::string, double> model;
    bool drain, source;
    const char* drainName;
  } cases[] = {
      {1, {{"rd", 10.0}}, true, false, "m1#drain"},
      {6, {{"rd", 10.0}, {"rs", 5.0}}, true, true, "m1#drain"},
      {2, {{"rd", 10.0}}, true, false, "m1#internal#drain"},
      {3, {{"rs", 10.0}}, false, true, nullptr},
      {9, {{"rsh", 10.0}}, true, true, "m1#internal#drain"},
      {6, {{"rsh", 10.0}}, false, false, nullptr},  // level 6 has no default squares
      {1, {}, false, false, nullptr},
  };
  for (const Case& k : cases) {
    moskit::install();
    // A fresh circuit per case keeps the nodes from one level out of the next.
    devkit::Circuit c;
    GENmodel* m = c.model(moskit::kindOf(k.level), "n");
    for (const auto& [kw, v] : k.model) c.setModel(m, kw, v);
    GENinstance* i = c.add(moskit::kindOf(k.level), "m1", {"d", "g", "s", "0"}, m);
    ASSERT_EQ(c.setup(), 0);
    MOSinstance* h = reinterpret_cast<MOSinstance*>(i);
    // Equality of dnodeprime with MOSdnode(h) means no internal drain node was made.
    EXPECT_EQ(h->dnodeprime != MOSdnode(h), k.drain) << "level " << k.level;
    EXPECT_EQ(h->snodeprime != h->snode, k.source) << "level " << k.level;
    if (k.drainName) {
      EXPECT_STREQ(CKTnodeName(c.ckt(), h->dnodeprime), k.drainName);
    }
    // Unsetup must put both prime nodes back to 0.
    EXPECT_EQ(CKTunsetup(c.ckt()), 0);
    EXPECT_EQ(h->dnodeprime, 0);
    EXPECT_EQ(h->snodeprime, 0);
  }
}

}  // namespace

namespace {

// The pole-zero load at s = sigma + j omega stamps G + sigma C and omega C, the AC load
// at omega stamps G and omega C: the two agree where they must, in both channel modes.
TEST(MosSmallSignal, PoleZeroAndAcLoadsAgree) {
  // Both channel modes are run; the expected (D', G) entry below changes sign with mode.
  for (int mode : {1, -1}) {
    // The model and instance are built by hand and linked as a one-instance list, with no circuit
    // setup.
    MOSmodel m{};
    m.level = 3;
    m.type = 1;
    m.cgso = 1e-10;
    m.cgdo = 2e-10;
    m.cgbo = 3e-10;
    m.wd = 1e-7;
    m.xw = 5e-8;
    m.xl = 2e-8;
    m.ld = 1e-7;
    MOSinstance h{};
    m.gen.GENinstances = &h.gen;
    h.gen.GENmodPtr = &m.gen;
    h.m = 2;
    h.w = 10e-6;
    h.l = 1e-6;
    h.mode = mode;
    h.gm = 1e-3, h.gds = 2e-5, h.gmbs = 3e-4, h.gbd = 1e-12, h.gbs = 2e-12;
    h.drainconductance = 0.01, h.sourceconductance = 0.02;
    h.cbd = 4e-15, h.cbs = 5e-15;
    // The three gate capacitances are read from state vector 0 through a zeroed state array.
    std::vector<double> states(MOSnumStates, 0.0);
    states[MOScapgs] = 1e-15;
    states[MOScapgd] = 2e-15;
    states[MOScapgb] = 3e-15;
    CKTcircuit ckt{};
    ckt.CKTstates[0] = states.data();
    auto run = [&](bool pz, double sigma, double omega) {
      // Each of the 22 element pointers gets a pair of cells: the test reads the real part at 2k
      // and the imaginary part at 2k+1. So cell 3 is the imaginary part of GgPtr, and cell 32 is
      // the real part of DPgPtr (k = 16).
      std::vector<double> cells(44, 0.0);
      double** ptrs[] = {&h.DdPtr,  &h.GgPtr,  &h.SsPtr,   &h.BbPtr,  &h.DPdpPtr, &h.SPspPtr, &h.DdpPtr, &h.GbPtr,
                         &h.GdpPtr, &h.GspPtr, &h.SspPtr,  &h.BdpPtr, &h.BspPtr,  &h.DPspPtr, &h.DPdPtr, &h.BgPtr,
                         &h.DPgPtr, &h.SPgPtr, &h.SPsPtr,  &h.DPbPtr, &h.SPbPtr,  &h.SPdpPtr};
      // Every run starts from zeroed cells, so stamps never pile up across runs.
      for (int k = 0; k < 22; k++) *ptrs[k] = &cells[2 * k];
      if (pz) {
        SPcomplex s{sigma, omega};
        EXPECT_EQ(MOSpzLoad(&m.gen, &ckt, &s), 0);
      } else {
        ckt.CKTangularFreq = omega;
        EXPECT_EQ(MOSacLoad(&m.gen, &ckt), 0);
      }
      return cells;
    };
    const double w = 1e9;
    // Four runs: AC and pole-zero at omega 1e9 with sigma 0, AC at omega 0, and pole-zero at sigma
    // 1e9 with omega 0. The last one's real part must equal the DC real part plus the AC imaginary
    // part, which is omega times C.
    std::vector<double> ac = run(false, 0, w), pz = run(true, 0, w), dc = run(false, 0, 0), pzs = run(true, w, 0);
    for (int k = 0; k < 44; k++) EXPECT_DOUBLE_EQ(ac[k], pz[k]) << "cell " << k << " mode " << mode;
    for (int k = 0; k < 22; k++) {
      EXPECT_EQ(dc[2 * k + 1], 0.0) << "omega = 0 leaves the imaginary parts empty";
      EXPECT_NEAR(pzs[2 * k], dc[2 * k] + ac[2 * k + 1], 1e-18) << "real s scales C into the real part";
    }
    // Gate diagonal: the three gate capacitances with the level 3 effective dimensions.
    const double weff = 10e-6 - 2e-7 + 5e-8, leff = 1e-6 - 2e-7 + 2e-8;
    const double cg = 2 * (1e-15 + 2e-15 + 3e-15) + 2 * (1e-10 * weff + 2e-10 * weff + 3e-10 * leff);
    EXPECT_NEAR(ac[3], w * cg, 1e-12);
    // (D', G): +gm in normal mode, -gm reversed.
    EXPECT_NEAR(ac[16 * 2], mode * 1e-3, 1e-15);
  }
}

// The "scale" variable multiplies the lengths and areas of levels 1 to 3 only.
TEST(MosParams, ScaleVariableAppliesToLevelsOneToThree) {
  moskit::install();
  // The global scale is set before any instance is created and removed at the end, so no other
  // test sees it.
  fe_set_real("scale", 1e-6);
  for (int level : {1, 2, 3, 6, 9}) {
    devkit::Circuit c;
    GENinstance* i = c.add(moskit::kindOf(level), "m1", {"d", "g", "0", "0"});
    c.set(i, "w", 10.0);
    c.set(i, "ad", 100.0);
    c.set(i, "nrd", 3.0);
    MOSinstance* h = reinterpret_cast<MOSinstance*>(i);
    const bool scaled = level <= 3;
    // For levels 1 to 3, w = 10 becomes 10 * 1e-6 = 1e-5 and the area ad = 100 becomes 100 * 1e-12
    // = 1e-10. nrd, a count of squares, is never scaled.
    EXPECT_DOUBLE_EQ(h->w, scaled ? 1e-5 : 10.0) << "level " << level;
    EXPECT_NEAR(h->ad, scaled ? 1e-10 : 100.0, scaled ? 1e-22 : 0) << "level " << level;
    EXPECT_DOUBLE_EQ(h->nrd, 3.0) << "level " << level;
  }
  fe_remove("scale");
}

}  // namespace
