#pragma once
// Runs analyses of the engine on test-kit circuits: a recording front end that keeps every
// plot the analysis writes, and one job with its own task per run.

#include <complex>
#include <deque>
#include <string>
#include <vector>

#include "devkit.h"
#include "tskdefs.h"

namespace devkit {

// One plot as the analysis wrote it: vector names, the reference value and one row per point.
struct Plot {
  std::string name;
  std::vector<std::string> names;
  bool complexData = false;
  std::vector<double> ref;
  std::vector<std::vector<std::complex<double>>> rows;
  bool has(const std::string& n) const;
  // Value of vector N at point I; a missing vector is a test failure and gives NaN.
  std::complex<double> at(const std::string& n, size_t i) const;
};

// Every plot of the present run, in the order they were opened.
extern std::deque<Plot> plots;

// One job of an analysis kind on a circuit, with its own task.
class JobRun {
 public:
  JobRun(Circuit& c, int kind);
  ~JobRun();
  JobRun(const JobRun&) = delete;
  JobRun& operator=(const JobRun&) = delete;
  void real(int id, double v);
  void integer(int id, int v);
  void node(int id, const std::string& n);
  void uid(int id, const std::string& n);
  // Runs the task with the analysis's output captured; returns its error code.
  int go();

 private:
  Circuit& c_;
  TSKtask* task_ = nullptr;
  JOB* job_ = nullptr;
  IFfrontEnd* savedFrontEnd_ = nullptr;  // put back when the run ends, for the tests after it
};

}  // namespace devkit
