// The vector expression parser: lexer, grammar with its precedence, node constructors,
// node-reference rewriting, validity check and release of trees.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "alloc.h"
#include "dvec.h"
#include "dynstr.h"
#include "ftstate.h"
#include "lexer.h"
#include "streams.h"
#include "strutil.h"
#include "tokens.h"
#include "variables.h"
#include "vecexpr.h"
#include "wordlist.h"

namespace {

// A single-character token uses its own character code as its kind. The named kinds start at 258,
// above every character value, so the two cannot collide.
enum { TOK_END = 0, TOK_NUM = 258, TOK_STR = 259, TOK_LE = 260, TOK_GE = 261, TOK_NE = 262 };

// Characters that end a bare name. A word operator counts only when one of these, or the end of
// text, follows it.
constexpr const char* kNameEnd = " \t%()-^+*,/|&<>~=";

// Deepest nesting of operands the recursive parser follows. Each level costs a few hundred
// bytes of stack (more in instrumented builds), so this stays far below what a normal thread
// stack holds; deeper input is refused as "memory exhausted".
constexpr int kMaxNesting = 1000;

// Largest tree, counting a shared operand once per use, that one expression may become: a
// user-defined function shares its arguments, so nested calls can grow the work of an
// evaluation exponentially while the tree itself stays small.
constexpr double kMaxExpandedNodes = 1e6;

// Height and expanded size of the tree at N (shared operands counted per use), each node
// visited once; false as soon as either passes its limit.
bool tree_fits(const pnode* n, std::unordered_map<const pnode*, std::pair<int, double>>& seen, int depth,
               std::pair<int, double>* out) {
  if (!n) {
    *out = {0, 0};
    return true;
  }
  auto it = seen.find(n);
  if (it != seen.end()) {
    *out = it->second;
    return true;
  }
  // Depth is checked before recursing, so a degenerate chain stops at the limit rather than
  // overflowing the stack.
  if (depth > kMaxNesting) return false;
  std::pair<int, double> l{0, 0}, r{0, 0};
  // A node holding a value is a leaf. Function and unary nodes use only their left operand.
  if (!n->pn_value) {
    if (!tree_fits(n->pn_left, seen, depth + 1, &l)) return false;
    if (n->pn_op && n->pn_op->op_arity == 2 && !tree_fits(n->pn_right, seen, depth + 1, &r)) return false;
  }
  *out = {std::max(l.first, r.first) + 1, l.second + r.second + 1};
  seen.emplace(n, *out);
  return out->first <= kMaxNesting && out->second <= kMaxExpandedNodes;
}

struct token {
  int kind;
  double num;
  std::string str;
  const char* start;
  const char* end;
};

// The text being parsed, for error reports.
const char* g_parse_text = nullptr;

bool word_op_follows(char c) { return c == '\0' || strchr(kNameEnd, c) != nullptr; }

token PPlex(const char** cursor) {
  const char* s = *cursor;
  while (*s == ' ' || *s == '\t') s++;
  token t{TOK_END, 0, {}, s, s};
  static const struct {
    const char* word;
    int tok;
  } word_ops[] = {{"gt", '>'}, {"ge", TOK_GE}, {"lt", '<'}, {"le", TOK_LE}, {"ne", TOK_NE},
                  {"not", '~'}, {"eq", '='}, {"or", '|'}, {"and", '&'}};
  for (const auto& w : word_ops) {
    size_t n = strlen(w.word);
    // "gt 1" gives the operator, but "gtx" does not, because 'x' can continue a name and the word
    // falls through to the name reader.
    if (strncmp(s, w.word, n) == 0 && word_op_follows(s[n])) {
      t.kind = w.tok;
      s += n;
      goto done;
    }
  }
  if (*s == '\0') {
    t.kind = TOK_END;
    goto done;
  }
  // Each of these characters is a token of its own, with the character as its kind.
  if (strchr("%&()*+,-/:=?[]^|~", *s)) {
    t.kind = *s++;
    goto done;
  }
  if (*s == '<' || *s == '>') {
    char c = *s++;
    const char* q = s;
    while (*q == ' ' || *q == '\t') q++;
    // "<>" and "><", even with blanks between the two characters, become TOK_NE. "<=" and ">="
    // only count when the two characters touch.
    if ((c == '<' && *q == '>') || (c == '>' && *q == '<')) {
      t.kind = TOK_NE;
      s = q + 1;
    } else if (*s == '=') {
      t.kind = c == '<' ? TOK_LE : TOK_GE;
      s++;
    } else {
      t.kind = c;
    }
    goto done;
  }
  // A quote with no closing quote takes the rest of the text as the string.
  if (*s == '"') {
    const char* e = strchr(s + 1, '"');
    if (e) {
      t.str.assign(s + 1, e);
      s = e + 1;
    } else {
      t.str.assign(s + 1);
      s += strlen(s);
    }
    t.kind = TOK_STR;
    goto done;
  }
  {
    const char* p = s;
    double v;
    // A number directly followed by ':' is not taken. Since ':' does not end a name, text like
    // "3:x" is read as one name.
    if (numparse(&p, false, &v) >= 0 && *p != ':') {
      t.kind = TOK_NUM;
      t.num = v;
      s = p;
      goto done;
    }
  }
  {
    const char* p = s;
    bool at = false;
    for (;;) {
      // A reference starting with "i(v", at the start of a name or after '.', runs to its ')'
      // whole, so operator characters inside it stay part of the name.
      if ((p == s || p[-1] == '.') && strncmp(p, "i(v", 3) == 0) {
        const char* close = strchr(p, ')');
        if (!close) {
          fprintf(stderr, "Error: missing ')' in token\n    %s\n", s);
          p += strlen(p);
          break;
        }
        p = close + 1;
        continue;
      }
      char c = *p;
      if (c == '\0' || strchr(kNameEnd, c)) break;
      if (c == '@') at = true;
      // Brackets end a name unless an '@' came before them. In that case the name runs through the
      // matching ']' and stops. "@r1[i]" is one name, while "a[2]" gives "a" and then '['.
      if (c == '[' || c == ']') {
        if (!at) break;
        if (c == '[') {
          const char* close = strchr(p, ']');
          p = close ? close + 1 : p + strlen(p);
          break;
        }
      }
      p++;
    }
    t.kind = TOK_STR;
    t.str.assign(s, p);
    s = p;
  }
done:
  t.end = s;
  *cursor = s;
  if (dbg_parser) {
    if (t.kind == TOK_NUM)
      fprintf(stderr, "lexer: TOK_NUM, %G\n", t.num);
    else if (t.kind == TOK_STR)
      fprintf(stderr, "lexer: TOK_STR, \"%s\"\n", t.str.c_str());
    else
      fprintf(stderr, "lexer: token %d\n", t.kind);
  }
  return t;
}

// A precedence-climbing recursive parser. STATUS is sticky: once set, every level stops and
// releases what it built.
struct parser {
  const char* cursor;
  token look;
  const char* last_end;  // end of the last consumed token
  int depth = 0;
  int height = 0;        // height of the tree the last exp() or prefix() gave
  int status = 0;        // 0 fine, 1 syntax error or abort, 2 exhausted

  void advance() {
    // Keeps the end of each consumed token so PPparse can name an expression by its exact source
    // span.
    last_end = look.end;
    look = PPlex(&cursor);
  }
  void error(const char* msg) {
    // Only the first error of a parse is printed.
    if (status) return;
    fprintf(stderr, "%s: %s in line segment\n   %s\nnear\n   %*s\n", "PPerror", msg, g_parse_text,
            static_cast<int>(strlen(g_parse_text)), cursor);
    status = 1;
  }
  bool starts_exp(int k) const { return k == TOK_NUM || k == TOK_STR || k == '(' || k == '-' || k == '~'; }

  // Returns the binding level (higher binds tighter, 0 for not binary) and the node's operator
  // number. Levels are: | 2, & 3, comparisons 4, ',' 6, + - 7, * / % 8, ^ 10. Indexing (11) and
  // '?' (1) are handled in exp. ',' and '^' group to the right, so "a^b^c" is a^(b^c).
  static int binary_level(int k, int* num, bool* right) {
    *right = false;
    switch (k) {
      case '|': *num = 19; return 2;
      case '&': *num = 18; return 3;
      case '=': *num = 12; return 4;
      case TOK_NE: *num = 17; return 4;
      case '<': *num = 14; return 4;
      case '>': *num = 13; return 4;
      case TOK_LE: *num = 16; return 4;
      case TOK_GE: *num = 15; return 4;
      case ',': *num = 10; *right = true; return 6;
      case '+': *num = 1; return 7;
      case '-': *num = 2; return 7;
      case '*': *num = 3; return 8;
      case '/': *num = 5; return 8;
      case '%': *num = 4; return 8;
      case '^': *num = 6; *right = true; return 10;
      default: return 0;
    }
  }

  // Exhaustion overrides a syntax status with 2. Its message is printed only when no earlier error
  // was printed.
  void exhausted() {
    if (!status) {
      fprintf(stderr, "%s: %s in line segment\n   %s\nnear\n   %*s\n", "PPerror", "memory exhausted", g_parse_text,
              static_cast<int>(strlen(g_parse_text)), cursor);
    }
    status = 2;
  }

  // Records the height of the tree just built; a tree taller than the nesting limit would
  // overflow the stack of the recursive walks that evaluate and free it.
  void grew(int h) {
    height = h;
    if (h > kMaxNesting) exhausted();
  }

  pnode* prefix() {
    // DEPTH counts prefix calls nested through exp, which bounds the recursion of the parser
    // itself.
    if (++depth > kMaxNesting) {
      exhausted();
      return nullptr;
    }
    pnode* r = nullptr;
    height = 1;
    switch (look.kind) {
      case TOK_NUM:
        r = PP_mknnode(look.num);
        advance();
        break;
      case TOK_STR: {
        std::string name = look.str;
        advance();
        // A name directly followed by '(' is a call. Since ',' is a binary operator at level 6,
        // several arguments arrive as one comma tree.
        if (look.kind == '(') {
          advance();
          pnode* arg = exp(1);
          if (status) {
            pnode_release(arg);
            break;
          }
          if (look.kind != ')') {
            error("syntax error");
            pnode_release(arg);
            break;
          }
          advance();
          r = PP_mkfnode(name.c_str(), arg);
          // A null node from PP_mkfnode has already printed its message, so the status is set
          // without a second report.
          if (!r) {
            status = 1;
          } else {
            // A user-defined function puts its body in: measure what came out.
            std::unordered_map<const pnode*, std::pair<int, double>> seen;
            std::pair<int, double> size;
            if (!tree_fits(r, seen, 0, &size))
              exhausted();
            else
              grew(size.first);
          }
        } else {
          r = PP_mksnode(name.c_str());
        }
        break;
      }
      case '(': {
        advance();
        r = exp(1);
        if (status) break;
        if (look.kind != ')') {
          error("syntax error");
          pnode_release(r);
          r = nullptr;
          break;
        }
        advance();
        break;
      }
      case '-': {
        advance();
        // The operand is parsed at level 10. So "-a*b" is (-a)*b, but "-a^b" is -(a^b).
        pnode* a = exp(10);
        if (!status) r = PP_mkunode(7, a);
        grew(height + 1);
        break;
      }
      case '~': {
        advance();
        // The operand is parsed at level 6. So "~a & b" is (~a)&b, while "~a + b" is ~(a+b).
        pnode* a = exp(6);
        if (!status) r = PP_mkunode(20, a);
        grew(height + 1);
        break;
      }
      default:
        error("syntax error");
        break;
    }
    depth--;
    return r;
  }

  pnode* exp(int min_level) {
    pnode* left = prefix();
    int h = height;
    while (!status) {
      int k = look.kind;
      // "a[i]" builds an index node and "a[[i]]" a range node. Both need the matching closing
      // brackets, and both bind tighter than every binary operator.
      if (k == '[' && 11 >= min_level) {
        advance();
        bool range = false;
        if (look.kind == '[') {
          range = true;
          advance();
        }
        pnode* idx = exp(1);
        if (status) {
          pnode_release(idx);
          break;
        }
        if (look.kind != ']') {
          error("syntax error");
          pnode_release(idx);
          break;
        }
        advance();
        if (range) {
          if (look.kind != ']') {
            error("syntax error");
            pnode_release(idx);
            break;
          }
          advance();
        }
        left = PP_mkbnode(range ? 22 : 21, left, idx);
        grew(h = std::max(h, height) + 1);
        continue;
      }
      // "c ? x : y" becomes a node with the condition on the left and a pair of the two branches
      // on the right. Its height counts both levels.
      if (k == '?' && 1 >= min_level) {
        advance();
        pnode* a = exp(1);
        if (status) {
          pnode_release(a);
          break;
        }
        if (look.kind != ':') {
          error("syntax error");
          pnode_release(a);
          break;
        }
        advance();
        int ha = height;
        pnode* b = exp(1);
        if (status) {
          pnode_release(a);
          pnode_release(b);
          break;
        }
        left = PP_mkbnode(23, left, PP_mkbnode(10, a, b));
        grew(h = std::max(h, std::max(ha, height) + 1) + 1);
        continue;
      }
      int num;
      bool right;
      int level = binary_level(k, &num, &right);
      if (!level || level < min_level) break;
      advance();
      // A left-grouping operator parses its right operand one level higher, so equal operators end
      // it. "a-b-c" becomes (a-b)-c.
      pnode* r = exp(right ? level : level + 1);
      if (status) {
        pnode_release(r);
        break;
      }
      left = PP_mkbnode(num, left, r);
      grew(h = std::max(h, height) + 1);
    }
    // On any failure the partial tree is released and null is returned, so callers never receive
    // half a tree.
    if (status) {
      pnode_release(left);
      return nullptr;
    }
    height = h;
    return left;
  }
};

// Number name: the integer part when it fits, else %G.
char* number_name(double n) {
  // Values up to the largest int are named by their truncated integer part, larger ones with %G.
  // For example, 2.7 is named "2" and 3e10 is named "3E+10".
  if (n <= 2147483647.0) return tprintf("%d", static_cast<int>(n));
  return tprintf("%G", n);
}

}  // namespace

// Parses consecutive expressions into a list linked by pn_next. Each is named by its source text.
// The cursor advances only on success, and the result is 0, 1 for a syntax error or 2 for
// exhaustion.
int PPparse(const char** cursor, pnode** result) {
  parser p;
  p.cursor = *cursor;
  p.last_end = p.cursor;
  p.look = PPlex(&p.cursor);
  pnode *head = nullptr, *tail = nullptr;
  while (p.look.kind != TOK_END && !p.status) {
    const char* start = p.look.start;
    pnode* e = p.exp(1);
    if (p.status) {
      pnode_release(e);
      break;
    }
    if (!e) break;
    tfree(e->pn_name);
    e->pn_name = copy_substring(start, p.last_end);
    if (tail) {
      tail->pn_next = e;
      // Each later expression holds one count for its list link. pnode_free drops that count as it
      // walks the list.
      e->pn_use++;
    } else {
      head = e;
    }
    tail = e;
    // Expressions may follow each other directly: "a b" is two. Any other token after an
    // expression, such as ')', is an error.
    if (p.look.kind != TOK_END && !p.starts_exp(p.look.kind)) p.error("syntax error");
  }
  if (p.status) {
    pnode_release(head);
    *result = nullptr;
    return p.status;
  }
  *cursor = p.cursor;
  *result = head;
  return 0;
}

pnode* ft_string_to_pnodes(const char* text, bool check) {
  // The text is kept only during the parse, so error reports can quote it.
  g_parse_text = text;
  const char* cursor = text;
  pnode* result = nullptr;
  int r = PPparse(&cursor, &result);
  g_parse_text = nullptr;
  if (r != 0) return nullptr;
  // With CHECK, a list with an operand that has no data is released and null is returned, after
  // checkvalid has named the missing vectors.
  if (check && result && !checkvalid(result)) {
    pnode_release(result);
    return nullptr;
  }
  return result;
}

pnode* ft_words_to_pnodes_plain(const wordlist* words, bool check) {
  if (!words) {
    err_printf("Warning: NULL arithmetic expression\n");
    return nullptr;
  }
  char* text = wordlist_join(words);
  pnode* r = ft_string_to_pnodes(text ? text : "", check);
  tfree(text);
  return r;
}

// Writes a node name, quoted when it would not read back as one name.
static void write_node_name(std::string& out, const std::string& name) {
  bool digits = !name.empty();
  for (char c : name)
    if (!isdigit(static_cast<unsigned char>(c))) digits = false;
  // All-digit names stay bare. Others starting with a digit or holding an operator character are
  // quoted. "12" stays 12, while "1a" and "n-1" become "\"1a\"" and "\"n-1\"".
  bool needs = !digits && (!name.empty() && (isdigit(static_cast<unsigned char>(name[0])) || has_operator_char(name.c_str())));
  if (needs)
    out += "\"" + name + "\"";
  else
    out += name;
}

pnode* ft_words_to_pnodes(const wordlist* words, bool check) {
  if (!words) return ft_words_to_pnodes_plain(words, check);
  char* joined = wordlist_join(words);
  std::string text(joined ? joined : "");
  tfree(joined);
  bool has_ref = text.find("v(") != std::string::npos || text.find("V(") != std::string::npos ||
                 text.find("i(") != std::string::npos || text.find("I(") != std::string::npos;
  // Rewriting only happens when the text holds a v( or i( reference and noquotesinoutput is not
  // set. Otherwise the words are parsed as joined.
  if (!has_ref || cp_isset("noquotesinoutput")) return ft_words_to_pnodes_plain(words, check);
  char* stripped = strip_spaces_in_parens(text.c_str());
  std::string in(stripped);
  tfree(stripped);
  std::string out;
  for (size_t i = 0; i < in.size();) {
    char c = in[i];
    bool letter = c == 'v' || c == 'V' || c == 'i' || c == 'I';
    bool boundary = i == 0 || isspace(static_cast<unsigned char>(in[i - 1])) || is_operator_char(in[i - 1]) || in[i - 1] == '.';
    // A reference is v or i (either case) at the start, or after a blank, operator character or
    // '.', followed by '(' and not already quoted.
    if (letter && boundary && i + 1 < in.size() && in[i + 1] == '(' && (i + 2 >= in.size() || in[i + 2] != '"')) {
      size_t close = in.find(')', i + 2);
      bool is_v = c == 'v' || c == 'V';
      // A missing ')' is fatal for v(...). For i(...) the rest is copied unchanged.
      if (close == std::string::npos) {
        if (is_v) {
          fprintf(stderr, "Error: Missing ')' in token  %s\n    Cannot parse the token!\n", in.c_str());
          return nullptr;
        }
        fprintf(stderr, "Error: closing ) is missing in %s,\n    ignored\n", in.c_str() + i);
        out += in.substr(i);
        break;
      }
      std::string inner = in.substr(i + 2, close - i - 2);
      out += is_v ? "v(" : "i(";
      size_t comma = inner.find(',');
      // A two-node voltage v(a,b) gets each node name quoted on its own.
      if (is_v && comma != std::string::npos) {
        write_node_name(out, inner.substr(0, comma));
        out += ',';
        write_node_name(out, inner.substr(comma + 1));
      } else {
        write_node_name(out, inner);
      }
      out += ')';
      i = close + 1;
      continue;
    }
    out += c;
    i++;
  }
  pnode* r = ft_string_to_pnodes(out.c_str(), check);
  // The quotes added above are removed again from the expression names, which keep at most 99
  // characters.
  for (pnode* p = r; p; p = p->pn_next) {
    if (p->pn_name && (strstr(p->pn_name, "v(\"") || strstr(p->pn_name, "i(\""))) {
      std::string n;
      for (const char* q = p->pn_name; *q && n.size() < 99; q++)
        if (*q != '"') n += *q;
      tfree(p->pn_name);
      p->pn_name = copy_string(n.c_str());
    }
  }
  return r;
}

namespace {

// Walks every operand of the expressions in TREE; true when each named vector has data.
// REPORT: names each vector that has none.
bool operands_available(const pnode* tree, bool report) {
  // Every expression of the list is checked, even after a failure, so each missing vector is
  // reported. The walk uses a fixed stack of 512 entries instead of recursion.
  bool ok = true;
  for (const pnode* p = tree; p; p = p->pn_next) {
    // iterative walk over operands of one expression
    const pnode* stack[512];
    int sp = 0;
    stack[sp++] = p;
    while (sp) {
      const pnode* n = stack[--sp];
      if (n->pn_value) {
        const dvec* v = n->pn_value;
        // A zero-length vector fails unless it is named "list".
        if (v->v_length == 0 && !(v->v_name && strcmp(v->v_name, "list") == 0)) {
          if (report && v->v_name && strcmp(v->v_name, "all") == 0)
            err_printf("Warning from checkvalid: %s: no matching vectors.\n", v->v_name);
          else if (report)
            err_printf("Warning from checkvalid: vector %s is not available or has zero length.\n",
                       v->v_name ? v->v_name : "");
          ok = false;
        }
      } else if (n->pn_func || (n->pn_op && n->pn_op->op_arity == 1)) {
        if (n->pn_left && sp < 512) stack[sp++] = n->pn_left;
      } else if (n->pn_op) {
        // The right operand is pushed before the left so the left is checked first, giving reports
        // in source order.
        if (n->pn_right && sp < 512) stack[sp++] = n->pn_right;
        if (n->pn_left && sp < 512) stack[sp++] = n->pn_left;
      } else {
        // A node with no value, function or operator ends the walk of that expression.
        if (report) err_printf("checkvalid: Internal Error: bad node\n");
        break;
      }
    }
  }
  return ok;
}

}  // namespace

bool checkvalid(const pnode* tree) { return operands_available(tree, true); }

bool pnode_operands_available(const pnode* tree) { return operands_available(tree, false); }

pnode* pnode_alloc() { return static_cast<pnode*>(tmalloc(sizeof(pnode))); }

// When no row matches, the table's terminating entry, with a null name, is returned. Callers test
// op_name for that.
static const op* find_op(const op* table, int num) {
  const op* o = table;
  for (; o->op_name; o++)
    if (o->op_num == num) return o;
  return o;
}

// Each operand gains one use. An unknown operator number is reported, but the node is still built.
pnode* PP_mkbnode(int num, pnode* left, pnode* right) {
  const op* o = find_op(binary_ops, num);
  if (!o->op_name) err_printf("PP_mkbnode: Internal Error: no such op num %d\n", num);
  pnode* p = pnode_alloc();
  p->pn_op = o;
  p->pn_left = left;
  p->pn_right = right;
  if (left) left->pn_use++;
  if (right) right->pn_use++;
  return p;
}

pnode* PP_mkunode(int num, pnode* arg) {
  const op* o = find_op(unary_ops, num);
  if (!o->op_name) err_printf("PP_mkunode: Internal Error: no such op num %d\n", num);
  pnode* p = pnode_alloc();
  p->pn_op = o;
  p->pn_left = arg;
  if (arg) arg->pn_use++;
  return p;
}

// The number becomes a one-element real vector named by number_name and registered with vec_new.
pnode* PP_mknnode(double number) {
  double* d = TMALLOC(double, 1);
  d[0] = number;
  dvec* v = dvec_create(number_name(number), SV_NOTYPE, DV_REAL, 1, d);
  vec_new(v);
  pnode* p = pnode_alloc();
  p->pn_value = v;
  return p;
}

// An unknown name gets an empty vector that belongs to no plot, which checkvalid later reports as
// missing. A known name's whole chain is cloned and registered, so the tree never points at the
// plot's own vectors.
pnode* PP_mksnode(const char* name) {
  pnode* p = pnode_alloc();
  dvec* found = vec_get(name);
  if (!found) {
    p->pn_value = dvec_create(copy_string(name), SV_NOTYPE, 0, 0, nullptr);
    return p;
  }
  dvec *head = nullptr, *tail = nullptr;
  for (dvec* v = found; v; v = v->v_chain) {
    dvec* c = vec_clone(v);
    vec_new(c);
    if (tail)
      tail->v_chain = c;
    else
      head = c;
    tail = c;
  }
  p->pn_value = head;
  return p;
}

// The lookup uses the lowercased name. When no built-in matches, a user-defined function is tried.
// Failing that, a plain argument forms the name "name(arg)", which is used as a vector if one
// exists. Every error path releases ARG.
pnode* PP_mkfnode(const char* name, pnode* arg) {
  std::string lname(name);
  for (char& c : lname) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  const func* f = find_func(lname.c_str());
  if (!f) {
    if (pnode* r = user_function_substitute(name, arg)) {
      // The copy took a reference on each argument it uses; the argument list itself (and an
      // argument the body does not use) is still ours. R may be one of the arguments: it must
      // outlive the list.
      r->pn_use++;
      if (arg && arg != r && arg->pn_use == 0) pnode_release(arg);
      r->pn_use--;
      return r;
    }
    if (arg && arg->pn_value) {
      std::string text = std::string(name) + "(" + (arg->pn_value->v_name ? arg->pn_value->v_name : "") + ")";
      pnode_release(arg);
      if (vec_get(text.c_str())) return PP_mksnode(text.c_str());
      err_printf("\nError: no such function as %s,\n", name);
      err_printf("    or %s is not available.\n", text.c_str());
      return nullptr;
    }
    err_printf("Error: no function as %s with that arity.\n", name);
    pnode_release(arg);
    return nullptr;
  }
  // A built-in with no function pointer called with a comma pair (op 10 in binary_level) becomes
  // v(a) minus v(b) (op 2). The extra uses keep a and b alive while the pair node is released.
  if (!f->fu_func && arg && arg->pn_op && arg->pn_op->op_num == 10) {
    pnode* a = arg->pn_left;
    pnode* b = arg->pn_right;
    a->pn_use++;
    b->pn_use++;
    pnode_release(arg);
    pnode* fa = PP_mkfnode("v", a);
    pnode* fb = PP_mkfnode("v", b);
    a->pn_use--;
    b->pn_use--;
    if (!fa || !fb) {
      pnode_release(fa);
      pnode_release(fb);
      return nullptr;
    }
    return PP_mkbnode(2, fa, fb);
  }
  pnode* p = pnode_alloc();
  p->pn_func = f;
  p->pn_left = arg;
  if (arg) arg->pn_use++;
  return p;
}

void pnode_release(pnode* node) {
  if (!node) return;
  // A node with more than one use only loses a use. At one use or fewer it is freed.
  if (node->pn_use > 1) {
    node->pn_use--;
    return;
  }
  pnode_free(node);
}

void pnode_free(pnode* node) {
  // The list of expressions is followed in a loop: a command may carry any number of them.
  for (pnode* next = node->pn_next; next;) {
    pnode* after = next->pn_next;
    if (next->pn_use > 1) {
      next->pn_use--;
      break;
    }
    next->pn_next = nullptr;
    pnode_free(next);
    next = after;
  }
  pnode_release(node->pn_left);
  pnode_release(node->pn_right);
  tfree(node->pn_name);
  // Values that belong to a plot are temporaries left to the garbage collection; a value
  // that belongs to no plot (a missing name, a stored function body) is the node's own.
  if (dvec* v = node->pn_value) {
    // Only a value outside any plot is freed. Its chain is released up to the first member that
    // belongs to a plot.
    if (!v->v_plot) {
      while (v) {
        dvec* next = v->v_plot ? nullptr : v->v_chain;
        if (!v->v_plot) dvec_release(v);
        v = next;
      }
    }
  }
  tfree(node);
}
