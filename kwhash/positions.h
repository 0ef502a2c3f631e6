#pragma once
// The set of character positions the hash function looks at, and the parser of the
// user's --key-positions list.

namespace kwhash {

// Highest 1-based position a user may give, the last character ("$"), and the parser's
// end marker.
inline constexpr int MAX_KEY_POSITION = 255;
inline constexpr int LAST_CHAR_POSITION = -1;
inline constexpr int POSITIONS_END = -2;

class Positions {
 public:
  Positions() = default;

  bool is_useall() const { return _use_all; }
  unsigned int get_size() const { return _size; }
  const int* get_positions() const { return _positions; }
  int operator[](unsigned int i) const { return _positions[i]; }

  bool contains(int pos) const;
  void add(int pos);
  void remove(int pos);
  void set_use_all();
  // Replaces the set by VALUES (already 0-based, strictly decreasing).
  void assign(const int* values, unsigned int count);

  // Index of the first stored entry that a keyword of LENGTH has; the entries from there on
  // all lie inside the keyword.
  unsigned int first_index_for_length(int length) const;

  // Writes the set in the user's syntax ("1-3,5,$", "*") to standard output.
  void print() const;

  bool operator==(const Positions& o) const;

 private:
  bool _use_all = false;
  unsigned int _size = 0;
  int _positions[MAX_KEY_POSITION + 1] = {};
};

// Reads a --key-positions argument one position at a time.
class Key_Position_Parser {
 public:
  static constexpr int ERROR_VALUE = -3;
  explicit Key_Position_Parser(const char* text) : _str(text) {}
  // The next 1-based position, LAST_CHAR_POSITION for "$", POSITIONS_END at the end of the
  // text, ERROR_VALUE on a bad item or range.
  int next();

 private:
  const char* _str;
  bool _in_range = false;
  int _range_current = 0;
  int _range_upper = 0;
};

}  // namespace kwhash
