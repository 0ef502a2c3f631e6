// Output cards of a deck after a batch run: operating-point tables, transfer functions, .print
// tables, .plot line-printer plots, .four results and .width.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "commands.h"
#include "dvec.h"
#include "debug.h"
#include "fourier.h"
#include "measure.h"
#include "lexer.h"
#include "simctl.h"
#include "streams.h"
#include "variables.h"
#include "vecexpr.h"
#include "wordlist.h"

namespace {

// True when s begins with p, ignoring case. For example, ".four" matches ".fourier" and "op"
// matches a type name "OP1".
bool prefix_nocase(const char* p, const char* s) { return strncasecmp(p, s, strlen(p)) == 0; }

// The words are copied, so the caller owns and frees the returned list.
wordlist* words_of(const std::vector<std::string>& w) {
  wordlist *head = nullptr, *tail = nullptr;
  for (const std::string& s : w) wordlist_append_word(&head, &tail, copy_string(s.c_str()));
  return head;
}

// Number formatted with the precision of numdgt, one digit less for a negative value.
std::string number_text(double v) {
  // Precision comes from numdgt when it is at least 2, and is 6 otherwise. With the default, 1.5
  // gives "1.500000e+00" and -1.5 gives "-1.50000e+00", both 12 characters, so columns line up.
  int prec = 6;
  int n = 0;
  if (cp_getvar("numdgt", CP_NUM, &n, 0) && n >= 2) prec = n;
  if (v < 0) prec--;
  char buf[64];
  snprintf(buf, sizeof buf, "%.*e", prec, v);
  return buf;
}

void print_op_tables(plot* pl, bool terse) {
  dvec* first = pl->pl_dvecs;
  // The tables need at least one vector. When the first vector is complex, nothing is printed at
  // all.
  if (!first) {
    err_printf("Internal error: plot_cur->pl_dvecs != NULL\n");
    return;
  }
  if (!isreal(first)) return;
  if (terse) {
    out_printf("OP information in rawfile.\n");
    return;
  }
  out_printf("\t%-30s%15s\n", "Node", "Voltage");
  out_printf("\t%-30s%15s\n", "----", "-------");
  out_printf("\t----\t-------\n");
  // The list is collected once and walked twice: first for node voltages, then for source
  // currents.
  std::vector<dvec*> vecs;
  for (dvec* v = pl->pl_dvecs; v; v = v->v_next) vecs.push_back(v);
  for (dvec* v : vecs) {
    // Names starting with '@' are device-parameter vectors rather than node voltages, so they are
    // left out.
    if (v->v_type != SV_VOLTAGE || v->v_name[0] == '@') continue;
    if (!isreal(v)) {
      err_printf("Internal error: op vector %s not real\n", v->v_name);
      continue;
    }
    // An empty vector still gets a row, with a blank value.
    out_printf("\t%-30s%15s\n", v->v_name, v->v_length ? number_text(v->v_realdata[0]).c_str() : "");
  }
  out_printf("\n\tSource\tCurrent\n");
  out_printf("\t------\t-------\n\n");
  for (dvec* v : vecs) {
    if (v->v_type != SV_CURRENT) continue;
    if (!isreal(v)) {
      err_printf("Internal error: op vector %s not real\n", v->v_name);
      continue;
    }
    out_printf("\t%-30s%15s\n", v->v_name, v->v_length ? number_text(v->v_realdata[0]).c_str() : "");
  }
  out_printf("\n");
  // Model and device parameter listings follow unless nomod is set.
  if (!cp_isset("nomod")) {
    wordlist* all = wordlist_from_string("all");
    com_showmod(all);
    com_show(all);
    wordlist_free(all);
  }
}

}  // namespace

// Turns a .print/.plot output word into an expression. "i(vdd)" gives "vdd#branch", with anything
// after the first ')' dropped. "vdb(3,0)" gives "db(v(3))", "v(0,2)" gives "-v(2)" and "vm(a,b)"
// gives "mag(v(a)-v(b))". A single-node form such as "v(3)" has no comma and is returned
// unchanged, as is any word matching no form.
std::string dotcard_fix_name(const std::string& word) {
  const char* w = word.c_str();
  struct form {
    const char* prefix;
    const char* wrap;
  };
  static const form forms[] = {{"vm(", "mag"}, {"vp(", "ph"}, {"vi(", "imag"}, {"vr(", "real"}, {"vdb(", "db"}, {"v(", nullptr}};
  if (prefix_nocase("i(", w)) {
    std::string inner = word.substr(2);
    size_t r = inner.find(')');
    if (r != std::string::npos) inner.resize(r);
    return inner + "#branch";
  }
  for (const form& f : forms) {
    size_t len = strlen(f.prefix);
    if (!prefix_nocase(f.prefix, w)) continue;
    size_t comma = word.find(',', len);
    size_t close = word.find(')', len);
    if (comma == std::string::npos || close == std::string::npos || close < comma) return word;
    std::string a = word.substr(len, comma - len), b = word.substr(comma + 1, close - comma - 1);
    std::string e;
    if (b == "0")
      e = "v(" + a + ")";
    else if (a == "0")
      e = "-v(" + b + ")";
    else
      e = "v(" + a + ")-v(" + b + ")";
    return f.wrap ? std::string(f.wrap) + "(" + e + ")" : e;
  }
  return word;
}

// Node and branch names of an output list: v(a,b) gives a and b, i(x) gives x#branch,
// words in parentheses alone (plot limits) are dropped.
std::vector<std::string> dotcard_save_names(const std::string& text_in) {
  // Blanks inside parentheses are removed first, so "v( 1 , 2 )" stays one word, "v(1,2)".
  std::string text;
  int depth = 0;
  for (char c : text_in) {
    if (c == '(') depth++;
    if (c == ')') depth--;
    if (depth > 0 && (c == ' ' || c == '\t')) continue;
    text += c;
  }
  std::vector<std::string> out;
  size_t i = 0, n = text.size();
  // Words are split at blanks and commas that lie outside parentheses.
  while (i < n) {
    while (i < n && (isspace((unsigned char)text[i]) || text[i] == ',')) i++;
    if (i >= n) break;
    size_t b = i;
    int d = 0;
    while (i < n) {
      if (text[i] == '(') d++;
      if (text[i] == ')') d--;
      if (d <= 0 && (isspace((unsigned char)text[i]) || text[i] == ',')) break;
      i++;
    }
    std::string w = text.substr(b, i - b);
    if (w[0] == '(') continue;
    size_t lp = w.find('(');
    if (lp == std::string::npos) {
      out.push_back(w);
      continue;
    }
    // The node is the text between the last '(' before the first comma (or the first ')') and that
    // delimiter. For "db(v(2))" the head is "db(v(2", the name is "2" and the function is "v", so
    // the word gives "2".
    size_t comma = w.find(',');
    size_t cut = comma != std::string::npos ? comma : w.find(')');
    std::string head = w.substr(0, cut == std::string::npos ? w.size() : cut);
    size_t l = head.rfind('(');
    std::string name = head.substr(l + 1);
    // A branch current only when the function is i itself: vi(x), the imaginary part of a
    // node voltage, also ends in "i".
    size_t f = l;
    while (f > 0 && (isalnum((unsigned char)head[f - 1]) || head[f - 1] == '_')) f--;
    // The function name is found by scanning back over letters, digits and '_' from the '('. For
    // "i(vdd)" it is the single letter i, so the word gives "vdd#branch". For "vdb(3,0)" it is
    // "vdb", so the word gives "3" and, through the comma, "0".
    if (l - f == 1 && (head[f] == 'i' || head[f] == 'I')) {
      out.push_back(name + "#branch");
    } else {
      out.push_back(name);
      if (comma != std::string::npos) {
        size_t rp = w.find(')', comma);
        out.push_back(w.substr(comma + 1, rp == std::string::npos ? std::string::npos : rp - comma - 1));
      }
    }
  }
  return out;
}

namespace {

void save_words(const std::vector<std::string>& names, const char* analysis) {
  wordlist* w = words_of(names);
  save_for_analysis(w, analysis);
  wordlist_free(w);
}

// Returns the text after skipping SKIP blank-separated words, leading blanks included. For
// example, ".print tran v(1)" with SKIP 2 gives " v(1)".
std::string after_words(const std::string& text, int skip) {
  size_t i = 0;
  for (int k = 0; k < skip; k++) {
    while (i < text.size() && isspace((unsigned char)text[i])) i++;
    while (i < text.size() && !isspace((unsigned char)text[i])) i++;
  }
  return text.substr(i);
}

// Index 1 of ".plot ac vdb(2)" is "ac". An index past the last word gives "".
std::string word_at(const std::string& text, int index) {
  std::string rest = after_words(text, index);
  size_t b = rest.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = rest.find_first_of(" \t", b);
  return rest.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// The print command in column form, or the line-printer plot, of NAMES over plot P.
void print_or_plot(plot* p, const std::vector<std::string>& names, bool is_print) {
  // The names are passed bare to com_print or com_asciiplot, so P is made current first. "col"
  // asks print for column form.
  plot_make_current(p);
  std::vector<std::string> args;
  if (is_print) args.push_back("col");
  args.insert(args.end(), names.begin(), names.end());
  wordlist* a = words_of(args);
  if (is_print)
    com_print(a);
  else
    com_asciiplot(a);
  wordlist_free(a);
  out_printf("\n");
}

// True when every vector the output expression NAME uses has data in plot P.
bool plot_holds(plot* p, const std::string& name) {
  // Leaves P as the current plot. A name that does not parse counts as not held.
  plot_make_current(p);
  wordlist* w = wordlist_from_string(name.c_str());
  pnode* tree = ft_words_to_pnodes(w, false);
  wordlist_free(w);
  bool held = tree && pnode_operands_available(tree);
  pnode_release(tree);
  return held;
}

}  // namespace

// Registers, for each analysis, the vectors its output cards need, and reports whether any card
// asks for output. For ".print tran v(1) i(vdd)", analysis "TRAN" gets "1" and "vdd#branch".
bool dotcards_have_output() {
  if (!ft_curckt) return false;
  bool any = false;
  for (const std::string& c : ft_curckt->ci_dotcards) {
    const char* s = c.c_str();
    bool plot = prefix_nocase(".plot", s);
    if (plot || prefix_nocase(".print", s)) {
      std::string an = word_at(c, 1);
      for (char& ch : an) ch = (char)toupper((unsigned char)ch);
      std::vector<std::string> names = dotcard_save_names(after_words(c, 2));
      // Scale keywords of a .plot card are not vectors, so they are removed before saving.
      if (plot)
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [](const std::string& w) {
                                     return w == "linear" || w == "xlog" || w == "ylog" || w == "loglog";
                                   }),
                    names.end());
      // A card with no names is warned about, skipped, and does not count as output.
      if (names.empty()) {
        err_printf("Warning: no nodes given: %s\n", s);
        continue;
      }
      save_words(names, an.c_str());
      any = true;
    } else if (prefix_nocase(".four", s)) {
      // The word after ".four" is skipped, and the output names that follow are saved for the
      // transient analysis.
      std::vector<std::string> names = dotcard_save_names(after_words(c, 2));
      if (names.empty()) continue;
      save_words(names, "TRAN");
      any = true;
    } else if (prefix_nocase(".meas", s)) {
      if (meas_save_vectors(c)) any = true;
    } else if (prefix_nocase(".op", s) || prefix_nocase(".tf", s)) {
      save_words({"all"}, prefix_nocase(".op", s) ? "OP" : "TF");
      any = true;
    }
  }
  return any;
}

void dotcards_save_cards() {
  if (!ft_curckt) return;
  std::vector<std::string> names;
  for (const std::string& c : ft_curckt->ci_dotcards)
    if (prefix_nocase(".save", c.c_str())) {
      std::vector<std::string> n = dotcard_save_names(after_words(c, 1));
      names.insert(names.end(), n.begin(), n.end());
    }
  if (names.empty()) return;
  wordlist* w = words_of(names);
  com_save(w);
  wordlist_free(w);
}

// Returns 1 when there is no circuit, or when a card is empty or unknown; such a card also ends
// the walk before the options and usage output. Otherwise returns 0.
int ft_cktcoms(bool terse) {
  if (!ft_curckt) return 1;
  plot* op = nullptr;
  for (plot* p = plot_list; p; p = p->pl_next)
    if (p->pl_typename && prefix_nocase("op", p->pl_typename)) {
      op = p;
      break;
    }
  if (op || !ft_curckt->ci_dotcards.empty()) {
    if (cp_isset("list")) {
      if (terse) err_printf(".options: no listing, rawfile was generated.\n");
    }
    if (op) {
      plot_make_current(op);
      print_op_tables(op, terse);
    }
    bool tf_told = false;
    for (plot* p = plot_list; p; p = p->pl_next) {
      if (!p->pl_typename || !prefix_nocase("tf", p->pl_typename)) continue;
      // In terse mode one notice stands for every tf plot. Otherwise each tf plot prints all of
      // its vectors.
      if (terse) {
        if (!tf_told) out_printf("TF information in rawfile.\n");
        tf_told = true;
        break;
      }
      plot_make_current(p);
      out_printf("Transfer function information:\n");
      wordlist* all = wordlist_from_string("all");
      com_print(all);
      wordlist_free(all);
      out_printf("\n");
    }
    // Cards are split again here because the saving pass above worked on the raw text.
    for (const std::string& card : ft_curckt->ci_dotcards) {
      wordlist* wl = cp_split_line(card.c_str());
      std::vector<std::string> words;
      for (wordlist* w = wl; w; w = w->wl_next) words.emplace_back(w->wl_word ? w->wl_word : "");
      wordlist_free(wl);
      if (words.empty() || words[0].empty()) {
        err_printf("Internal Error: ft_cktcoms: bad commands\n");
        return 1;
      }
      const std::string& kind = words[0];
      if (kind == ".width") {
        // Only the first word starting with "out" is looked at. ".width out=132" sets width to
        // 132, while "out" with no '=' or no number is reported as an error.
        for (size_t i = 1; i < words.size(); i++) {
          if (!prefix_nocase("out", words[i].c_str())) continue;
          size_t eq = words[i].find('=');
          int width = 0;
          if (eq == std::string::npos || sscanf(words[i].c_str() + eq + 1, "%d", &width) != 1)
            err_printf("Error: bad line %s\n", card.c_str());
          else
            cp_set_num("width", width);
          break;
        }
      } else if (kind == ".print" || kind == ".plot") {
        bool is_print = kind == ".print";
        if (terse) {
          out_printf("%s line ignored since rawfile was produced.\n", kind.c_str());
          continue;
        }
        if (words.size() < 2) {
          err_printf("Error: bad line %s\n", card.c_str());
          continue;
        }
        std::vector<std::string> names;
        // Words from the third on are the outputs, rewritten by dotcard_fix_name. The second word
        // selects every plot whose type name begins with it.
        for (size_t i = 2; i < words.size(); i++) names.push_back(dotcard_fix_name(words[i]));
        std::vector<plot*> plots;
        for (plot* p = plot_list; p; p = p->pl_next)
          if (p->pl_typename && prefix_nocase(words[1].c_str(), p->pl_typename)) plots.push_back(p);
        // After this error the plot list is empty, so the loops below print nothing and the final
        // call is skipped.
        if (plots.empty()) err_printf("Error: %s: no %s analysis found.\n", kind.c_str(), words[1].c_str());
        // A single plot receives every name, held or not, so print reports any that are missing.
        if (plots.size() == 1) {
          print_or_plot(plots[0], names, is_print);
          continue;
        }
        // An analysis with several plots (the noise spectrum and its integrated totals): each
        // plot shows the names it holds; names no plot holds are reported on the first.
        std::vector<bool> shown(names.size(), false);
        for (plot* p : plots) {
          std::vector<std::string> here;
          for (size_t i = 0; i < names.size(); i++)
            if (plot_holds(p, names[i])) {
              here.push_back(names[i]);
              shown[i] = true;
            }
          if (!here.empty()) print_or_plot(p, here, is_print);
        }
        std::vector<std::string> missing;
        for (size_t i = 0; i < names.size(); i++)
          if (!shown[i]) missing.push_back(names[i]);
        if (!plots.empty() && !missing.empty()) print_or_plot(plots[0], missing, is_print);
      } else if (prefix_nocase(".four", kind.c_str())) {
        if (terse) {
          out_printf(".fourier line ignored since rawfile was produced.\n");
          continue;
        }
        plot* tran = nullptr;
        // Only the first transient plot is used; the card's words after the first, starting with
        // the frequency, go to fourier_dotcards.
        for (plot* p = plot_list; p; p = p->pl_next)
          if (p->pl_typename && prefix_nocase("tran", p->pl_typename)) {
            tran = p;
            break;
          }
        std::vector<std::string> rest(words.begin() + 1, words.end());
        if (!tran || fourier_dotcards(rest, tran) != 0)
          err_printf("No transient data available for fourier analysis");
        else
          out_printf("\n\n");
      } else if (kind == ".save" || kind == ".op" || kind == ".tf" || prefix_nocase(".meas", kind.c_str())) {
        // handled elsewhere
      } else {
        // An unknown card ends processing with 1, and the options and usage output below are
        // skipped as well.
        err_printf("Internal Error: ft_cktcoms: bad commands\n");
        return 1;
      }
    }
  }
  if (cp_isset("opts")) {
    out_printf("Options:\n\n");
    com_option(nullptr);
    out_printf("\n");
  }
  // acct asks for the full usage report; otherwise the default report is printed unless noacct is
  // set.
  if (cp_isset("acct")) {
    wordlist* e = wordlist_from_string("everything");
    com_rusage(e);
    wordlist_free(e);
  } else if (!cp_isset("noacct")) {
    com_rusage(nullptr);
  }
  out_printf("\n");
  return 0;
}
