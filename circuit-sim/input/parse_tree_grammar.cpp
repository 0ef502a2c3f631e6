// The expression grammar and its lexer. The parser is recursive descent with one token of
// look-ahead; it gives the trees, the precedence and the messages of the operator grammar:
// from the weakest binding, ?: (right), ||, &&, == !=, < <= > >=, + -, * /, prefix - + !,
// and ^ (left). An expression ends at the first token that cannot continue it; that token is
// read (so a variable it names is entered) but left to the caller.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend_services.h"
#include "inp_number.h"
#include "parse_tree.h"

namespace {

// Values from 258 upward lie above every char code, so single-character tokens use their own
// character as code without colliding with these. PTK_END is 0, which matches the string
// terminator.
enum : int {
  PTK_END = 0,
  PTK_NUMBER = 258,
  PTK_NAME = 259,
  PTK_NODE = 260,
  PTK_LE = 261,
  PTK_LT = 262,
  PTK_GE = 263,
  PTK_GT = 264,
  PTK_EQ = 265,
  PTK_NE = 266,
  PTK_OR = 267,
  PTK_AND = 268,
};

// One lexed token, where code tells which field holds its value: number for PTK_NUMBER, name for
// PTK_NAME, and node for PTK_NODE. The node is a tree the lexer already built, held by the token
// until the parser takes it. start and stop bracket the token in the input text.
struct token {
  int code = PTK_END;
  double number = 0;
  std::string name;
  PTnode* node = nullptr;
  const char* start = nullptr;
  const char* stop = nullptr;
};

// The characters that end a plain name. Comparison and logical operators, '?', ':' and '=' are not
// among them, so text such as a<b with no blanks continues one name.
bool name_end(char c) {
  return c == '\0' || c == ' ' || c == '\t' || c == '(' || c == ')' || c == '^' || c == '+' || c == '-' ||
         c == '*' || c == '/' || c == ',';
}

// The characters allowed in a node name inside v(...) or i(...): anything but NUL, blank, tab,
// comma and parentheses.
bool node_char(char c) { return c && c != ' ' && c != '\t' && c != ',' && c != '(' && c != ')'; }

// v(a), v(a,b) or i(x) at P; on success the tree node and the position after ')'.
bool read_reference(const char* p, PTnode** node, const char** after) {
  // The letter is matched case-insensitively, and blanks may separate the letter, the parenthesis,
  // the names and the comma. Any other shape returns false with NODE and AFTER untouched, leaving
  // the caller to lex the text as a number or a name.
  char letter = (char)std::tolower((unsigned char)*p);
  if (letter != 'v' && letter != 'i') return false;
  const char* q = p + 1;
  while (*q == ' ' || *q == '\t') ++q;
  if (*q != '(') return false;
  ++q;
  while (*q == ' ' || *q == '\t') ++q;
  const char* a = q;
  while (node_char(*q)) ++q;
  if (q == a) return false;
  std::string first(a, q);
  while (*q == ' ' || *q == '\t') ++q;
  // Only v takes a second node, and v(a,b) becomes the difference node(a) - node(b).
  if (letter == 'v' && *q == ',') {
    ++q;
    while (*q == ' ' || *q == '\t') ++q;
    const char* b = q;
    while (node_char(*q)) ++q;
    if (q == b) return false;
    std::string second(b, q);
    while (*q == ' ' || *q == '\t') ++q;
    if (*q != ')') return false;
    PTnode* nb = PTmkNodeVar(second.c_str());
    PTnode* na = PTmkNodeVar(first.c_str());
    *node = PTmkBinary(PTN_SUB, na, nb);
    *after = q + 1;
    return true;
  }
  // With a single name, an i(x,y) form fails at this check. v(a) becomes a node variable and i(x)
  // a branch variable of x.
  if (*q != ')') return false;
  *node = letter == 'v' ? PTmkNodeVar(first.c_str()) : PTmkBranchVar(first.c_str());
  *after = q + 1;
  return true;
}

// The value token of a number: ends at blank, tab, ( ) * , / = ^ and at + - except as the sign
// of an exponent.
const char* value_token_end(const char* p) {
  const char* q = p;
  while (*q) {
    char c = *q;
    if (c == ' ' || c == '\t' || c == '(' || c == ')' || c == '*' || c == ',' || c == '/' || c == '=' || c == '^')
      break;
    // A sign at the start of the token, or right after e or E, is kept. So 1e-3 stays one token,
    // while 2-x ends before the minus.
    if ((c == '+' || c == '-') && q > p && !(q[-1] == 'e' || q[-1] == 'E')) break;
    ++q;
  }
  return q;
}

// Skips blanks, records where the token starts, classifies it by its first character, and advances
// *CURSOR past it. The code is both stored in T and returned. The two helper tries two-character
// operators first: "**" becomes '^', and both "<>" and "!=" become PTK_NE. A lone '&', '|' or '='
// comes back as its own character.
int next_token(token* t, const char** cursor) {
  const char* p = *cursor;
  while (*p == ' ' || *p == '\t') ++p;
  t->start = p;
  // Cleared on every call so that only a PTK_NODE token carries a tree.
  t->node = nullptr;
  auto two = [&](char second, int code2, int code1) {
    if (p[1] == second) {
      p += 2;
      return code2;
    }
    p += 1;
    return code1;
  };
  int code;
  switch (*p) {
    case '\0': code = PTK_END; break;
    case '!': code = two('=', PTK_NE, '!'); break;
    case '&': code = two('&', PTK_AND, '&'); break;
    case '|': code = two('|', PTK_OR, '|'); break;
    case '=': code = two('=', PTK_EQ, '='); break;
    case '*': code = two('*', '^', '*'); break;
    case '<':
      if (p[1] == '>') {
        p += 2;
        code = PTK_NE;
      } else {
        code = two('=', PTK_LE, PTK_LT);
      }
      break;
    case '>': code = two('=', PTK_GE, PTK_GT); break;
    case '(': case ')': case '+': case ',': case '-': case '/': case ':': case '?': case '^':
      code = *p++;
      break;
    default: {
      // Lowercase instance parameter assignments such as tc1=, temp=, dtemp= or reciproctc= end
      // the expression as if the string ended there. This holds only where they begin a token.
      if ((*p == 't' && (std::strncmp(p, "tc1=", 4) == 0 || std::strncmp(p, "tc2=", 4) == 0 ||
                         std::strncmp(p, "temp=", 5) == 0)) ||
          (*p == 'd' && std::strncmp(p, "dtemp=", 6) == 0) || (*p == 'r' && std::strncmp(p, "reciproctc=", 11) == 0)) {
        code = PTK_END;
        break;
      }
      const char* after = nullptr;
      PTnode* node = nullptr;
      // References are tried before numbers and names, so v(1) becomes a node variable rather than
      // a call of a function named v.
      if (read_reference(p, &node, &after)) {
        t->node = node;
        p = after;
        code = PTK_NODE;
        break;
      }
      // The candidate is copied into its own string so inp_parse_number sees only the value token.
      // It counts as a number only when there is no error and at least one character was consumed;
      // anything rejected falls through to a name.
      const char* end = value_token_end(p);
      std::string tok(p, end);
      const char* q = tok.c_str();
      int err = 0;
      double v = inp_parse_number(&q, &err, 0);
      if (!err && q != tok.c_str()) {
        t->number = v;
        // The blanks after a number are skipped as well, so this token's stop, and later
        // last_stop, lie past them.
        p = end;
        while (*p == ' ' || *p == '\t') ++p;
        code = PTK_NUMBER;
        break;
      }
      // Every character that reaches this case is not a name_end character, so the name is never
      // empty.
      const char* b = p;
      while (!name_end(*p)) ++p;
      t->name.assign(b, p);
      code = PTK_NAME;
      break;
    }
  }
  t->code = code;
  t->stop = p;
  *cursor = p;
  return code;
}

// Deepest nesting the recursive descent follows, and the tallest tree it builds: the parser,
// the derivatives and every evaluation walk a tree recursively, so both stay far below what
// a normal thread stack holds.
constexpr int kMaxNesting = 1000;

// State of one parse. Each rule starts with tok holding its first token and returns with tok
// holding the first token it could not use, leaving the height of its tree in h. When a
// constructor returns null, rejected is set and the rules unwind returning nullptr; syntax and
// depth errors end the program through fail.
struct parser {
  const char* cursor;
  const char* last_stop;  // stop of the last consumed token
  token tok;              // look-ahead
  CKTcircuit* ckt;
  // Set by check and tested by every loop, so the parse unwinds after the first rejected
  // constructor.
  bool rejected = false;
  // Current recursion count kept by nest guards.
  int depth = 0;
  int h = 0;  // height of the tree the last grammar rule gave

  // Counts one level of recursion for the lifetime of the guard.
  struct nest {
    parser& p;
    // Only conditional and the prefix operators take a guard. Since conditional is entered for
    // every parenthesis, argument and ?: branch, each such level counts once.
    explicit nest(parser& ps) : p(ps) {
      if (++p.depth > kMaxNesting) p.fail("memory exhausted");
    }
    ~nest() { --p.depth; }
  };

  // A tree of height HEIGHT was built.
  void grew(int height) {
    // Also stops a tree that grows tall without deep recursion. For example, a+b+c+... builds a
    // left-leaning tree whose height grows by one per operator inside the loop of sum.
    h = height;
    if (height > kMaxNesting) fail("memory exhausted");
  }

  // The end of the token being consumed is kept before the next one is lexed. PTparseText hands it
  // back as the end of the expression, so the unread look-ahead is not included.
  void advance() {
    last_stop = tok.stop;
    next_token(&tok, &cursor);
  }

  // Prints the message with the text from the current token onward and from its end onward, plus
  // the current input line and file. It then hands any reference tree held by the look-ahead to
  // PTkeepFirst and ends the program.
  [[noreturn]] void fail(const char* message) {
    std::string at = tok.start ? std::string(tok.start) : std::string();
    std::string after = tok.stop ? std::string(tok.stop) : std::string();
    std::fprintf(stderr,
                 "\nYYparse error, %s, in expression: parsing stopped at line %d\n    %s in %s\n\nfrom file    %s\n\n",
                 message, inp_cur_line, at.c_str(), after.c_str(), inp_cur_file ? inp_cur_file : "");
    if (tok.node) PTkeepFirst(nullptr, tok.node);
    fe_terminate(1);
  }

  [[noreturn]] void syntax_error() { fail("syntax error"); }

  // Marks the parse rejected when a constructor returned nullptr and passes the pointer through
  // unchanged.
  PTnode* check(PTnode* n) {
    if (!n) rejected = true;
    return n;
  }

  // Builds a number, a reference, a plain name, a call name(args) or a parenthesised expression.
  // Constants and names count as height 1, references as 2, and calls as the argument list's
  // height plus 2. Parentheses keep the inner height that conditional left in h.
  PTnode* primary() {
    switch (tok.code) {
      case PTK_NUMBER: {
        PTnode* n = PTmkConst(tok.number);
        advance();
        grew(1);
        return n;
      }
      case PTK_NODE: {
        PTnode* n = tok.node;
        // The tree is taken out of the token before advance, so fail's cleanup no longer reaches a
        // tree that now belongs to the expression.
        tok.node = nullptr;
        advance();
        grew(2);
        return n;
      }
      case PTK_NAME: {
        std::string name = tok.name;
        advance();
        if (tok.code == '(') {
          advance();
          PTnode* args = arglist();
          if (rejected) return nullptr;
          if (tok.code != ')') syntax_error();
          advance();
          // The height is read here because h still holds the argument list's height, and check
          // and grew come after.
          int height = h + 2;
          PTnode* f = check(PTmkFuncNamed(name.c_str(), args));
          grew(height);
          return f;
        }
        // A name with no '(' after it becomes a name node built with the circuit pointer.
        grew(1);
        return PTmkName(name.c_str(), ckt);
      }
      case '(': {
        advance();
        PTnode* e = conditional();
        if (rejected) return nullptr;
        if (tok.code != ')') syntax_error();
        advance();
        return e;
      }
      // Any other token here is a syntax error, including PTK_END, ')' and binary operators. So an
      // empty expression and "()" both fail.
      default: syntax_error();
    }
  }

  // Folds comma-separated expressions to the left into ',' nodes, so a,b,c becomes ((a,b),c). At
  // least one argument is required; f() fails because primary rejects ')'.
  PTnode* arglist() {
    PTnode* a = conditional();
    int ha = h;
    while (!rejected && tok.code == ',') {
      advance();
      PTnode* b = conditional();
      if (rejected) return nullptr;
      a = PTmkOp(",", a, b);
      grew(ha = std::max(ha, h) + 1);
    }
    h = ha;
    return a;
  }

  // ^ groups to the left, so 2^3^2 is (2^3)^2. The right operand is a primary unless it starts
  // with '-', '+' or '!', in which case a whole unary is taken, so 2^-x parses. Because unary sits
  // above power, -2^2 is -(2^2).
  PTnode* power() {
    PTnode* a = primary();
    int ha = h;
    while (!rejected && tok.code == '^') {
      advance();
      PTnode* b = (tok.code == '-' || tok.code == '+' || tok.code == '!') ? unary() : primary();
      if (rejected) return nullptr;
      a = PTmkOp("^", a, b);
      grew(ha = std::max(ha, h) + 1);
    }
    h = ha;
    return a;
  }

  // Prefix operators nest by recursion. '-' wraps the operand in the function "-", '+' adds
  // nothing, and '!' becomes eq0 of the operand. Each prefix is one nest level, so a very long run
  // of signs ends in fail.
  PTnode* unary() {
    if (tok.code == '-') {
      advance();
      nest level(*this);
      PTnode* e = unary();
      if (rejected) return nullptr;
      int height = h + 1;
      e = check(PTmkFuncNamed("-", e));
      grew(height);
      return e;
    }
    if (tok.code == '+') {
      advance();
      nest level(*this);
      return unary();
    }
    if (tok.code == '!') {
      advance();
      nest level(*this);
      PTnode* e = unary();
      if (rejected) return nullptr;
      int height = h + 1;
      e = check(PTmkFuncNamed("eq0", e));
      grew(height);
      return e;
    }
    return power();
  }

  // * and / group to the left, so a/b*c is (a/b)*c.
  PTnode* product() {
    PTnode* a = unary();
    int ha = h;
    while (!rejected && (tok.code == '*' || tok.code == '/')) {
      const char* op = tok.code == '*' ? "*" : "/";
      advance();
      PTnode* b = unary();
      if (rejected) return nullptr;
      a = PTmkOp(op, a, b);
      grew(ha = std::max(ha, h) + 1);
    }
    h = ha;
    return a;
  }

  // + and - group to the left, so a-b+c is (a-b)+c. Operands are products, so prefix signs and ^
  // bind tighter.
  PTnode* sum() {
    PTnode* a = product();
    int ha = h;
    while (!rejected && (tok.code == '+' || tok.code == '-')) {
      const char* op = tok.code == '+' ? "+" : "-";
      advance();
      PTnode* b = product();
      if (rejected) return nullptr;
      a = PTmkOp(op, a, b);
      grew(ha = std::max(ha, h) + 1);
    }
    h = ha;
    return a;
  }

  // A comparison becomes a one-argument helper applied to the difference; for example, a<b is
  // lt0(a-b). That is why the rules above add 2 to the height: one for '-' and one for the helper.
  PTnode* compare(PTnode* a, PTnode* b, const char* helper) {
    return check(PTmkFuncNamed(helper, PTmkOp("-", a, b)));
  }

  // Comparisons group to the left, so a<b<c becomes lt0(lt0(a-b)-c).
  PTnode* relation() {
    PTnode* a = sum();
    int ha = h;
    while (!rejected && (tok.code == PTK_LT || tok.code == PTK_LE || tok.code == PTK_GT || tok.code == PTK_GE)) {
      int c = tok.code;
      advance();
      PTnode* b = sum();
      if (rejected) return nullptr;
      a = compare(a, b, c == PTK_LT ? "lt0" : c == PTK_LE ? "le0" : c == PTK_GT ? "gt0" : "ge0");
      grew(ha = std::max(ha, h) + 2);
    }
    h = ha;
    return a;
  }

  // a==b becomes eq0(a-b), and a!=b or a<>b becomes ne0(a-b), grouped to the left.
  PTnode* equality() {
    PTnode* a = relation();
    int ha = h;
    while (!rejected && (tok.code == PTK_EQ || tok.code == PTK_NE)) {
      int c = tok.code;
      advance();
      PTnode* b = relation();
      if (rejected) return nullptr;
      a = compare(a, b, c == PTK_EQ ? "eq0" : "ne0");
      grew(ha = std::max(ha, h) + 2);
    }
    h = ha;
    return a;
  }

  // a&&b is built as eq0(eq0(a)+eq0(b)), three levels above the taller operand. The || rule below
  // has the same shape with ne0.
  PTnode* conjunction() {
    PTnode* a = equality();
    int ha = h;
    while (!rejected && tok.code == PTK_AND) {
      advance();
      PTnode* b = equality();
      if (rejected) return nullptr;
      a = check(PTmkFuncNamed("eq0", PTmkOp("+", PTmkFuncNamed("eq0", a), PTmkFuncNamed("eq0", b))));
      grew(ha = std::max(ha, h) + 3);
    }
    h = ha;
    return a;
  }

  PTnode* disjunction() {
    PTnode* a = conjunction();
    int ha = h;
    while (!rejected && tok.code == PTK_OR) {
      advance();
      PTnode* b = conjunction();
      if (rejected) return nullptr;
      a = check(PTmkFuncNamed("ne0", PTmkOp("+", PTmkFuncNamed("ne0", a), PTmkFuncNamed("ne0", b))));
      grew(ha = std::max(ha, h) + 3);
    }
    h = ha;
    return a;
  }

  // Parses c ? a : b. It groups to the right because both branches recurse into conditional, so
  // a?b:c?d:e is a?b:(c?d:e). The result is built as ternary_fcn over ((c,a),b).
  PTnode* conditional() {
    nest level(*this);
    PTnode* c = disjunction();
    // Without '?', the disjunction is the whole result, and h stays as disjunction left it.
    if (rejected || tok.code != '?') return c;
    int hc = h;
    advance();
    PTnode* a = conditional();
    if (rejected) return nullptr;
    int hab = h;
    if (tok.code != ':') syntax_error();
    advance();
    PTnode* b = conditional();
    if (rejected) return nullptr;
    hab = std::max(hab, h);
    PTnode* r = check(PTmkFuncNamed("ternary_fcn", PTmkOp(",", PTmkOp(",", c, a), b)));
    // Plus 3 for the two ',' nodes and the function node above them.
    grew(std::max(hc, hab) + 3);
    return r;
  }
};

}  // namespace

// Parses one expression at *LINE. On success it stores the tree, moves *LINE to the end of the
// last consumed token and returns 0; for example, "1+2)" yields 1+2 with *LINE at ")". On a
// rejected constructor it returns 1 with *TREE null and *LINE unchanged. Syntax and depth errors
// end the program instead.
int PTparseText(const char** line, PTnode** tree, CKTcircuit* ckt) {
  parser ps;
  ps.cursor = *line;
  ps.last_stop = *line;
  ps.ckt = ckt;
  next_token(&ps.tok, &ps.cursor);
  PTnode* e = ps.conditional();
  if (ps.tok.node) {
    PTkeepFirst(nullptr, ps.tok.node);  // a look-ahead reference that is not part of the expression
    ps.tok.node = nullptr;
  }
  if (ps.rejected) {
    if (e) PTkeepFirst(nullptr, e);
    *tree = nullptr;
    return 1;
  }
  *tree = e;
  *line = ps.last_stop;
  return 0;
}
