#pragma once
// The two containers of the search: a table that finds keywords with equal selected
// characters, and a collision detector whose clearing costs O(1).

#include <cstdint>
#include <vector>

#include "keyword.h"

namespace kwhash {

class Hash_Table {
 public:
  Hash_Table(unsigned int count, bool ignore_length);
  // An equal keyword already stored, or null after storing KEYWORD.
  KeywordExt* find_or_insert(KeywordExt* keyword);
  void dump() const;
  unsigned int size() const { return _size; }

 private:
  bool equal(const KeywordExt* a, const KeywordExt* b) const;

  std::vector<KeywordExt*> _slots;
  unsigned int _size;
  unsigned int _log_size;
  bool _ignore_length;
  unsigned int _collisions = 0;
};

class Bool_Array {
 public:
  explicit Bool_Array(unsigned int size) : _size(size), _iteration(1), _storage(size, 0) {}
  ~Bool_Array();
  Bool_Array(const Bool_Array&) = delete;
  Bool_Array& operator=(const Bool_Array&) = delete;

  void clear_all();
  // True when the entry was already set; otherwise sets it.
  bool test_and_set(unsigned int index) {
    if (_storage[index] == _iteration) return true;
    _storage[index] = _iteration;
    return false;
  }
  unsigned int iteration() const { return _iteration; }

 private:
  unsigned int _size;
  std::uint8_t _iteration;
  std::vector<std::uint8_t> _storage;
};

}  // namespace kwhash
