/*
 * Reads the whole keyword file into one buffer and splits it at its first two "%%" lines into
 * declarations, keywords and trailing code. Declarations set the global options through a table of
 * directives, record the span of one %{ %} code block and gather the remaining lines into the
 * struct declaration; each keyword line becomes a KeywordExt from the factory, appended to _head
 * through a pool node. Spans, keyword texts and struct strings point into the reader's own
 * storage, so the reader must outlive their users. Errors print to stderr and end the run through
 * exit_program(1); warnings only print.
 */
#include "input.h"

#include <cstdlib>
#include <cstring>

#include "fatal.h"
#include "options.h"

namespace kwhash {

namespace {

// The attribute text of keywords that have none.
const char empty_attributes[] = "";

// Every fatal error leaves through exit_program, so an installed exit handler sees each one.
[[noreturn]] void fail() { exit_program(1); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// A character that would extend a directive name: after matching "pic", the line "%pickle" is
// rejected because 'k' continues it.
bool continues_name(char c) { return c == '-' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_line_end(std::string_view line, std::size_t pos) { return pos >= line.size() || line[pos] == '\n'; }

// Position after NAME at POS in LINE ("-" in NAME also matches "_"), or npos.
std::size_t match_name(std::string_view line, std::size_t pos, const char* name) {
  // A '-' in NAME accepts '-' or '_', so "%ignore_case" matches "ignore-case"; running out of LINE
  // mid-name fails the match.
  for (; *name; ++name, ++pos) {
    if (pos >= line.size()) return std::string_view::npos;
    char c = line[pos];
    if (*name == '-' ? (c != '-' && c != '_') : c != *name) return std::string_view::npos;
  }
  return pos;
}

std::size_t skip_blanks(std::string_view line, std::size_t pos) {
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  return pos;
}

// The directives of the declarations section, in the order they are tried.
enum class Directive_Form { FLAG, ASSIGN, DEFINE };
using Flag_Action = void (*)();
using Text_Action = void (*)(const char*);

struct Directive {
  const char* name;
  Directive_Form form;
  Flag_Action on_flag;
  Text_Action on_text;
};

// Never called: apply_directive recognizes this entry by its address, since checking the switch
// count needs the line number for the error message.
void set_switch_placeholder(const char*) {}  // handled in apply_directive (needs the line)

// Tried in this order by apply_directive; the first entry whose matcher accepts the line is
// applied and the rest are skipped.
const Directive directives[] = {
    {"delimiters", Directive_Form::ASSIGN, nullptr, [](const char* a) { options.set_delimiters(a); }},
    {"struct-type", Directive_Form::FLAG, [] { options.set(TYPE); }, nullptr},
    {"ignore-case", Directive_Form::FLAG, [] { options.set(UPPERLOWER); }, nullptr},
    {"language", Directive_Form::ASSIGN, nullptr, [](const char* a) { options.set_language_if_unset(a); }},
    {"slot-name", Directive_Form::DEFINE, nullptr, [](const char* a) { options.set_slot_name(a); }},
    {"initializer-suffix", Directive_Form::DEFINE, nullptr, [](const char* a) { options.set_initializer_suffix(a); }},
    {"hash-function-name", Directive_Form::DEFINE, nullptr, [](const char* a) { options.set_hash_function_name(a); }},
    {"lookup-function-name", Directive_Form::DEFINE, nullptr,
     [](const char* a) { options.set_lookup_function_name(a); }},
    {"class-name", Directive_Form::DEFINE, nullptr, [](const char* a) { options.set_class_name(a); }},
    {"7bit", Directive_Form::FLAG, [] { options.set(SEVENBIT); }, nullptr},
    {"compare-lengths", Directive_Form::FLAG, [] { options.set(LENTABLE); }, nullptr},
    {"compare-strncmp", Directive_Form::FLAG, [] { options.set(COMP); }, nullptr},
    {"readonly-tables", Directive_Form::FLAG, [] { options.set(CONST); }, nullptr},
    {"enum", Directive_Form::FLAG, [] { options.set(ENUM); }, nullptr},
    {"includes", Directive_Form::FLAG, [] { options.set(INCLUDE); }, nullptr},
    {"global-table", Directive_Form::FLAG, [] { options.set(GLOBAL); }, nullptr},
    {"pic", Directive_Form::FLAG, [] { options.set(SHAREDLIB); }, nullptr},
    {"string-pool-name", Directive_Form::DEFINE, nullptr, [](const char* a) { options.set_string_pool_name(a); }},
    {"null-strings", Directive_Form::FLAG, [] { options.set(NULLSTRINGS); }, nullptr},
    {"constants-prefix", Directive_Form::DEFINE, nullptr, [](const char* a) { options.set_constants_prefix(a); }},
    {"word-array-name", Directive_Form::DEFINE, nullptr, [](const char* a) { options.set_word_array_name(a); }},
    {"length-table-name", Directive_Form::DEFINE, nullptr, [](const char* a) { options.set_length_table_name(a); }},
    {"switch", Directive_Form::ASSIGN, nullptr, set_switch_placeholder},
    {"omit-struct-type", Directive_Form::FLAG, [] { options.set(NOTYPE); }, nullptr},
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const char* Input_Reader::input_name() const {
  const char* name = options.get_input_file_name();
  return name ? name : "(standard input)";
}

void Input_Reader::read_all() {
  _buffer.clear();
  char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, _stream)) > 0) _buffer.insert(_buffer.end(), chunk, chunk + n);
  if (std::ferror(_stream)) {
    std::fprintf(stderr, "%s: error while reading input file\n", input_name());
    fail();
  }
  // CR LF line ends become LF; lone carriage returns stay.
  std::size_t w = 0;
  for (std::size_t r = 0; r < _buffer.size(); ++r) {
    // Drops the CR of each CR LF pair: the bytes a, CR, LF, b become a, LF, b, while a CR not
    // followed by LF is kept.
    if (_buffer[r] == '\r' && r + 1 < _buffer.size() && _buffer[r + 1] == '\n') continue;
    _buffer[w++] = _buffer[r];
  }
  _buffer.resize(w);
  // A NUL follows the data; _input_end points at it, so it lies outside the parsed range.
  _buffer.push_back('\0');
  _input_start = _buffer.data();
  _input_end = _buffer.data() + w;
}

bool Input_Reader::is_flag_declaration(std::string_view line, unsigned int lineno, const char* name) {
  // Matching starts at index 1, past the '%'.
  std::size_t pos = match_name(line, 1, name);
  if (pos == std::string_view::npos) return false;
  if (pos < line.size() && continues_name(line[pos])) return false;
  pos = skip_blanks(line, pos);
  if (!is_line_end(line, pos)) {
    std::fprintf(stderr, "%s:%u: junk after declaration\n", input_name(), lineno);
    fail();
  }
  return true;
}

bool Input_Reader::is_assign_declaration(std::string_view line, unsigned int lineno, const char* name,
                                         const char** arg) {
  std::size_t pos = match_name(line, 1, name);
  if (pos == std::string_view::npos) return false;
  if (pos < line.size() && continues_name(line[pos])) return false;
  // The '=' must follow the name directly: "%language = C" stops here with a missing-argument
  // error.
  if (pos >= line.size() || line[pos] != '=') {
    std::fprintf(stderr, "%s:%u: missing argument in %%%s=ARG declaration.\n", input_name(), lineno, name);
    fail();
  }
  // The argument runs to the first blank or line end, so "%delimiters=,; " yields ",;".
  std::size_t a = ++pos;
  while (pos < line.size() && !is_blank(line[pos]) && line[pos] != '\n') ++pos;
  std::size_t a_end = pos;
  pos = skip_blanks(line, pos);
  if (!is_line_end(line, pos)) {
    std::fprintf(stderr, "%s:%u: junk after declaration\n", input_name(), lineno);
    fail();
  }
  *arg = options.keep(std::string(line.substr(a, a_end - a)));
  return true;
}

bool Input_Reader::is_define_declaration(std::string_view line, unsigned int lineno, const char* name,
                                         const char** arg) {
  std::size_t pos = match_name(line, 1, "define");
  // "define" must be followed by at least one blank, so "%defines" is not a define directive.
  if (pos == std::string_view::npos || pos >= line.size() || !is_blank(line[pos])) return false;
  pos = skip_blanks(line, pos);
  pos = match_name(line, pos, name);
  if (pos == std::string_view::npos) return false;
  if (pos < line.size() && continues_name(line[pos])) return false;
  // A recognized name without a following blank and argument ends the program, as "%define
  // slot-name" alone does.
  if (pos >= line.size() || !is_blank(line[pos])) {
    std::fprintf(stderr, "%s:%u: missing argument in %%define %s ARG declaration.\n", input_name(), lineno, name);
    fail();
  }
  pos = skip_blanks(line, pos);
  std::size_t a = pos;
  while (pos < line.size() && !is_blank(line[pos]) && line[pos] != '\n') ++pos;
  std::size_t a_end = pos;
  pos = skip_blanks(line, pos);
  if (!is_line_end(line, pos)) {
    std::fprintf(stderr, "%s:%u: junk after declaration\n", input_name(), lineno);
    fail();
  }
  *arg = options.keep(std::string(line.substr(a, a_end - a)));
  return true;
}

// Each matcher returns false when the name does not match but ends the program when a known name
// is malformed, so a misshapen directive never falls through to a later entry or to the
// unrecognized-directive error.
void Input_Reader::apply_directive(std::string_view line, unsigned int lineno) {
  for (const Directive& d : directives) {
    const char* arg = nullptr;
    switch (d.form) {
      case Directive_Form::FLAG:
        if (!is_flag_declaration(line, lineno, d.name)) continue;
        d.on_flag();
        return;
      case Directive_Form::ASSIGN:
        if (!is_assign_declaration(line, lineno, d.name, &arg)) continue;
        if (d.on_text == set_switch_placeholder) {
          // atoi yields 0 for a non-numeric argument, which the positive check then rejects;
          // "%switch=3x" is taken as 3.
          options.set_total_switches(std::atoi(arg));
          if (options.get_total_switches() <= 0) {
            std::fprintf(stderr, "%s:%u: number of switches %s must be a positive number\n", input_name(), lineno,
                         arg);
            fail();
          }
        } else {
          d.on_text(arg);
        }
        return;
      case Directive_Form::DEFINE:
        if (!is_define_declaration(line, lineno, d.name, &arg)) continue;
        d.on_text(arg);
        return;
    }
  }
  std::fprintf(stderr, "%s:%u: unrecognized %% directive\n", input_name(), lineno);
  fail();
}

void Input_Reader::parse_declarations(const char* start, const char* end) {
  bool open = false, closed = false;
  unsigned int open_line = 0;
  std::string struct_text;
  std::vector<unsigned int> struct_lines;
  // The declarations section starts the file, so its lines are numbered from 1.
  unsigned int lineno = 1;
  for (const char* p = start; p < end; ++lineno) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* next = nl ? nl + 1 : end;
    std::string_view line(p, static_cast<std::size_t>(next - p));
    // Only one %{ %} block is allowed; its code starts right after "%{", so the rest of that line
    // belongs to it, and ends at the start of the "%}" line.
    if (p[0] == '%' && p + 1 < end && p[1] == '{') {
      if (open || closed) {
        std::fprintf(stderr, "%s:%u:\n%s:%u: only one %%{...%%} section is allowed\n", input_name(), open_line,
                     input_name(), lineno);
        fail();
      }
      open = true;
      open_line = lineno;
      _decl_code = p + 2;
      _decl_code_lineno = lineno;
    } else if (p[0] == '%' && p + 1 < end && p[1] == '}') {
      if (closed) {
        std::fprintf(stderr, "%s:%u: %%{...%%} section already closed\n", input_name(), lineno);
        fail();
      }
      if (!open) {
        std::fprintf(stderr, "%s:%u: %%} outside of %%{...%%} section\n", input_name(), lineno);
        fail();
      }
      _decl_code_end = p;
      open = false;
      closed = true;
      for (std::size_t i = 2; i < line.size() && line[i] != '\n'; ++i) {
        if (!is_blank(line[i])) {
          std::fprintf(stderr, "%s:%u: warning: junk after %%} is ignored\n", input_name(), lineno);
          break;
        }
      }
    } else if (p[0] == '%') {
      // Inside the block a '%' line is code, not a directive.
      if (open)
        std::fprintf(stderr, "%s:%u: warning: %% directives are ignored inside the %%{...%%} section\n", input_name(),
                     lineno);
      else
        apply_directive(line, lineno);
    } else if (!open) {
      // Other lines outside the block form the struct declaration, each with its line number; a
      // final line without a newline gets one so that make_struct_decl's newline count stays in
      // step with struct_lines.
      struct_text.append(line);
      if (line.empty() || line.back() != '\n') struct_text.push_back('\n');
      struct_lines.push_back(lineno);
    }
    p = next;
  }
  if (open) {
    std::fprintf(stderr, "%s:%u: unterminated %%{ section\n", input_name(), open_line);
    fail();
  }
  // TYPE may have been set by a %struct-type directive applied above as well as by the command
  // line.
  if (options.is_set(TYPE)) make_struct_decl(struct_text, struct_lines);
}

void Input_Reader::make_struct_decl(const std::string& text, const std::vector<unsigned int>& line_numbers) {
  auto missing = [this] {
    std::fprintf(stderr, "%s: missing struct declaration for option --struct-type\n", input_name());
    fail();
  };
  if (text.empty()) missing();
  // Skip blanks, line ends and comments before the declaration, following the line numbers.
  std::size_t i = 0, line_index = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '\n') {
      ++i;
      ++line_index;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i += 2;
      while (i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/')) {
        if (text[i] == '\n') ++line_index;
        ++i;
      }
      // An unterminated comment leaves i at the end, which then gives the missing-declaration
      // error.
      i = i < text.size() ? i + 2 : i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else {
      break;
    }
  }
  // The index is clamped to the last recorded line when skipped newlines run past it.
  _struct_decl_lineno = line_numbers[line_index < line_numbers.size() ? line_index : line_numbers.size() - 1];
  std::string decl = text.substr(i);
  while (!decl.empty() && (decl.back() == ' ' || decl.back() == '\t' || decl.back() == '\n')) decl.pop_back();
  if (decl.empty()) missing();
  // "struct kw { const char *name; }" gets a closing ';' appended.
  if (decl.back() != ';') decl.push_back(';');
  _struct_decl_text = decl;
  // The tag is the text before the first NUL, newline, ';' or '{', minus trailing blanks: "struct
  // kw {...};" gives tag "struct kw" and return type "struct kw *". The explicit length 4 keeps
  // the NUL in the set.
  std::size_t tag_end = decl.find_first_of(std::string_view("\0\n;{", 4));
  std::string tag = decl.substr(0, tag_end);
  while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t' || tag.back() == '\n')) tag.pop_back();
  _struct_tag_text = tag;
  _return_type_text = tag + " *";
  // The pointers are taken only after the three strings hold their final text.
  _struct_decl = _struct_decl_text.c_str();
  _struct_tag = _struct_tag_text.c_str();
  _return_type = _return_type_text.c_str();
}

// One keyword per line; '#' lines are comments; a quoted string or the text before the first
// delimiter is the keyword and the rest of the line its attributes. A blank line gives a keyword
// of length 0.
void Input_Reader::parse_keywords(const char* start, const char* end, unsigned int lineno) {
  const char* delimiters = options.get_delimiters();
  const bool keep_attributes = options.is_set(TYPE);
  // tail always points at the last link, so keywords stay in input order.
  KeywordExt_List** tail = &_head;
  for (const char* p = start; p < end; ++lineno) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* line_end = nl ? nl : end;
    const char* next = nl ? nl + 1 : end;
    if (*p == '#') {
      p = next;
      continue;
    }
    if (*p == '%') {
      std::fprintf(stderr,
                   "%s:%u: declarations are not allowed in the keywords section.\n"
                   "To declare a keyword starting with %%, enclose it in double-quotes.\n",
                   input_name(), lineno);
      fail();
    }
    const char* text;
    int length;
    const char* rest;  // where the attributes start, null when there is no delimiter
    if (*p == '"') {
      std::string kw;
      const char* q = p + 1;
      for (;;) {
        if (q >= line_end) {
          std::fprintf(stderr, "%s:%u: unterminated string\n", input_name(), lineno);
          fail();
        }
        char c = *q;
        if (c == '"') {
          ++q;
          break;
        }
        if (c != '\\') {
          kw.push_back(c);
          // Each literally written character and each named escape sets _charset_dependent; octal
          // and hex escapes leave it unchanged.
          _charset_dependent = true;
          ++q;
          continue;
        }
        ++q;
        if (q >= end) {
          std::fprintf(stderr, "%s:%u: unterminated string\n", input_name(), lineno);
          fail();
        }
        char e = *q;
        switch (e) {
          case '"': case '\'': case '\\':
            kw.push_back(e); _charset_dependent = true; ++q; break;
          case 'a': kw.push_back(7); _charset_dependent = true; ++q; break;
          case 'b': kw.push_back(8); _charset_dependent = true; ++q; break;
          case 'f': kw.push_back(12); _charset_dependent = true; ++q; break;
          case 'n': kw.push_back(10); _charset_dependent = true; ++q; break;
          case 'r': kw.push_back(13); _charset_dependent = true; ++q; break;
          case 't': kw.push_back(9); _charset_dependent = true; ++q; break;
          case 'v': kw.push_back(11); _charset_dependent = true; ++q; break;
          case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
            int v = 0;
            // At most three octal digits are read: "\101" gives 65; "\400" gives 256, which is
            // warned about and stored as 0.
            for (int n = 0; n < 3 && q < line_end && *q >= '0' && *q <= '7'; ++n) v = v * 8 + (*q++ - '0');
            if (v > 255) std::fprintf(stderr, "%s:%u: octal escape out of range\n", input_name(), lineno);
            kw.push_back(static_cast<char>(v & 0xff));
            break;
          }
          case 'x': {
            ++q;
            unsigned int v = 0;
            int digits = 0;
            bool too_big = false;
            // Any number of hex digits is read: "\x41" gives 65, "\x141" gives 321, warned about
            // and stored as 0x41; "\x" with no digits stores 0.
            for (int d; q < line_end && (d = hex_value(*q)) >= 0; ++q, ++digits) {
              v = v * 16 + static_cast<unsigned int>(d);  // wraps, keeping the low bits exact
              if (v > 255) too_big = true;
            }
            if (digits == 0)
              std::fprintf(stderr, "%s:%u: hexadecimal escape without any hex digits\n", input_name(), lineno);
            else if (too_big)
              std::fprintf(stderr, "%s:%u: hexadecimal escape out of range\n", input_name(), lineno);
            kw.push_back(static_cast<char>(v & 0xff));
            break;
          }
          default:
            std::fprintf(stderr, "%s:%u: invalid escape sequence in string\n", input_name(), lineno);
            fail();
        }
      }
      // After the closing quote only a delimiter or the line end may follow; attributes start
      // after that delimiter.
      if (q < line_end && std::strchr(delimiters, *q) == nullptr) {
        std::fprintf(stderr, "%s:%u: string not followed by delimiter\n", input_name(), lineno);
        fail();
      }
      rest = q < line_end ? q + 1 : nullptr;
      _texts.push_back(std::move(kw));
      // The decoded text lives in _texts, a deque, whose push_back leaves earlier strings in
      // place, so this pointer stays valid.
      text = _texts.back().data();
      length = static_cast<int>(_texts.back().size());
    } else {
      const char* q = p;
      while (q < line_end && std::strchr(delimiters, *q) == nullptr) ++q;
      text = p;
      length = static_cast<int>(q - p);
      rest = q < line_end ? q + 1 : nullptr;
      if (length > 0) _charset_dependent = true;
    }
    const char* attributes = empty_attributes;
    // Attributes are kept only with TYPE set and a delimiter present; the copy ends at the line
    // end and is NUL terminated. Otherwise every keyword shares empty_attributes.
    if (keep_attributes && rest) {
      _texts.emplace_back(rest, line_end);
      attributes = _texts.back().c_str();
    }
    KeywordExt* kw = _factory->create_keyword(text, length, attributes, lineno);
    *tail = _nodes.make(kw);
    tail = &(*tail)->_next;
    p = next;
  }
  if (_head == nullptr) {
    std::fprintf(stderr, "%s: No keywords in input file!\n", input_name());
    fail();
  }
}

void Input_Reader::read() {
  read_all();
  const char* start = _input_start;
  const char* end = _input_end;

  // The first two lines that start with "%%" split the input into its sections.
  const char* sep[2] = {nullptr, nullptr};
  unsigned int sep_line[2] = {0, 0};
  int separators = 0;
  bool directive_before = false;
  unsigned int lineno = 1;
  for (const char* p = start; p < end; ++lineno) {
    // "%%" is recognized at any line start, including inside a %{ %} block; scanning stops at the
    // second one or at a last line without a newline.
    if (p[0] == '%' && p + 1 < end && p[1] == '%') {
      sep[separators] = p;
      sep_line[separators] = lineno;
      if (++separators == 2) break;
    } else if (p[0] == '%' && separators == 0) {
      directive_before = true;
    }
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (!nl) break;
    p = nl + 1;
  }

  auto line_after = [end](const char* p) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    return nl ? nl + 1 : end;
  };
  auto check_separator_junk = [&](const char* s, unsigned int line) {
    for (const char* q = s + 2; q < end && *q != '\n'; ++q) {
      if (!is_blank(*q)) {
        std::fprintf(stderr, "%s:%u: warning: junk after %%%% is ignored\n", input_name(), line);
        break;
      }
    }
  };

  const char* kw_start = start;
  const char* kw_end = end;
  unsigned int kw_line = 1;
  // Two separators always mean declarations, keywords and trailing code. With one, it ends
  // declarations only if TYPE is already set or a '%' line came before it: the lines "%enum",
  // "%%", "foo" give declarations and keyword foo, while "foo", "%%", "code" without TYPE give
  // keyword foo and trailing code.
  bool has_declarations = separators == 2 || (separators == 1 && (options.is_set(TYPE) || directive_before));
  if (has_declarations) {
    kw_start = line_after(sep[0]);
    kw_line = sep_line[0] + 1;
    if (separators == 2) {
      kw_end = sep[1];
      // Trailing code starts right after the "%%" characters, so the rest of that separator line
      // belongs to it; its line number is the separator's.
      _trailing_code = sep[1] + 2;
      _trailing_code_end = end;
      _trailing_code_lineno = sep_line[1];
    }
    parse_declarations(start, sep[0]);
    check_separator_junk(sep[0], sep_line[0]);
  } else {
    if (separators == 1) {
      kw_end = sep[0];
      _trailing_code = sep[0] + 2;
      _trailing_code_end = end;
      _trailing_code_lineno = sep_line[0];
    }
    // With TYPE but no declarations section this always fails with the missing struct declaration
    // error.
    if (options.is_set(TYPE)) make_struct_decl(std::string(), {});
  }
  parse_keywords(kw_start, kw_end, kw_line);
}

}  // namespace kwhash
