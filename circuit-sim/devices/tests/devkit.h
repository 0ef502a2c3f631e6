#pragma once
// Test kit: builds small circuits from the real device records through the engine's own
// operations (models, instances, parameters by keyword, set-up, temperature) and solves them
// with the engine's Newton iteration, a fixed-step transient loop and the small-signal
// solve.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cktdefs.h"
#include "devdefs.h"
#include "tskdefs.h"

namespace devkit {

// Registers the device families and starts the engine (once per process).
void install();

class Circuit {
 public:
  explicit Circuit(bool klu = false);
  ~Circuit();
  Circuit(const Circuit&) = delete;
  Circuit& operator=(const Circuit&) = delete;

  CKTcircuit* ckt() { return ckt_; }
  IFuid uid(const std::string& s);
  int node(const std::string& name);
  GENmodel* model(const std::string& kind, const std::string& name);
  // An instance of the kind's default model (or of MODEL when given).
  GENinstance* add(const std::string& kind, const std::string& name, const std::vector<std::string>& nodes,
                   GENmodel* model = nullptr);
  int set(GENinstance* inst, const std::string& keyword, double value);
  int setInt(GENinstance* inst, const std::string& keyword, int value);
  int setVec(GENinstance* inst, const std::string& keyword, std::vector<double> values);
  int setName(GENinstance* inst, const std::string& keyword, const std::string& name);
  int setModel(GENmodel* model, const std::string& keyword, double value);
  double ask(GENinstance* inst, const std::string& keyword, int* err = nullptr);

  int setup();
  // Operating point (DC bits as given, from junction initialisation).
  int op(unsigned mode = MODEDCOP);
  // Fixed-step transient from the present solution: calls STEP after each accepted point.
  int tran(double tstop, double h, const std::function<void(double)>& step, bool uic = false);
  // One small-signal solve at a frequency (Hz), after an operating point.
  int ac(double freq);
  double v(const std::string& name);
  double vi(const std::string& name);  // imaginary part after ac()
  int kindOf(const std::string& kind);

 private:
  std::vector<std::unique_ptr<char[]>> names_;
  std::unordered_map<std::string, char*> index_;
  std::unordered_map<std::string, CKTnodeEntry*> nodes_;  // the engine's lookup is a list walk
  CKTcircuit* ckt_ = nullptr;
  TSKtask* task_ = nullptr;
  bool complexBound_ = false;
};

}  // namespace devkit
