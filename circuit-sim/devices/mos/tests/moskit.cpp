/*
 * Builds and solves a one-transistor test circuit. install registers the MOSFET kinds once, and
 * kindOf maps a level to its kind name. fixedBias sets the polarity keyword and the model
 * parameters, drives gate, drain and bulk from sources against a grounded source, then runs setup
 * and the operating point. It reads back the device's stored quantities and the drain node
 * voltage.
 */
#include "moskit.h"

#include "mos.h"

namespace moskit {

void install() {
  // A static flag makes repeated calls do nothing.
  static bool done = false;
  if (done) return;
  done = true;
  devkit::install();
  MOSregister();
}

std::string kindOf(int level) { return "Mos" + std::to_string(level); }

Op fixedBias(int level, const std::map<std::string, double>& model, double w, double l, double vgs, double vds,
             double vbs, bool pmos, bool klu) {
  install();
  devkit::Circuit c(klu);
  GENmodel* m = c.model(kindOf(level), "mod");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword(pmos ? "pmos" : "nmos", &flag, c.ckt(), m->GENmodType, m);
  for (const auto& [k, v] : model) c.setModel(m, k, v);
  GENinstance* vg = c.add("Vsource", "vg", {"g", "0"});
  GENinstance* vd = c.add("Vsource", "vd", {"d", "0"});
  GENinstance* vb = c.add("Vsource", "vb", {"b", "0"});
  c.set(vg, "dc", vgs);
  c.set(vd, "dc", vds);
  c.set(vb, "dc", vbs);
  GENinstance* mos = c.add(kindOf(level), "m1", {"d", "g", "0", "b"}, m);
  c.set(mos, "w", w);
  c.set(mos, "l", l);
  Op op;
  op.err = c.setup();
  if (!op.err) op.err = c.op();
  // On a setup or operating-point error only err is filled; the other fields keep their zero
  // defaults.
  if (op.err) return op;
  op.id = c.ask(mos, "id");
  op.gm = c.ask(mos, "gm");
  op.gds = c.ask(mos, "gds");
  op.gmbs = c.ask(mos, "gmbs");
  op.von = c.ask(mos, "von");
  op.vdsat = c.ask(mos, "vdsat");
  op.vd = c.v("d");
  return op;
}

}  // namespace moskit
