// Translator of model sources ("cfunc.mod"): copies the C text and replaces every access
// macro by its expression on mif_private, checking names, subscripts and directions
// against the model's interface table.

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "modgen.h"

namespace {

// FORM_NONE takes no arguments; FORM_SUB takes one subscript expression; FORM_NAME takes a bare
// name; FORM_ARG takes a name with an optional subscript; FORM_TWO takes two such arguments.
enum macro_form { FORM_NONE, FORM_SUB, FORM_NAME, FORM_ARG, FORM_TWO };
enum macro_target { TARGET_NONE, TARGET_PORT, TARGET_PARAM, TARGET_STATIC };
enum macro_dir { DIR_ANY, DIR_IN, DIR_OUT };

// expansion is a printf format whose arguments depend on the form. FORM_SUB takes a string;
// FORM_NAME takes an int index; FORM_ARG takes an int and a string; FORM_TWO takes int, string,
// int, string. value_suffix adds ".<letter>value", tail is written last, and dir1/dir2 are the
// directions required of the port arguments.
struct macro_def {
  const char* name;
  macro_form form;
  macro_target target;
  const char* expansion;
  bool value_suffix;
  const char* tail;
  macro_dir dir1, dir2;
};

// Built from mod_macros.def; a macro's position in this array is the index stored in
// translator::macro.
constexpr macro_def k_macros[] = {
#define MOD_MACRO(name, form, target, expansion, suffix, tail, d1, d2) \
  {#name, FORM_##form, TARGET_##target, expansion, suffix != 0, tail, DIR_##d1, DIR_##d2},
#include "mod_macros.def"
#undef MOD_MACRO
};

constexpr std::size_t k_max_subscript = 3000;
constexpr int k_max_depth = 5000;  // nesting beyond this exhausts the parser's stack

enum mod_token { MT_EOF, MT_MACRO, MT_WORD, MT_LPAREN, MT_RPAREN, MT_LBRACK, MT_RBRACK, MT_COMMA, MT_CHAR };

// text holds the whole source, and pos is the next unread offset. where tracks the current token's
// text and line for parse errors. errors counts the errors that do not stop parsing.
struct translator {
  std::string text;
  std::size_t pos = 0;
  FILE* out = nullptr;
  const ifs_table* table = nullptr;
  mg_parse_pos where;
  int tok = MT_EOF;
  int macro = -1;  // index into k_macros for MT_MACRO
  int errors = 0;
  int depth = 0;
};

struct parse_failed {};

bool is_ident_start(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident_char(int c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

// Copies source text unchanged to the output and counts its newlines, so the line number stays
// right.
void echo(translator& t, std::size_t from, std::size_t to) {
  std::fwrite(t.text.data() + from, 1, to - from, t.out);
  for (std::size_t i = from; i < to; ++i) t.where.line += t.text[i] == '\n';
}

// Reads the next token, copying blanks, line breaks and comments to the output on the way.
void advance(translator& t) {
  const std::string& s = t.text;
  for (;;) {
    if (t.pos >= s.size()) {
      t.tok = MT_EOF;
      t.where.token.clear();
      return;
    }
    const std::size_t start = t.pos;
    const char c = s[start];
    if (c == ' ' || c == '\t' || c == '\n') {
      echo(t, start, start + 1);
      t.pos = start + 1;
      continue;
    }
    if (c == '/' && start + 1 < s.size() && (s[start + 1] == '*' || s[start + 1] == '/')) {
      std::size_t end;
      if (s[start + 1] == '*') {
        const std::size_t close = s.find("*/", start + 2);
        end = close == std::string::npos ? s.size() : close + 2;
      } else {
        const std::size_t nl = s.find('\n', start + 2);
        end = nl == std::string::npos ? s.size() : nl + 1;
      }
      echo(t, start, end);
      t.pos = end;
      continue;
    }
    std::size_t end = start + 1;
    if (is_ident_start(static_cast<unsigned char>(c))) {
      while (end < s.size() && is_ident_char(static_cast<unsigned char>(s[end]))) ++end;
      t.tok = MT_WORD;
      const std::size_t len = end - start;
      for (std::size_t m = 0; m < std::size(k_macros); ++m) {
        if (std::strlen(k_macros[m].name) == len && s.compare(start, len, k_macros[m].name) == 0) {
          t.tok = MT_MACRO;
          t.macro = static_cast<int>(m);
          break;
        }
      }
    } else if (c == '"') {
      while (end < s.size() && s[end] != '"') end += s[end] == '\\' && end + 1 < s.size() ? 2 : 1;
      if (end < s.size()) ++end;
      if (end > s.size()) end = s.size();
      t.tok = MT_WORD;
    } else {
      switch (c) {
        case '(': t.tok = MT_LPAREN; break;
        case ')': t.tok = MT_RPAREN; break;
        case '[': t.tok = MT_LBRACK; break;
        case ']': t.tok = MT_RBRACK; break;
        case ',': t.tok = MT_COMMA; break;
        default: t.tok = MT_CHAR; break;
      }
    }
    t.where.token.assign(s, start, end - start);
    // Counts newlines inside the token, such as those in a multi-line string.
    for (std::size_t i = start; i < end; ++i) t.where.line += s[i] == '\n';
    t.pos = end;
    return;
  }
}

// Stops the whole translation: the exception is caught in translate_mod.
[[noreturn]] void fail(const char* message) {
  report_parse_error(message);
  throw parse_failed{};
}

// Records an error and lets parsing continue; the output is still deleted at the end.
void counted(translator& t, const char* message) {
  report_parse_error(message);
  ++t.errors;
}

void expect(translator& t, int tok) {
  if (t.tok != tok) fail("syntax error");
  advance(t);
}

// Each caller lowers depth again after the matching close, so depth counts only the currently open
// brackets.
void enter(translator& t) {
  if (++t.depth > k_max_depth) fail("memory exhausted");
}

void append_subscript(std::string& sub, const std::string& piece) {
  if (sub.size() + piece.size() > k_max_subscript) {
    report_parse_error("Buffer overflow - try reducing the complexity of CM-macro array subscripts");
    mg_exit(1);
  }
  sub += piece;
}

// Reads a subscript up to (not including) the token CLOSE.
void parse_subscript(translator& t, int close, std::string& sub) {
  for (;;) {
    switch (t.tok) {
      case MT_WORD:
      case MT_CHAR:
      case MT_COMMA:
        append_subscript(sub, t.where.token);
        advance(t);
        break;
      case MT_LPAREN:
      case MT_LBRACK: {
        const int inner_close = t.tok == MT_LPAREN ? MT_RPAREN : MT_RBRACK;
        enter(t);
        append_subscript(sub, t.where.token);
        advance(t);
        parse_subscript(t, inner_close, sub);
        append_subscript(sub, t.where.token);
        advance(t);
        --t.depth;
        break;
      }
      default:
        if (t.tok == close) return;
        fail("syntax error");
    }
  }
}

struct macro_arg {
  std::string name;
  bool has_subscript = false;
  std::string subscript;
  int index = -1;  // -1 when the name was not found
};

// The name must be a plain word; a macro name here is a syntax error. A subscript is read only for
// forms that allow one.
void parse_arg(translator& t, macro_arg& a, bool subscriptable) {
  if (t.tok != MT_WORD) fail("syntax error");
  a.name = t.where.token;
  advance(t);
  if (subscriptable && t.tok == MT_LBRACK) {
    advance(t);
    a.has_subscript = true;
    parse_subscript(t, MT_RBRACK, a.subscript);
    expect(t, MT_RBRACK);
  }
}

const char* target_word(macro_target target) {
  return target == TARGET_PORT ? "port" : target == TARGET_PARAM ? "parameter" : "static variable";
}

// Matches names without regard to case and takes the first match. An unknown name counts an error
// and leaves index at -1.
void lookup(translator& t, macro_target target, macro_arg& a) {
  const ifs_table& tb = *t.table;
  int n = target == TARGET_PORT ? tb.num_conn : target == TARGET_PARAM ? tb.num_param : tb.num_inst_var;
  for (int i = 0; i < n; ++i) {
    const std::string& name = target == TARGET_PORT    ? tb.conn[i].name
                              : target == TARGET_PARAM ? tb.param[i].name
                                                       : tb.inst_var[i].name;
    if (strcasecmp(name.c_str(), a.name.c_str()) == 0) {
      a.index = i;
      return;
    }
  }
  char msg[256];
  std::snprintf(msg, sizeof msg, "No %s named '%.200s'", target_word(target), a.name.c_str());
  counted(t, msg);
}

// With required_rule false, an array may appear without a subscript; a subscript on a non-array is
// always an error.
void check_subscript(translator& t, const char* what, bool is_array, const macro_arg& a, bool required_rule) {
  char msg[256];
  if (is_array && !a.has_subscript && required_rule) {
    std::snprintf(msg, sizeof msg, "%s `%.200s' is an array - subscript required", what, a.name.c_str());
    counted(t, msg);
  } else if (!is_array && a.has_subscript) {
    std::snprintf(msg, sizeof msg, "%s `%.200s' is not an array - subscript prohibited", what, a.name.c_str());
    counted(t, msg);
  }
}

void check_port(translator& t, const macro_def& m, const macro_arg& a, macro_dir dir) {
  if (a.index < 0) return;
  const conn_info& c = t.table->conn[a.index];
  check_subscript(t, "Port", c.is_array, a, true);
  // An INOUT port satisfies both IN and OUT.
  if (dir == DIR_ANY || c.direction == MG_DIR_INOUT) return;
  const int want = dir == DIR_IN ? MG_DIR_IN : MG_DIR_OUT;
  if (c.direction != want) {
    char msg[256];
    std::snprintf(msg, sizeof msg, "Direction of port `%.100s' in %s() is not %s or INOUT", c.name.c_str(),
                  m.name, dir == DIR_IN ? "IN" : "OUT");
    counted(t, msg);
  }
}

// For parameters and static variables, the type value indexes "bircsp". A port whose first allowed
// type is digital or user-defined gets 'p', and other ports get 'r'. An unknown name or a type out
// of range also gives 'r'.
char value_letter(const translator& t, const macro_def& m, int index) {
  static const char letters[] = "bircsp";
  if (index < 0) return 'r';
  if (m.target == TARGET_PORT) {
    const conn_info& c = t.table->conn[index];
    if (c.num_allowed_types() > 0 && (c.allowed_type[0] == MG_PORT_D || c.allowed_type[0] == MG_PORT_USER))
      return 'p';
    return 'r';
  }
  const int type = m.target == TARGET_PARAM ? t.table->param[index].type : t.table->inst_var[index].type;
  return type >= 0 && type <= MODGEN_POINTER ? letters[type] : 'r';
}

// A missing or empty subscript is printed as "0".
const char* shown(const macro_arg& a) {
  return a.has_subscript && !a.subscript.empty() ? a.subscript.c_str() : "0";
}

// Called with the macro name as the current token. The expansion is written while ')' is still
// current, so whitespace after the call is echoed after the expansion and the output keeps the
// source order.
void macro_call(translator& t) {
  const macro_def& m = k_macros[t.macro];
  if (m.form == FORM_NONE) {
    std::fputs(m.expansion, t.out);
    advance(t);
    return;
  }
  advance(t);
  macro_arg a, b;
  switch (m.form) {
    case FORM_NONE:
      return;
    case FORM_SUB: {
      expect(t, MT_LPAREN);
      parse_subscript(t, MT_RPAREN, a.subscript);
      a.has_subscript = true;
      // The closing parenthesis is the last token of the call: expand before reading on.
      if (t.tok != MT_RPAREN) fail("syntax error");
      std::fprintf(t.out, m.expansion, shown(a));
      advance(t);
      return;
    }
    case FORM_NAME:
    case FORM_ARG:
      expect(t, MT_LPAREN);
      parse_arg(t, a, m.form == FORM_ARG);
      if (t.tok != MT_RPAREN) fail("syntax error");
      break;
    case FORM_TWO:
      expect(t, MT_LPAREN);
      parse_arg(t, a, true);
      expect(t, MT_COMMA);
      parse_arg(t, b, true);
      if (t.tok != MT_RPAREN) fail("syntax error");
      break;
  }
  lookup(t, m.target, a);
  if (m.form == FORM_TWO) lookup(t, m.target, b);
  bool suffix = m.value_suffix;
  // FORM_NAME macros skip the subscript and direction checks.
  if (m.form != FORM_NAME) {
    if (m.target == TARGET_PORT) {
      check_port(t, m, a, m.dir1);
      if (m.form == FORM_TWO) check_port(t, m, b, m.dir2);
    } else if (m.target == TARGET_PARAM && a.index >= 0) {
      check_subscript(t, "Parameter", t.table->param[a.index].is_array, a, true);
    } else if (m.target == TARGET_STATIC && a.index >= 0) {
      const bool is_array = t.table->inst_var[a.index].is_array;
      check_subscript(t, "Static Variable", is_array, a, false);
      // A whole static array, used without a subscript, gets no value suffix.
      if (is_array && !a.has_subscript) suffix = false;
    }
  }
  // An unknown name prints index 0 so the format still gets an int; that output is deleted anyway
  // because errors is above zero.
  const int ia = a.index < 0 ? 0 : a.index, ib = b.index < 0 ? 0 : b.index;
  switch (m.form) {
    case FORM_NAME: std::fprintf(t.out, m.expansion, ia); break;
    case FORM_ARG: std::fprintf(t.out, m.expansion, ia, shown(a)); break;
    default: std::fprintf(t.out, m.expansion, ia, shown(a), ib, shown(b)); break;
  }
  if (suffix) std::fprintf(t.out, ".%cvalue", value_letter(t, m, a.index));
  std::fputs(m.tail, t.out);
  advance(t);  // the closing parenthesis
}

void parse_items(translator& t, int close);

// Tokens other than macros and brackets are copied as they are. A bracket must close with its own
// kind, and its contents are parsed recursively.
void item(translator& t) {
  switch (t.tok) {
    case MT_MACRO: macro_call(t); return;
    case MT_LPAREN:
    case MT_LBRACK: {
      const int close = t.tok == MT_LPAREN ? MT_RPAREN : MT_RBRACK;
      enter(t);
      std::fputs(t.where.token.c_str(), t.out);
      advance(t);
      parse_items(t, close);
      std::fputs(t.where.token.c_str(), t.out);
      --t.depth;
      advance(t);
      return;
    }
    default:
      std::fputs(t.where.token.c_str(), t.out);
      advance(t);
      return;
  }
}

// Items up to the token CLOSE (MT_EOF at the top level).
void parse_items(translator& t, int close) {
  for (;;) {
    if (t.tok == close) return;
    switch (t.tok) {
      case MT_EOF: fail("syntax error");
      case MT_RPAREN: fail("Unmatched )");
      case MT_RBRACK: fail("Unmatched ]");
      default: item(t);
    }
  }
}

// "cfunc.mod" becomes "cfunc.c", and "cfunc" becomes "cfunc.c".
std::string output_name(const std::string& source) {
  const std::size_t dot = source.rfind('.');
  return (dot == std::string::npos ? source : source.substr(0, dot)) + ".c";
}

}  // namespace

// Returns 0 on success and 1 on any error. The steps are: read ifspec.ifs, load the whole source,
// open the output, write the header lines, then parse. If parsing or closing fails, the output
// file is removed.
int translate_mod(const std::string& source_name) {
  ifs_table table;
  if (read_ifs("ifspec.ifs", false, &table) != 0) return 1;
  const std::string src_path = build_path(source_name, "r");
  FILE* in = std::fopen(src_path.c_str(), "rb");
  if (!in) {
    print_error("ERROR - Unable to open mod file \"%s\": %s", src_path.c_str(), std::strerror(errno));
    return 1;
  }
  translator t;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) t.text.append(buf, n);
  std::fclose(in);

  const std::string out_path = build_path(output_name(source_name), "w");
  t.out = std::fopen(out_path.c_str(), "w");
  if (!t.out) {
    print_error("ERROR - Could not open output .c file\"%s\": %s", out_path.c_str(), std::strerror(errno));
    return 1;
  }
  std::fprintf(t.out, "#include \"corvane/cm.h\"\n");
  std::fprintf(t.out, "extern void %s(Mif_Private_t *);\n", table.function_name.c_str());
  t.table = &table;
  t.where.path = src_path;
  t.where.line = 1;
  // where lives in this stack frame, so it is cleared right after parsing, on both the success and
  // the failure path.
  mg_set_parse_pos(&t.where);
  bool ok = true;
  try {
    advance(t);
    parse_items(t, MT_EOF);
  } catch (const parse_failed&) {
    ok = false;
  }
  mg_set_parse_pos(nullptr);
  if (!ok || t.errors > 0) {
    print_error("Error parsing .mod file: \"%s\"", src_path.c_str());
    std::fclose(t.out);
    std::remove(out_path.c_str());
    return 1;
  }
  if (std::fclose(t.out) != 0) {
    print_error("Error closing output file \"%s\": %s", out_path.c_str(), std::strerror(errno));
    std::remove(out_path.c_str());
    return 1;
  }
  free_ifs_table(&table);
  return 0;
}
