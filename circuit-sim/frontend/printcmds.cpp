// Printing, writing and loading vectors, and the display command.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "commands.h"
#include "dvec.h"
#include "envpaths.h"
#include "ftstate.h"
#include "keywords.h"
#include "lexer.h"
#include "rawfile.h"
#include "streams.h"
#include "strutil.h"
#include "variables.h"
#include "vecexpr.h"
#include "wordlist.h"

namespace {

// Formats X with format_real_e and returns the text as a std::string.
std::string num(double x) {
  char buf[FORMAT_REAL_E_SIZE];
  return format_real_e(buf, x);
}

// Evaluates the expressions of WORDS into one chain (failed ones skipped).
dvec* eval_chain(const wordlist* words, pnode** trees) {
  *trees = ft_words_to_pnodes(words, true);
  // The parse trees are handed back through TREES, so the caller releases them once it is done
  // with the vectors. Each evaluated value may itself be a v_chain, and head and tail collect all
  // of them into one flat list.
  dvec *head = nullptr, *tail = nullptr;
  for (pnode* p = *trees; p; p = p->pn_next) {
    dvec* v = ft_evaluate(p);
    if (!v) continue;
    for (dvec* x = v; x;) {
      // next is saved first, because relinking x below overwrites its v_chain.
      dvec* next = x->v_chain;
      // A vector may appear once in a chain.
      bool seen = false;
      for (dvec* y = head; y && !seen; y = y->v_chain) seen = y == x;
      // Without the clone, clearing v_chain on a vector already in the list would cut the list
      // short or turn it into a loop. The clone is registered with vec_new.
      if (seen) {
        x = vec_clone(x);
        vec_new(x);
      }
      x->v_chain = nullptr;
      // g_chains_dirty is set whenever a v_chain link is changed here.
      g_chains_dirty = true;
      if (tail)
        tail->v_chain = x;
      else
        head = x;
      tail = x;
      x = next;
    }
  }
  return head;
}

// Uses the vector's short name, prefixed with "typename." when vectors from several plots are
// printed together. Trailing whitespace is trimmed, and the buffer from vec_short_name is freed
// with tfree.
std::string label_of(const dvec* v, bool plot_names) {
  char* s = vec_short_name(v);
  std::string r(s);
  tfree(s);
  if (plot_names && v->v_plot && v->v_plot->pl_typename) r = std::string(v->v_plot->pl_typename) + "." + r;
  while (!r.empty() && isspace(static_cast<unsigned char>(r.back()))) r.pop_back();
  return r;
}

// Returns one element as text: the real value, or "re,im" for complex data.
std::string element_text(const dvec* v, int i) {
  if (isreal(v)) return num(v->v_realdata[i]);
  return num(v->v_compdata[i].re) + "," + num(v->v_compdata[i].im);
}

// The width variable is raised to at least 60 and defaults to 80. A vector of length 1 prints as
// "name = value"; longer vectors print their elements inside "( )", separated by tabs and wrapped
// at the width.
void print_line_form(dvec* chain, bool plot_names) {
  int width = 80;
  if (cp_getvar("width", CP_NUM, &width, 0)) {
    if (width < 60) width = 60;
  } else {
    width = 80;
  }
  for (dvec* v = chain; v; v = v->v_chain) {
    std::string label = label_of(v, plot_names);
    if (v->v_length == 1) {
      if (isreal(v))
        page_printf("%s = %s\n", label.c_str(), num(v->v_realdata[0]).c_str());
      else
        page_printf("%s = %s,%s\n", label.c_str(), num(v->v_compdata[0].re).c_str(), num(v->v_compdata[0].im).c_str());
      continue;
    }
    std::string out = label + " = (  ";
    int col = 10;
    for (int i = 0; i < v->v_length; i++) {
      std::string e = element_text(v, i);
      out += e;
      // col tracks the tab stops at columns 8k+1. Starting at col 10 with a 12-character element
      // gives ((10+12+7)/8)*8+1 = 25. Once col passes the width, the line breaks after that
      // element and the next line starts one tab in, at col 9.
      col = ((col + static_cast<int>(e.size()) + 7) / 8) * 8 + 1;
      if (col > width) {
        out += "\n\t";
        col = 9;
      } else {
        out += "\t";
      }
    }
    out += ")\n";
    page_puts(out.c_str());
  }
}

// True only for a complex vector named exactly "frequency" whose element i has a zero imaginary
// part; such an element is printed as a single real column.
bool is_freq_real(const dvec* v, int i) {
  return iscomplex(v) && v->v_name && strcmp(v->v_name, "frequency") == 0 && v->v_compdata[i].im == 0.0;
}

// The width is at least 40 and defaults to 80; the height is at least 20 and defaults to 60. The
// chain is split into groups of columns that fit the width, and each group is printed as a table
// of rows with an index column.
void print_col_form(dvec* chain) {
  int width = 80, height = 60;
  if (cp_getvar("width", CP_NUM, &width, 0)) {
    if (width < 40) width = 40;
  } else {
    width = 80;
  }
  if (cp_getvar("height", CP_NUM, &height, 0)) {
    if (height < 20) height = 20;
  } else {
    height = 60;
  }
  bool nobreak = cp_isset("nobreak") || ft_nopage;
  bool noprintscale = cp_isset("noprintscale");
  std::vector<dvec*> remaining;
  for (dvec* v = chain; v; v = v->v_chain) remaining.push_back(v);
  bool first_group = true;
  std::string dashes(static_cast<size_t>(width), '-');
  size_t pos = 0;
  while (pos < remaining.size()) {
    std::vector<dvec*> group;
    dvec* lead = remaining[pos];
    plot* pl = lead->v_plot;
    // Unless noprintscale is set, a group whose first vector is not its plot's scale gets a clone
    // of that scale, registered with vec_new, as its first column.
    if (!noprintscale && pl && pl->pl_ndims && pl->pl_scale && !vec_same(lead, pl->pl_scale)) {
      dvec* s = vec_clone(pl->pl_scale);
      vec_new(s);
      group.push_back(s);
    }
    // The index column counts 8 characters, a real column 16 and a complex column 32. The width
    // limit applies only once the group has two columns. At width 80, a scale plus reals gives 24,
    // 40, 56, 72, and the next real would reach 88, so the group is the scale plus three vectors.
    int running = 8;
    for (dvec* g : group) running += isreal(g) ? 16 : 32;
    while (pos < remaining.size()) {
      dvec* v = remaining[pos];
      int w = isreal(v) ? 16 : 32;
      if (running + w > width && group.size() >= 2) break;
      running += w;
      group.push_back(v);
      pos++;
    }
    // The centred title line and the name and date line are printed before the first group, and
    // before every later group unless ft_nopage is set.
    if (first_group || !ft_nopage) {
      const char* title = pl && pl->pl_title ? pl->pl_title : "";
      int tl = static_cast<int>(strlen(title));
      int pad = tl > width ? 0 : (width - tl) / 2;
      page_printf("%*s%s\n", pad, "", title);
      page_printf("%*s%s  %s\n", pad, "", pl && pl->pl_name ? pl->pl_name : "", pl && pl->pl_date ? pl->pl_date : "");
    }
    first_group = false;
    // Prints a dashed rule, then the column names cut to 15 or 31 characters and padded to 16 or
    // 32 to match the column widths, then another rule.
    auto header = [&]() {
      page_printf("%s\n", dashes.c_str());
      std::string h = "Index   ";
      char buf[64];
      for (dvec* v : group) {
        if (isreal(v) || is_freq_real(v, 0))
          snprintf(buf, sizeof buf, "%-16.15s", v->v_name);
        else
          snprintf(buf, sizeof buf, "%-32.31s", v->v_name);
        h += buf;
      }
      page_printf("%s\n%s\n", h.c_str(), dashes.c_str());
    };
    header();
    int longest = 0;
    for (dvec* v : group) longest = std::max(longest, v->v_length);
    // lines starts at 5 to count the title and header lines. When it reaches the height and rows
    // remain, nobreak only resets the count; otherwise a form feed is written and the header is
    // repeated.
    int lines = 5;
    for (int i = 0; i < longest; i++) {
      std::string row = std::to_string(i) + "\t";
      for (dvec* v : group) {
        if (i < v->v_length) {
          if (isreal(v))
            row += num(v->v_realdata[i]) + "\t";
          else if (is_freq_real(v, i))
            row += num(v->v_compdata[i].re) + "\t";
          else
            row += num(v->v_compdata[i].re) + ",\t" + num(v->v_compdata[i].im) + "\t";
        } else {
          // Past the end of a shorter vector, its column is filled with tabs so the columns after
          // it stay aligned.
          row += isreal(v) ? "\t\t" : "\t\t\t\t";
        }
      }
      row += "\n";
      page_puts(row.c_str());
      if (++lines >= height && i + 1 < longest) {
        if (nobreak) {
          lines = 0;
        } else {
          page_printf("\f\n");
          header();
          lines = 2;
        }
      }
    }
    // Groups are separated by a blank line when nobreak is in effect and by a form feed otherwise.
    if (pos < remaining.size()) page_printf(nobreak ? "\n" : "\f\n");
  }
}

}  // namespace

// An optional first word of "col" or "line" forces the layout; the remaining words are evaluated
// as expressions.
void com_print(wordlist* words) {
  int form = 0;  // 0 undecided, 1 column, 2 line
  if (words && words->wl_word && strcmp(words->wl_word, "col") == 0) {
    form = 1;
    words = words->wl_next;
  } else if (words && words->wl_word && strcmp(words->wl_word, "line") == 0) {
    form = 2;
    words = words->wl_next;
  }
  pnode* trees = nullptr;
  dvec* chain = eval_chain(words, &trees);
  if (!chain) {
    pnode_release(trees);
    return;
  }
  bool plot_names = false;
  // Vector labels get plot prefixes when the chain mixes vectors from more than one plot.
  for (dvec* v = chain; v; v = v->v_chain)
    if (v->v_plot != chain->v_plot) plot_names = true;
  // The first vector longer than one element decides the layout. Column form is chosen unless its
  // name starts with '@' and its length differs from its plot's scale. If every vector has length
  // 1, line form is used.
  if (form == 0) {
    form = 2;
    for (dvec* v = chain; v; v = v->v_chain)
      if (v->v_length > 1) {
        dvec* s = v->v_plot ? v->v_plot->pl_scale : nullptr;
        form = (v->v_name && v->v_name[0] == '@' && s && s->v_length != v->v_length) ? 2 : 1;
        break;
      }
  }
  page_init();
  if (form == 2)
    print_line_form(chain, plot_names);
  else
    print_col_form(chain);
  pnode_release(trees);
}

namespace {

// Writes CHAIN to FILE plot by plot; false when nothing could be written.
bool write_chain(const char* file, dvec* chain, bool append, bool binary) {
  // Splits the chain by plot, in order of first appearance. Each group is written as a separate
  // temporary plot, and only the first write follows APPEND; later writes always append.
  std::vector<dvec*> all;
  for (dvec* v = chain; v; v = v->v_chain) all.push_back(v);
  bool first = true;
  bool ok = true;
  while (!all.empty()) {
    plot* pl = all.front()->v_plot;
    std::vector<dvec*> mine, rest;
    for (dvec* v : all) (v->v_plot == pl ? mine : rest).push_back(v);
    all = rest;
    // tmp borrows the title, date, name and typename pointers from pl; only the cloned vectors in
    // list belong to it.
    plot tmp = {};
    if (pl) {
      tmp.pl_title = pl->pl_title;
      tmp.pl_date = pl->pl_date;
      tmp.pl_name = pl->pl_name;
      tmp.pl_typename = pl->pl_typename;
    }
    std::vector<dvec*> list;
    // Clones V, renames the clone to V's short name and detaches it from any plot. front puts the
    // clone at the head of list.
    auto add_copy = [&](dvec* v, bool front) {
      dvec* c = vec_clone(v);
      tfree(c->v_name);
      c->v_name = vec_short_name(v);
      c->v_plot = nullptr;
      if (front)
        list.insert(list.begin(), c);
      else
        list.push_back(c);
      return c;
    };
    std::vector<dvec*> originals;
    for (dvec* v : mine) {
      add_copy(v, false);
      originals.push_back(v);
    }
    // The plot's scale is put first when none of the chosen vectors is the same as it.
    if (pl && pl->pl_scale) {
      bool present = false;
      for (dvec* v : mine) present = present || vec_same(v, pl->pl_scale);
      if (!present) {
        add_copy(pl->pl_scale, true);
        originals.insert(originals.begin(), pl->pl_scale);
      }
    }
    // Repeats until a full pass adds nothing. Any vector whose own v_scale is missing has that
    // scale put at the front, and the pass restarts after each insertion because originals has
    // changed. list and originals grow at the same ends, so their indexes stay aligned.
    for (bool added = true; added;) {
      added = false;
      for (size_t i = 0; i < originals.size(); i++) {
        dvec* s = originals[i]->v_scale;
        if (!s) continue;
        bool present = false;
        for (dvec* o : originals) present = present || o == s || vec_same(o, s);
        if (!present) {
          add_copy(s, true);
          originals.insert(originals.begin(), s);
          added = true;
          break;
        }
      }
    }
    // Links list in its order through v_next by walking it backward and prepending each clone.
    for (size_t i = list.size(); i-- > 0;) {
      list[i]->v_next = tmp.pl_dvecs;
      tmp.pl_dvecs = list[i];
    }
    // The plot's own scale leads the written file when it is among the vectors.
    tmp.pl_scale = tmp.pl_dvecs;
    // Because list[i] is the clone of originals[i], this finds the clone of the plot's scale.
    if (pl && pl->pl_scale)
      for (size_t i = 0; i < list.size(); i++)
        if (vec_same(originals[i], pl->pl_scale)) tmp.pl_scale = list[i];
    // pl_written is set before the write, whether or not raw_write succeeds.
    if (pl) pl->pl_written = true;
    if (!raw_write(file, &tmp, append || !first, binary)) ok = false;
    // The clones are released after each plot is written.
    for (dvec* c : list) dvec_release(c);
    first = false;
  }
  return ok;
}

}  // namespace

// The file defaults to ft_rawfile_name, then to "rawspice.raw". With no expressions, the single
// word "all", held on the stack, is used instead.
void com_write(wordlist* words) {
  std::string file = words ? words->wl_word : (ft_rawfile_name ? ft_rawfile_name : "rawspice.raw");
  wordlist* exprs = words ? words->wl_next : nullptr;
  wordlist all{const_cast<char*>("all"), nullptr, nullptr};
  if (!exprs) exprs = &all;
  // Binary output is the default unless ascii_rawfile is set. The filetype variable overrides
  // this, and any other value only prints a warning.
  bool binary = !ascii_rawfile;
  char ft[64];
  if (cp_getvar("filetype", CP_STRING, ft, sizeof ft - 1)) {
    if (strcmp(ft, "binary") == 0)
      binary = true;
    else if (strcmp(ft, "ascii") == 0)
      binary = false;
    else
      err_printf("Warning: strange file type %s\n", ft);
  }
  bool append = cp_isset("appendwrite");
  dvec* chain = nullptr;
  pnode* trees = nullptr;
  // With plainwrite, the words are looked up as vector names without evaluation. The whole v_chain
  // of each found vector is appended, so tail is walked to its end.
  if (cp_isset("plainwrite")) {
    g_chains_dirty = true;
    dvec* tail = nullptr;
    for (wordlist* w = exprs; w; w = w->wl_next) {
      dvec* v = vec_get(w->wl_word);
      if (!v) {
        fprintf(stderr, "Error during 'write': vector %s not found\n", w->wl_word);
        return;
      }
      if (tail)
        tail->v_chain = v;
      else
        chain = v;
      tail = v;
      while (tail->v_chain) tail = tail->v_chain;
    }
  } else {
    // Otherwise each word is parsed as an expression, and any failed evaluation abandons the
    // write.
    trees = ft_words_to_pnodes(exprs, true);
    if (!trees) {
      fprintf(stderr, "Error during 'write': no writable vector found.\n");
      return;
    }
    dvec* tail = nullptr;
    for (pnode* p = trees; p; p = p->pn_next) {
      dvec* v = ft_evaluate(p);
      if (!v) {
        pnode_release(trees);
        return;
      }
      if (tail)
        tail->v_chain = v;
      else
        chain = v;
      tail = v;
      while (tail->v_chain) tail = tail->v_chain;
    }
  }
  write_chain(file.c_str(), chain, append, binary);
  pnode_release(trees);
}

// Each vector's length must equal the one before it, unless that one is empty, and no vector may
// have more than one dimension. Otherwise nothing is written.
void touchstone_write(const char* file, const char* title, const char* date, const std::vector<dvec*>& vecs,
                      double r0) {
  if (vecs.empty()) {
    fprintf(stderr, "Error writing s2p: plot is empty, nothing written.\n");
    return;
  }
  for (size_t i = 0; i < vecs.size(); i++) {
    if (i > 0 && vecs[i - 1]->v_length != 0 && vecs[i]->v_length != vecs[i - 1]->v_length) {
      fprintf(stderr, "Error writing s2p: lentgth of vector %s differs from length of vector 'frequency'\n",
              vecs[i]->v_name);
      return;
    }
    if (vecs[i]->v_numdims > 1) {
      fprintf(stderr, "Error writing s2p: Dimension of vector %s greater than 1\n", vecs[i]->v_name);
      return;
    }
  }
  FILE* fp = fopen(file, "w");
  if (!fp) {
    fprintf(stderr, "%s: %s\n", file, strerror(errno));
    return;
  }
  // The precision comes from ft_rawprec when it is not negative, else 6. The header column width
  // is p+7, which is 13 at the default, and each label is cut to 5 characters.
  int p = ft_rawprec >= 0 ? ft_rawprec : 6;
  int w = p + 7;
  fprintf(fp, "!2-port S-parameter file\n!Title: %s\n!Generated by corvane at %s\n", title ? title : "",
          date ? date : "");
  fprintf(fp, "# Hz S RI R %g\n", r0);
  fprintf(fp, "!%-*.5s  %-*.5s  %-*.5s  %-*.5s  %-*.5s  %-*.5s  %-*.5s  %-*.5s  %-*.5s\n", w, "freq", w, "ReS11", w,
          "ImS11", w, "ReS21", w, "ImS21", w, "ReS12", w, "ImS12", w, "ReS22", w, "ImS22");
  int n = vecs[0]->v_length;
  // A real vector is written with an imaginary part of 0.
  auto re = [](const dvec* v, int i) { return isreal(v) ? v->v_realdata[i] : v->v_compdata[i].re; };
  auto im = [](const dvec* v, int i) { return iscomplex(v) ? v->v_compdata[i].im : 0.0; };
  for (int i = 0; i < n; i++) {
    for (const dvec* v : vecs) {
      // A vector named "frequency", matched without regard to case, writes one value per row;
      // every other vector writes its real and imaginary parts. A vector shorter than the row
      // index is skipped.
      if (v->v_length <= i) continue;
      if (strcasecmp(v->v_name, "frequency") == 0)
        fprintf(fp, "% .*e  ", p, re(v, i));
      else
        fprintf(fp, "% .*e  % .*e  ", p, re(v, i), p, im(v, i));
    }
    fputc('\n', fp);
  }
  fclose(fp);
}

// Evaluates frequency, S_1_1, S_2_1, S_1_2 and S_2_2 in that order, which is the column order of
// the written rows. Every parse tree is kept so it is released on each exit path.
void com_wrs2p(wordlist* words) {
  fprintf(stderr, "Note: only 2 ports 1 and 2 are supported by wrs2p\n");
  std::string file = words ? words->wl_word : "s_param.s2p";
  static const char* const names[] = {"frequency", "S_1_1", "S_2_1", "S_1_2", "S_2_2"};
  std::vector<dvec*> vals;
  std::vector<pnode*> trees;
  for (const char* n : names) {
    pnode* p = ft_string_to_pnodes(n, false);
    dvec* v = p ? ft_evaluate(p) : nullptr;
    trees.push_back(p);
    if (!v) {
      for (pnode* t : trees) pnode_release(t);
      return;
    }
    vals.push_back(v);
  }
  dvec* rbase = vec_get("Rbase");
  if (!rbase) {
    fprintf(stderr, "Error: No Rbase vector given\n");
    for (pnode* t : trees) pnode_release(t);
    return;
  }
  // The reference resistance is element 0 of the Rbase vector, or its real part when Rbase is
  // complex.
  double r0 = isreal(rbase) ? rbase->v_realdata[0] : rbase->v_compdata[0].re;
  // The title and date come from the plot of the frequency vector.
  plot* pl = vals[0]->v_plot;
  touchstone_write(file.c_str(), pl ? pl->pl_title : "", pl ? pl->pl_date : "", vals, r0);
  if (pl) pl->pl_written = true;
  for (pnode* t : trees) pnode_release(t);
}

// Each path is read with raw_read. The plots it returns are unlinked one at a time, marked as
// written and added with plot_load_add.
void com_load(wordlist* words) {
  for (; words; words = words->wl_next) {
    char* path = strip_outer_quotes(words->wl_word);
    out_printf("Loading raw data file (\"%s\") ...\n", path);
    plot* pls = raw_read(path);
    if (!pls) {
      out_printf("no data read.\n");
      tfree(path);
      continue;
    }
    out_printf("done.\n");
    while (pls) {
      plot* next = pls->pl_next;
      pls->pl_next = nullptr;
      pls->pl_written = true;
      plot_load_add(pls);
      pls = next;
    }
    // plot_count rises once per file that yielded data, not once per plot.
    plot_count++;
    tfree(path);
  }
  // After all files are loaded, the vectors of the current plot are listed.
  com_display(nullptr);
}

// Without words, the current plot's title, name and date are printed, followed by its permanent
// vectors sorted with name_order unless nosort is set. The sort is stable, so vectors that compare
// equal keep their list order, and the scale is flagged.
void com_display(wordlist* words) {
  page_init();
  if (!words) {
    if (!plot_cur || !plot_cur->pl_dvecs) {
      page_printf("There are no vectors currently active.\n");
      return;
    }
    page_printf("Here are the vectors currently active:\n\n");
    page_printf("Title: %s\n", plot_cur->pl_title ? plot_cur->pl_title : "");
    page_printf("Name: %s (%s)\nDate: %s\n\n", plot_cur->pl_typename, plot_cur->pl_name ? plot_cur->pl_name : "",
                plot_cur->pl_date ? plot_cur->pl_date : "");
    std::vector<dvec*> vs;
    for (dvec* v = plot_cur->pl_dvecs; v; v = v->v_next)
      if (v->v_flags & DV_PERMANENT) vs.push_back(v);
    if (!cp_isset("nosort"))
      std::stable_sort(vs.begin(), vs.end(), [](const dvec* a, const dvec* b) { return name_order(a->v_name, b->v_name) < 0; });
    for (dvec* v : vs) vec_describe(v, v == plot_cur->pl_scale);
    return;
  }
  // Each word names a vector. A vector with no plot is rejected; otherwise every vector in the
  // result's v_chain is described, and each is flagged when it is its plot's scale.
  for (; words; words = words->wl_next) {
    char* n = strip_outer_quotes(words->wl_word);
    dvec* v = vec_get(n);
    if (!v)
      err_printf("Error: no such vector as %s.\n", n);
    else if (!v->v_plot)
      err_printf("Error: no analog vector as %s.\n", n);
    else
      for (; v; v = v->v_chain) vec_describe(v, v->v_plot && v == v->v_plot->pl_scale);
    tfree(n);
  }
}
