// The qvx file parser: header directives, statements and the footer. Each statement is
// handed to its builder as soon as it has been read.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "arith.h"
#include "compile.h"
#include "concat.h"
#include "entry.h"
#include "event_fun.h"
#include "lexer.h"
#include "delay.h"
#include "dff.h"
#include "island.h"
#include "part.h"
#include "udp.h"
#include "logic.h"
#include "resolv.h"
#include "vpi/vpi_array.h"
#include "vpi/vpi_priv.h"

namespace {

// Thrown by fail() after it records the line. compile_design catches it and reports one syntax
// error for the whole file.
struct syntax_error {};

// Parses by recursive descent with one token of lookahead in tok_. Each expect_ helper checks the
// current token's kind, returns its value and advances, and any mismatch throws syntax_error
// through fail().
class qvx_parser {
 public:
  // Reads the first token at once, so tok_ already holds the lookahead when parse_file starts.
  explicit qvx_parser(std::string text) : lex_(std::move(text)) { advance(); }
  void parse_file();

 private:
  void advance() { tok_ = lex_.next(); }
  [[noreturn]] void fail() {
    // Records the failing token's line in yyline so the error report points at it.
    yyline = tok_.line;
    throw syntax_error();
  }
  // A single-character token such as ';', ',', '<' or '-' counts only when it is exactly c.
  bool is_char(char c) const { return tok_.kind == qvx_token::CHAR && tok_.ch == c; }
  bool is_kw(const char* k) const { return tok_.kind == qvx_token::KEYWORD && tok_.text == k; }
  void expect_char(char c) {
    if (!is_char(c)) fail();
    advance();
  }
  uint64_t expect_number() {
    if (tok_.kind != qvx_token::NUMBER) fail();
    uint64_t v = tok_.number;
    advance();
    return v;
  }
  long expect_signed() {
    bool neg = false;
    if (is_char('-')) {
      neg = true;
      advance();
    }
    uint64_t n = expect_number();
    // Magnitudes above INT64_MAX fail, so the most negative value that can be written is
    // -(2^63-1).
    if (n > uint64_t(INT64_MAX)) fail();
    long v = long(n);
    return neg ? -v : v;
  }
  // A vector range of a variable or net: both ends fit an int and the width is one the
  // run time makes.
  static bool range_ok(long msb, long lsb) {
    if (msb < INT32_MIN || msb > INT32_MAX || lsb < INT32_MIN || lsb > INT32_MAX) return false;
    // Either order of the ends gives the same width: msb 7, lsb 0 and msb 0, lsb 7 both give 8.
    long wid = (msb >= lsb ? msb - lsb : lsb - msb) + 1;
    return wid <= long(QVX_MAX_WIDTH);
  }
  std::string expect_string() {
    if (tok_.kind != qvx_token::STRING) fail();
    std::string s = tok_.text;
    advance();
    return s;
  }
  std::string expect_symbol() {
    if (tok_.kind != qvx_token::SYMBOL) fail();
    std::string s = tok_.text;
    advance();
    return s;
  }
  bool opt_local() {
    // A leading '*' marks the item as local, and it is consumed only when present.
    if (is_char('*')) {
      advance();
      return true;
    }
    return false;
  }
  std::vector<std::string> input_list();
  std::vector<std::string> symbol_list();
  void skip_statement();

  void header_line();
  void footer();
  void statement();
  void labeled_statement(const std::string& label);
  void code_line(const std::string* label);
  void vpi_call_line(const std::string* label);
  void file_line(const std::string* label);
  void call_args(std::vector<vpiHandle>& args, std::vector<std::string>& pending);
  void var_statement(const std::string& label, const std::string& kw);
  void array_statement(const std::string& label, const std::string& kw);
  void net_statement(const std::string& label, const std::string& kw);
  void param_statement(const std::string& label, const std::string& kw);
  void event_statement(const std::string& label, const std::string& kw);
  void scope_statement(const std::string& label);
  void functor_statement(const std::string& label);
  void delay_statement(const std::string& label);
  void dff_statement(const std::string& label, const std::string& kw);
  void part_statement(const std::string& label, const std::string& kw);
  void bits_statement(const std::string& label, const std::string& kw);
  // A width, count or offset: at most the widest vector (larger numbers stand for "too wide").
  unsigned expect_width() {
    uint64_t n = expect_number();
    // A value such as 2^40 becomes QVX_MAX_WIDTH+1 rather than being truncated, so the range
    // checks in callers such as part_statement catch it.
    return n > QVX_MAX_WIDTH ? QVX_MAX_WIDTH + 1 : unsigned(n);
  }

  qvx_lexer lex_;
  qvx_token tok_;
};

// Reads comma-separated inputs where a slot may be empty. A position without a symbol adds an
// empty string, so "a,,b" gives {"a","","b"}, and a list with nothing in it gives one empty entry.
std::vector<std::string> qvx_parser::input_list() {
  std::vector<std::string> v;
  for (;;) {
    if (tok_.kind == qvx_token::SYMBOL) {
      v.push_back(tok_.text);
      advance();
    } else {
      v.emplace_back();
    }
    if (!is_char(',')) break;
    advance();
  }
  return v;
}

std::vector<std::string> qvx_parser::symbol_list() {
  std::vector<std::string> v;
  // Needs at least one symbol, and no slot may be empty.
  v.push_back(expect_symbol());
  while (is_char(',')) {
    advance();
    v.push_back(expect_symbol());
  }
  return v;
}

void qvx_parser::skip_statement() {
  while (tok_.kind != qvx_token::END && !is_char(';')) advance();
  if (is_char(';')) advance();
}

void qvx_parser::parse_file() {
  bool any_statement = false;
  // Header lines and statements may interleave. The ":file_names" header starts the footer, after
  // which only the end of input may follow.
  while (tok_.kind != qvx_token::END) {
    if (tok_.kind == qvx_token::HEADER) {
      if (tok_.text == ":file_names") {
        footer();
        break;
      }
      header_line();
      continue;
    }
    statement();
    any_statement = true;
  }
  // Tokens left after the footer, or an input without a single statement, is a syntax error.
  if (tok_.kind != qvx_token::END || !any_statement) fail();
}

void qvx_parser::header_line() {
  // Header directives report against their own line, as statements do.
  yyline = tok_.line;
  std::string kw = tok_.text;
  advance();
  if (kw == ":qbl_version") {
    std::string v = expect_string();
    // A second string after the first is optional, and verify_version gets null when it is absent.
    if (tok_.kind == qvx_token::STRING) {
      std::string t = expect_string();
      expect_char(';');
      verify_version(v, &t);
    } else {
      expect_char(';');
      verify_version(v, nullptr);
    }
  } else if (kw == ":qbl_delay_selection") {
    std::string v = expect_string();
    expect_char(';');
    set_delay_selection(v);
  } else if (kw == ":vpi_module") {
    std::string v = expect_string();
    expect_char(';');
    vpip_load_module(v.c_str());
  } else if (kw == ":vpi_time_precision") {
    bool neg = false;
    // A '+' or '-' sign token is required before the precision number.
    if (is_char('-'))
      neg = true;
    else if (!is_char('+'))
      fail();
    advance();
    long n = long(expect_number());
    expect_char(';');
    vpip_set_time_precision(int(neg ? -n : n));
  } else {
    fail();
  }
}

void qvx_parser::footer() {
  // Skips the ":file_names" header, reads the count, then reads strings, each ended by ';', until
  // the next token is not a string. At least one name is read whatever the count says.
  advance();
  uint64_t n = expect_number();
  expect_char(';');
  // The count only sizes the reservation, and a large count reserves nothing. The names actually
  // listed decide how many are appended.
  if (n < 100000) file_names.reserve(file_names.size() + n);
  do {
    file_names.push_back(expect_string());
    expect_char(';');
  } while (tok_.kind == qvx_token::STRING);
}

void qvx_parser::statement() {
  // Builders report against the line where the statement begins.
  yyline = tok_.line;
  // An unlabeled line is an instruction, a bare ';', or a keyword statement. A label leads to the
  // labeled forms.
  switch (tok_.kind) {
    case qvx_token::LABEL: {
      std::string label = tok_.text;
      advance();
      labeled_statement(label);
      return;
    }
    case qvx_token::INSTR: code_line(nullptr); return;
    case qvx_token::CHAR:
      if (is_char(';')) {
        advance();
        return;
      }
      // fail() never returns, so this case does not fall through into KEYWORD.
      fail();
    case qvx_token::KEYWORD: break;
    default: fail();
  }
  std::string kw = tok_.text;
  if (kw == "%vpi_call" || kw == "%vpi_call/w" || kw == "%vpi_call/i" || kw == "%vpi_func" || kw == "%vpi_func/r" ||
      kw == "%vpi_func/s") {
    vpi_call_line(nullptr);
  } else if (kw == "%file_line") {
    file_line(nullptr);
  } else if (kw == ".scope") {
    advance();
    std::string s = expect_symbol();
    expect_char(';');
    compile_scope_recall(const_cast<char*>(s.c_str()));
  } else if (kw == ".timescale") {
    advance();
    // Both timescale values are signed, for example "-9 -12".
    long u = expect_signed();
    long p = expect_signed();
    expect_char(';');
    compile_timescale(u, p);
  } else if (kw == ".port_info") {
    advance();
    unsigned idx = unsigned(expect_number());
    int dir = 0;
    if (is_kw("/INPUT"))
      dir = vpiInput;
    else if (is_kw("/OUTPUT"))
      dir = vpiOutput;
    else if (is_kw("/INOUT"))
      dir = vpiInout;
    else if (is_kw("/MIXED"))
      dir = vpiMixedIO;
    else if (is_kw("/NODIR"))
      dir = vpiNoDirection;
    else
      fail();
    advance();
    uint64_t wid = expect_number();
    std::string name = expect_string();
    std::string net;
    if (tok_.kind == qvx_token::SYMBOL) net = expect_symbol();
    expect_char(';');
    // Every bit of a port is an object of its own.
    if (wid > 65536) {
      // The check is made on the full 64-bit width before it is narrowed to unsigned.
      compile_error_msg("sorry: ports wider than 65536 bits are not supported");
      return;
    }
    compile_port_info(idx, dir, unsigned(wid), name.c_str(), net.empty() ? nullptr : const_cast<char*>(net.c_str()));
  } else if (kw == ".tran" || kw == ".tranif0" || kw == ".tranif1" || kw == ".rtran" || kw == ".rtranif0" ||
             kw == ".rtranif1") {
    advance();
    std::string island = expect_symbol();
    expect_char(',');
    std::string a = expect_symbol();
    std::string b = expect_symbol();
    // Every "if" form carries an enable symbol after a second comma. A trailing '1' passes 1 and
    // every other form 0, and a leading ".r" sets the last flag.
    bool has_enable = kw.find("if") != std::string::npos;
    std::string enable;
    if (has_enable) {
      expect_char(',');
      enable = expect_symbol();
    }
    expect_char(';');
    compile_island_tranif(kw.back() == '1' ? 1 : 0, island, a, b, has_enable ? &enable : nullptr, kw[1] == 'r');
  } else if (kw == ".tranvp") {
    advance();
    // Reads three widths, then the island and the two terminal symbols.
    unsigned width = expect_width();
    unsigned part = expect_width();
    unsigned offset = expect_width();
    expect_char(',');
    std::string island = expect_symbol();
    expect_char(',');
    std::string a = expect_symbol();
    std::string b = expect_symbol();
    expect_char(';');
    compile_island_tranvp(island, a, b, width, part, offset);
  } else if (kw == ".thread") {
    advance();
    std::string start = expect_symbol();
    // An optional flag symbol may follow the start label after a comma.
    if (is_char(',')) {
      advance();
      std::string flag = expect_symbol();
      expect_char(';');
      compile_thread(start, &flag);
    } else {
      expect_char(';');
      compile_thread(start, nullptr);
    }
  } else {
    fail();
  }
}

void qvx_parser::labeled_statement(const std::string& label) {
  // A label followed by ';' alone defines a code label at this point.
  if (is_char(';')) {
    advance();
    compile_codelabel(label);
    return;
  }
  if (tok_.kind == qvx_token::INSTR) {
    code_line(&label);
    return;
  }
  if (tok_.kind != qvx_token::KEYWORD) fail();
  std::string kw = tok_.text;
  if (kw == "%vpi_call" || kw == "%vpi_call/w" || kw == "%vpi_call/i" || kw == "%vpi_func" || kw == "%vpi_func/r" ||
      kw == "%vpi_func/s") {
    vpi_call_line(&label);
  } else if (kw == "%file_line") {
    file_line(&label);
  } else if (kw.rfind(".var", 0) == 0) {
    var_statement(label, kw);
  } else if (kw.rfind(".array", 0) == 0) {
    array_statement(label, kw);
  } else if (kw.rfind(".net", 0) == 0) {
    net_statement(label, kw);
  } else if (kw.rfind(".param/", 0) == 0) {
    param_statement(label, kw);
  } else if (kw == ".event" || kw == ".event/or") {
    event_statement(label, kw);
  } else if (kw == ".scope") {
    scope_statement(label);
  } else if (kw == ".functor") {
    functor_statement(label);
  } else if (kw.rfind(".reduce/", 0) == 0) {
    advance();
    std::string input = expect_symbol();
    expect_char(';');
    // The text after ".reduce/" (8 characters) names the reduction.
    compile_reduce(label, kw.substr(8), input);
  } else if (kw == ".concat" || kw == ".concat8" || kw == ".repeat" || kw == ".extend/s" || kw == ".substitute") {
    bits_statement(label, kw);
  } else if (kw == ".part" || kw == ".part/pv" || kw == ".part/v" || kw == ".part/v.s") {
    part_statement(label, kw);
  } else if (kw.rfind(".arith/", 0) == 0 || kw.rfind(".cmp/", 0) == 0 || kw.rfind(".shift/", 0) == 0 ||
             kw.rfind(".cast/", 0) == 0 || kw == ".abs") {
    // ".cast/real" and ".abs" have no width; every other form has one before its operands.
    advance();
    unsigned width = 0;
    // The width is told apart from the first input by its token kind, so a number here is always
    // the width.
    if (tok_.kind == qvx_token::NUMBER) {
      width = expect_width();
      expect_char(',');
    }
    std::vector<std::string> inputs = input_list();
    expect_char(';');
    compile_arith(label, kw, width, inputs);
  } else if (kw == ".udp/comb" || kw == ".udp/c" || kw == ".udp/sequ" || kw == ".udp/s") {
    // Only the sequential forms read an initial value before the rows; the combinational ones pass
    // init as 2. At least one row string is required.
    bool sequential = kw == ".udp/sequ" || kw == ".udp/s";
    advance();
    std::string name = expect_string();
    expect_char(',');
    uint64_t inputs = expect_number();
    expect_char(',');
    uint64_t init = 2;
    if (sequential) {
      init = expect_number();
      expect_char(',');
    }
    std::vector<std::string> rows{expect_string()};
    while (is_char(',')) {
      advance();
      rows.push_back(expect_string());
    }
    expect_char(';');
    compile_udp_def(sequential, label, name, inputs, init, rows);
  } else if (kw == ".udp") {
    advance();
    std::string def = expect_symbol();
    expect_char(',');
    std::vector<std::string> inputs = symbol_list();
    expect_char(';');
    compile_udp_functor(label, def, inputs);
  } else if (kw == ".island") {
    advance();
    std::string kind = expect_symbol();
    expect_char(';');
    compile_island(label, kind);
  } else if (kw == ".port" || kw == ".import") {
    advance();
    std::string island = expect_symbol();
    expect_char(',');
    std::string source = expect_symbol();
    expect_char(';');
    // The same builder serves both forms; the last argument tells ".import" from ".port".
    compile_island_port(label, island, source, kw == ".import");
  } else if (kw == ".export") {
    advance();
    std::string island = expect_symbol();
    expect_char(';');
    compile_island_export(label, island);
  } else if (kw == ".latch") {
    advance();
    unsigned width = expect_width();
    std::string data = expect_symbol();
    expect_char(',');
    std::string enable = expect_symbol();
    expect_char(';');
    compile_latch(label, width, data, enable);
  } else if (kw.rfind(".dff/", 0) == 0) {
    dff_statement(label, kw);
  } else if (kw == ".delay") {
    delay_statement(label);
  } else if (kw == ".resolv") {
    advance();
    std::string type = expect_symbol();
    expect_char(',');
    std::vector<std::string> inputs = input_list();
    expect_char(';');
    compile_resolver(label, type, inputs);
  } else if (kw[0] == '.') {
    // Any other dot keyword is reported as unsupported and skipped, so the statements after it are
    // still parsed. Anything else is a syntax error.
    std::string msg = "sorry: the statement " + kw + " is not supported by this run time";
    compile_error_msg(msg.c_str());
    skip_statement();
  } else {
    fail();
  }
}

void qvx_parser::code_line(const std::string* label) {
  std::string mnem = tok_.text;
  advance();
  std::vector<comp_operand_s> ops;
  // Operands form a comma list of numbers, symbols or strings, and the line may have none.
  if (!is_char(';')) {
    for (;;) {
      comp_operand_s o;
      if (tok_.kind == qvx_token::NUMBER) {
        o.kind = comp_operand_s::NUMBER;
        o.numb = tok_.number;
      } else if (tok_.kind == qvx_token::SYMBOL) {
        o.kind = comp_operand_s::SYMBOL;
        o.text = tok_.text;
      } else if (tok_.kind == qvx_token::STRING) {
        o.kind = comp_operand_s::STRING;
        o.text = tok_.text;
      } else {
        fail();
      }
      advance();
      ops.push_back(std::move(o));
      if (!is_char(',')) break;
      advance();
    }
  }
  expect_char(';');
  // The whole line is consumed before the count is checked, so a line with more than three
  // operands is reported and dropped without stopping the parse.
  if (ops.size() > 3) {
    compile_error_msg("too many operands");
    return;
  }
  compile_code(label, mnem, ops);
}

void qvx_parser::file_line(const std::string* label) {
  advance();
  long fidx = long(expect_number());
  long line = long(expect_number());
  // The third item is either a description string or the number 0. Any other number is reported as
  // an error, not as a syntax error.
  if (tok_.kind == qvx_token::STRING) {
    std::string d = expect_string();
    expect_char(';');
    compile_file_line(label, fidx, line, &d);
  } else {
    uint64_t z = expect_number();
    expect_char(';');
    if (z != 0) {
      compile_error_msg("the third %file_line number must be 0");
      return;
    }
    compile_file_line(label, fidx, line, nullptr);
  }
}

// Each argument follows a comma. args and pending stay parallel: a symbol gets a null handle and
// its name in pending, and every other argument gets a handle and an empty name.
void qvx_parser::call_args(std::vector<vpiHandle>& args, std::vector<std::string>& pending) {
  while (is_char(',')) {
    advance();
    if (tok_.kind == qvx_token::STRING) {
      // The string constant receives its own new[] copy of the text, including its NUL.
      char* text = new char[tok_.text.size() + 1];
      memcpy(text, tok_.text.c_str(), tok_.text.size() + 1);
      args.push_back(vpip_make_string_const(text, true));
      pending.emplace_back();
      advance();
    } else if (tok_.kind == qvx_token::VECTOR) {
      args.push_back(vpip_make_binary_const(tok_.width, tok_.text.c_str()));
      pending.emplace_back();
      advance();
    } else if (tok_.kind == qvx_token::SYMBOL) {
      args.push_back(nullptr);
      pending.push_back(tok_.text);
      advance();
    } else if (is_kw("&A")) {
      advance();
      expect_char('<');
      std::string array = expect_symbol();
      expect_char(',');
      if (tok_.kind == qvx_token::NUMBER) {
        uint64_t address = expect_number();
        // An address past 32 bits is reported and clamped to UINT32_MAX, so the argument still
        // gets a handle.
        if (address > UINT32_MAX) {
          compile_error_msg("the address of an array word is out of range");
          address = UINT32_MAX;
        }
        args.push_back(vpip_make_vthr_A(array, unsigned(address)));
      } else {
        args.push_back(vpip_make_vthr_A(array, expect_symbol()));
      }
      expect_char('>');
      pending.emplace_back();
    } else if (is_kw("&PV") || is_kw("&APV")) {
      compile_error_msg("sorry: array and part-select arguments are not supported");
      advance();
      // Skips the argument by counting '<' against '>', so nested brackets are passed over.
      // Reaching the end of input first is a syntax error, and a null constant takes the
      // argument's place.
      int depth = 0;
      do {
        if (tok_.kind == qvx_token::END) fail();
        if (is_char('<')) depth++;
        if (is_char('>')) depth--;
        advance();
      } while (depth > 0);
      args.push_back(vpip_make_null_const());
      pending.emplace_back();
    } else {
      fail();
    }
  }
}

void qvx_parser::vpi_call_line(const std::string* label) {
  std::string kw = tok_.text;
  advance();
  long fidx = long(expect_number());
  long line = long(expect_number());
  std::string name = expect_string();
  unsigned wid = 0;
  // Only the plain %vpi_func form reads a width; /r and /s pass 0.
  if (kw == "%vpi_func") wid = unsigned(expect_number());
  std::vector<vpiHandle> args;
  std::vector<std::string> pending;
  unsigned v = 0, r = 0, s = 0;
  try {
    call_args(args, pending);
    expect_char('{');
    v = unsigned(expect_number());
    r = unsigned(expect_number());
    s = unsigned(expect_number());
    expect_char('}');
    expect_char(';');
  } catch (const syntax_error&) {
    // The arguments made so far belong to no call.
    for (vpiHandle h : args) delete h;
    // Rethrows so compile_design still reports the syntax error.
    throw;
  }
  // The three task forms differ only in the two flags passed to compile_vpi_call. The function
  // forms pass the negated value format: vector, real or string.
  if (kw == "%vpi_call")
    compile_vpi_call(label, name, true, false, fidx, line, args, pending, v, r, s);
  else if (kw == "%vpi_call/w")
    compile_vpi_call(label, name, false, true, fidx, line, args, pending, v, r, s);
  else if (kw == "%vpi_call/i")
    compile_vpi_call(label, name, false, false, fidx, line, args, pending, v, r, s);
  else if (kw == "%vpi_func")
    compile_vpi_func_call(label, name, -vpiVectorVal, wid, fidx, line, args, pending, v, r, s);
  else if (kw == "%vpi_func/r")
    compile_vpi_func_call(label, name, -vpiRealVal, 0, fidx, line, args, pending, v, r, s);
  else
    compile_vpi_func_call(label, name, -vpiStringVal, 0, fidx, line, args, pending, v, r, s);
}

void qvx_parser::var_statement(const std::string& label, const std::string& kw) {
  advance();
  if (kw == ".var" || kw == ".var/s" || kw == ".var/i" || kw == ".var/2s" || kw == ".var/2u") {
    bool local = opt_local();
    std::string name = expect_string();
    expect_char(',');
    long msb = expect_signed();
    long lsb = expect_signed();
    expect_char(';');
    if (!range_ok(msb, lsb)) {
      compile_error_msg("the width of a variable is out of range");
      return;
    }
    // .var is an unsigned vpiReg, .var/s a signed vpiReg and .var/i a signed vpiIntegerVar.
    // .var/2s and .var/2u are vpiIntVar, and only /2s is signed.
    if (kw == ".var")
      compile_variable(label, name, int(msb), int(lsb), vpiReg, false, local);
    else if (kw == ".var/s")
      compile_variable(label, name, int(msb), int(lsb), vpiReg, true, local);
    else if (kw == ".var/i")
      compile_variable(label, name, int(msb), int(lsb), vpiIntegerVar, true, local);
    else
      compile_variable(label, name, int(msb), int(lsb), vpiIntVar, kw == ".var/2s", local);
  } else if (kw == ".var/real") {
    std::string name = expect_string();
    expect_char(',');
    // The range of a real variable is read and discarded.
    expect_signed();
    expect_signed();
    expect_char(';');
    compile_var_real(label, name);
  } else if (kw == ".var/str") {
    std::string name = expect_string();
    expect_char(';');
    compile_var_string(label, name);
  } else {
    std::string msg = "sorry: the statement " + kw + " is not supported by this run time";
    compile_error_msg(msg.c_str());
    skip_statement();
  }
}

void qvx_parser::array_statement(const std::string& label, const std::string& kw) {
  advance();
  if (kw == ".array" || kw == ".array/s" || kw == ".array/i") {
    std::string name = expect_string();
    expect_char(',');
    // A plain .array whose next token is a symbol aliases an existing array instead of declaring a
    // new one.
    if (kw == ".array" && tok_.kind == qvx_token::SYMBOL) {
      std::string mem = expect_symbol();
      expect_char(';');
      if (array_find(label)) {
        compile_error_msg("an array label is defined twice");
        return;
      }
      compile_array_alias(label, name, mem);
      return;
    }
    long left = expect_signed();
    long right = expect_signed();
    // A ';' right after the address range marks an array of nets. The statement is already
    // consumed, so only an error is reported.
    if (is_char(';')) {
      advance();
      compile_error_msg("sorry: arrays of nets are not supported by this run time");
      return;
    }
    expect_char(',');
    long msb = expect_signed();
    long lsb = expect_signed();
    expect_char(';');
    if (!range_ok(msb, lsb)) {
      compile_error_msg("the width of an array word is out of range");
      return;
    }
    // Every word is a cell of the store: the address range must fit an int and stay a
    // count the store can hold.
    if (!range_ok(left, left) || !range_ok(right, right) ||
        (left > right ? left - right : right - left) >= long(QVX_MAX_ARRAY_WORDS)) {
      // Reached when a bound is outside int or the span is too long. The difference is one less
      // than the word count, so at most QVX_MAX_ARRAY_WORDS words pass.
      compile_error_msg("the address range of an array is out of range");
      return;
    }
    // The duplicate-label check comes after every range check, so a rejected declaration never
    // reaches it.
    if (array_find(label)) {
      compile_error_msg("an array label is defined twice");
      return;
    }
    // The bounds are passed right first, then left. The last argument is 0 for .array, 1 for /s
    // and 2 for /i.
    compile_var_array(label, name, int(right), int(left), int(msb), int(lsb), kw == ".array" ? 0 : kw == ".array/s" ? 1 : 2);
  } else if (kw == ".array/port") {
    std::string array = expect_symbol();
    expect_char(',');
    // The port address is either a number below 2^32 or a symbol.
    if (tok_.kind == qvx_token::NUMBER) {
      uint64_t address = expect_number();
      expect_char(';');
      if (address > UINT32_MAX) {
        compile_error_msg("the address of an array port is out of range");
        return;
      }
      compile_array_port(label, array, unsigned(address));
    } else {
      std::string addr = expect_symbol();
      expect_char(';');
      compile_array_port(label, array, addr);
    }
  } else {
    std::string msg = "sorry: the statement " + kw + " is not supported by this run time";
    compile_error_msg(msg.c_str());
    skip_statement();
  }
}

void qvx_parser::net_statement(const std::string& label, const std::string& kw) {
  advance();
  // A symbol in place of the optional '*' and the name marks a net of an array, which is reported
  // and skipped.
  if (tok_.kind == qvx_token::SYMBOL) {
    compile_error_msg("sorry: nets of arrays are not supported by this run time");
    skip_statement();
    return;
  }
  bool local = opt_local();
  std::string name = expect_string();
  expect_char(',');
  long msb = expect_signed();
  long lsb = expect_signed();
  expect_char(',');
  std::vector<std::string> inputs = input_list();
  expect_char(';');
  if (!range_ok(msb, lsb)) {
    compile_error_msg("the width of a net is out of range");
    return;
  }
  if (kw == ".net/real") {
    compile_net_real(label, name, int(msb), int(lsb), local, inputs);
    return;
  }
  // Forms not named below build an unsigned vpiReg net. The net8 forms pass -vpiReg whatever their
  // suffix, and only the /s and /2s suffixes make a net signed.
  int type = vpiReg;
  bool sgn = false;
  if (kw == ".net/s") sgn = true;
  if (kw == ".net/2u") type = vpiIntVar;
  if (kw == ".net/2s") type = vpiIntVar, sgn = true;
  if (kw == ".net8" || kw == ".net8/2u") type = -vpiReg;
  if (kw == ".net8/s" || kw == ".net8/2s") type = -vpiReg, sgn = true;
  compile_net(label, name, int(msb), int(lsb), type, sgn, local, inputs);
}

void qvx_parser::param_statement(const std::string& label, const std::string& kw) {
  advance();
  std::string name = expect_string();
  // Any nonzero number marks the parameter as local.
  long local = long(expect_number());
  long fidx = long(expect_number());
  long line = long(expect_number());
  expect_char(',');
  if (kw == ".param/str") {
    std::string v = expect_string();
    expect_char(';');
    compile_param_string(label, name, v, local != 0, fidx, line);
  } else if (kw == ".param/l") {
    bool sgn = false;
    // A '+' before the value marks a logic parameter as signed.
    if (is_char('+')) {
      sgn = true;
      advance();
    }
    std::string v = expect_symbol();
    expect_char(';');
    compile_param_logic(label, name, v, sgn, local != 0, fidx, line);
  } else {
    // Every other .param/ form is taken as real.
    std::string v = expect_symbol();
    expect_char(';');
    compile_param_real(label, name, v, local != 0, fidx, line);
  }
}

void qvx_parser::event_statement(const std::string& label, const std::string& kw) {
  advance();
  if (kw == ".event/or") {
    std::vector<std::string> inputs = symbol_list();
    expect_char(';');
    compile_event(label, "", true, inputs);
    return;
  }
  // A bare string declares a named event; otherwise a type symbol and at least one input follow.
  if (tok_.kind == qvx_token::STRING) {
    std::string name = expect_string();
    expect_char(';');
    compile_named_event(label, name, false);
    return;
  }
  // An optional -debug keyword before the type is skipped.
  if (is_kw("-debug")) advance();
  std::string type = expect_symbol();
  expect_char(',');
  std::vector<std::string> inputs = symbol_list();
  expect_char(';');
  compile_event(label, type, false, inputs);
}

void qvx_parser::functor_statement(const std::string& label) {
  advance();
  std::string type = expect_symbol();
  uint64_t width = expect_number();
  uint64_t drive0 = 6, drive1 = 6;
  if (is_char('[')) {
    advance();
    drive0 = expect_number();
    drive1 = expect_number();
    expect_char(']');
  }
  expect_char(',');
  std::vector<std::string> inputs = input_list();
  expect_char(';');
  // A width of 0 is rejected here, and so is any width too wide for the run time.
  if (width == 0 || width > QVX_MAX_WIDTH) {
    compile_error_msg("the width of a functor is out of range");
    return;
  }
  // Drive values above 7 all collapse to 8, so a huge number cannot be narrowed into a small one.
  compile_functor(label, type, unsigned(width), unsigned(drive0 > 7 ? 8 : drive0), unsigned(drive1 > 7 ? 8 : drive1), inputs);
}

void qvx_parser::bits_statement(const std::string& label, const std::string& kw) {
  advance();
  if (kw == ".concat" || kw == ".concat8") {
    unsigned wid[4];
    expect_char('[');
    // Exactly four widths must appear inside the brackets.
    for (unsigned& w : wid) w = expect_width();
    expect_char(']');
    expect_char(',');
    std::vector<std::string> inputs = input_list();
    expect_char(';');
    compile_concat(label, kw == ".concat8", wid, inputs);
  } else if (kw == ".repeat") {
    unsigned width = expect_width();
    expect_char(',');
    unsigned count = expect_width();
    expect_char(',');
    std::string input = expect_symbol();
    expect_char(';');
    compile_repeat(label, width, count, input);
  } else if (kw == ".extend/s") {
    unsigned width = expect_width();
    expect_char(',');
    std::string input = expect_symbol();
    expect_char(';');
    compile_extend_signed(label, width, input);
  } else {
    // ".substitute" reads its total width, then the offset and width of the substituted part, then
    // its inputs.
    unsigned width = expect_width();
    expect_char(',');
    unsigned soff = expect_width();
    unsigned swid = expect_width();
    expect_char(',');
    std::vector<std::string> inputs = input_list();
    expect_char(';');
    compile_substitute(label, width, soff, swid, inputs);
  }
}

void qvx_parser::part_statement(const std::string& label, const std::string& kw) {
  advance();
  std::string source = expect_symbol();
  expect_char(',');
  if (kw == ".part/v" || kw == ".part/v.s") {
    std::string base_source = expect_symbol();
    expect_char(',');
    unsigned width = expect_width();
    expect_char(';');
    // expect_width turns an oversized number into QVX_MAX_WIDTH+1, which is caught here.
    if (width > QVX_MAX_WIDTH) {
      compile_error_msg("the width of a part select is out of range");
      return;
    }
    compile_part_select_var(label, source, base_source, width, kw == ".part/v.s");
    return;
  }
  unsigned base = expect_width();
  expect_char(',');
  unsigned width = expect_width();
  unsigned vwid = 0;
  if (kw == ".part/pv") {
    expect_char(',');
    // Only ".part/pv" carries a third number.
    vwid = expect_width();
  }
  expect_char(';');
  if (base > QVX_MAX_WIDTH || width > QVX_MAX_WIDTH || vwid > QVX_MAX_WIDTH) {
    compile_error_msg("the width of a part select is out of range");
    return;
  }
  if (kw == ".part")
    compile_part_select(label, source, base, width);
  else
    compile_part_select_pv(label, source, base, width, vwid);
}

void qvx_parser::dff_statement(const std::string& label, const std::string& kw) {
  advance();
  unsigned width = expect_width();
  std::vector<std::string> in = symbol_list();
  expect_char(';');
  bool negedge = kw.compare(0, 6, ".dff/n") == 0;
  // ".dff/p" (6 characters) has no kind and needs 3 inputs. ".dff/n/aclr" gives kind "aclr" and
  // needs 4, and "aset" may also take 5. The count check keeps the in[] reads below in range.
  std::string kind = kw.size() > 6 ? kw.substr(7) : std::string();
  size_t want = kind.empty() ? 3 : 4;
  if (in.size() != want && !(kind == "aset" && in.size() == 5)) {
    compile_error_msg("wrong number of flip-flop inputs");
    return;
  }
  compile_dff(label, kind, width, negedge, in[0], in[1], in[2], kind.empty() ? std::string() : in[3],
              in.size() == 5 ? in[4] : std::string());
}

void qvx_parser::delay_statement(const std::string& label) {
  advance();
  uint64_t width = expect_number();
  // The rest of the statement is skipped before the error is reported, so the parse stays in step.
  if (width > QVX_MAX_WIDTH) {
    skip_statement();
    compile_error_msg("the width of a delay is out of range");
    return;
  }
  if (is_char('(')) {
    // Fixed delays: one number (rise and fall), two (rise, fall) or three (rise, fall, decay).
    advance();
    std::vector<uint64_t> d{expect_number()};
    // A fourth number leaves a ',' where ')' is expected, which is a syntax error.
    while (is_char(',') && d.size() < 3) {
      advance();
      d.push_back(expect_number());
    }
    expect_char(')');
    std::string input = expect_symbol();
    expect_char(';');
    // A single number serves as both rise and fall.
    qvx_delay_t delay = d.size() == 1 ? qvx_delay_t(d[0], d[0]) : d.size() == 2 ? qvx_delay_t(d[0], d[1]) : qvx_delay_t(d[0], d[1], d[2]);
    compile_delay(label, unsigned(width), delay, input);
    return;
  }
  // Delays on inputs: the data, then rise, fall and decay; a last number 0 means no decay input.
  std::vector<std::string> inputs;
  bool ignore_decay = false;
  // Symbols separated by commas. A number ends the list, and it must be 0.
  for (;;) {
    if (tok_.kind == qvx_token::NUMBER) {
      if (expect_number() != 0) fail();
      ignore_decay = true;
      break;
    }
    inputs.push_back(expect_symbol());
    if (!is_char(',')) break;
    advance();
  }
  expect_char(';');
  compile_delay(label, unsigned(width), inputs, ignore_decay);
}

void qvx_parser::scope_statement(const std::string& label) {
  advance();
  std::string kind = expect_symbol();
  expect_char(',');
  std::string name = expect_string();
  std::string tname = expect_string();
  long fidx = long(expect_number());
  long line = long(expect_number());
  // The short form has no definition position, parent or cell, so the declaration position is
  // repeated, the parent is null and the cell is 0.
  if (is_char(';')) {
    advance();
    compile_scope_decl(const_cast<char*>(label.c_str()), const_cast<char*>(kind.c_str()), const_cast<char*>(name.c_str()),
                       const_cast<char*>(tname.c_str()), nullptr, fidx, line, fidx, line, 0);
    return;
  }
  expect_char(',');
  long dfidx = long(expect_number());
  long dline = long(expect_number());
  long cell = long(expect_number());
  expect_char(',');
  std::string parent = expect_symbol();
  expect_char(';');
  compile_scope_decl(const_cast<char*>(label.c_str()), const_cast<char*>(kind.c_str()), const_cast<char*>(name.c_str()),
                     const_cast<char*>(tname.c_str()), const_cast<char*>(parent.c_str()), fidx, line, dfidx, dline, cell);
}

}  // namespace

int compile_design(const char* path) {
  // The static copy keeps yypath pointing at live storage after this function returns, and a later
  // call overwrites it.
  static std::string path_copy;
  path_copy = path;
  yypath = path_copy.c_str();
  yyline = 1;
  std::ifstream in(path);
  if (!in) {
    fprintf(stderr, "%s: Unable to open input file.\n", path);
    return -1;
  }
  std::stringstream ss;
  // The whole file is read into memory before lexing.
  ss << in.rdbuf();
  qvx_parser parser(ss.str());
  // Returns 0 after a full parse even when builders reported errors through compile_error_msg, 1
  // after a syntax error and -1 when the file cannot be opened.
  try {
    parser.parse_file();
  } catch (const syntax_error&) {
    yyerror("syntax error");
    return 1;
  }
  return 0;
}
