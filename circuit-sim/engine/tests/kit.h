#pragma once
// A test-only kit of simple devices that fill the records of a few built-in kinds, so the
// engine can be exercised on real small circuits: a linear resistor, an independent
// current source, an independent voltage source (branch equation), a linear capacitor
// (integrated through NIintegrateState) and a junction diode (limited through pnjlim).

#include <memory>
#include <string>
#include <vector>

#include "cktdefs.h"
#include "tskdefs.h"

namespace kit {

// Registers the kit's records on their kinds and starts the engine (once per process).
void install();

// Parameter ids of the kit devices.
enum : int { P_VALUE = 1, P_AC = 2 };

// A circuit under construction: owns the circuit record and interned names.
class Circuit {
 public:
  explicit Circuit(bool klu = false);
  ~Circuit();
  Circuit(const Circuit&) = delete;
  Circuit& operator=(const Circuit&) = delete;

  CKTcircuit* ckt() { return ckt_; }
  int node(const std::string& name);  // voltage node number (0 for "0")
  GENinstance* resistor(const std::string& name, const std::string& a, const std::string& b, double ohms);
  GENinstance* isource(const std::string& name, const std::string& a, const std::string& b, double amps, double ac = 0);
  GENinstance* vsource(const std::string& name, const std::string& a, const std::string& b, double volts, double ac = 0);
  GENinstance* capacitor(const std::string& name, const std::string& a, const std::string& b, double farads);
  GENinstance* diode(const std::string& name, const std::string& a, const std::string& b, double is = 1e-14);
  // Set-up and temperature through a task's options (solver choice, maxord, ...).
  int setup();
  int branch(GENinstance* vsrc);
  double v(const std::string& name);  // solution (CKTrhsOld) of a node
  TSKtask* task() { return task_; }

 private:
  GENinstance* add(int kind, const std::string& name, const std::vector<std::string>& nodes, double value, double ac);
  IFuid uid(const std::string& s);
  CKTcircuit* ckt_ = nullptr;
  TSKtask* task_ = nullptr;
  std::vector<std::unique_ptr<char[]>> names_;
};

}  // namespace kit
