/*
 * Holds the search's two containers. Hash_Table is an open-addressing table of KeywordExt pointers
 * keyed by each keyword's selected characters and, unless lengths are ignored, its text length;
 * find_or_insert probes by double hashing from a PJW hash. Bool_Array marks indices per round,
 * keeping a round number in each byte, so clear_all usually only increments that number.
 */
#include "hash_table.h"

#include <cstdio>
#include <cstring>

#include "options.h"

namespace kwhash {

namespace {

// PJW hash of the selected characters, each taken as four bytes, least significant first.
unsigned int hashpjw(const unsigned int* chars, int n) {
  unsigned int h = 0;
  for (int i = 0; i < n; ++i) {
    unsigned int v = chars[i];
    for (int b = 0; b < 4; ++b, v >>= 8) {
      h = (h << 4) + (v & 0xff);
      // Folds the top nibble back in and clears it, so h stays below 2^28 after every step.
      if (unsigned int g = h & 0xf0000000u) h = (h ^ (g >> 24)) ^ g;
    }
  }
  return h;
}

}  // namespace

Hash_Table::Hash_Table(unsigned int count, bool ignore_length) : _ignore_length(ignore_length) {
  // The largest power of 2 not above 10 * count.
  unsigned long limit = 10ul * count;
  _size = 1;
  _log_size = 0;
  // Example: count 5 gives limit 50 and a table of 32 slots, log 5; count 0 gives one slot. The
  // size always exceeds count, so probing finds a free slot while no more than count keywords are
  // stored.
  while (2ul * _size <= limit) {
    _size *= 2;
    ++_log_size;
  }
  _slots.assign(_size, nullptr);
}

bool Hash_Table::equal(const KeywordExt* a, const KeywordExt* b) const {
  return a->_selchars.size() == b->_selchars.size() &&
         (a->_selchars.empty() ||
          std::memcmp(a->_selchars.data(), b->_selchars.data(), a->_selchars.size() * sizeof(unsigned int)) == 0) &&
         (_ignore_length || a->_text_length == b->_text_length);
}

KeywordExt* Hash_Table::find_or_insert(KeywordExt* keyword) {
  unsigned int h = hashpjw(keyword->_selchars.data(), keyword->selchars_length());
  unsigned int index = h & (_size - 1);
  unsigned int step = h >> _log_size;
  if (!_ignore_length) step ^= static_cast<unsigned int>(keyword->_text_length);
  // The increment is odd and the size a power of 2, so the probe sequence visits every slot before
  // repeating.
  unsigned int increment = 2 * step + 1;
  while (_slots[index]) {
    if (equal(_slots[index], keyword)) return _slots[index];
    ++_collisions;
    index = (index + increment) & (_size - 1);
  }
  _slots[index] = keyword;
  return nullptr;
}

void Hash_Table::dump() const {
  int width = 0;
  for (const KeywordExt* k : _slots)
    if (k && k->selchars_length() > width) width = k->selchars_length();
  std::fprintf(stderr,
               "\ndumping the hash table\n"
               "total available table slots = %d, total bytes = %d, total collisions = %d\n"
               "location, %*s, keyword\n",
               static_cast<int>(_size), static_cast<int>(_size * 8), static_cast<int>(_collisions), width,
               "keysig");
  for (unsigned int i = _size; i-- > 0;) {
    const KeywordExt* k = _slots[i];
    if (!k) continue;
    std::fprintf(stderr, "%8d, ", static_cast<int>(i));
    for (int j = k->selchars_length(); j < width; ++j) std::fputc(' ', stderr);
    for (unsigned int c : k->_selchars) std::fputc(static_cast<int>(c & 0xff), stderr);
    std::fprintf(stderr, ", %.*s\n", k->_text_length, k->_text);
  }
  std::fprintf(stderr, "\nend dumping hash table\n\n");
}

Bool_Array::~Bool_Array() {
  if (options.is_set(DEBUG))
    std::fprintf(stderr,
                 "\ndumping boolean array information\n"
                 "size = %d\n"
                 "iteration number = %d\n"
                 "end of array dump\n",
                 static_cast<int>(_size), static_cast<int>(_iteration));
}

void Bool_Array::clear_all() {
  // The round number is a byte: instead of wrapping to 0, which would match every untouched entry,
  // the storage is zeroed and rounds restart at 1.
  if (_iteration == 255) {
    std::memset(_storage.data(), 0, _storage.size());
    _iteration = 1;
    if (options.is_set(DEBUG)) {
      std::fprintf(stderr, "(re-initialized bool_array)\n");
      std::fflush(stderr);
    }
  } else {
    ++_iteration;
  }
}

}  // namespace kwhash
