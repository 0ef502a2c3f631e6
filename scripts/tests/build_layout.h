#pragma once
// The binaries of this build as cmake lists them in build/korvex-layout.txt, one line each:
// "KIND<tab>NAME<tab>PATH", KIND being program or library for what is installed and other
// for the rest.

#include <sstream>
#include <string>
#include <vector>

#include "testkit.h"

struct built_binary {
  std::string kind, name, path;  // path in the build tree
};

inline std::vector<built_binary> build_layout() {
  std::istringstream in(testkit::read_file(std::string(KORVEX_BINARY_DIR) + "/korvex-layout.txt"));
  std::vector<built_binary> out;
  std::string line;
  while (std::getline(in, line)) {
    built_binary b;
    std::istringstream fields(line);
    std::getline(fields, b.kind, '\t');
    std::getline(fields, b.name, '\t');
    std::getline(fields, b.path);
    out.push_back(b);
  }
  return out;
}
