#pragma once
// What the tests that run corvane on circuits share: the test data folder, an environment
// without the variables that would change the program's output, and reading a measurement
// out of that output.

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

namespace simkit {

inline const std::string kSim = std::string(TEST_DATA_DIR) + "/data/sim/";

// The tests' system start-up script, no user start-up script, default raw files and
// measurement digits.
struct Env {
  Env() {
    setenv("SPICE_SCRIPTS", (std::string(TEST_DATA_DIR) + "/data/scripts").c_str(), 1);
    unsetenv("SPICE_USERINIT_DIR");
    unsetenv("SPICE_ASCIIRAWFILE");
    unsetenv("CORVANE_MEAS_PRECISION");
  }
};
inline const Env env;

// The number after "NAME = " in a measurement line; NaN when the line is missing.
inline double measured(const std::string& out, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("\\n" + name + "\\s*=\\s*([-+0-9.eE]+)"))) return std::nan("");
  return std::stod(m[1]);
}

}  // namespace simkit
