#pragma once
// What a reset of the library abandons (the objects of an earlier design) is never touched
// again, but stays reachable for the rest of the process, so that a leak checker does not
// count it as lost and no stale pointer can ever reach freed memory.

#include <utility>
#include <vector>

template <class T> void qvx_retire(T&& obj) {
  static auto* kept = new std::vector<std::decay_t<T>>;
  kept->push_back(std::forward<T>(obj));
}
