// Arbitrary behavioural source: V = v(a)*v(b), a current source of a branch current, the
// multiplier and temperature factors, shorted and unknown-control errors.

#include <gtest/gtest.h>

#include <cmath>

#include "devkit.h"
#include "inp_symtab.h"
#include "parse_tree.h"

namespace {

// Expression trees whose node and instance names resolve to the circuit's own records.
class Trees {
 public:
  // The circuit is held by reference, so it must outlive the Trees. The symbol table is created
  // here and freed in the destructor.
  explicit Trees(devkit::Circuit& c) : c_(c), tab_(inp_symtab_new(nullptr, 16)) {}
  ~Trees() { inp_symtab_free(tab_); }
  // Adds the node to the circuit first, so that CKTfndNode can find its record by uid. Then it
  // interns the name and maps that copy to the record, so expressions like v(a) resolve to this
  // circuit's node. The key views the interned copy rather than name, which goes out of scope.
  void node(const std::string& name) {
    c_.node(name);
    CKTnodeEntry* n = nullptr;
    CKTfndNode(c_.ckt(), &n, c_.uid(name));
    char* s = inp_string_insert(tab_, name);
    tab_->nodes.emplace(std::string_view(s), n);
  }
  // The name the trees use for an instance.
  IFuid name(const std::string& n) { return inp_string_insert(tab_, n); }
  // PTbuild advances p as it parses. t starts as nullptr, so if no tree is produced the caller
  // sees nullptr, and source() reports that against the expression text.
  IFparseTree* build(const char* text) {
    PTtree* t = nullptr;
    const char* p = text;
    PTbuild(&p, &t, c_.ckt(), tab_);
    return reinterpret_cast<IFparseTree*>(t);
  }

 private:
  devkit::Circuit& c_;
  inp_symtab* tab_;
};

// Adds an ASRC on the given nodes and attaches the parsed tree under kw ("v" for a voltage source,
// "i" for a current source). A failed parse or set is reported but does not stop the test.
GENinstance* source(devkit::Circuit& c, Trees& t, const char* name, const char* kw, const char* expr,
                    std::vector<std::string> nodes) {
  GENinstance* b = c.add("ASRC", name, nodes);
  IFvalue v;
  v.tValue = t.build(expr);
  EXPECT_NE(v.tValue, nullptr) << expr;
  EXPECT_EQ(CKTsetInstanceParmByKeyword(kw, &v, c.ckt(), b->GENmodPtr->GENmodType, b), 0);
  return b;
}

// 2 V times 3 V gives 6 V at o. rl gives o a DC path to ground.
TEST(Asrc, ProductOfTwoNodeVoltages) {
  devkit::Circuit c;
  Trees t(c);
  for (const char* n : {"a", "b", "o"}) t.node(n);
  c.set(c.add("Vsource", "va", {"a", "0"}), "dc", 2.0);
  c.set(c.add("Vsource", "vb", {"b", "0"}), "dc", 3.0);
  source(c, t, "b1", "v", "v(a)*v(b)", {"o", "0"});
  c.set(c.add("Resistor", "rl", {"o", "0"}), "r", 1000.0);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  EXPECT_NEAR(c.v("o"), 6.0, 1e-9);
}

TEST(Asrc, CurrentOfABranchCurrentWithMultiplierAndTemperature) {
  devkit::Circuit c;
  Trees t(c);
  for (const char* n : {"a", "o", "p"}) t.node(n);
  // vx carries 1 mA from a through 1k.
  c.set(c.add("Vsource", "vs", {"a", "0"}), "dc", 1.0);
  // vx is created directly with the name interned in the tree table, so the uid in i(vx) is the
  // same one the instance carries.
  GENmodel* vm = c.model("Vsource", "vmod");
  GENinstance* vx = nullptr;
  CKTcrtElt(c.ckt(), vm, &vx, t.name("vx"));
  CKTnodeEntry *na = nullptr, *nm = nullptr;
  c.node("m");
  CKTfndNode(c.ckt(), &na, c.uid("a"));
  CKTfndNode(c.ckt(), &nm, c.uid("m"));
  // vx sits between a and m with 0 V, so it only measures the current: 1 V / 1k = 1 mA.
  CKTbindNode(c.ckt(), vx, 1, na);
  CKTbindNode(c.ckt(), vx, 2, nm);
  c.set(vx, "dc", 0.0);
  c.set(c.add("Resistor", "r1", {"m", "0"}), "r", 1000.0);
  // With nodes 0 then o and m = 2, the source drives 1000 * 1 mA * 2 = 2 A into o.
  GENinstance* b = source(c, t, "b1", "i", "1000*i(vx)", {"0", "o"});
  c.set(b, "m", 2.0);
  // 2 A through 1 ohm gives the expected 2 V at o.
  c.set(c.add("Resistor", "rl", {"o", "0"}), "r", 1.0);
  // A constant 1 V source. tc1 0.01 with dtemp 10 scales it to 1 + 0.01 * 10 = 1.1 V across the 1
  // ohm rp.
  GENinstance* hot = source(c, t, "b2", "v", "1", {"p", "0"});
  c.set(hot, "tc1", 0.01);
  c.set(hot, "dtemp", 10.0);
  c.set(c.add("Resistor", "rp", {"p", "0"}), "r", 1.0);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  // i(vx) = 1 mA; 1000 * 1 mA * m 2 = 2 A flows from 0 through the source into o.
  EXPECT_NEAR(c.v("o"), 2.0, 1e-6);
  EXPECT_NEAR(c.ask(b, "i"), 2.0, 1e-6);
  EXPECT_NEAR(c.v("p"), 1.1, 1e-9) << "10 K above 300.15 K with tc1 0.01";
  // With reciproctc set, the same factor divides instead of multiplying: 1 / 1.1 ≈ 0.909 V.
  c.setInt(hot, "reciproctc", 1);
  ASSERT_EQ(c.op(), 0);
  EXPECT_NEAR(c.v("p"), 1 / 1.1, 1e-9);
}

TEST(Asrc, ShortedAndUnknownControlFailTheSetup) {
  {
    devkit::Circuit c;
    Trees t(c);
    t.node("a");
    // Both terminals on a make the source shorted. setup must fail with 10 and name b1 on stderr,
    // so capture starts before setup.
    source(c, t, "b1", "v", "2", {"a", "a"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.setup(), 10);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("instance b1 is a shorted ASRC"), std::string::npos);
  }
  {
    devkit::Circuit c;
    Trees t(c);
    t.node("a");
    // i(vnone) names no instance in the circuit, so setup fails with 7 and names the missing
    // control.
    source(c, t, "b1", "i", "i(vnone)", {"a", "0"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.setup(), 7);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("b1: unknown controlling source vnone"), std::string::npos);
  }
}

}  // namespace
