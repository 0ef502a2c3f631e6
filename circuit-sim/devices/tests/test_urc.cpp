// Uniform RC line: the generated ladder (element counts, total resistance and
// capacitance), its DC resistance and low-frequency behaviour, diode lumps, unsetup.

#include <gtest/gtest.h>

#include <cmath>

#include "devkit.h"

namespace {

// This walks every model of the kind and each of its instances, counting them and summing the
// asked parameter KW into *sum. *sum is zeroed first, so the caller's start value does not matter.
int countInstances(devkit::Circuit& c, const char* kind, double* sum, const char* kw) {
  int k = c.kindOf(kind), n = 0;
  *sum = 0;
  for (GENmodel* m = c.ckt()->CKTmodelHeads[k]; m; m = m->GENnextModel)
    for (GENinstance* g = m->GENinstances; g; g = g->GENnextInstance) {
      n++;
      *sum += c.ask(g, kw);
    }
  return n;
}

TEST(Urc, DefaultLadderHasThreeLumpsAndKeepsTheTotals) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  c.set(v, "dc", 1.0);
  GENinstance* u = c.add("URC", "u1", {"a", "0", "0"});
  // The ladder sits between a and ground with its third terminal on ground too.
  c.set(u, "l", 1e-3);  // Rtot = 1 ohm, Ctot = 1 fF: far below the lumping limit
  ASSERT_EQ(c.setup(), 0);
  // With no n given, the lumping gives 3, which yields 6 resistors and 5 capacitors.
  EXPECT_EQ(c.ask(u, "n"), 3);
  double rsum = 0, csum = 0;
  EXPECT_EQ(countInstances(c, "Resistor", &rsum, "r"), 6);
  EXPECT_EQ(countInstances(c, "Capacitor", &csum, "c"), 5);
  EXPECT_NEAR(rsum, 1.0, 1e-12);
  EXPECT_NEAR(csum, 1e-15, 1e-27);
  ASSERT_EQ(c.op(), 0);
  // The source's branch current is -1 A while it delivers 1 A into the line, by the sign
  // convention of the source current.
  EXPECT_NEAR(c.ask(v, "i"), -1.0, 1e-9) << "1 V across the 1 ohm line";
  // Unsetup removes every generated element and node; a new set-up builds them again.
  int nodesBefore = c.ckt()->CKTnextEqNumber;
  ASSERT_EQ(CKTunsetup(c.ckt()), 0);
  // The ladder's capacitors were the only ones in the circuit, so unsetup leaves the Capacitor
  // list empty.
  EXPECT_EQ(c.ckt()->CKTmodelHeads[c.kindOf("Capacitor")], nullptr);
  ASSERT_EQ(c.setup(), 0);
  EXPECT_EQ(c.ckt()->CKTnextEqNumber, nodesBefore);
  ASSERT_EQ(c.op(), 0);
  EXPECT_NEAR(c.ask(v, "i"), -1.0, 1e-9);
}

TEST(Urc, OneLumpIsTwoHalvesAndOneShunt) {
  devkit::Circuit c;
  GENmodel* m = c.model("URC", "umod");
  c.setModel(m, "rperl", 2000.0);
  c.setModel(m, "cperl", 1e-9);
  GENinstance* u = c.add("URC", "u1", {"a", "b", "0"}, m);
  c.set(u, "l", 1.0);
  c.setInt(u, "n", 1);
  ASSERT_EQ(c.setup(), 0);
  double rsum = 0, csum = 0;
  // With n = 1 the two halves together carry rperl * l = 2000 ohm, and the single shunt is cperl *
  // l = 1 nF.
  EXPECT_EQ(countInstances(c, "Resistor", &rsum, "r"), 2);
  EXPECT_EQ(countInstances(c, "Capacitor", &csum, "c"), 1);
  EXPECT_NEAR(rsum, 2000.0, 1e-9);
  EXPECT_NEAR(csum, 1e-9, 1e-21);
}

TEST(Urc, DiodeLumpsWhenSaturationCurrentIsGiven) {
  devkit::Circuit c;
  GENmodel* m = c.model("URC", "umod");
  c.setModel(m, "isperl", 1e-15);
  GENinstance* u = c.add("URC", "u1", {"a", "b", "0"}, m);
  c.set(u, "l", 1e-3);
  ASSERT_EQ(c.setup(), 0);
  double area = 0;
  // Once isperl is given, the default 3-lump ladder has 5 diodes, whose areas sum to 7.25.
  EXPECT_EQ(countInstances(c, "Diode", &area, "area"), 5);
  EXPECT_NEAR(area, 1 + 1.5 + 2.25 + 1 + 1.5, 1e-12) << "areas grow by k towards the middle";
}

}  // namespace
