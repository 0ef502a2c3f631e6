#pragma once
// Test harness of the analyses: a front end that records every plot the engine writes,
// the reports it makes, and a pause request after a set number of points; job helpers; and
// a test-only diode without step limiting, which defeats a plain Newton run at high drive.

#include <complex>
#include <deque>
#include <string>
#include <vector>

#include "analysis.h"
#include "kit.h"

namespace harness {

struct Plot {
  std::string name;
  std::string scale;
  std::vector<std::string> names;
  bool complexData = false;
  bool logScale = false;
  bool closed = false;
  std::vector<double> ref;
  std::vector<std::vector<std::complex<double>>> rows;
  int column(const std::string& n) const;
  // Value of vector N at point I (real part for real plots).
  std::complex<double> at(const std::string& n, size_t i) const;
};

struct Recorder {
  std::deque<Plot> plots;
  std::string reports;
  int pauseAfterPoints = -1;  // request a pause once this many points were written
  int points = 0;
  int reopened = 0;
  Plot* last() { return plots.empty() ? nullptr : &plots.back(); }
  Plot* find(const std::string& name);
  void clear();
};

// Installs the kit, the analyses and the recording front end (once); clears the record.
Recorder& start();

// A new job of KIND on the circuit's task.
JOB* job(kit::Circuit& c, int kind, const char* name = "job");
int setReal(kit::Circuit& c, JOB* j, int id, double v);
int setInt(kit::Circuit& c, JOB* j, int id, int v);
int setUid(kit::Circuit& c, JOB* j, int id, IFuid v);
int setNode(kit::Circuit& c, JOB* j, int id, const std::string& node);
int run(kit::Circuit& c, int restart = 1);
IFuid name(const std::string& s);  // interned for the life of the process

// Test-only devices on free built-in kinds.
GENinstance* rawDiode(kit::Circuit& c, const std::string& name, const std::string& a, const std::string& b,
                      double is);
// An RF port: a voltage source with its reference impedance Z0 in series (branch equation
// v+ - v- - Z0 i = value), with the parameters "portnum" and "z0".
GENinstance* port(kit::Circuit& c, const std::string& name, const std::string& a, const std::string& b, int number,
                  double z0);
// Gives the kit resistor a thermal noise operation (what the real resistor does).
void enableResistorNoise();
// Gives the kit devices their pole-zero set-up and load (admittances at complex s).
void enablePoleZero();

}  // namespace harness
