#pragma once
// The writer of the generated C or C++ file: header comments, constants, the hash
// function, the keyword tables and the lookup function.

#include <string>

#include "keyword.h"
#include "positions.h"

namespace kwhash {

// How the five constants are written: as #defines or as an enum.
class Output_Constants {
 public:
  virtual void begin_constants() = 0;
  virtual void write_constant(const char* name, int value) = 0;
  virtual void end_constants() = 0;
  virtual ~Output_Constants() {}
};

class Output_Defines : public Output_Constants {
 public:
  void begin_constants() override;
  void write_constant(const char* name, int value) override;
  void end_constants() override;
};

class Output_Enum : public Output_Constants {
 public:
  explicit Output_Enum(const char* indent) : _indent(indent) {}
  void begin_constants() override;
  void write_constant(const char* name, int value) override;
  void end_constants() override;

 private:
  const char* _indent;
  bool _pending_comma = false;
};

// An expression of the lookup function ("str", "s", "resword").
class Output_Expr {
 public:
  virtual void output_expression() const = 0;
  virtual ~Output_Expr() {}
};

class Output_Expr1 : public Output_Expr {
 public:
  explicit Output_Expr1(const char* text) : _expression_text(text) {}
  void output_expression() const override;

 private:
  const char* _expression_text;
};

// The comparison that confirms a candidate keyword.
class Output_Compare {
 public:
  virtual void output_compare(const Output_Expr& expr1, const Output_Expr& expr2) const = 0;
  virtual ~Output_Compare() {}
};

class Output_Compare_Strcmp : public Output_Compare {
 public:
  void output_compare(const Output_Expr& expr1, const Output_Expr& expr2) const override;
};

class Output_Compare_Strncmp : public Output_Compare {
 public:
  void output_compare(const Output_Expr& expr1, const Output_Expr& expr2) const override;
};

class Output_Compare_Memcmp : public Output_Compare {
 public:
  void output_compare(const Output_Expr& expr1, const Output_Expr& expr2) const override;
};

// Writes the first-character test; true when the rest may start at the second character.
bool output_first_char_test(const Output_Expr& expr1, const Output_Expr& expr2);
// The lower-casing table and the case-insensitive comparison function of --ignore-case.
void output_case_helpers();

void output_string_literal(const char* text, int length);
const char* smallest_unsigned_type(int n);

class Output {
 public:
  Output(KeywordExt_List* head, const char* struct_decl, unsigned int struct_decl_lineno, const char* return_type,
         const char* struct_tag, const char* decl_code, const char* decl_code_end, unsigned int decl_code_lineno,
         const char* trailing_code, const char* trailing_code_end, unsigned int trailing_code_lineno,
         bool charset_dependent, int total_keys, int max_key_length, int min_key_length, bool hash_includes_length,
         const Positions& positions, const unsigned int* alpha_increments, int total_duplicates,
         unsigned int alpha_size, const int* asso_values);

  void output();

 private:
  void find_hash_range();
  int count_hash_values() const;
  void output_constants(Output_Constants& style) const;
  void output_line_directive(unsigned int lineno) const;
  void output_charset_guard() const;
  void output_hash_function() const;
  void output_asso_reference(int position) const;

  // Keyword tables.
  void output_tables();
  void output_length_table() const;
  void output_word_table();
  void output_word_entry(KeywordExt* keyword, int pool_index, const char* indent, bool is_duplicate) const;
  void output_blank_entries(int count, const char* indent) const;
  void output_lookup_array() const;
  void output_string_pool_if_used() const;
  void output_string_pool() const;
  bool node_takes_part(const KeywordExt* k) const;

  // Lookup function.
  void output_lookup_function();
  void output_lookup_body(const Output_Compare& comparison) const;
  void output_switches(KeywordExt_List* list, int num_switches, int size, int min_hash_value, int max_hash_value,
                       int indent) const;
  KeywordExt_List* output_switch_case(KeywordExt_List* list, int indent, int* jumps_away) const;
  void output_element_type(const char* type) const;

  KeywordExt_List* _head;
  const char* _struct_decl;
  unsigned int _struct_decl_lineno;
  const char* _return_type;
  const char* _struct_tag;
  const char* _decl_code;
  const char* _decl_code_end;
  unsigned int _decl_code_lineno;
  const char* _trailing_code;
  const char* _trailing_code_end;
  unsigned int _trailing_code_lineno;
  bool _charset_dependent;
  int _total_keys;
  int _max_key_length;
  int _min_key_length;
  bool _hash_includes_length;
  Positions _key_positions;
  const unsigned int* _alpha_increments;
  int _total_duplicates;
  unsigned int _alpha_size;
  const int* _asso_values;

  int _min_hash_value = 0;
  int _max_hash_value = 0;
  const char* _word_element_type = nullptr;
  std::string _null_result;  // "(const char *) 0" and the like, formed per lookup function
};

// Qualifier texts shared by all writers, set at the start of Output::output.
extern const char* register_qualifier;
extern const char* const_qualifier;
extern const char* const_readonly_qualifier;
extern const char* const_struct_qualifier;

}  // namespace kwhash
