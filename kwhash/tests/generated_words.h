#pragma once
// Distinct identifier-like words of 3 to 12 characters from a seed: large keyword sets for the
// tests and the benchmark.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace kwtest {

inline std::vector<std::string> generated_words(int n, std::uint32_t seed) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
  std::uint32_t state = seed;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::set<std::string> seen;
  std::vector<std::string> words;
  while (static_cast<int>(words.size()) < n) {
    std::string w;
    int len = 3 + static_cast<int>(next() % 10);
    for (int i = 0; i < len; ++i) w.push_back(alphabet[next() % 37]);
    if (seen.insert(w).second) words.push_back(w);
  }
  return words;
}

}  // namespace kwtest
