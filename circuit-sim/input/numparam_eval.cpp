// The two stages of the parameter preprocessor: recording and placeholder copies of the
// cards before subcircuit expansion, and the in-order evaluation of the expanded deck with
// its scopes, assignments and substitutions.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compat.h"
#include "frontend_services.h"
#include "inp_number.h"
#include "numparam.h"

extern bool nupa_in_control;

namespace {

// Only space and tab count as blanks here; rtrim instead drops every trailing byte up to ' '.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Removes every trailing byte whose code is at most ' ', so CR, LF and tabs go as well; the
// unsigned cast keeps bytes above 127, which would be negative as plain char.
std::string rtrim(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && (unsigned char)s[n - 1] <= ' ') --n;
  return s.substr(0, n);
}

// The highest placeholder number handed out since start-up. The counters are reset after
// every expansion, but cards kept for later (.meas ... param= evaluated after the run)
// still carry the placeholders of their expansion.
long placeholder_high_water = 0;

// Replaces every brace group of S by a placeholder; returns the number replaced.
int strip_braces(std::string& s) {
  int n = 0;
  size_t i = 0;
  // Each pass replaces one group, outermost first; nested braces are absorbed by the depth count,
  // so "{a*{b}}" becomes a single placeholder.
  while ((i = s.find('{', i)) != std::string::npos) {
    size_t j = i + 1;
    int depth = 1;
    for (; j < s.size(); ++j) {
      if (s[j] == '{') ++depth;
      else if (s[j] == '}' && --depth == 0) break;
    }
    // An unclosed '{' makes the rest of the line the group, so the whole tail is replaced.
    size_t after = j < s.size() ? j + 1 : s.size();
    ++nupa_count.placeholders;
    // Kept as a maximum so nupa_substitute can still accept placeholder numbers issued before the
    // last counter reset.
    if (nupa_count.placeholders > placeholder_high_water) placeholder_high_water = nupa_count.placeholders;
    char ph[40];
    // The number is written as eight lowercase hex digits after the prefix; nupa_substitute reads
    // those digits back to check them.
    std::snprintf(ph, sizeof ph, "%s%08lx", NUPA_PLACEHOLDER, (unsigned long)nupa_count.placeholders);
    std::string out = s.substr(0, i);
    // Blanks keep the placeholder a separate word: one blank always goes on each side, plus an
    // extra one before it when it was glued to the previous word and after it when a printable
    // character follows.
    if (i > 0 && (unsigned char)s[i - 1] > ' ') out += ' ';
    out += ' ';
    size_t ph_at = out.size();
    out += ph;
    out += ' ';
    if (after < s.size() && ((unsigned char)s[after] == ' ' || std::isprint((unsigned char)s[after]))) out += ' ';
    out += s.substr(after);
    s = std::move(out);
    // Resume after the inserted placeholder, so scanning continues with the text that followed the
    // group.
    i = ph_at + NUPA_PLACEHOLDER_WIDTH;
    ++n;
  }
  return n;
}

// With newcompat.ps set, '-' also continues a name, so a hyphenated subcircuit name is looked up
// whole instead of up to the hyphen.
bool ps_ident(char c) { return nupa_is_ident(c) || (newcompat.ps && c == '-'); }

// Cuts the actual parameters off an instance line: after the last word naming a subcircuit.
void cut_instance_params(nupa_dictionary* d, std::string& w) {
  // Word starts from the end backwards.
  size_t end = w.size();
  // End of the first word, the instance name; the backward scan gives up before it, so the
  // instance name is never taken as the subcircuit.
  size_t first_word_end = 0;
  while (first_word_end < w.size() && !is_blank(w[first_word_end])) ++first_word_end;
  // Example: in "x1 a b amp w=2 l={3}" the group {3} is skipped whole, "l=" and "w=2" name no
  // subcircuit, "amp" does, and the line becomes "x1 a b amp". Without a match the line stays
  // unchanged.
  while (end > 0) {
    while (end > 0 && is_blank(w[end - 1])) --end;
    if (end == 0) break;
    size_t start;
    // A word ending in '}' is a brace group; the scan walks back to its matching '{' and moves on
    // without a lookup, so group contents never count as subcircuit names.
    if (w[end - 1] == '}') {
      int depth = 0;
      size_t k = end;
      while (k > 0) {
        --k;
        if (w[k] == '}') ++depth;
        else if (w[k] == '{' && --depth == 0) break;
      }
      end = k;
      continue;
    }
    start = end;
    while (start > 0 && !is_blank(w[start - 1]) && w[start - 1] != '}') --start;
    // Reaching the start of the line or the instance name without a match leaves the line as it
    // was.
    if (start == 0 || start < first_word_end) return;
    // Only the leading identifier part of a word is looked up, so in a name=value word only the
    // name counts.
    if (nupa_is_ident(w[start])) {
      size_t q = start;
      while (q < end && ps_ident(w[q])) ++q;
      const nupa_entry* e = nupa_find(d, w.substr(start, q - start));
      if (e && e->kind == nupa_type::SUBCKT) {
        // Cutting at the end of the subcircuit word drops the actual parameters from the returned
        // text; c->line keeps them, and nupa_copy records that for X cards.
        w.resize(end);
        return;
      }
    }
    end = start;
  }
}

}  // namespace

// Renders a value as exactly 25 characters: a blank or minus sign, 15 fractional digits and the
// exponent padded to width 23, then two blanks. Any other length from snprintf is fatal through
// fe_terminate(1). nupa_substitute pads or grows the card around this fixed width.
std::string nupa_double_to_string(double x) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "% 23.15e  ", x);
  if (n != 25) {
    std::fprintf(stderr, "ERROR: xpressn, %s(%d)\n", "double_to_string", 1177);
    fe_terminate(1);
  }
  return std::string(buf, 25);
}

// Records the word after the card's dot keyword as a SUBCKT entry carrying the card's line number;
// nupa_find_subckt returns that number later and nupa_eval_card reads the definition text there.
// Returns 0, or nupa_message's result when no name follows.
int nupa_register_subckt(const card* c) {
  nupa_dictionary* d = nupa_current;
  const char* s = c->line.c_str();
  // A line not starting with '.' is read from its first '.'; with no '.' the scan starts at the
  // end, finds no name and reports it.
  if (*s != '.') {
    const char* dot = std::strchr(s, '.');
    s = dot ? dot : s + std::strlen(s);
  }
  while (*s && !is_blank(*s)) ++s;  // the dot keyword
  while (is_blank(*s)) ++s;
  const char* q = s;
  while (*q && !is_blank(*q)) ++q;
  if (q == s) return nupa_message(d, "Subcircuit or Model without name.\n");
  nupa_define(d, std::string(s, q), NUPA_MODE_SUBCKT, nupa_type::SUBCKT, 0.0, (int)c->linenum, nullptr);
  return 0;
}

// First stage, run on each card before expansion: classifies the card into a one-character
// category stored at its line number, keeps the original text for the categories read back later,
// and returns the text for expansion, trimmed, with brace groups turned into placeholders or
// actual parameters cut. Categories: 'P' .param, 'S' .subckt, 'C' control, 'E' .endc, 'U' .ends,
// 'B' braces replaced, '.' other dot card, 'X' call, '+' continuation, '*' comment, ' ' anything
// else.
std::string nupa_copy(card* c) {
  nupa_dictionary* d = nupa_current;
  std::string w = rtrim(c->line);
  int linenum = (int)c->linenum;
  d->srcline = linenum;
  d->oldline = (int)c->file_linenum;
  // Numbers outside 0..line_count are not recorded and only trimmed; nupa_eval_card later sees
  // category '?' for them. Both tables are indexed up to and including line_count.
  if (linenum < 0 || linenum > d->line_count) return w;
  ++nupa_count.copies;
  char cat;
  size_t lead = 0;
  while (lead < w.size() && (unsigned char)w[lead] <= ' ') ++lead;
  if (lead > 0) {
    // Leading blanks are dropped only when the first visible character is in this set, which
    // includes x and X only outside control sections; other indented lines keep their blanks and
    // fall to the last branch.
    const char* allowed = nupa_in_control ? "*.&+#$" : "*.&+#$xX";
    if (lead < w.size() && std::strchr(allowed, w[lead])) w.erase(0, lead);
  }
  char first = w.empty() ? '\0' : w[0];
  if (first == '.') {
    // Prefix tests are case-sensitive and accept longer keywords, so ".parameter" is also category
    // 'P'.
    if (w.compare(0, 6, ".param") == 0) {
      cat = 'P';
    } else if (w.compare(0, 7, ".subckt") == 0) {
      cat = 'S';
      // The formal list is cut from the returned text only; the recorded copy keeps it for
      // nupa_enter_subckt.
      size_t p = w.find("params:");
      if (p != std::string::npos) w.resize(p);
    } else if (w.compare(0, 8, ".control") == 0) {
      nupa_in_control = true;
      cat = 'C';
    } else if (w.compare(0, 5, ".endc") == 0) {
      nupa_in_control = false;
      cat = 'E';
    } else if (w.compare(0, 5, ".ends") == 0) {
      cat = 'U';
    } else {
      cat = strip_braces(w) > 0 ? 'B' : '.';
    }
  } else if (first == 'x' && !nupa_in_control) {
    cut_instance_params(d, w);
    cat = 'X';
  } else if (first == '+') {
    cat = '+';
  } else if (first && std::strchr("*$#", first)) {
    cat = '*';
  } else {
    cat = strip_braces(w) > 0 ? 'B' : ' ';
  }
  // Inside a control section every card, the .control card included, becomes 'C' except the
  // closing .endc.
  if (nupa_in_control && cat != 'E') cat = 'C';
  // Recording a line number again replaces its category; a P, S or X entry is replaced with a
  // warning.
  char old = d->category[(size_t)linenum];
  if (old == 'P' || old == 'S' || old == 'X')
    std::fprintf(stderr, " Numparam warning: overwriting P,S or X line (linenum == %d).\n", linenum);
  d->category[(size_t)linenum] = cat;
  // Only parameter, brace, subcircuit and call lines are read back when the flat deck is
  // evaluated; plain device lines keep no second copy.
  if (std::strchr("BPSX", cat)) d->lines[(size_t)linenum] = c->line;
  else d->lines[(size_t)linenum].clear();
  return w;
}

// Evaluates a concatenation of quoted literals, taken as is, and names of STRING entries, written
// bare (identifier characters and dots) or in braces with blanks trimmed. Pieces must be adjacent;
// a blank between them, an unclosed quote or brace, an unknown or non-string name, or blank text
// gives false and leaves *out untouched. Example: with s holding "b", the text "a" followed by {s}
// yields "ab".
bool nupa_string_expression(nupa_dictionary* d, const char* text, std::string* out) {
  const char* p = text;
  while (is_blank(*p)) ++p;
  if (!*p) return false;
  std::string result;
  while (*p) {
    if (*p == '"') {
      const char* q = std::strchr(p + 1, '"');
      if (!q) return false;
      result.append(p + 1, q);
      p = q + 1;
      continue;
    }
    std::string name;
    if (*p == '{') {
      const char* q = std::strchr(p + 1, '}');
      if (!q) return false;
      name.assign(p + 1, q);
      while (!name.empty() && is_blank(name.back())) name.pop_back();
      while (!name.empty() && is_blank(name.front())) name.erase(0, 1);
      p = q + 1;
    } else if (nupa_is_ident(*p) || *p == '.') {
      const char* q = p;
      while (nupa_is_ident(*q) || *q == '.') ++q;
      name.assign(p, q);
      p = q;
    } else {
      return false;
    }
    const nupa_entry* e = nupa_find(d, name);
    if (!e || e->kind != nupa_type::STRING) return false;
    result += e->sval;
  }
  *out = std::move(result);
  return true;
}

// The expression after an '=' of an assignment: its text and kind; returns the position
// after it.
static const char* take_expression(nupa_dictionary* d, const char* s, std::string* expr, nupa_type* kind) {
  while (is_blank(*s)) ++s;
  // The string form is tried on the text up to the first ';' only; the returned position is that
  // ';' or the end.
  const char* semi = std::strchr(s, ';');
  std::string upto = semi ? std::string(s, semi) : std::string(s);
  std::string sv;
  if (nupa_string_expression(d, upto.c_str(), &sv)) {
    *kind = nupa_type::STRING;
    *expr = upto;
    return s + upto.size();
  }
  *kind = nupa_type::REAL;
  // The numeric form skips an optional '{', ends at the first ',', ';', ')' or '}' outside
  // parentheses, then consumes a '}'. Example: "{a*(b,c)};x=1" gives "a*(b,c)" and returns the
  // position of ";x=1".
  if (*s == '{') ++s;
  const char* p = s;
  while (*p && *p != ',' && *p != ';' && *p != ')' && *p != '}') {
    // A parenthesised run is skipped whole, so commas of a function call do not end the
    // expression; an unbalanced '(' runs to the end.
    if (*p == '(') {
      int depth = 1;
      ++p;
      while (*p && depth) {
        if (*p == '(') ++depth;
        else if (*p == ')') --depth;
        ++p;
      }
      continue;
    }
    ++p;
  }
  expr->assign(s, p);
  if (*p == '}') ++p;
  return p;
}

// Defines each name=expression of the text in mode MODE, entries separated by ';', after skipping
// a leading dot keyword. Example: "a=1;b={a*2}" defines a as 1, then b as 2, since a exists when b
// is evaluated. Returns 0, or nupa_message's result at the first error with earlier names already
// defined.
int nupa_assign(nupa_dictionary* d, const char* text, int mode) {
  const char* s = text;
  while (is_blank(*s)) ++s;
  if (*s == '.')
    while (*s && !is_blank(*s)) ++s;
  for (;;) {
    while (*s && !nupa_is_letter(*s)) ++s;
    const char* q = s;
    while (nupa_is_ident(*q)) ++q;
    std::string name(s, q);
    if (name.empty()) return nupa_message(d, " Identifier expected\n");
    const char* eq = std::strchr(q, '=');
    if (!eq) return nupa_message(d, " = sign expected.\n");
    std::string expr;
    nupa_type kind;
    const char* after = take_expression(d, eq + 1, &expr, &kind);
    if (kind == nupa_type::REAL) {
      bool err = false;
      double v = Formula(d, expr.c_str(), expr.c_str() + expr.size(), &err);
      if (err) return nupa_message(d, " Formula() error.\n      |%s| : |%s|=|%s|\n", text, name.c_str(), expr.c_str());
      nupa_define(d, name, mode, nupa_type::REAL, v, 0, nullptr);
    } else {
      std::string sv;
      nupa_string_expression(d, expr.c_str(), &sv);
      nupa_define(d, name, mode, nupa_type::STRING, 0.0, 0, &sv);
    }
    // One character or less left, such as the final ';' of the list built by nupa_enter_subckt,
    // ends the list successfully.
    if (std::strlen(after) <= 1) return 0;
    if (*after != ';') return nupa_message(d, " ; sign expected.\n");
    s = after + 1;
  }
}

// Fills a 'B' card: walks the brace groups of RECORDED, the text kept by nupa_copy, and writes
// each value into the placeholders of TEXT in the same order, the n-th group into the n-th
// placeholder. Returns 1 on the first failure, with earlier values already written, otherwise 0.
int nupa_substitute(nupa_dictionary* d, const std::string& recorded, std::string& text) {
  size_t i = 0;
  size_t search_from = 0;
  while ((i = recorded.find('{', i)) != std::string::npos) {
    size_t j = i + 1;
    int depth = 1;
    for (; j < recorded.size(); ++j) {
      if (recorded[j] == '{') ++depth;
      else if (recorded[j] == '}' && --depth == 0) break;
    }
    if (j >= recorded.size()) {
      nupa_message(d, "Closing \"}\" not found in line fragment\n    {%s.\n", recorded.c_str() + i + 1);
      return 1;
    }
    std::string inner = recorded.substr(i + 1, j - i - 1);
    std::string repl;
    std::string sv;
    // A group spelling last in any letter case stays the word "last"; others are tried as a string
    // expression first, then as a formula whose value becomes a 25-character number.
    if (inner.size() == 4 && (inner[0] | 32) == 'l' && (inner[1] | 32) == 'a' && (inner[2] | 32) == 's' &&
        (inner[3] | 32) == 't') {
      repl = "last";
    } else if (nupa_string_expression(d, inner.c_str(), &sv)) {
      repl = sv;
    } else {
      bool err = false;
      double v = Formula(d, inner.c_str(), inner.c_str() + inner.size(), &err);
      if (err) {
        nupa_message(d, "Cannot compute substitute\n");
        return 1;
      }
      repl = nupa_double_to_string(v);
    }
    // insertnumber: the first placeholder left in the card's text.
    size_t at = text.find(NUPA_PLACEHOLDER, search_from);
    long id = -1;
    // The placeholder must fit in the text and carry eight hex digits between 1 and the larger of
    // the counter and the high-water mark; otherwise the failure is printed and 1 returned.
    bool ok = at != std::string::npos && at + NUPA_PLACEHOLDER_WIDTH <= text.size();
    if (ok) {
      const char* hex = text.c_str() + at + 17;
      char* endp = nullptr;
      std::string digits(hex, 8);
      id = std::strtol(digits.c_str(), &endp, 16);
      ok = endp == digits.c_str() + 8 && id >= 1 && id <= std::max(nupa_count.placeholders, placeholder_high_water);
    }
    if (!ok) {
      std::fprintf(stderr, "insertnumber: fails.\n  s = \"%s\" u=\"%s\" id=%ld\n", text.c_str(), repl.c_str(), id);
      return 1;
    }
    // A short value is padded with blanks to the placeholder width, so the card keeps its length;
    // a longer one is inserted whole and shifts the rest. search_from moves past the inserted
    // value so the next group fills the next placeholder.
    if (repl.size() <= NUPA_PLACEHOLDER_WIDTH) {
      repl.resize(NUPA_PLACEHOLDER_WIDTH, ' ');
      text.replace(at, NUPA_PLACEHOLDER_WIDTH, repl);
      search_from = at + NUPA_PLACEHOLDER_WIDTH;
    } else {
      text.replace(at, NUPA_PLACEHOLDER_WIDTH, repl);
      search_from = at + repl.size();
    }
    i = j + 1;
  }
  return 0;
}

// Looks up the last blank-separated word of the trimmed text and returns the line number
// nupa_register_subckt stored for it; 0 with a message when it is no subcircuit name. Callers
// treat values below 1 as failure.
int nupa_find_subckt(nupa_dictionary* d, const char* text) {
  std::string t = rtrim(text);
  size_t s = t.size();
  while (s > 0 && !is_blank(t[s - 1])) --s;
  const nupa_entry* e = nupa_find(d, t.substr(s));
  if (e && e->kind == nupa_type::SUBCKT) return e->line;
  nupa_message(d, "Cannot find subcircuit.\n");
  return 0;
}

// True when the match of length LEN at AT has a non-identifier character or the string's end on
// both sides.
static bool whole_word_at(const std::string& s, size_t at, size_t len) {
  bool before = at == 0 || !nupa_is_ident(s[at - 1]);
  bool after = at + len >= s.size() || !nupa_is_ident(s[at + len]);
  return before && after;
}

// Opens a scope for the call INST_LINE of the subcircuit defined by DEF_LINE and defines its
// formals there from the actuals, by position. The scope is opened even after errors, so the later
// .ends still closes this level. Returns true if any step reported an error.
bool nupa_enter_subckt(nupa_dictionary* d, const std::string& def_line, const std::string& inst_line,
                       std::string inst_name) {
  bool error = false;
  std::string formals;
  int formal_count = 0, actual_count = 0;
  size_t k = def_line.find("subckt");
  std::string sub_name;
  if (k == std::string::npos) {
    error = nupa_message(d, " ! a subckt line!\n");
  } else {
    size_t p = k + 6;
    while (p < def_line.size() && is_blank(def_line[p])) ++p;
    size_t q = p;
    while (q < def_line.size() && !is_blank(def_line[q])) ++q;
    sub_name = def_line.substr(p, q - p);
    // Each single '=' after "params:" marks one formal; "==" and any '=' after '<', '>', '!' or
    // '=' are skipped, so comparisons in values are not formals. Example: "params: a=1 b={x>=2}"
    // gives "a=$;b=$;", each '$' awaiting its actual.
    size_t pp = def_line.find("params:");
    if (pp != std::string::npos) {
      for (size_t i = pp + 7; i < def_line.size(); ++i) {
        if (def_line[i] != '=') continue;
        if (i + 1 < def_line.size() && def_line[i + 1] == '=') {
          ++i;
          continue;
        }
        char prev = def_line[i - 1];
        if (prev == '<' || prev == '>' || prev == '!' || prev == '=') continue;
        size_t e = i;
        while (e > pp && is_blank(def_line[e - 1])) --e;
        size_t b = e;
        while (b > pp && nupa_is_ident(def_line[b - 1])) --b;
        if (b == e || !nupa_is_letter(def_line[b])) {
          error = nupa_message(d, "identifier expected.\n");
          continue;
        }
        formals += def_line.substr(b, e - b) + "=$;";
        ++formal_count;
      }
    }
    // Actual parameters of the instance line.
    size_t start = 0;
    while (start < inst_line.size() && !is_blank(inst_line[start])) ++start;
    // The last whole-word occurrence of the subcircuit name after the instance name is used;
    // actuals are the words after it.
    size_t found = std::string::npos;
    for (size_t at = inst_line.find(sub_name, start); at != std::string::npos && !sub_name.empty();
         at = inst_line.find(sub_name, at + 1))
      if (whole_word_at(inst_line, at, sub_name.size())) found = at;
    if (found == std::string::npos) {
      error = nupa_message(d, "Cannot find called subcircuit\n");
    } else {
      const char* p2 = inst_line.c_str() + found + sub_name.size();
      for (;;) {
        while (*p2 == ' ' || *p2 == '\t' || *p2 == ',') ++p2;
        if (!*p2) break;
        std::string word;
        // Bare words run to the next blank, brace groups go through take_expression, control
        // characters are skipped; each non-empty word replaces the first remaining '$', and
        // surplus actuals are still counted.
        if (nupa_is_ident(*p2) || *p2 == '"' || *p2 == '.') {
          const char* q = p2;
          while (*q && !is_blank(*q)) ++q;
          word.assign(p2, q);
          p2 = q;
        } else if (*p2 == '{') {
          nupa_type kind;
          p2 = take_expression(d, p2, &word, &kind);
        } else if ((unsigned char)*p2 < ' ') {
          ++p2;
          continue;
        } else {
          std::fprintf(stderr, "Error in line: %s\n    near %s\n", inst_line.c_str(), p2);
          error = nupa_message(d, "Subckt call, symbol %c not understood\n\n", *p2);
          break;
        }
        if (!word.empty()) {
          size_t dollar = formals.find('$');
          if (dollar != std::string::npos) formals.replace(dollar, 1, word);
          ++actual_count;
        }
      }
    }
  }
  // Open the scope.
  ++d->depth;
  // The scope and name tables double when the depth reaches their size.
  if ((int)d->scopes.size() <= d->depth) d->scopes.resize(d->scopes.size() * 2);
  if ((int)d->inst_names.size() <= d->depth) d->inst_names.resize(d->inst_names.size() * 2);
  d->scopes[d->depth].reset();
  d->inst_names[d->depth] = std::move(inst_name);
  // Unequal counts are an error, yet the assignments are still made.
  if (formal_count != actual_count)
    error = nupa_message(d, " Mismatch: %d formal but %d actual params.\n%s\n", formal_count, actual_count,
                         formals.c_str());
  // Numeric assignments first (each before the previous ones), then the others in order.
  std::vector<std::string> numeric, other;
  size_t b = 0;
  while (b < formals.size()) {
    size_t semi = formals.find(';', b);
    std::string a = formals.substr(b, semi == std::string::npos ? std::string::npos : semi + 1 - b);
    b = semi == std::string::npos ? formals.size() : semi + 1;
    size_t eq = a.find('=');
    std::string val = a.substr(eq + 1);
    if (!val.empty() && val.back() == ';') val.pop_back();
    const char* cur = val.c_str();
    int err = 0;
    inp_parse_number(&cur, &err, 1);
    // A value parsing completely as a number is inserted at the front, so numeric ones end up
    // reversed: "a=1;b=a*2;c=3;" becomes "c=3; a=1; b=a*2;", and b is computed after a.
    if (!err && *cur == '\0' && !val.empty()) numeric.insert(numeric.begin(), a);
    else other.push_back(a);
  }
  std::string joined;
  for (auto* list : {&numeric, &other})
    for (auto& a : *list) {
      if (!joined.empty()) joined += ' ';
      joined += a;
    }
  if (!joined.empty() && nupa_assign(d, joined.c_str(), NUPA_MODE_NEW)) error = true;
  return error;
}

// Closes the innermost scope, first copying each entry into d->inst_params under
// "<instance>.<name>", e.g. x1.w for formal w of instance x1, replacing an entry with that key.
// The prefix is only the instance word stored at this depth. At depth 0 only an underflow message
// is issued.
void nupa_leave_subckt(nupa_dictionary* d) {
  if (d->depth <= 0) {
    nupa_message(d, " Subckt Stack underflow.\n");
    return;
  }
  nupa_scope* scope = d->scopes[d->depth].get();
  if (scope) {
    if (!d->inst_params) d->inst_params = std::make_unique<nupa_scope>();
    for (auto& [name, e] : *scope) {
      std::string q = d->inst_names[d->depth] + "." + name;
      nupa_entry copy = e;
      copy.name = q;
      (*d->inst_params)[q] = std::move(copy);
    }
  }
  d->scopes[d->depth].reset();
  d->inst_names[d->depth].clear();
  --d->depth;
}

// Second stage, run on each card of the expanded deck in order, acting on the category nupa_copy
// recorded for its line number: 'B' fills placeholders, 'P' defines parameters in the current
// scope, 'X' opens a subcircuit scope, 'U' closes it; other categories and out-of-range numbers do
// nothing. Returns 1 only when a 'B' card was filled without error.
int nupa_eval_card(card* c) {
  nupa_dictionary* d = nupa_current;
  int linenum = (int)c->linenum;
  d->srcline = linenum;
  d->oldline = (int)c->file_linenum;
  char cat = (linenum >= 0 && linenum <= d->line_count) ? d->category[(size_t)linenum] : '?';
  const std::string empty;
  // Out-of-range numbers get an empty local string instead of an entry of d->lines.
  const std::string& recorded = (linenum >= 0 && linenum <= d->line_count) ? d->lines[(size_t)linenum] : empty;
  ++nupa_count.evals;
  switch (cat) {
    case 'B':
      return nupa_substitute(d, recorded, c->line) == 0 ? 1 : 0;
    case 'P':
      if (recorded.empty()) nupa_message(d, " Identifier expected\n");
      else nupa_assign(d, recorded.c_str(), NUPA_MODE_NEW);
      return 0;
    case 'U':
      nupa_leave_subckt(d);
      return 0;
    case 'X': {
      std::string name;
      size_t q = 0;
      while (q < c->line.size() && !is_blank(c->line[q])) ++q;
      name = c->line.substr(0, q);
      // The instance name is the first word with its first character set to 'x'; it becomes the
      // prefix used by nupa_leave_subckt.
      if (!name.empty()) name[0] = 'x';
      // The definition text comes from d->lines at the number nupa_register_subckt stored; the
      // actuals come from this card's recorded text.
      int def = nupa_find_subckt(d, c->line.c_str());
      if (def < 1) {
        std::fprintf(stderr, "Error, illegal subckt call.\n  %s\n", c->line.c_str());
        return 0;
      }
      nupa_enter_subckt(d, d->lines[(size_t)def], recorded, name);
      return 0;
    }
    default:
      return 0;
  }
}
