// Every built device kind against the device-model verifier, over its model cards and bias
// points in every region and both polarities; and the verifier itself against a device with
// a planted wrong derivative.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "verifier.h"

namespace {

using Params = std::vector<std::pair<std::string, double>>;

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "  " + l + "\n";
  return s;
}

// Builds KIND with its terminals on nodes driven by ideal sources at BIAS (node -> volts),
// solves the operating point and runs the verifier.
std::vector<std::string> verify(const std::string& kind, const std::vector<std::string>& terminals,
                                const std::map<std::string, double>& bias, const std::vector<std::string>& flags,
                                const Params& model, const Params& inst, const verifier::Options& o = {}) {
  devkit::Circuit c;
  GENmodel* m = c.model(kind, "mod");
  for (const auto& f : flags) {
    IFvalue flag;
    flag.iValue = 1;
    if (CKTsetModelParmByKeyword(f.c_str(), &flag, c.ckt(), m->GENmodType, m)) return {"flag " + f + " refused"};
  }
  for (const auto& [k, v] : model)
    if (c.setModel(m, k, v)) return {"model parameter " + k + " refused"};
  for (const auto& [node, volts] : bias) {
    GENinstance* v = c.add("Vsource", "v" + node, {node, "0"});
    c.set(v, "dc", volts);
  }
  GENinstance* d = c.add(kind, "x1", terminals, m);
  for (const auto& [k, v] : inst)
    if (c.set(d, k, v)) return {"instance parameter " + k + " refused"};
  if (int err = c.setup()) return {"set-up failed with code " + std::to_string(err)};
  if (int err = c.op()) return {"operating point failed with code " + std::to_string(err)};
  return verifier::check(c, kind, o);
}

// ---- diode ---------------------------------------------------------------------------------

struct DiodeCard {
  const char* label;
  Params model;
  Params inst;
};

const DiodeCard diodeCards[] = {
    {"defaults", {}, {}},
    {"series resistance and charge", {{"rs", 5}, {"cjo", 2e-12}, {"tt", 1e-9}, {"vj", 0.7}, {"m", 0.4}}, {}},
    {"breakdown and area", {{"bv", 8}, {"ibv", 1e-4}, {"n", 1.3}, {"cjo", 1e-12}}, {{"area", 3}}},
    {"sidewall and hot", {{"cjp", 1e-13}, {"is", 1e-15}, {"rs", 2}, {"fc", 0.6}}, {{"pj", 4}, {"temp", 90}}},
};

TEST(DeviceVerifier, DiodePassesOnEveryCardAndBias) {
  for (const DiodeCard& card : diodeCards)
    for (double vd : {0.72, 0.3, 0.0, -2.0, -8.4}) {
      auto bad = verify("Diode", {"a", "k"}, {{"a", vd}, {"k", 0.0}}, {}, card.model, card.inst);
      EXPECT_TRUE(bad.empty()) << card.label << " at Vd=" << vd << ":\n" << joined(bad);
    }
}

// ---- MOSFET levels ----------------------------------------------------------------------------

// One card for every level; levels 3 and 9 have no channel-length modulation parameter and
// level 6 sets its current through its own coefficients.
Params mosCard(int level) {
  Params p = {{"vto", 0.7},   {"gamma", 0.45}, {"phi", 0.65}, {"tox", 2e-8},
              {"cgso", 2e-10}, {"cgdo", 2e-10}, {"cgbo", 1e-10}, {"cj", 2e-4},  {"cjsw", 1e-9},
              {"pb", 0.8},     {"mj", 0.5},     {"mjsw", 0.33},  {"rd", 15},    {"rs", 10},
              {"is", 1e-14}};
  if (level != 3 && level != 9) p.push_back({"lambda", 0.03});
  if (level != 6) p.push_back({"kp", 5e-5});
  return p;
}
const Params mosInst = {{"w", 10e-6}, {"l", 2e-6}, {"ad", 20e-12}, {"as", 20e-12}, {"pd", 24e-6}, {"ps", 24e-6}};

struct MosBias {
  const char* region;
  double vg, vd, vb;  // source at 0
};

// The points keep clear of the seams where the models change formula (vbs = 0, vds = 0,
// the threshold and the saturation edge), where the derivative itself jumps.
const MosBias mosBiases[] = {
    {"cut-off", 0.2, 2.0, -0.2},         {"weak inversion", 0.85, 1.5, -0.1}, {"linear", 3.0, 0.3, -0.3},
    {"saturation", 1.8, 3.0, -0.5},      {"reversed drain", 2.5, -1.2, -2.5}, {"body forward", 2.0, 1.0, 0.4},
};

class MosLevel : public ::testing::TestWithParam<int> {};

TEST_P(MosLevel, PassesInEveryRegionAndPolarity) {
  const int level = GetParam();
  const std::string kind = "Mos" + std::to_string(level);
  for (int type : {+1, -1})
    for (const MosBias& b : mosBiases) {
      auto bad = verify(kind, {"d", "g", "s", "b"}, {{"d", type * b.vd}, {"g", type * b.vg}, {"s", 0.0}, {"b", type * b.vb}},
                        {type > 0 ? "nmos" : "pmos"}, mosCard(level), mosInst);
      EXPECT_TRUE(bad.empty()) << kind << (type > 0 ? " n" : " p") << "-channel, " << b.region << ":\n" << joined(bad);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, MosLevel, ::testing::Values(1, 2, 3, 6, 9));

// ---- the verifier catches a wrong derivative -------------------------------------------------

// The diode's load with 1 mS too much on the anode's diagonal, balanced on the right-hand
// side so that the currents stay right: a stamped conductance the currents do not have.
int plantedLoad(GENmodel* models, CKTcircuit* ckt) {
  int err = DEVices[CKTkindIndex("Diode")]->DEVload(models, ckt);
  int anode = models->GENinstances->GENnode[0];
  double* e = SMPfindElement(ckt->CKTsolver, anode, anode, 0);
  *e += 1e-3;
  ckt->CKTrhs[anode] += 1e-3 * ckt->CKTrhsOld[anode];
  return err;
}

TEST(DeviceVerifier, FailsOnAPlantedWrongDerivative) {
  verifier::Options o;
  o.load = plantedLoad;
  o.smallSignal = false;
  auto bad = verify("Diode", {"a", "k"}, {{"a", 0.6}, {"k", 0.0}}, {}, {}, {}, o);
  ASSERT_FALSE(bad.empty());
  EXPECT_NE(bad.front().find("DC element (a, a)"), std::string::npos) << joined(bad);
}

}  // namespace
