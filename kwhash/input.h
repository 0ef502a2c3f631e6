#pragma once
// The keyword input file: declarations (%-directives, a %{ %} code block, the keyword
// struct), the keywords with their attributes, and trailing code.

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "keyword.h"

namespace kwhash {

class Input_Reader {
 public:
  Input_Reader(FILE* stream, Keyword_Factory<KeywordExt>* factory) : _stream(stream), _factory(factory) {}

  // Reads and checks the whole input; ends the program on any error.
  void read();

  // Directive matchers over LINE (from its '%' through its line end, if any).
  bool is_flag_declaration(std::string_view line, unsigned int lineno, const char* name);
  bool is_assign_declaration(std::string_view line, unsigned int lineno, const char* name, const char** arg);
  bool is_define_declaration(std::string_view line, unsigned int lineno, const char* name, const char** arg);

  FILE* _stream;
  Keyword_Factory<KeywordExt>* _factory;
  const char* _input_start = nullptr;
  const char* _input_end = nullptr;
  const char* _decl_code = nullptr;
  const char* _decl_code_end = nullptr;
  unsigned int _decl_code_lineno = 0;
  const char* _trailing_code = nullptr;
  const char* _trailing_code_end = nullptr;
  unsigned int _trailing_code_lineno = 0;
  const char* _struct_decl = nullptr;
  unsigned int _struct_decl_lineno = 0;
  const char* _return_type = nullptr;
  const char* _struct_tag = nullptr;
  KeywordExt_List* _head = nullptr;
  bool _charset_dependent = false;

  // Owns the list nodes (the search unlinks duplicates; the nodes stay here).
  KeywordExt_List_Pool _nodes;

 private:
  const char* input_name() const;
  void read_all();
  void parse_declarations(const char* start, const char* end);
  void apply_directive(std::string_view line, unsigned int lineno);
  void make_struct_decl(const std::string& text, const std::vector<unsigned int>& line_numbers);
  void parse_keywords(const char* start, const char* end, unsigned int lineno);

  std::vector<char> _buffer;
  std::string _struct_decl_text, _return_type_text, _struct_tag_text;
  std::deque<std::string> _texts;  // quoted keyword texts and attribute copies
};

}  // namespace kwhash
