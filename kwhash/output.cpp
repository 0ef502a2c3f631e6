// The generated file's layout: header comments, the character-set guard, the verbatim code
// blocks, the constants, the C++ class and the hash function.

#include "output.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "options.h"

namespace kwhash {

// These start with defaults. Output::output recomputes them from the language and flags before
// anything is written.
const char* register_qualifier = "register ";
const char* const_qualifier = "const ";
const char* const_readonly_qualifier = "";
const char* const_struct_qualifier = "";

namespace {

// K&R C is checked first. ANSI-C is the fallback when no other language bit is set.
const char* language_name() {
  if (options.is_set(KRC)) return "KR-C";
  if (options.is_set(C)) return "C";
  if (options.is_set(CPLUSPLUS)) return "C++";
  return "ANSI-C";
}

// Counts digits of a non-negative number. For example, 0 has 1 digit, 58 has 2 and 255 has 3.
int decimal_digits(int n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// Tells the compiler a switch case falls through on purpose, in the forms compilers know.
constexpr const char* fallthrough_block =
    "#if (defined __cplusplus && (__cplusplus >= 201703L || (__cplusplus >= 201103L && defined __clang__ && "
    "__clang_major__ + (__clang_minor__ >= 9) > 3))) || (defined __STDC_VERSION__ && __STDC_VERSION__ >= 202000L "
    "&& ((defined __GNUC__ && __GNUC__ >= 10) || (defined __clang__ && __clang_major__ >= 9)))\n"
    "      [[fallthrough]];\n"
    "#elif (defined __GNUC__ && __GNUC__ >= 7) || (defined __clang__ && __clang_major__ >= 10)\n"
    "      __attribute__ ((__fallthrough__));\n"
    "#endif\n"
    "      /*FALLTHROUGH*/\n";

}  // namespace

void Output_Defines::begin_constants() { std::printf("\n"); }
void Output_Defines::write_constant(const char* name, int value) { std::printf("#define %s %d\n", name, value); }
void Output_Defines::end_constants() {}

// _pending_comma puts the comma before each constant after the first, so the last entry has none.
// The newline before the closing brace is written only if some constant was written.
void Output_Enum::begin_constants() {
  std::printf("%senum\n%s  {\n", _indent, _indent);
  _pending_comma = false;
}
void Output_Enum::write_constant(const char* name, int value) {
  if (_pending_comma) std::printf(",\n");
  std::printf("%s    %s = %d", _indent, name, value);
  _pending_comma = true;
}
void Output_Enum::end_constants() {
  if (_pending_comma) std::printf("\n");
  std::printf("%s  };\n\n", _indent);
}

// Bytes from 32 to 126 are copied as they are, with a backslash before " and \. Every other byte
// becomes a three-digit octal escape, such as \012 for byte 10. A fixed three digits keeps a
// following digit from joining the escape. The loop runs on LENGTH, so a zero byte is written as
// \000 instead of ending the text.
void output_string_literal(const char* text, int length) {
  std::putchar('"');
  for (int i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c <= 126) {
      if (c == '"' || c == '\\') std::putchar('\\');
      std::putchar(c);
    } else {
      std::printf("\\%c%c%c", '0' + ((c >> 6) & 7), '0' + ((c >> 3) & 7), '0' + (c & 7));
    }
  }
  std::putchar('"');
}

// N is a count of values. For example, 256 gives unsigned short and 70000 gives unsigned int.
const char* smallest_unsigned_type(int n) {
  if (n <= 255) return "unsigned char";
  if (n <= 65535) return "unsigned short";
  return "unsigned int";
}

// Only pointers to the list, the increments and the associated values are stored. Those must stay
// alive until output() has finished.
Output::Output(KeywordExt_List* head, const char* struct_decl, unsigned int struct_decl_lineno,
               const char* return_type, const char* struct_tag, const char* decl_code, const char* decl_code_end,
               unsigned int decl_code_lineno, const char* trailing_code, const char* trailing_code_end,
               unsigned int trailing_code_lineno, bool charset_dependent, int total_keys, int max_key_length,
               int min_key_length, bool hash_includes_length, const Positions& positions,
               const unsigned int* alpha_increments, int total_duplicates, unsigned int alpha_size,
               const int* asso_values)
    : _head(head),
      _struct_decl(struct_decl),
      _struct_decl_lineno(struct_decl_lineno),
      _return_type(return_type),
      _struct_tag(struct_tag),
      _decl_code(decl_code),
      _decl_code_end(decl_code_end),
      _decl_code_lineno(decl_code_lineno),
      _trailing_code(trailing_code),
      _trailing_code_end(trailing_code_end),
      _trailing_code_lineno(trailing_code_lineno),
      _charset_dependent(charset_dependent),
      _total_keys(total_keys),
      _max_key_length(max_key_length),
      _min_key_length(min_key_length),
      _hash_includes_length(hash_includes_length),
      _key_positions(positions),
      _alpha_increments(alpha_increments),
      _total_duplicates(total_duplicates),
      _alpha_size(alpha_size),
      _asso_values(asso_values) {}

// Reads the first and last node, so it needs a nonempty list sorted by ascending hash value.
void Output::find_hash_range() {
  _min_hash_value = _head->_keyword->_hash_value;
  KeywordExt_List* last = _head;
  while (last->_next) last = last->_next;
  _max_hash_value = last->_keyword->_hash_value;
}

int Output::count_hash_values() const { return list_length(_head); }

// Needs find_hash_range to have run, because the last two constants come from it. Each name is the
// prefix plus a fixed suffix, so prefix KW_ gives KW_TOTAL_KEYWORDS.
void Output::output_constants(Output_Constants& style) const {
  const std::string prefix = options.get_constants_prefix();
  style.begin_constants();
  style.write_constant((prefix + "TOTAL_KEYWORDS").c_str(), _total_keys);
  style.write_constant((prefix + "MIN_WORD_LENGTH").c_str(), _min_key_length);
  style.write_constant((prefix + "MAX_WORD_LENGTH").c_str(), _max_key_length);
  style.write_constant((prefix + "MIN_HASH_VALUE").c_str(), _min_hash_value);
  style.write_constant((prefix + "MAX_HASH_VALUE").c_str(), _max_hash_value);
  style.end_constants();
}

void Output::output_line_directive(unsigned int lineno) const {
  const char* name = options.get_input_file_name();
  // Without an input file name, no #line is written and the compiler reports positions in the
  // generated file itself.
  if (name == nullptr) return;
  std::printf("#line %u ", lineno);
  output_string_literal(name, static_cast<int>(std::strlen(name)));
  std::printf("\n");
}

void Output::output_charset_guard() const {
  int written = 0;
  for (int c = 32; c <= 126; ++c) {
    if (c == '$' || c == '@' || c == '`') continue;
    if (written == 0)
      std::printf("#if !(");
    else if (written % 4 == 0)
      std::printf(" \\\n      && ");
    else
      std::printf(" && ");
    if (c == '\'' || c == '\\')
      std::printf("('\\%c' == %d)", c, c);
    else
      std::printf("('%c' == %d)", c, c);
    ++written;
  }
  std::printf(")\n");
  std::printf("/* The character set is not based on ISO-646.  */\n");
  std::printf("%s \"kwhash generated tables don't work with this execution character set. Please report a bug to <%s>.\"\n",
              options.is_set(KRC) || options.is_set(C) ? "error" : "#error", bug_report_address);
  std::printf("#endif\n\n");
}

// Position p gives str[p] plus its increment, if there is one. For example, position 2 with
// increment 3 gives asso_values[(unsigned char)str[2]+3]. LAST_CHAR_POSITION gives str[len - 1],
// with no increment.
void Output::output_asso_reference(int position) const {
  std::printf("asso_values[");
  if (options.is_set(CPLUSPLUS))
    std::printf("static_cast<unsigned char>(");
  else
    std::printf("(unsigned char)");
  if (position == LAST_CHAR_POSITION) {
    std::printf("str[len - 1]");
  } else {
    std::printf("str[%d]", position);
    if (_alpha_increments[position] != 0) std::printf("+%u", _alpha_increments[position]);
  }
  if (options.is_set(CPLUSPLUS)) std::printf(")");
  std::printf("]");
}

void Output::output_hash_function() const {
  const bool cplusplus = options.is_set(CPLUSPLUS);
  // C++ gets a plain inline. C gets __inline under GNU C and inline when compiled as C++.
  if (cplusplus)
    std::printf("inline ");
  else
    std::printf("#ifdef __GNUC__\n__inline\n#else\n#ifdef __cplusplus\ninline\n#endif\n#endif\n");

  const unsigned int npos = _key_positions.get_size();
  const bool str_unused = npos == 0;
  // len is needed if the hash adds it, if the largest position can be past the shortest key (which
  // needs a switch on len), or if the last position is $ (which reads str[len - 1]). An unused
  // parameter gets the ARGSUSED marker and a (void) cast.
  const bool len_used =
      _hash_includes_length ||
      (npos > 0 && (_key_positions[0] >= _min_key_length || _key_positions[npos - 1] == LAST_CHAR_POSITION));
  if (str_unused || !len_used) std::printf("/*ARGSUSED*/\n");

  if (!cplusplus) std::printf("static ");
  std::printf("unsigned int\n");
  if (cplusplus) std::printf("%s::", options.get_class_name());
  std::printf("%s ", options.get_hash_function_name());
  if (options.is_set(KRC))
    std::printf("(str, len)\n     %schar *str;\n     %ssize_t len;\n", register_qualifier, register_qualifier);
  else if (options.is_set(C))
    std::printf("(str, len)\n     %sconst char *str;\n     %ssize_t len;\n", register_qualifier, register_qualifier);
  else
    std::printf("(%sconst char *str, %ssize_t len)\n", register_qualifier, register_qualifier);
  std::printf("{\n");

  // The table exists only when some position is hashed. It has ten entries per row. The column
  // width is one more than the digit count of max+1, so a maximum of 57 gives width 3.
  if (npos > 0) {
    std::printf("  static %s%s asso_values[] =\n    {", const_readonly_qualifier,
                smallest_unsigned_type(_max_hash_value + 1));
    const int width = 1 + decimal_digits(_max_hash_value + 1);
    for (unsigned int c = 0; c < _alpha_size; ++c) {
      if (c > 0) std::printf(",");
      if (c % 10 == 0) std::printf("\n     ");
      std::printf("%*d", width, _asso_values[c]);
    }
    std::printf("\n    };\n");
  }
  if (str_unused) std::printf("  (void) str;\n");
  if (!len_used) std::printf("  (void) len;\n");

  // The positions some keyword has, in decreasing order.
  unsigned int first = 0;
  while (first < npos && _key_positions[first] >= _max_key_length) ++first;
  const char* plain_return = _hash_includes_length ? "len" : "0";

  // If every position is at or past the longest key, no character is read and the function returns
  // len or 0.
  if (first == npos) {
    std::printf("  return %s;\n", plain_return);
  } else if (_key_positions[first] == LAST_CHAR_POSITION || _key_positions[first] < _min_key_length) {
    std::printf("  return ");
    if (_hash_includes_length) std::printf("len + ");
    // For exactly the positions 0 and $, the $ term is written first.
    if (npos == 2 && _key_positions[0] == 0 && _key_positions[1] == LAST_CHAR_POSITION) {
      output_asso_reference(LAST_CHAR_POSITION);
      std::printf(" + ");
      output_asso_reference(0);
    } else {
      for (unsigned int i = first; i < npos; ++i) {
        if (i > first) std::printf(" + ");
        output_asso_reference(_key_positions[i]);
      }
    }
    std::printf(";\n");
  } else {
    // hval starts as len when the hash includes the length. In that case switching on hval is the
    // same as switching on len.
    std::printf("  %sunsigned int hval = %s;\n\n  switch (%s)\n    {\n      default:\n", register_qualifier,
                _hash_includes_length ? "len" : "0", _hash_includes_length ? "hval" : "len");
    unsigned int i = first;
    int current = _key_positions[i];
    bool stopped_at_last = false;
    // Each length enters below the terms it cannot reach. For example, with positions 5,2,0 and
    // shortest key 1: default adds str[5], cases 5 to 3 add str[2], and cases 2 and 1 add only
    // str[0]. A key of length 3 therefore never reads str[5].
    for (;;) {
      std::printf("        hval += ");
      output_asso_reference(current);
      std::printf(";\n");
      if (i + 1 >= npos) break;
      int next = _key_positions[i + 1];
      if (next == LAST_CHAR_POSITION) {
        stopped_at_last = true;
        break;
      }
      std::printf("%s", fallthrough_block);
      for (int len = current; len > next; --len) std::printf("      case %d:\n", len);
      ++i;
      current = next;
    }
    // Lengths from the last position down to the shortest key are too short for any term. For
    // example, with positions 5,2 and shortest key 1, the labels case 2 and case 1 jump straight
    // to break.
    if (current >= _min_key_length) {
      std::printf("%s", fallthrough_block);
      for (int len = current; len >= _min_key_length; --len) std::printf("      case %d:\n", len);
    }
    std::printf("        break;\n    }\n  return hval");
    // str[len - 1] exists for every length, so the $ term is added once, after the switch.
    if (stopped_at_last) {
      std::printf(" + ");
      output_asso_reference(LAST_CHAR_POSITION);
    }
    std::printf(";\n");
  }
  std::printf("}\n\n");
}

void Output::output() {
  // Must run first, because the constants, the key range line and the asso_values element type use
  // the minimum and maximum hash values.
  find_hash_range();

  const bool krc = options.is_set(KRC);
  register_qualifier = options.is_set(CPLUSPLUS) ? "" : "register ";
  const_qualifier = krc ? "" : "const ";
  const_readonly_qualifier = options.is_set(CONST) && !krc ? "const " : "";
  const_struct_qualifier = options.is_set(CONST) && options.is_set(TYPE) && !krc ? "const " : "";
  // Without TYPE, the lookup returns a string pointer. The word element type is int under
  // SHAREDLIB and the string type otherwise.
  if (!options.is_set(TYPE)) {
    _return_type = _struct_tag = krc ? "char *" : "const char *";
    _word_element_type = options.is_set(SHAREDLIB) ? "int" : _struct_tag;
  } else {
    _word_element_type = _struct_tag;
  }

  std::printf("/* %s code produced by kwhash version %s */\n", language_name(), version_string);
  options.print_command_line();
  std::printf("\n");
  // Positions are shown only when the search chose them, that is, when -k was not given.
  if (!options.is_set(POSITIONS)) {
    std::printf("/* Computed positions: -k'");
    _key_positions.print();
    std::printf("' */\n");
  }
  std::printf("\n");

  // The guard is needed only if the generated code reads characters through the table or folds
  // case.
  if (_charset_dependent && (_key_positions.get_size() > 0 || options.is_set(UPPERLOWER))) output_charset_guard();

  // Verbatim blocks are half-open byte ranges of the input. They are written unchanged, after a
  // #line that points back to their input line.
  if (_decl_code && _decl_code < _decl_code_end) {
    output_line_directive(_decl_code_lineno);
    std::fwrite(_decl_code, 1, static_cast<std::size_t>(_decl_code_end - _decl_code), stdout);
  }

  if (options.is_set(TYPE) && !options.is_set(NOTYPE)) {
    output_line_directive(_struct_decl_lineno);
    std::printf("%s\n", _struct_decl);
  }

  if (options.is_set(INCLUDE)) std::printf("#include <string.h>\n");

  // With ENUM, the constants are written here only under GLOBAL.
  if (!options.is_set(ENUM)) {
    Output_Defines style;
    output_constants(style);
  } else if (options.is_set(GLOBAL)) {
    Output_Enum style("");
    output_constants(style);
  }

  // The range counts both ends. For example, hash values 3 to 57 give 55.
  std::printf("/* maximum key range = %d, duplicates = %d */\n\n", _max_hash_value - _min_hash_value + 1,
              _total_duplicates);

  if (options.is_set(UPPERLOWER)) output_case_helpers();

  if (options.is_set(CPLUSPLUS))
    std::printf(
        "class %s\n{\nprivate:\n  static inline unsigned int %s (const char *str, size_t len);\npublic:\n  static "
        "%s%s%s (const char *str, size_t len);\n};\n\n",
        options.get_class_name(), options.get_hash_function_name(), const_struct_qualifier, _return_type,
        options.get_lookup_function_name());

  output_hash_function();

  // The helpers after the hash function come in a fixed order: the string pool, then the global
  // tables, then the lookup function.
  if (options.is_set(SHAREDLIB) && (options.is_set(GLOBAL) || options.is_set(TYPE))) output_string_pool_if_used();

  if (options.is_set(GLOBAL)) output_tables();

  output_lookup_function();

  if (_trailing_code && _trailing_code < _trailing_code_end) {
    output_line_directive(_trailing_code_lineno);
    std::fwrite(_trailing_code, 1, static_cast<std::size_t>(_trailing_code_end - _trailing_code), stdout);
  }

  std::fflush(stdout);
}

}  // namespace kwhash
