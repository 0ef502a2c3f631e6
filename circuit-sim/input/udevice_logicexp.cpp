// LOGICEXP blocks (Boolean statements become a network of gates, optionally flattened) and
// PINDLY blocks (one buffer or tristate buffer per output with a delay from DELAY clauses).

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "udevice_internal.h"

namespace {

// Single punctuation tokens are returned as their own character code, which is below 256, so these
// values can never collide with them.
enum : int { LEX_END = 0, LEX_ID = 256, LEX_OTHER = 257 };
// Bit flags, so one symbol could carry several, although the code here stores just one per name.
enum : int { ATTR_INPUT = 1, ATTR_OUTPUT = 2, ATTR_TMODEL = 4, ATTR_LOGIC = 8 };

// File-wide counters that are not reset in this file, so temporary and instance names stay
// distinct across every block translated in one run.
int g_tmp_counter = 0;       // tmp__1, tmp__2, ...
int g_instance_counter = 0;  // a_1, a_2, ...

struct lexer {
  std::string text;
  size_t pos = 0, start = 0, mark = 0;
  std::string buf;
  std::map<std::string, int> symtab;

  explicit lexer(std::string t) : text(std::move(t)) {}
  // Reading past the end still advances pos, so callers that see EOF reset pos to text.size();
  // mark records the last character read so next() can push it back.
  int getc_() {
    if (pos >= text.size()) {
      ++pos;
      return EOF;
    }
    mark = pos;
    return (unsigned char)text[pos++];
  }
  // Digits may start a name, so a token such as 2ns lexes as one identifier; name_char also admits
  // '+', so a+b is a single name.
  static bool name_start(int c) { return std::isalnum(c) || c == '_' || c == '-' || c == '/'; }
  static bool name_char(int c) { return std::isalnum(c) || c == '_' || c == '+' || c == '-' || c == '/'; }
  int next() {
    start = pos;
    int c;
    do {
      c = getc_();
    } while (c != EOF && std::isspace(c));
    if (c == EOF) {
      pos = text.size();
      return LEX_END;
    }
    if (name_start(c)) {
      buf.assign(1, (char)c);
      int first = c;
      for (;;) {
        int d = getc_();
        if (d == EOF) {
          pos = text.size();
          break;
        }
        if (!name_char(d)) {
          pos = mark;
          break;
        }
        buf += (char)d;
      }
      // A lone '_', '-' or '/' is not treated as an identifier.
      if (buf.size() == 1 && (first == '_' || first == '-' || first == '/')) return LEX_OTHER;
      return LEX_ID;
    }
    buf.assign(1, (char)c);
    if (std::strchr("(),.:{}|~&=^", c)) return c;
    return LEX_OTHER;
  }
  // emplace keeps the first attribute given to a name, so a later add_sym for the same name is
  // ignored.
  void add_sym(const std::string& name, int attr) { symtab.emplace(name, attr); }
  int attr_of(const std::string& name) const {
    auto it = symtab.find(name);
    return it == symtab.end() ? 0 : it->second;
  }
};

// A null text accepts any identifier; loc only labels the error message.
bool expect(lexer& lx, int tok, const char* text, int loc) {
  if (tok != LEX_ID) {
    std::fprintf(stderr, "ERROR expect_token failed tok %d expected_tok %d loc %d\n", tok, LEX_ID, loc);
    return false;
  }
  if (text && lx.buf != text) {
    std::fprintf(stderr, "ERROR expect_token failed lexer_buf %s expected_str %s loc %d\n", lx.buf.c_str(), text, loc);
    return false;
  }
  return true;
}

bool expect_char(int tok, int ch, int loc) {
  if (tok == ch) return true;
  std::fprintf(stderr, "ERROR expect_token failed tok %d expected_tok %d loc %d\n", tok, ch, loc);
  return false;
}

// Rejects empty text and signs, so counts are non-negative decimal integers.
bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit((unsigned char)c)) return false;
  return true;
}

std::string new_tmp() { return udev_fmt("tmp__%d", ++g_tmp_counter); }
// A user net that itself begins with tmp__ also matches, which is why collision_warning reports
// such names.
bool is_tmp(const std::string& s) { return s.compare(0, 5, "tmp__") == 0; }

void collision_warning(const std::string& name) {
  if (is_tmp(name)) {
    std::printf("WARNING potential name collision %s in logicexp\n", name.c_str());
    std::fflush(stdout);
  }
}

// op is '&', '^', '|' or '~'; inverted turns and/xor/or into nand/xnor/nor and '~' into an
// inverter instead of a buffer; first_is_temp means the first input is a temporary and the second
// is not.
struct gate {
  int op = 0;
  bool first_is_temp = false, finished = false, inverted = false;
  std::string out;
  std::vector<std::string> inputs;
};

int precedence(int op) {
  switch (op) {
    case '~': return 4;
    case '&': return 3;
    case '^': return 2;
    case '|': return 1;
    default: return 0;
  }
}

// Infix to postfix; false after the error messages.
bool to_postfix(const std::string& expr, std::string* postfix) {
  // Shunting-yard conversion in which prev enforces the grammar. A negated identifier becomes one
  // operand tilde_name rather than a '~' operator. Example: a & ~b | c gives "a tilde_b & c |",
  // because '&' (precedence 3) is popped before '|' (1) is pushed.
  lexer lx(expr);
  std::vector<int> stack;
  std::string out;
  int prev = 0;  // 0 start, LEX_ID, an operator, '(' or ')'
  int parens = 0;
  auto fail = [&](const char* msg) {
    std::fprintf(stderr, "%s", msg);
    std::fprintf(stderr, "ERROR invalid infix expression: %s\n", expr.c_str());
    return false;
  };
  auto push_out = [&](const std::string& s) {
    if (!out.empty()) out += ' ';
    out += s;
  };
  int tok = lx.next();
  while (tok != LEX_END) {
    bool is_op = tok == '&' || tok == '^' || tok == '|';
    if (prev == 0 && !(tok == '(' || tok == '~' || tok == LEX_ID)) return fail("ERROR (1) invalid starting token\n");
    if (prev == LEX_ID && !(is_op || tok == ')')) return fail("ERROR (2) incorrect token after ID\n");
    if ((prev == '&' || prev == '^' || prev == '|') && !(tok == LEX_ID || tok == '~' || tok == '('))
      return fail("ERROR (3) incorrect token after gate op\n");
    if (prev == '~' && !(tok == LEX_ID || tok == '(')) return fail("ERROR (4) incorrect token after '~'\n");
    if (prev == '(' && !(tok == LEX_ID || tok == '~' || tok == '(')) return fail("ERROR (5) incorrect token after lparen\n");
    if (prev == ')' && !(is_op || tok == ')')) return fail("ERROR (6) incorrect token after rparen\n");
    if (tok == LEX_ID) {
      collision_warning(lx.buf);
      push_out(lx.buf);
      prev = LEX_ID;
      tok = lx.next();
      continue;
    }
    if (tok == '~') {
      int t2 = lx.next();
      if (t2 == LEX_ID) {
        push_out("tilde_" + lx.buf);
        prev = LEX_ID;
        tok = lx.next();
        continue;
      }
      // The operator stack is capped at 100 entries.
      if (stack.size() >= 100) return fail("ERROR Postfix stack Overflow\n");
      stack.push_back('~');
      prev = '~';
      tok = t2;
      continue;
    }
    if (tok == '(') {
      ++parens;
      if (stack.size() >= 100) return fail("ERROR Postfix stack Overflow\n");
      stack.push_back('(');
      prev = '(';
    } else if (tok == ')') {
      if (--parens < 0) return fail("ERROR (9a) mismatched rparen\n");
      for (;;) {
        if (stack.empty()) return fail("ERROR Postfix stack Underflow\n");
        int t = stack.back();
        stack.pop_back();
        if (t == '(') break;
        push_out(std::string(1, (char)t));
      }
      prev = ')';
    } else if (is_op) {
      // A pending '~' always pops, and equal precedence pops too, so chains are left-associative:
      // a & b & c becomes "a b & c &".
      while (!stack.empty() && stack.back() != '(' &&
             (stack.back() == '~' || precedence(stack.back()) >= precedence(tok))) {
        push_out(std::string(1, (char)stack.back()));
        stack.pop_back();
      }
      if (stack.size() >= 100) return fail("ERROR Postfix stack Overflow\n");
      stack.push_back(tok);
      prev = tok;
    } else {
      // Tokens such as '.', ':', '{', '=' or LEX_OTHER end up here.
      return fail(prev == 0 ? "ERROR (1) invalid starting token\n" : "ERROR (2) incorrect token after ID\n");
    }
    tok = lx.next();
  }
  // Rejects an empty expression and one that ends in an operator or '~'.
  if (prev == '&' || prev == '^' || prev == '|' || prev == '~' || prev == 0)
    return fail("ERROR (8) incomplete infix expression\n");
  if (parens != 0) return fail("ERROR (9) mismatched parentheses\n");
  while (!stack.empty()) {
    push_out(std::string(1, (char)stack.back()));
    stack.pop_back();
  }
  *postfix = out;
  return true;
}

// Evaluates the postfix with a stack of net names. Each operator pops its operands, creates a gate
// whose output is a fresh tmp__ name, and pushes that name. Example: "a tilde_b & c |" gives & [a,
// tilde_b] to tmp__1, then | [tmp__1, c] to tmp__2.
bool to_gates(const std::string& postfix, std::vector<gate>& gates) {
  std::vector<std::string> words = udev_split(postfix);
  std::vector<std::string> st;
  auto fail = [&](const char* msg) {
    std::fprintf(stderr, "%s", msg);
    std::fprintf(stderr, "ERROR invalid postfix expression: %s\n", postfix.c_str());
    return false;
  };
  // A lone operand still yields one gate: a non-inverted '~', written as a buffer, with a tilde_
  // prefix already turned back into '~'.
  if (words.size() == 1) {
    gate g;
    g.op = '~';
    g.inverted = false;
    std::string in = words[0];
    if (in.compare(0, 6, "tilde_") == 0) in = "~" + in.substr(6);
    g.inputs.push_back(in);
    g.out = new_tmp();
    gates.push_back(std::move(g));
    return true;
  }
  for (const std::string& w : words) {
    if (w == "~") {
      if (st.empty()) return fail("ERROR Postfix stack Underflow\n");
      gate g;
      g.op = '~';
      g.inverted = true;
      g.inputs.push_back(st.back());
      g.out = new_tmp();
      st.back() = g.out;
      gates.push_back(std::move(g));
    } else if (w == "&" || w == "^" || w == "|") {
      if (st.size() < 2) return fail("ERROR Postfix stack Underflow\n");
      std::string b = st.back();
      st.pop_back();
      std::string a = st.back();
      st.pop_back();
      gate g;
      g.op = w[0];
      g.inputs = {a, b};
      // Set only when the first input is a temporary and the second is not, which is the shape of
      // a left-associated chain.
      g.first_is_temp = is_tmp(a) && !is_tmp(b);
      g.out = new_tmp();
      st.push_back(g.out);
      gates.push_back(std::move(g));
    } else {
      if (st.size() >= 100) return fail("ERROR Postfix stack Overflow\n");
      st.push_back(w);
    }
  }
  return true;
}

// Precondition: into.inputs[0] is from.out. That input is replaced by from's inputs, e.g. into
// [tmp__1, c] with from [a, b] becomes [a, b, c].
void absorb(gate& into, gate& from) {
  std::vector<std::string> in = from.inputs;
  in.insert(in.end(), into.inputs.begin() + 1, into.inputs.end());
  into.inputs = std::move(in);
  from.finished = true;
}

// Merges chains of the same operator and inversion into one wider gate, and folds an inverter into
// the binary gate just before it. For "a b & c &", gate 1 absorbs gate 0 and becomes & [a, b, c];
// gate 0 is marked finished and is not emitted.
void flatten(std::vector<gate>& gates) {
  for (size_t i = 0; i < gates.size(); ++i) {
    gate& g = gates[i];
    if (g.finished) continue;
    if (g.op != '~' && g.inputs.size() >= 2) {
      // Fast path that checks only the immediately preceding gate.
      if (g.first_is_temp && i > 0) {
        gate& p = gates[i - 1];
        if (!p.finished && p.op == g.op && p.inverted == g.inverted && p.out == g.inputs[0]) {
          absorb(g, p);
          continue;
        }
      }
      // Otherwise searches backwards for the unfinished gate that produces this first input with
      // the same op and inversion.
      if (is_tmp(g.inputs[0])) {
        for (size_t j = i; j-- > 0;) {
          gate& p = gates[j];
          if (!p.finished && p.op == g.op && p.inverted == g.inverted && p.out == g.inputs[0]) {
            absorb(g, p);
            break;
          }
        }
      }
    } else if (g.op == '~' && g.inverted && i > 0 && is_tmp(g.inputs[0])) {
      gate& p = gates[i - 1];
      if (!p.finished && p.op != '~' && p.out == g.inputs[0]) {
        p.out = g.out;
        p.inverted = true;
        g.finished = true;
      }
    }
  }
}

const char* kind_name(const gate& g) {
  switch (g.op) {
    case '&': return g.inverted ? "nand" : "and";
    case '^': return g.inverted ? "xnor" : "xor";
    case '|': return g.inverted ? "nor" : "or";
    default: return g.inverted ? "inverter" : "buffer";
  }
}

// Converts the tilde_ operand form back to the '~' prefix used in the netlist line.
std::string written(const std::string& in) { return in.compare(0, 6, "tilde_") == 0 ? "~" + in.substr(6) : in; }

// Jumps to the first "logic:" anywhere in the text, then reads statements of the form name = {
// expr }. Each expression is turned into gates and optionally flattened, then written out as one
// netlist line per unfinished gate.
bool statements(lexer& lx, int optimize, bool delays) {
  size_t at = lx.text.find("logic:");
  if (at == std::string::npos) {
    std::printf("%s [%s]\n", "bstmt_postfix: syntax error", lx.text.c_str() + std::min(lx.pos, lx.text.size()));
    return false;
  }
  lx.pos = at;
  lx.next();  // logic
  lx.next();  // :
  int tok = lx.next();
  auto syntax = [&](const char* msg) {
    std::printf("%s [%s]\n", msg, lx.text.c_str() + std::min(lx.pos, lx.text.size()));
    std::fflush(stdout);
    return false;
  };
  while (tok != LEX_END) {
    if (tok != LEX_ID) return syntax("bstmt_postfix: syntax error");
    std::string out_name = lx.buf;
    collision_warning(out_name);
    tok = lx.next();
    if (tok != '=') {
      std::printf("expect = %d lookahead = %d lexer_buf \"%s\"\n", '=', tok, lx.buf.c_str());
      return syntax("amatch: syntax error");
    }
    tok = lx.next();
    if (tok != '{') {
      std::printf("ERROR in bstmt_postfix '{' was expected\n");
      return syntax("bstmt_postfix: syntax error");
    }
    size_t close = lx.text.find('}', lx.pos);
    if (close == std::string::npos) {
      std::printf("ERROR in bstmt_postfix '}' was not found\n");
      return syntax("bstmt_postfix: syntax error");
    }
    // The expression is the raw text up to the next '}', so it cannot contain a brace.
    std::string expr = lx.text.substr(lx.pos, close - lx.pos);
    std::string postfix;
    if (!to_postfix(expr, &postfix)) return false;
    std::vector<gate> gates;
    if (!to_gates(postfix, gates)) return false;
    if (optimize >= 1) flatten(gates);
    // The last unfinished gate drives the statement's result, so it takes the statement's name
    // instead of a temporary. Folding can finish the final inverter, which is why the search skips
    // finished gates.
    for (size_t j = gates.size(); j-- > 0;)
      if (!gates[j].finished) {
        gates[j].out = out_name;
        break;
      }
    for (const gate& g : gates) {
      if (g.finished) continue;
      // Only a gate whose output is a declared output pin uses the delayed model; every internal
      // gate uses the zero-delay d__ model.
      std::string model = delays && (lx.attr_of(g.out) & ATTR_OUTPUT) ? std::string("dplexa_dly_") + kind_name(g)
                                                                       : std::string("d__") + kind_name(g) + "__1";
      std::string inst = udev_fmt("a_%d", ++g_instance_counter);
      // Single-input gates are written without brackets; multi-input gates list their inputs
      // inside [ ].
      if (g.op == '~') {
        udev_add_line(inst + " " + udev_fmt("%s %s %s", written(g.inputs[0]).c_str(), g.out.c_str(), model.c_str()));
      } else {
        std::string l = inst + " [";
        for (const auto& in : g.inputs) l += " " + written(in);
        l += udev_fmt(" ] %s %s", g.out.c_str(), model.c_str());
        udev_add_line(l);
      }
    }
    // Resumes lexing just after the closing brace.
    lx.pos = close + 1;
    tok = lx.next();
  }
  // Each successful call appends all nine zero-delay models, whether or not they are used.
  for (const char* m :
       {".model d_inv_zero_delay d_inverter(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)",
        ".model d__inverter__1 d_inverter(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)",
        ".model d__buffer__1 d_buffer(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)",
        ".model d__nand__1 d_nand(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)",
        ".model d__and__1 d_and(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)",
        ".model d__xnor__1 d_xnor(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)",
        ".model d__xor__1 d_xor(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)",
        ".model d__nor__1 d_nor(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)",
        ".model d__or__1 d_or(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)"})
    udev_add_line(m);
  return true;
}

// ---- PINDLY ------------------------------------------------------------------------------------

struct pin_entry {
  // An empty enable means a plain buffer, otherwise a tristate buffer; an empty delay means no
  // statement set one.
  std::string in, out, enable, delay;
};

// Set only while a PINDLY is being translated, so typ_estimate can name it in warnings.
std::string g_pindly_name;

// Splits each value into its number and unit suffix. Equal suffixes give the mean, e.g. 1ns and
// 3ns give 2.00ns. For 500ps and 2ns the max is scaled to picoseconds: (2000+500)/2 gives
// 1250.00ps. For nanosecond min with picosecond max, only the min is kept.
std::string typ_estimate(const std::string& mn, const std::string& mx) {
  char* e1 = nullptr;
  char* e2 = nullptr;
  float a = std::strtof(mn.c_str(), &e1), b = std::strtof(mx.c_str(), &e2);
  std::string u1 = e1, u2 = e2;
  if (u1 == u2) return udev_fmt("%.2f%s", (a + b) / 2, u1.c_str());
  std::printf("WARNING typ_estimate units do not match min %s max %s", mn.c_str(), mx.c_str());
  std::string r;
  if (!u1.empty() && !u2.empty() && u1[0] == u2[0]) r = udev_fmt("%.2f%cs", (a + b) / 2, u1[0]);
  else if (!u1.empty() && !u2.empty() && u1[0] == 'p' && u2[0] == 'n') r = udev_fmt("%.2fps", (1000 * b + a) / 2);
  else if (!u1.empty() && !u2.empty() && u1[0] == 'n' && u2[0] == 'p') r = udev_fmt("%.2fns", a);
  else r = udev_fmt("%.2f%s", a, u1.c_str());
  std::printf(" using delay %s", r.c_str());
  if (!g_pindly_name.empty()) std::printf(" pindly %s\n", g_pindly_name.c_str());
  else std::printf("\n");
  std::fflush(stdout);
  return r;
}

// Rejects empty fields and those starting with '-'.
bool usable(const std::string& s) { return !s.empty() && s[0] != '-'; }

// The part of a statement from '=' to '}'; TOK is the current token.
bool delay_clause(lexer& lx, int tok, std::vector<pin_entry*>& pins, bool single) {
  if (tok != '=') return false;
  if (lx.next() != '{') return false;
  udev_mntymx choice = udev_delay_choice();
  bool have = false;
  double kept = 0;
  bool collecting = false;
  std::string clause;
  for (;;) {
    tok = lx.next();
    // Reaching the end of the text before '}' fails the clause.
    if (tok == LEX_END) return false;
    if (tok == '}') return true;
    if (tok == LEX_ID && (lx.buf == "delay" || lx.buf == "DELAY")) {
      collecting = true;
      clause.clear();
      continue;
    }
    if (!collecting) continue;
    clause += lx.buf;
    if (tok != ')') continue;
    collecting = false;
    // (min,typ,max)
    std::string body = clause;
    if (!body.empty() && body[0] == '(') body.erase(0, 1);
    if (!body.empty() && body.back() == ')') body.pop_back();
    std::vector<std::string> f;
    size_t b = 0;
    for (;;) {
      size_t c = body.find(',', b);
      f.push_back(body.substr(b, c == std::string::npos ? std::string::npos : c - b));
      if (c == std::string::npos) break;
      b = c + 1;
    }
    // Pads missing fields with empty strings, so DELAY(1ns) has only a usable min.
    f.resize(3);
    std::string d;
    switch (choice.preferred) {
      case 1: d = usable(f[0]) ? f[0] : usable(f[1]) ? f[1] : usable(f[2]) ? f[2] : ""; break;
      case 2: d = usable(f[2]) ? f[2] : usable(f[1]) ? f[1] : usable(f[0]) ? f[0] : ""; break;
      default:
        // With no usable typ, both min and max present give an estimate from typ_estimate.
        if (usable(f[1])) d = f[1];
        else if (usable(f[2])) d = usable(f[0]) ? typ_estimate(f[0], f[2]) : f[2];
        else if (usable(f[0])) d = f[0];
        break;
    }
    // A DELAY whose three fields are all unusable fails the whole statement.
    if (d.empty()) return false;
    double v = std::strtod(d.c_str(), nullptr);
    // Only the leading number is compared, so units are ignored: 2ns against 500ps compares 2 with
    // 500.
    bool keep = !have || (choice.prefer_smaller ? v < kept : v > kept);
    if (keep) {
      have = true;
      kept = v;
      for (pin_entry* p : pins)
        p->delay = single ? udev_fmt("(inertial_delay=true delay=%s)", d.c_str())
                          : udev_fmt("(inertial_delay=true rise_delay=%s fall_delay=%s)", d.c_str(), d.c_str());
    }
  }
}

// Keywords followed by ':' switch sections. pindly statements set delays and tristate statements
// also set an enable, while the other keywords select a section whose tokens are skipped. A
// statement is a comma-separated list of output pins followed by its = { ... } clause.
bool pindly_body(lexer& lx, std::vector<pin_entry>& pins) {
  int section = 0;  // 1 delay, 2 tristate, 3 skipped
  std::string enable;
  bool have_enable = false;
  int tok = lx.next();
  auto find_pin = [&](const std::string& name) -> pin_entry* {
    for (auto& p : pins)
      if (p.out == name) return &p;
    return nullptr;
  };
  while (tok != LEX_END) {
    if (tok == LEX_ID) {
      std::string w = lx.buf;
      const char* sections[] = {"pindly", "tristate", "setup_hold", "width", "freq", "boolean", "general"};
      int which = 0;
      for (int i = 0; i < 7; ++i)
        if (w == sections[i]) which = i + 1;
      if (which) {
        int t2 = lx.next();
        if (t2 != ':') return false;
        // Maps keyword index 1 to delay, 2 to tristate, and 3 through 7 to skipped.
        section = which == 1 ? 1 : which == 2 ? 2 : 3;
        tok = lx.next();
        continue;
      }
      // enable lo prefixes the net with '~', so the tristate sees the inverted signal; the '=' is
      // optional.
      if (section == 2 && w == "enable") {
        tok = lx.next();
        if (tok != LEX_ID || (lx.buf != "hi" && lx.buf != "lo")) return false;
        bool lo = lx.buf == "lo";
        tok = lx.next();
        if (tok == '=') tok = lx.next();
        if (tok != LEX_ID) return false;
        enable = lo ? "~" + lx.buf : lx.buf;
        have_enable = true;
        tok = lx.next();
        continue;
      }
      if (section == 1 || section == 2) {
        // A tristate statement that comes before any enable line fails.
        if (section == 2 && !have_enable) return false;
        std::vector<pin_entry*> stmt;
        while (tok == LEX_ID || tok == ',') {
          if (tok == LEX_ID) {
            pin_entry* p = find_pin(lx.buf);
            // Names must match an output pin from the header.
            if (!p) return false;
            stmt.push_back(p);
          }
          tok = lx.next();
        }
        if (section == 2)
          for (pin_entry* p : stmt) {
            p->enable = enable;
            // Tristate outputs are registered again with code 3, where the header used 2.
            udev_add_pin(p->out, 3);
          }
        if (!delay_clause(lx, tok, stmt, section == 2)) return false;
        tok = lx.next();
        continue;
      }
    }
    // Tokens outside a statement, and everything in a skipped section, are passed over.
    tok = lx.next();
  }
  return true;
}

}  // namespace

// Expects: instance logicexp ( nin , nout ), two further identifiers, then nin input names, nout
// output names and a timing model name. The Boolean statements follow.
bool translate_logicexp(const char* line, int optimize) {
  lexer lx(line);
  // Because add_sym keeps the first attribute, a pin named logic keeps ATTR_LOGIC and never gets
  // ATTR_OUTPUT.
  lx.add_sym("logic", ATTR_LOGIC);
  int tok = lx.next();
  if (!expect(lx, tok, nullptr, 1)) return false;
  std::string instance = lx.buf;
  bool ok = true;
  auto fail = [&]() {
    std::fprintf(stderr, "ERROR parsing logicexp\n");
    std::fprintf(stderr, "ERROR in instance %s\n", instance.c_str());
    return false;
  };
  if (!expect(lx, lx.next(), "logicexp", 2) || !expect_char(lx.next(), '(', 3)) return fail();
  if (!expect(lx, lx.next(), nullptr, 4)) return fail();
  if (!all_digits(lx.buf)) {
    std::fprintf(stderr, "ERROR logicexp input count is not an integer\n");
    return fail();
  }
  int nin = std::atoi(lx.buf.c_str());
  if (!expect_char(lx.next(), ',', 5) || !expect(lx, lx.next(), nullptr, 6)) return fail();
  if (!all_digits(lx.buf)) {
    std::fprintf(stderr, "ERROR logicexp output count is not an integer\n");
    return fail();
  }
  int nout = std::atoi(lx.buf.c_str());
  if (!expect_char(lx.next(), ')', 7) || !expect(lx, lx.next(), nullptr, 8) || !expect(lx, lx.next(), nullptr, 9))
    return fail();
  for (int i = 0; i < nin; ++i) {
    if (!expect(lx, lx.next(), nullptr, 10)) return fail();
    lx.add_sym(lx.buf, ATTR_INPUT);
    udev_add_pin(lx.buf, 1);
  }
  for (int i = 0; i < nout; ++i) {
    if (!expect(lx, lx.next(), nullptr, 11)) return fail();
    lx.add_sym(lx.buf, ATTR_OUTPUT);
    udev_add_pin(lx.buf, 2);
  }
  if (!expect(lx, lx.next(), nullptr, 12)) return fail();
  std::string tmodel = lx.buf;
  // The model name d0_gate turns off delays: no gate models are registered and every gate uses its
  // zero-delay model.
  bool delays = tmodel != "d0_gate";
  if (delays) {
    const char* kinds[] = {"and", "nand", "or", "nor", "xor", "xnor", "buffer", "inverter"};
    // Registers a delayed model dplexa_dly_<kind> for each of the eight gate kinds that statements
    // may emit.
    for (const char* k : kinds) udev_add_gate_model(tmodel, std::string("d_") + k, std::string("dplexa_dly_") + k);
  }
  lx.add_sym(tmodel, ATTR_TMODEL);
  ok = statements(lx, optimize, delays);
  if (!ok) return fail();
  return true;
}

// Expects: name pindly ( io , enable , refs ), two identifiers, io input pins, enable plus refs
// nets, then io output pins. Outputs pair with inputs by position. The body then sets delays and
// enables, and one buffer or tristate is emitted per pair.
bool translate_pindly(const char* line) {
  lexer lx(line);
  std::vector<pin_entry> pins;
  struct clear_name {
    ~clear_name() { g_pindly_name.clear(); }
  } guard;
  // Header errors return without a message of their own; expect has already printed one.
  auto header_fail = [&]() { return false; };
  if (!expect(lx, lx.next(), nullptr, 50)) return header_fail();
  g_pindly_name = lx.buf;
  if (!expect(lx, lx.next(), "pindly", 51) || !expect_char(lx.next(), '(', 52)) return header_fail();
  int counts[3];
  const char* msgs[3] = {"ERROR pindly io count is not an integer\n", "ERROR pindly enable count is not an integer\n",
                         "ERROR pindly refs count is not an integer\n"};
  for (int i = 0; i < 3; ++i) {
    // Counts use locations 53, 55 and 57, and their separators 54, 56 and 58.
    if (!expect(lx, lx.next(), nullptr, 53 + 2 * i)) return header_fail();
    if (!all_digits(lx.buf)) {
      std::fprintf(stderr, "%s", msgs[i]);
      return false;
    }
    counts[i] = std::atoi(lx.buf.c_str());
    if (!expect_char(lx.next(), i < 2 ? ',' : ')', 54 + 2 * i)) return header_fail();
  }
  if (!expect(lx, lx.next(), nullptr, 59) || !expect(lx, lx.next(), nullptr, 60)) return header_fail();
  for (int i = 0; i < counts[0]; ++i) {
    if (!expect(lx, lx.next(), nullptr, 61)) return false;
    pins.push_back({lx.buf, "", "", ""});
    udev_add_pin(lx.buf, 1);
  }
  for (int i = 0; i < counts[1] + counts[2]; ++i) {
    if (!expect(lx, lx.next(), nullptr, 62)) return false;
    // Only the enable nets become inputs; the refs names are read and then dropped.
    if (i < counts[1]) udev_add_pin(lx.buf, 1);
  }
  for (int i = 0; i < counts[0]; ++i) {
    if (!expect(lx, lx.next(), nullptr, 63)) return false;
    // Output i pairs with input i read earlier.
    pins[(size_t)i].out = lx.buf;
    udev_add_pin(lx.buf, 2);
  }
  if (!pindly_body(lx, pins)) {
    std::fprintf(stderr, "ERROR generating models for pindly\n");
    std::fprintf(stderr, "ERROR in instance %s\n", g_pindly_name.c_str());
    return false;
  }
  for (const pin_entry& p : pins) {
    // Shares its counter with logicexp, so instance names stay distinct between both kinds of
    // block.
    std::string inst = udev_fmt("a_%d", ++g_instance_counter);
    // A pin that no statement gave a delay gets the zero delay rather than an empty parameter list.
    std::string delay = p.delay.empty() ? (p.enable.empty() ? "(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)"
                                                            : "(inertial_delay=true delay=1.0e-12)")
                                        : p.delay;
    if (p.enable.empty()) {
      // Each pin gets its own model named after its instance, since delays can differ from pin to
      // pin.
      udev_add_line(udev_fmt("%s %s %s d_pindly_buf_%s", inst.c_str(), p.in.c_str(), p.out.c_str(), inst.c_str()));
      udev_add_line(udev_fmt(".model d_pindly_buf_%s d_buffer%s", inst.c_str(), delay.c_str()));
    } else {
      udev_add_line(udev_fmt("%s %s %s %s d_tristate_buf_%s", inst.c_str(), p.in.c_str(), p.enable.c_str(),
                             p.out.c_str(), inst.c_str()));
      udev_add_line(udev_fmt(".model d_tristate_buf_%s d_tristate%s", inst.c_str(), delay.c_str()));
    }
  }
  return true;
}
