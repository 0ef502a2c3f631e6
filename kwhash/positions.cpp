/*
 * Keeps 0-based key positions in a fixed array in strictly decreasing order, so the "$" marker -1
 * sits last, along with a use-all flag that set_use_all raises and every other mutator clears.
 * contains, first_index_for_length and print rely on that order, which add keeps by insertion.
 * Key_Position_Parser hands out the user's 1-based positions one per call, spreading a range over
 * several calls.
 */
#include "positions.h"

#include <cstdio>
#include "fatal.h"

namespace kwhash {

namespace {
[[noreturn]] void internal_error(const char* text) {
  std::fputs(text, stderr);
  exit_program(1);
}
}  // namespace

bool Positions::contains(int pos) const {
  // Entries are decreasing: search from the smallest upwards, stopping at the first larger.
  for (unsigned int i = _size; i > 0; --i) {
    if (_positions[i - 1] == pos) return true;
    if (_positions[i - 1] > pos) return false;
  }
  return false;
}

void Positions::add(int pos) {
  _use_all = false;
  // Room for 256 entries: positions 0 to 254 and "$".
  if (_size == MAX_KEY_POSITION + 1) internal_error("Positions::add internal error: overflow\n");
  unsigned int i = _size;
  // Smaller entries shift up one slot: adding 3 to 5,2,-1 gives 5,3,2,-1.
  for (; i > 0 && pos > _positions[i - 1]; --i) _positions[i] = _positions[i - 1];
  if (i > 0 && _positions[i - 1] == pos) internal_error("Positions::add internal error: duplicate\n");
  _positions[i] = pos;
  ++_size;
}

void Positions::remove(int pos) {
  _use_all = false;
  unsigned int i = 0;
  while (i < _size && _positions[i] != pos) ++i;
  if (i == _size) internal_error("Positions::remove internal error: not found\n");
  for (; i + 1 < _size; ++i) _positions[i] = _positions[i + 1];
  --_size;
}

void Positions::set_use_all() {
  _use_all = true;
  _size = MAX_KEY_POSITION;
  for (unsigned int i = 0; i < _size; ++i) _positions[i] = MAX_KEY_POSITION - 1 - static_cast<int>(i);
}

void Positions::assign(const int* values, unsigned int count) {
  _use_all = false;
  _size = count;
  for (unsigned int i = 0; i < count; ++i) _positions[i] = values[i];
}

unsigned int Positions::first_index_for_length(int length) const {
  // With all positions stored, a keyword of LENGTH owns the last LENGTH entries: length 3 gives
  // index 252, which holds 2. Otherwise entries at or past the length are skipped, and "$" is kept
  // for any positive length.
  if (_use_all) return length >= MAX_KEY_POSITION ? 0 : static_cast<unsigned int>(MAX_KEY_POSITION - length);
  unsigned int i = 0;
  while (i < _size && _positions[i] >= length) ++i;
  return i;
}

void Positions::print() const {
  if (_use_all) {
    std::printf("*");
    return;
  }
  bool seen_last = false, first = true;
  unsigned int i = _size;
  while (i > 0) {
    --i;
    // Works from the smallest entry up, printing 1-based numbers with "$" last: 4,2,1,0,-1 prints
    // "1-3,5,$".
    if (_positions[i] == LAST_CHAR_POSITION) {
      seen_last = true;
      continue;
    }
    if (!first) std::printf(",");
    first = false;
    int start = _positions[i];
    // Extend over a run of consecutive positions.
    while (i > 0 && _positions[i - 1] == _positions[i] + 1) --i;
    int end = _positions[i];
    if (end > start)
      std::printf("%d-%d", start + 1, end + 1);
    else
      std::printf("%d", start + 1);
  }
  if (seen_last) std::printf(first ? "$" : ",$");
}

bool Positions::operator==(const Positions& o) const {
  if (_use_all != o._use_all || _size != o._size) return false;
  for (unsigned int i = 0; i < _size; ++i)
    if (_positions[i] != o._positions[i]) return false;
  return true;
}

int Key_Position_Parser::next() {
  // After a range start N, each call returns the next number up to the upper bound, which ends the
  // range.
  if (_in_range) {
    ++_range_current;
    if (_range_current >= _range_upper) _in_range = false;
    return _range_current;
  }
  while (*_str == ',') ++_str;
  if (*_str == '\0') return POSITIONS_END;
  if (*_str == '$') {
    ++_str;
    return LAST_CHAR_POSITION;
  }
  if (*_str >= '0' && *_str <= '9') {
    long n = 0;
    while (*_str >= '0' && *_str <= '9') {
      // Digits past the cap are still consumed, leaving an overlong number above MAX_KEY_POSITION
      // so that it is rejected.
      if (n < 100000) n = n * 10 + (*_str - '0');
      ++_str;
    }
    if (*_str == '-') {
      ++_str;
      long m = 0;
      while (*_str >= '0' && *_str <= '9') {
        if (m < 100000) m = m * 10 + (*_str - '0');
        ++_str;
      }
      if (n < m && m <= MAX_KEY_POSITION && n >= 1) {
        _in_range = true;
        _range_current = static_cast<int>(n);
        _range_upper = static_cast<int>(m);
        return _range_current;
      }
      return ERROR_VALUE;
    }
    if (n >= 1 && n <= MAX_KEY_POSITION) return static_cast<int>(n);
    return ERROR_VALUE;
  }
  return ERROR_VALUE;
}

}  // namespace kwhash
