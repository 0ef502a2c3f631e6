#pragma once
// Shared helpers of the kwhash tests: running the program and reading fixtures.

#include <string>
#include <vector>

#include "platform.h"
#include "testkit.h"

namespace kwtest {

inline std::string data_path(const std::string& name) { return std::string(TEST_DATA_DIR) + "/data/" + name; }

inline std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = testkit::read_file(path);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return lines;
}

// Runs the built kwhash with ARGS in CWD, feeding INPUT on standard input.
inline plat_run_result kwhash(const std::vector<std::string>& args, const std::string& cwd = {},
                              const std::string& input = {}) {
  return testkit::run("kwhash", args, cwd, input);
}

}  // namespace kwtest
