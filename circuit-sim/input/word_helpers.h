#pragma once
// Searches and word operations shared by every preprocessing step, and the terminal count
// of device lines. Results that are strings are new strings owned by the caller.

#include <string>
#include <unordered_set>
#include <vector>

#include "card.h"

// An ordered set of names (insertion order kept, exact comparison).
struct name_set {
  std::vector<std::string> items;
  std::unordered_set<std::string> index;
  int capacity = 100;
  int count() const { return (int)items.size(); }
};
void name_set_add(name_set& set, std::string name);
bool name_set_has(const name_set& set, const std::string& name);

// Comments out the .model cards of unused model_refs in SCOPE and, recursively, in the
// scopes of its subcircuit definitions; frees every model_ref.
void scope_models_release(subckt_scope* scope);

// Skips white space, one word and the white space after it.
const char* skip_word(const char* s);
std::string last_word_copy(const char* line);
std::string xcall_subckt_name(const char* line);
std::string model_word_copy(const char* line, int n);
int token_can_be_model(const char* word, const char* line);
void blank_source_keyword(std::string& line, const char* keyword, int words);
int expr_is_dynamic(const char* text);

const char* locate_equals(const char* s);
const char* locate_equals_backward(const char* position, const char* start);
const char* find_param_ref(const char* text, const char* name, const char* line_start);
const char* find_whole_word(const char* text, const char* word);

// Prints the overflow error of the subcircuit-with-parameters list and ends the program.
[[noreturn]] void subckt_overflow_exit();
constexpr int N_SUBCKT_W_PARMS = 4000;

// Number of terminals (circuit nodes) of a device line by its first letter.
int device_terminal_count(const char* line);

// Case-insensitive prefix test (ASCII).
inline bool ciprefix(const char* p, const char* s) {
  for (; *p; ++p, ++s) {
    char a = *p, b = *s;
    if (a >= 'A' && a <= 'Z') a = (char)(a + 32);
    if (b >= 'A' && b <= 'Z') b = (char)(b + 32);
    if (a != b) return false;
  }
  return true;
}
inline bool ciprefix(const char* prefix, const std::string& s) { return ciprefix(prefix, s.c_str()); }
// Case-sensitive prefix test.
inline bool prefix(const char* p, const std::string& s) { return s.compare(0, std::char_traits<char>::length(p), p) == 0; }
// The usual "line no. %d from file %s" line.
void print_line_no(const card* c);
