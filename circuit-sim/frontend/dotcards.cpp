// Output cards of a deck after a batch run: operating-point tables, transfer functions, .print
// tables, .plot line-printer plots, .four results and .width.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "commands.h"
#include "dvec.h"
#include "fourier.h"
#include "lexer.h"
#include "simctl.h"
#include "streams.h"
#include "variables.h"
#include "wordlist.h"

namespace {

bool prefix_nocase(const char* p, const char* s) { return strncasecmp(p, s, strlen(p)) == 0; }

wordlist* words_of(const std::vector<std::string>& w) {
  wordlist *head = nullptr, *tail = nullptr;
  for (const std::string& s : w) wordlist_append_word(&head, &tail, copy_string(s.c_str()));
  return head;
}

// Number formatted with the precision of numdgt, one digit less for a negative value.
std::string number_text(double v) {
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
  std::vector<dvec*> vecs;
  for (dvec* v = pl->pl_dvecs; v; v = v->v_next) vecs.push_back(v);
  for (dvec* v : vecs) {
    if (v->v_type != SV_VOLTAGE || v->v_name[0] == '@') continue;
    if (!isreal(v)) {
      err_printf("Internal error: op vector %s not real\n", v->v_name);
      continue;
    }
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
}

}  // namespace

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

bool dotcards_have_output() {
  if (!ft_curckt) return false;
  for (const std::string& c : ft_curckt->ci_dotcards) {
    const char* s = c.c_str();
    if (prefix_nocase(".plot", s) || prefix_nocase(".print", s)) {
      wordlist* w = cp_split_line(s);
      int n = wordlist_length(w);
      wordlist_free(w);
      if (n > 2) return true;
      err_printf("Warning: no nodes given: %s\n", s);
    } else if (prefix_nocase(".four", s)) {
      wordlist* w = cp_split_line(s);
      int n = wordlist_length(w);
      wordlist_free(w);
      if (n > 2) return true;
    } else if (prefix_nocase(".op", s) || prefix_nocase(".tf", s)) {
      return true;
    }
  }
  return ft_curckt->ci_measCards != nullptr;
}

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
      plot_cur = op;
      print_op_tables(op, terse);
    }
    bool tf_told = false;
    for (plot* p = plot_list; p; p = p->pl_next) {
      if (!p->pl_typename || !prefix_nocase("tf", p->pl_typename)) continue;
      if (terse) {
        if (!tf_told) out_printf("TF information in rawfile.\n");
        tf_told = true;
        break;
      }
      plot_cur = p;
      out_printf("Transfer function information:\n");
      wordlist* all = wordlist_from_string("all");
      com_print(all);
      wordlist_free(all);
      out_printf("\n");
    }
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
        for (size_t i = 2; i < words.size(); i++) names.push_back(dotcard_fix_name(words[i]));
        bool found = false;
        for (plot* p = plot_list; p; p = p->pl_next) {
          if (!p->pl_typename || !prefix_nocase(words[1].c_str(), p->pl_typename)) continue;
          found = true;
          plot_cur = p;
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
        if (!found) err_printf("Error: %s: no %s analysis found.\n", kind.c_str(), words[1].c_str());
      } else if (prefix_nocase(".four", kind.c_str())) {
        if (terse) {
          out_printf(".fourier line ignored since rawfile was produced.\n");
          continue;
        }
        plot* tran = nullptr;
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
