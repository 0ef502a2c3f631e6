// The keyword tables of the generated code: length table, word table, string pool of
// --pic and the lookup array of --duplicates.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "options.h"
#include "output.h"

namespace kwhash {

namespace {

// Empty under GLOBAL and two spaces otherwise; the table writers prefix their lines with it.
const char* table_indent() { return options.is_set(GLOBAL) ? "" : "  "; }

// True when each keyword must sit at the index equal to its hash value, so the length and word
// tables pad the gaps; under SWITCH or DUP the entries are packed one after another.
bool separate_slots() { return !options.is_set(SWITCH) && !options.is_set(DUP); }

bool same_text(const KeywordExt* a, const KeywordExt* b) {
  return a->_text_length == b->_text_length && std::memcmp(a->_text, b->_text, static_cast<std::size_t>(a->_text_length)) == 0;
}

int decimal_digits(int n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// Separator and row break before value number I of a number table.
void number_separator(int i, int row_length, const char* indent) {
  // Every value but the first is preceded by a comma, and every ROW_LENGTH-th value, value 0
  // included, opens a new line: with a row length of 14, values 0, 14 and 28 do.
  if (i > 0) std::printf(",");
  if (i % row_length == 0) std::printf("\n%s   ", indent);
}

}  // namespace

// Under SWITCH without TYPE only keywords with a duplicate chain get entries, otherwise each
// keyword does; the length table, word table and string pool all filter with this so their indexes
// stay in step.
bool Output::node_takes_part(const KeywordExt* k) const {
  if (options.is_set(SWITCH) && !options.is_set(TYPE)) return k->_duplicate_link != nullptr;
  return true;
}

// The word table must come before the lookup array: writing it sets each keyword's _final_index,
// which output_lookup_array reads. Under SWITCH a table is written only when duplicates exist, or
// when TYPE asks for the word table.
void Output::output_tables() {
  const bool have_duplicates = options.is_set(DUP) && _total_duplicates > 0;
  if (options.is_set(SWITCH)) {
    if (options.is_set(LENTABLE) && have_duplicates) output_length_table();
    if (options.is_set(TYPE) || have_duplicates) output_word_table();
  } else {
    if (options.is_set(LENTABLE)) output_length_table();
    output_word_table();
    if (options.is_set(DUP)) output_lookup_array();
  }
}

void Output::output_length_table() const {
  const char* indent = table_indent();
  std::printf("%sstatic %s%s %s[] =\n%s  {", indent, const_readonly_qualifier, smallest_unsigned_type(_max_key_length),
              options.get_length_table_name(), indent);
  int count = 0, index = 0;
  for (KeywordExt_List* l = _head; l; l = l->_next) {
    KeywordExt* k = l->_keyword;
    if (!node_takes_part(k)) continue;
    // Zeros pad up to the keyword's hash value so its length lands at that index: after an entry
    // at 0, a keyword hashing to 3 follows two zeros.
    if (separate_slots()) {
      for (; index < k->_hash_value; ++index) {
        number_separator(count++, 14, indent);
        std::printf("%3d", 0);
      }
    }
    for (KeywordExt* d = k; d; d = d->_duplicate_link) {
      number_separator(count++, 14, indent);
      std::printf("%3d", d->_text_length);
      ++index;
    }
  }
  std::printf("\n%s  };\n", indent);
  if (options.is_set(GLOBAL)) std::printf("\n");
}

void Output::output_blank_entries(int count, const char* indent) const {
  const bool null_blanks = options.is_set(NULLSTRINGS) && !options.is_set(SHAREDLIB);
  int row_length;
  // Row length follows the entry width: 4 null pointers or 9 empty strings per row; with TYPE, 58
  // is divided by an entry width of 6, plus 6 for null pointers, plus the suffix length, giving 9
  // with neither and 4 with null pointers. Under SHAREDLIB the blank is -1 whatever NULLSTRINGS
  // says.
  if (!options.is_set(TYPE)) {
    row_length = null_blanks ? 4 : 9;
  } else {
    int w = 6 + (null_blanks ? 6 : 0) + static_cast<int>(std::strlen(options.get_initializer_suffix()));
    row_length = std::max(1, 58 / w);
  }
  std::printf("%s    ", indent);
  for (int i = 1; i <= count; ++i) {
    if (options.is_set(TYPE)) std::printf("{");
    if (options.is_set(SHAREDLIB))
      std::printf("-1");
    else if (options.is_set(NULLSTRINGS))
      std::printf("(char*)0");
    else
      std::printf("\"\"");
    if (options.is_set(TYPE)) std::printf("%s}", options.get_initializer_suffix());
    if (i < count) {
      if (i % row_length == 0)
        std::printf(",\n%s    ", indent);
      else
        std::printf(", ");
    }
  }
}

// Under SHAREDLIB the string becomes the byte offset of member _str<POOL_INDEX> in the string pool
// struct, taken through a null struct pointer, so POOL_INDEX must name a member that
// output_string_pool declares. TYPE adds a line directive to the keyword's input line and braces
// around the string and its attributes.
void Output::output_word_entry(KeywordExt* keyword, int pool_index, const char* indent, bool is_duplicate) const {
  if (options.is_set(TYPE)) output_line_directive(keyword->_lineno);
  std::printf("%s    ", indent);
  if (options.is_set(TYPE)) std::printf("{");
  if (options.is_set(SHAREDLIB))
    std::printf("(int)(size_t)&((struct %s_t *)0)->%s_str%d", options.get_string_pool_name(),
                options.get_string_pool_name(), pool_index);
  else
    output_string_literal(keyword->_text, keyword->_text_length);
  if (options.is_set(TYPE)) {
    if (keyword->_attributes[0] != '\0') std::printf(",%s", keyword->_attributes);
    std::printf("}");
  }
  if (options.is_set(DEBUG)) {
    std::printf(" /* ");
    if (is_duplicate)
      std::printf("hash value duplicate, ");
    else
      std::printf("hash value = %d, ", keyword->_hash_value);
    std::printf("index = %d */", keyword->_final_index);
  }
}

void Output::output_word_table() {
  const char* indent = table_indent();
  static const char* const diagnostic_condition =
      "(defined __GNUC__ && __GNUC__ + (__GNUC_MINOR__ >= 6) > 4) || (defined __clang__ && __clang_major__ >= 3)";
  const bool framed = options.is_set(TYPE) && !options.has_initializer_suffix();
  if (framed) {
    std::printf("#if %s\n", diagnostic_condition);
    std::printf("#pragma GCC diagnostic push\n");
    std::printf("#pragma GCC diagnostic ignored \"-Wmissing-field-initializers\"\n");
    std::printf("#endif\n");
  }
  std::printf("%sstatic ", indent);
  output_element_type(_word_element_type);
  std::printf("%s[] =\n%s  {\n", options.get_word_array_name(), indent);

  int index = 0;
  for (KeywordExt_List* l = _head; l; l = l->_next) {
    KeywordExt* k = l->_keyword;
    if (!node_takes_part(k)) continue;
    if (index > 0) std::printf(",\n");
    // INDEX counts the entries written so far; blanks fill from it up to the hash value, so after
    // an entry at 0 a keyword hashing to 3 gets two blanks and index 3.
    if (separate_slots() && k->_hash_value > index) {
      output_blank_entries(k->_hash_value - index, indent);
      std::printf(",\n");
      index = k->_hash_value;
    }
    k->_final_index = index;
    output_word_entry(k, index, indent, false);
    for (KeywordExt* d = k->_duplicate_link; d; d = d->_duplicate_link) {
      ++index;
      d->_final_index = index;
      std::printf(",\n");
      // Duplicates take the following indexes; one whose text equals the head's reuses the head's
      // pool string, since output_string_pool gives it no member of its own.
      output_word_entry(d, same_text(d, k) ? k->_final_index : d->_final_index, indent, true);
    }
    ++index;
  }
  if (index > 0) std::printf("\n");
  std::printf("%s  };\n", indent);
  if (framed) {
    std::printf("#if %s\n", diagnostic_condition);
    std::printf("#pragma GCC diagnostic pop\n");
    std::printf("#endif\n");
  }
  std::printf("\n");
}

void Output::output_lookup_array() const {
  struct duplicate_entry {
    int hash_value;
    int index;
    int count;
  };
  // Empty slots hold -1; beyond the hash range there is room for two extra slots per counted
  // duplicate, for pairs appended at the end.
  std::vector<int> lookup_array(static_cast<std::size_t>(_max_hash_value + 1 + 2 * _total_duplicates), -1);
  int lookup_array_size = _max_hash_value + 1;
  std::vector<duplicate_entry> duplicates;

  for (KeywordExt_List* l = _head; l; l = l->_next) {
    KeywordExt* k = l->_keyword;
    lookup_array[static_cast<std::size_t>(k->_hash_value)] = k->_final_index;
    if (options.is_set(DEBUG))
      std::fprintf(stderr, "keyword = %.*s, index = %d\n", k->_text_length, k->_text, k->_final_index);
    if (k->_duplicate_link) {
      int count = 1;
      for (KeywordExt* d = k->_duplicate_link; d; d = d->_duplicate_link) {
        ++count;
        if (options.is_set(DEBUG))
          std::fprintf(stderr, "static linked keyword = %.*s, index = %d\n", d->_text_length, d->_text,
                       d->_final_index);
      }
      duplicates.push_back({k->_hash_value, k->_final_index, count});
    }
  }

  // Chains are placed last-recorded first. The hash slot still holds the head's index while the
  // pair is sought, so it is never taken as part of one.
  for (std::size_t n = duplicates.size(); n-- > 0;) {
    const duplicate_entry& e = duplicates[n];
    if (options.is_set(DEBUG))
      std::fprintf(stderr, "dup_ptr[%lu]: hash_value = %d, index = %d, count = %d\n", static_cast<unsigned long>(n),
                   e.hash_value, e.index, e.count);
    int i;
    // A free pair of adjacent slots, above the hash value first, then below, else appended.
    for (i = e.hash_value; i + 1 < lookup_array_size; ++i)
      if (lookup_array[static_cast<std::size_t>(i)] == -1 && lookup_array[static_cast<std::size_t>(i) + 1] == -1)
        goto found;
    for (i = e.hash_value - 1; i >= 0; --i)
      if (lookup_array[static_cast<std::size_t>(i)] == -1 && lookup_array[static_cast<std::size_t>(i) + 1] == -1)
        goto found;
    i = lookup_array_size;
    lookup_array_size += 2;
  found:
    lookup_array[static_cast<std::size_t>(e.hash_value)] = -1 - _total_keys - i;
    lookup_array[static_cast<std::size_t>(i)] = e.index - _total_keys;
    lookup_array[static_cast<std::size_t>(i) + 1] = -e.count;
  }

  int min_value = INT_MAX, max_value = INT_MIN;
  for (int i = 0; i < lookup_array_size; ++i) {
    min_value = std::min(min_value, lookup_array[static_cast<std::size_t>(i)]);
    max_value = std::max(max_value, lookup_array[static_cast<std::size_t>(i)]);
  }
  const char* type;
  if ((options.is_set(ANSIC) || options.is_set(CPLUSPLUS)) && min_value >= -128 && max_value <= 127)
    type = "signed char";
  else if (min_value >= -32768 && max_value <= 32767)
    type = "short";
  else
    type = "int";

  // The width fits the largest value and, for a negative minimum, its digits plus a sign, with at
  // least 2: minimum -18 and maximum 9 give 4, and 42 / 4 = 10 values per row.
  int width = 1 + decimal_digits(std::max(max_value, 0));
  width = std::max(width, 2);
  if (min_value < 0) width = std::max(width, 2 + decimal_digits(-min_value));
  const int row_length = std::max(1, 42 / width);

  const char* indent = table_indent();
  std::printf("%sstatic %s%s lookup[] =\n%s  {", indent, const_readonly_qualifier, type, indent);
  for (int i = 0; i < lookup_array_size; ++i) {
    number_separator(i, row_length, indent);
    std::printf("%*d", width, lookup_array[static_cast<std::size_t>(i)]);
  }
  std::printf("\n%s  };\n\n", indent);
}

void Output::output_string_pool_if_used() const {
  const bool have_duplicates = options.is_set(DUP) && _total_duplicates > 0;
  // Skipped under exactly the condition in which output_tables writes no word table, so the pool
  // exists whenever word entries can refer to it.
  if (options.is_set(SWITCH) && !options.is_set(TYPE) && !have_duplicates) return;
  output_string_pool();
}

// Emits three things: a struct with one char array per distinct string, sized by sizeof of the
// literal so the NUL is included; an instance holding the strings; and a macro naming the pool as
// a char pointer to it. Members are named _str<N> with N the word-table index, as
// output_word_entry's offsets expect.
void Output::output_string_pool() const {
  const char* indent = options.is_set(GLOBAL) || options.is_set(TYPE) ? "" : "  ";
  const char* name = options.get_string_pool_name();

  // Every member once, numbered with the final index of the word-table entry using it.
  std::vector<std::pair<const KeywordExt*, int>> members;
  int index = 0;
  for (KeywordExt_List* l = _head; l; l = l->_next) {
    const KeywordExt* k = l->_keyword;
    if (!node_takes_part(k)) continue;
    // The numbering repeats output_word_table's: the hash value with separate slots, else a
    // running count over heads and duplicates.
    if (separate_slots()) index = k->_hash_value;
    members.emplace_back(k, index);
    for (const KeywordExt* d = k->_duplicate_link; d; d = d->_duplicate_link) {
      ++index;
      if (!same_text(d, k)) members.emplace_back(d, index);
    }
    ++index;
  }

  std::printf("%sstruct %s_t\n%s  {\n", indent, name, indent);
  for (const auto& [k, i] : members) {
    std::printf("%s    char %s_str%d[sizeof(", indent, name, i);
    output_string_literal(k->_text, k->_text_length);
    std::printf(")];\n");
  }
  std::printf("%s  };\n", indent);
  std::printf("%sstatic %sstruct %s_t %s_contents =\n%s  {\n", indent, const_readonly_qualifier, name, name, indent);
  for (std::size_t n = 0; n < members.size(); ++n) {
    if (n > 0) std::printf(",\n");
    std::printf("%s    ", indent);
    output_string_literal(members[n].first->_text, members[n].first->_text_length);
  }
  if (!members.empty()) std::printf("\n");
  std::printf("%s  };\n", indent);
  std::printf("%s#define %s ((%schar *) &%s_contents)\n", indent, name, const_qualifier, name);
  if (options.is_set(GLOBAL)) std::printf("\n");
}

}  // namespace kwhash
