/*
 * Operates on decks already read. inp_eval_if turns the cards of untaken .if branches into
 * comments. inp_list prints a deck and its option cards in one of four forms, optionally
 * renumbering them. inp_alterparam_deck rewrites parameter values in .param cards or in the X
 * lines that call a subcircuit. None of them relinks cards; they edit only card text and line
 * numbers.
 */
#include "deck_commands.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend_services.h"
#include "input_tokens.h"
#include "line_cleanup.h"
#include "word_helpers.h"

// ---- conditional cards ----------------------------------------------------------------

namespace {

// strtol stops at the first non-digit, so ".if 2" gives 2, while ".if x" gives 0, which is false;
// a skip past the end reads from the end and gives 0.
int read_condition(const std::string& s, size_t skip) {
  const char* p = s.c_str() + std::min(skip, s.size());
  return (int)std::strtol(p, nullptr, 10);  // leading blanks, sign, digits; 0 otherwise
}

// Resolves the block whose .if card is C; returns the card that ends it (the .endif, or the
// last card of the deck).
card* eval_if_block(card* c) {
  // The .if card becomes a comment, and so does every .elseif, .else and .endif of the block, so
  // later passes see no directive.
  int cond = read_condition(c->line, 3);
  c->make_comment();
  bool before_any = true, in_elseif = false, in_else = false, else_taken = false;
  int elseif_taken = 0;
  card* last = c;
  for (card* d = c->next; d; d = d->next) {
    last = d;
    std::string& s = d->line;
    if (ciprefix(".if", s) && !ciprefix(".ifx", s)) {
      // the nested block is resolved first; its cards are then judged again by this level
      eval_if_block(d);
    }
    // Once a branch is taken, a later .elseif fails this test but matches the .else test below,
    // which comments it and drops the cards after it.
    if (ciprefix(".elseif", s) && !elseif_taken) {
      d->make_comment();
      before_any = false;
      in_elseif = true;
      // An .elseif can be taken only when the .if was false; elseif_taken is 2 while its branch
      // runs and becomes 1 when an .else follows.
      if (!cond) elseif_taken = read_condition(s, 7) ? 1 : 0;
      else elseif_taken = 0;
      if (elseif_taken) elseif_taken = 2;  // 2: this branch is the taken one
      continue;
    }
    if (ciprefix(".else", s)) {
      d->make_comment();
      in_else = true;
      in_elseif = false;
      before_any = false;
      else_taken = !cond && !elseif_taken;
      if (elseif_taken == 2) elseif_taken = 1;
      continue;
    }
    if (ciprefix(".endif", s)) {
      d->make_comment();
      return d;
    }
    bool drop = false;
    // Decides per card: before any .elseif/.else the .if condition rules, inside an .elseif only
    // the taken one keeps cards, inside .else only a taken else does, and once the .if branch was
    // taken every later branch is dropped.
    if (before_any && !cond) drop = true;
    else if (in_elseif && elseif_taken != 2) drop = true;
    else if (in_else && !else_taken) drop = true;
    else if (!before_any && cond && !in_else) drop = true;
    if (drop) d->make_comment();
  }
  return last;
}

}  // namespace

int inp_eval_if(card* c) {
  eval_if_block(c);
  return 1;
}

// ---- listing ----------------------------------------------------------------------------

namespace {

void print_folded(FILE* out, const std::string& text) {
  std::string t = text;
  if (t.size() > 4095) {
    fe_err("Warning: output of command 'listing' will be truncated\n");
    t.resize(4095);
  }
  inp_line_casefold(t);
  std::fprintf(out, "%s", t.c_str());
}

bool is_end_card(const std::string& s) {
  // True for .end alone or followed by a non-letter, so .ends and .endc are not taken as the end
  // card.
  return ciprefix(".end", s) && !(s.size() > 4 && std::isalpha((unsigned char)s[4]));
}

}  // namespace

void inp_list(FILE* out, card* deck, card* extra, int type) {
  if (type < 1 || type > 4) {
    fe_err("inp_list: Internal Error: bad type %d\n", type);
    return;
  }
  // With renumber set, every card passed, printed or not, gets the running counter, and the cards
  // of an actual list take numbers between the cards around them.
  bool renumber = fe_var_bool("renumber");
  unsigned counter = 1;
  for (int pass = 0; pass < 2; ++pass) {
    for (card* c = pass == 0 ? deck : extra; c; c = c->next) {
      // The logical and runnable forms print each card itself; physical and deck forms do so only
      // for cards without an actual list and for the first card, and otherwise print the actual
      // lines.
      if (type == LS_LOGICAL || type == LS_RUNNABLE || !c->actual || c == deck) {
        if (is_end_card(c->line)) continue;
        if (renumber) c->linenum = counter;
        if ((type == LS_LOGICAL || type == LS_RUNNABLE) && c->is_comment()) {
          ++counter;
          continue;
        }
        if (type == LS_LOGICAL || type == LS_PHYSICAL) std::fprintf(out, "%6d : ", (int)c->linenum);
        print_folded(out, c->line);
        std::fprintf(out, "\n");
        if (!c->error.empty()) std::fprintf(out, "%s\n", c->error.c_str());
        ++counter;
        continue;
      }
      // physical and deck forms: the source lines the card was made from
      bool end_like = ciprefix(".end", c->line) && c->line.size() > 4 && std::isalpha((unsigned char)c->line[4]);
      for (card* a = c->actual; a; a = a->next) {
        if (renumber) a->linenum = counter;
        if (!end_like) {
          if (type == LS_PHYSICAL) std::fprintf(out, "%6d : ", (int)a->linenum);
          print_folded(out, a->line);
          std::fprintf(out, "\n");
          if (type == LS_PHYSICAL && !a->error.empty()) std::fprintf(out, "%s\n", a->error.c_str());
        }
        ++counter;
      }
      if (renumber) c->linenum = counter;
      ++counter;
    }
  }
  // The listing closes with a .end line, numbered in the numbered forms with the counter's next
  // value.
  if (type == LS_LOGICAL || type == LS_PHYSICAL) std::fprintf(out, "%6d : .end\n", (int)counter);
  else std::fprintf(out, ".end\n");
}

// ---- alterparam ---------------------------------------------------------------------------

int inp_alterparam_deck(card* deck, const std::vector<std::string>& words) {
  // The words are joined and split at the first '='. One name on the left targets .param cards,
  // and two (subcircuit, parameter) target the X lines calling that subcircuit. Only the first
  // token after '=' is used. Example: "alterparam rv = 2k" turns ".param rv = 1k" into ".param rv
  // =2k".
  std::string joined;
  for (const std::string& w : words) {
    if (!joined.empty()) joined += ' ';
    joined += w;
  }
  const char* s = itok_skip_ws(joined.c_str());
  const char* eq = std::strchr(s, '=');
  auto wrong = [&]() {
    fe_err("\nError: Wrong format in line 'alterparam %s'\n   command 'alterparam' skipped\n", joined.c_str());
    return 1;
  };
  if (!eq) return wrong();
  std::vector<std::string> left;
  {
    std::string head(s, eq);
    const char* p = head.c_str();
    std::string t;
    while (itok_get_token(&p, &t)) left.push_back(t);
  }
  std::string value;
  {
    const char* p = eq + 1;
    if (!itok_get_token(&p, &value)) return wrong();
  }
  if (left.empty() || left.size() > 2) return wrong();
  bool changed = false;
  if (left.size() == 1) {
    const std::string& name = left[0];
    for (card* c = deck ? deck->next : nullptr; c; c = c->next) {
      if (!ciprefix(".para", c->line)) continue;
      const char* p = itok_skip_ws(itok_skip_nonws(c->line.c_str()));
      const char* e = std::strchr(p, '=');
      if (!e) continue;
      const char* ne = e;
      while (ne > p && itok_blank(ne[-1])) --ne;
      if (std::string(p, ne) != name) continue;
      // Everything after the '=' is replaced, so a card holding several assignments keeps only
      // this one, now with the new value.
      c->line = c->line.substr(0, (size_t)(e - c->line.c_str()) + 1) + value;
      changed = true;
    }
  } else {
    const std::string& sub = left[0];
    const std::string& name = left[1];
    for (card* c = deck ? deck->next : nullptr; c; c = c->next) {
      if (!ciprefix(".subckt", c->line)) continue;
      const char* p = itok_skip_ws(itok_skip_nonws(c->line.c_str()));
      if (std::string(p, itok_skip_nonws(p)) != sub) continue;
      size_t pp = c->line.find("params:");
      if (pp == std::string::npos) continue;
      const char* q = c->line.c_str() + pp + 7;
      std::string w;
      int idx = 0, found = -1;
      while (itok_get_token(&q, &w)) {
        // found is the position of name= among the words after params:, and each X line's value is
        // taken at that same position after the subcircuit name. Example: ".subckt amp a b params:
        // g=1 r=2" with "alterparam amp r=5" gives found 1, and "xa n1 n2 amp 3 4" becomes "xa n1
        // n2 amp 3 5".
        if (ciprefix((name + "=").c_str(), w)) {
          found = idx;
          break;
        }
        ++idx;
      }
      if (found < 0) continue;
      std::string pat = " " + sub + " ";
      for (card* x = deck->next; x; x = x->next) {
        // Only lines starting with a lower-case 'x' and holding the subcircuit name between blanks
        // are edited.
        if (x->line.empty() || x->line[0] != 'x') continue;
        size_t at = x->line.find(pat);
        if (at == std::string::npos) continue;
        const char* r = x->line.c_str() + at + pat.size();
        for (int k = 0; k < found; ++k) r = itok_next_token(r);
        r = itok_skip_ws(r);
        if (!*r) continue;
        size_t b = (size_t)(r - x->line.c_str());
        size_t e = (size_t)(itok_skip_nonws(r) - x->line.c_str());
        x->line.replace(b, e - b, value);
        changed = true;
      }
    }
  }
  if (!changed) {
    fe_err("\nError: parameter '%s' not found,\n   command 'alterparam' skipped\n", left.back().c_str());
    return 1;
  }
  return 0;
}
