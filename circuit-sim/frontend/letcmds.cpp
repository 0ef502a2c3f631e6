// Vector creation commands: let, compose, setscale, reshape, unlet.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "commands.h"
#include "dvec.h"
#include "keywords.h"
#include "lexer.h"
#include "rng.h"
#include "streams.h"
#include "variables.h"
#include "veclimit.h"
#include "vecexpr.h"
#include "wordlist.h"

namespace {

// Inclusive bounds of the index range in one dimension.
struct range {
  int low, high;
};

// Evaluates one index expression to an integer; false after a message.
bool eval_index(const std::string& text, int* out) {
  pnode* p = ft_string_to_pnodes(text.c_str(), false);
  if (!p) {
    err_printf("Unable to parse index expression.\n");
    return false;
  }
  dvec* v = ft_evaluate(p);
  if (!v) {
    pnode_release(p);
    err_printf("Unable to evaluate index expression.\n");
    return false;
  }
  if (!isreal(v) || v->v_length != 1) {
    pnode_release(p);
    err_printf("Index expression is not a real scalar.\n");
    return false;
  }
  // Rounds half up: 2.5 gives 3, -0.4 gives 0 and is accepted, and -0.6 gives -1 and is refused.
  int i = static_cast<int>(std::floor(v->v_realdata[0] + 0.5));
  pnode_release(p);
  if (i < 0) {
    printf("Negative index (%d) is not allowed.\n", i);
    return false;
  }
  *out = i;
  return true;
}

// Accepts "i" for a single element, or "lo:hi" where either side may be blank and then defaults to
// 0 or extent-1. Example with extent 10: ":4" gives 0..4, "3:" gives 3..9 and "7" gives 7..7,
// while "5:2" and "12" fail.
bool parse_range(const std::string& text, int extent, range* r) {
  size_t colon = text.find(':');
  auto blank = [](const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; };
  if (colon == std::string::npos) {
    if (!eval_index(text, &r->low)) return false;
    r->high = r->low;
  } else {
    std::string lo = text.substr(0, colon), hi = text.substr(colon + 1);
    r->low = 0;
    r->high = extent - 1;
    if (!blank(lo) && !eval_index(lo, &r->low)) return false;
    if (!blank(hi) && !eval_index(hi, &r->high)) return false;
  }
  if (r->low > r->high) {
    err_printf("Error: low range (%d) is greater than high range (%d).\n", r->low, r->high);
    return false;
  }
  if (r->high > extent - 1) {
    err_printf("Error: high range (%d) exceeds the maximum value (%d).\n", r->high, extent - 1);
    return false;
  }
  return true;
}

// Parses the index part (text after the first '[') into ranges; false after a message.
bool parse_index_part(const std::string& part, const dvec* target, std::vector<range>& ranges) {
  // Accepts two spellings of the text after the first '[': chained brackets such as "1][2:3]", or
  // one bracket with commas such as "1,2:3]". Any comma selects the second spelling, so the two
  // cannot be mixed.
  int D = target->v_numdims;
  std::vector<std::string> texts;
  if (part.find(',') == std::string::npos) {
    size_t pos = 0;
    size_t close = part.find(']');
    if (close == std::string::npos) {
      err_printf("The ']' for dimension 1 could not be found.\n");
      return false;
    }
    for (;;) {
      texts.push_back(part.substr(pos, close - pos));
      // Counting as it goes stops at the first text beyond the vector's D dimensions.
      if (static_cast<int>(texts.size()) > D) {
        err_printf("Too many dimensions given. Only %d are present.\n", D);
        return false;
      }
      size_t next = part.find_first_not_of(" \t", close + 1);
      if (next == std::string::npos) break;
      if (part[next] != '[') {
        err_printf("Dimension bracket '[' for dimension %d could not be found.\n", static_cast<int>(texts.size()) + 1);
        return false;
      }
      pos = next + 1;
      close = part.find(']', pos);
      if (close == std::string::npos) {
        err_printf("Dimension ranges for last dimension (%d) could not be found.\n", static_cast<int>(texts.size()) + 1);
        return false;
      }
    }
  } else {
    size_t close = part.find(']');
    if (close == std::string::npos) {
      err_printf("Final dimension was not found.\n");
      return false;
    }
    if (part.find_first_not_of(" \t", close + 1) != std::string::npos) {
      err_printf("Invalid text was found after dimension data for vector: \"%s\".\n", target->v_name);
      return false;
    }
    std::string inner = part.substr(0, close);
    size_t start = 0;
    for (;;) {
      size_t comma = inner.find(',', start);
      texts.push_back(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (static_cast<int>(texts.size()) > D) {
        err_printf("Too many dimensions given.\n");
        return false;
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  int given = static_cast<int>(texts.size());
  // Only the last dimension may be left out, and it then spans its full range. Example: a 3x4
  // vector indexed "[1]" gets the ranges 1..1 and 0..3, so ranges always ends up with exactly D
  // entries.
  if (given < D - 1) {
    err_printf(
        "Error: Only %d dimensions were supplied, but %d are needed. The last dimension may be omitted, in which "
        "case it will default to the full range of that dimension.\n",
        given, D);
    return false;
  }
  for (int d = 0; d < given; d++) {
    range r;
    // parse_range has already printed its own reason; this message adds which dimension failed.
    if (!parse_range(texts[static_cast<size_t>(d)], target->v_dims[d], &r)) {
      if (d == given - 1)
        err_printf("Dimension ranges for last dimension (%d) could not be found.\n", d + 1);
      else
        err_printf("Dimension ranges for dimension %d could not be found.\n", d + 1);
      return false;
    }
    ranges.push_back(r);
  }
  if (given == D - 1) ranges.push_back({0, target->v_dims[D - 1] - 1});
  return true;
}

// Replaces the target's data, kind, length and shape with a copy of R's. The existing buffer is
// reused only when the kind matches and its allocation lies between R's length and twice that, for
// example 150 slots for 100 values. Otherwise both buffers are freed and new storage is sized to
// the larger of R's allocated and used lengths, with at least one slot.
void copy_whole(dvec* t, const dvec* r) {
  bool same_kind = isreal(t) == isreal(r);
  if (same_kind && t->v_alloc_length >= r->v_length && t->v_alloc_length <= 2 * r->v_length) {
    t->v_length = r->v_length;
  } else {
    if (t->v_realdata) tfree(t->v_realdata);
    if (t->v_compdata) tfree(t->v_compdata);
    t->v_realdata = nullptr;
    t->v_compdata = nullptr;
    // Only the real and complex bits come from R; the target's other flags, such as permanence,
    // are kept.
    t->v_flags = static_cast<short>((t->v_flags & ~(DV_REAL | DV_COMPLEX)) | (r->v_flags & (DV_REAL | DV_COMPLEX)));
    int n = r->v_alloc_length > r->v_length ? r->v_alloc_length : r->v_length;
    if (isreal(r))
      t->v_realdata = TMALLOC(double, n > 0 ? n : 1);
    else
      t->v_compdata = TMALLOC(cx_complex, n > 0 ? n : 1);
    t->v_alloc_length = n;
    t->v_length = r->v_length;
  }
  if (r->v_length) {
    if (isreal(r))
      memcpy(t->v_realdata, r->v_realdata, sizeof(double) * static_cast<size_t>(r->v_length));
    else
      memcpy(t->v_compdata, r->v_compdata, sizeof(cx_complex) * static_cast<size_t>(r->v_length));
  }
  t->v_numdims = r->v_numdims;
  memcpy(t->v_dims, r->v_dims, sizeof t->v_dims);
}

// Writes R's elements in row-major order into the box of T that RANGES selects, with the last
// dimension varying fastest, and R must hold exactly the box's element count. Example: T is 3x4
// with ranges 1..2 and 0..1; four elements are needed, and they land at offsets 4, 5, 8 and 9.
bool copy_ranges(dvec* t, const dvec* r, const std::vector<range>& ranges) {
  long need = 1;
  for (const range& x : ranges) need *= x.high - x.low + 1;
  if (need != r->v_length) {
    err_printf(
        "Data for an index vector must fit exactly. The indexed range required %ld element%s to fill it, but there "
        "%s %d element%s supplied.\n",
        need, need == 1 ? "" : "s", r->v_length == 1 ? "was" : "were", r->v_length, r->v_length == 1 ? "" : "s");
    return false;
  }
  // Real data may fill a complex target, gaining a zero imaginary part, but complex data may not
  // fill a real one.
  if (iscomplex(r) && isreal(t)) {
    err_printf("Complex data cannot be used to fill an array of real data.\n");
    return false;
  }
  int D = static_cast<int>(ranges.size());
  std::vector<int> idx(static_cast<size_t>(D));
  for (int d = 0; d < D; d++) idx[static_cast<size_t>(d)] = ranges[static_cast<size_t>(d)].low;
  for (int k = 0; k < r->v_length; k++) {
    long off = 0;
    for (int d = 0; d < D; d++) off = off * t->v_dims[d] + idx[static_cast<size_t>(d)];
    if (isreal(t)) {
      t->v_realdata[off] = r->v_realdata[k];
    } else {
      t->v_compdata[off] = isreal(r) ? cx_complex{r->v_realdata[k], 0.0} : r->v_compdata[k];
    }
    // Odometer step: advances the last index and carries leftward, resetting each exhausted
    // dimension to its low bound.
    for (int d = D - 1; d >= 0; d--) {
      if (++idx[static_cast<size_t>(d)] <= ranges[static_cast<size_t>(d)].high) break;
      idx[static_cast<size_t>(d)] = ranges[static_cast<size_t>(d)].low;
    }
  }
  return true;
}

}  // namespace

// Parses "name[index] = expression" and evaluates the right side. It then creates a new permanent
// vector, replaces an existing vector whole, or fills an index box in one. With no words it lists
// vectors through com_display.
void com_let(wordlist* words) {
  if (!words) {
    com_display(nullptr);
    return;
  }
  char* joined = wordlist_join(words);
  std::string line(joined ? joined : "");
  tfree(joined);
  // Only the first '=' splits the line, so the right side may contain further '=' characters.
  size_t eq = line.find('=');
  if (eq == std::string::npos) {
    err_printf("Error: bad let syntax\n");
    return;
  }
  std::string lhs = line.substr(0, eq);
  std::string rhs = line.substr(eq + 1);
  std::string index;
  bool has_index = false;
  // Everything after the first '[' of the left side is index text, including its closing ']',
  // which is the form parse_index_part expects.
  size_t lb = lhs.find('[');
  if (lb != std::string::npos) {
    index = lhs.substr(lb + 1);
    lhs.resize(lb);
    has_index = true;
  }
  while (!lhs.empty() && static_cast<unsigned char>(lhs.back()) < '!') lhs.pop_back();
  while (!lhs.empty() && static_cast<unsigned char>(lhs.front()) < '!') lhs.erase(0, 1);
  // A name is refused when it is empty, is "all", contains '@' or starts with a digit.
  if (lhs.empty() || lhs == "all" || lhs.find('@') != std::string::npos || isdigit(static_cast<unsigned char>(lhs[0]))) {
    err_printf("Error: bad variable name \"%s\"\n", lhs.c_str());
    return;
  }
  dvec* target = vec_get(lhs.c_str());
  if (target && !(target->v_flags & DV_PERMANENT)) target = nullptr;  // a constant is copied, not changed
  // A vector belonging to another plot is not changed either; a new vector of the same name is
  // created instead.
  if (target && target->v_plot != plot_cur) target = nullptr;
  if (!target && has_index) {
    err_printf("When creating a new vector, it cannot be indexed.\n");
    return;
  }
  // A vector with at most one dimension is treated as one-dimensional with its length as its
  // extent, so index ranges are checked against v_length.
  if (target && target->v_numdims <= 1) {
    target->v_numdims = 1;
    target->v_dims[0] = target->v_length;
  }
  std::vector<range> ranges;
  if (has_index && !parse_index_part(index, target, ranges)) return;

  dvec* result = nullptr;
  pnode* tree = nullptr;
  // Unless "plainlet" is set, the argument of each "v(/...)" is wrapped in double quotes so the
  // parser reads the slash path as one name; for example v(/a/b) becomes v("/a/b"), and the scan
  // resumes after the closing parenthesis.
  if (!cp_isset("plainlet")) {
    size_t pos = 0;
    while ((pos = rhs.find("v(/", pos)) != std::string::npos) {
      size_t close = rhs.find(')', pos);
      if (close == std::string::npos) {
        fprintf(stderr, "Error: Bad right hand side %s\n", rhs.c_str());
        return;
      }
      rhs.insert(close, "\"");
      rhs.insert(pos + 2, "\"");
      pos = close + 2;
    }
    tree = ft_string_to_pnodes(rhs.c_str(), false);
    if (!tree) {
      err_printf("Error: RHS \"%s\" invalid\n", rhs.c_str());
      return;
    }
    result = ft_evaluate(tree);
    if (!result) {
      err_printf("Error: Can't evaluate \"%s\"\n", rhs.c_str());
      pnode_release(tree);
      return;
    }
  } else {
    // With "plainlet" set, the right side is only a vector name, trimmed of blanks, and no
    // expression is evaluated.
    std::string name = rhs;
    size_t b = name.find_first_not_of(" \t");
    name = b == std::string::npos ? "" : name.substr(b);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    result = vec_get(name.c_str());
    if (!result) {
      err_printf("Error: Can't evaluate \"%s\"\n", rhs.c_str());
      return;
    }
  }
  // Only the first vector of a wildcard chain is used.
  if (result->v_chain) err_printf("Warning: extra wildcard values ignored\n");
  if (result->v_numdims <= 1) {
    result->v_numdims = 1;
    result->v_dims[0] = result->v_length;
  }
  // A new vector copies the result's type, real or complex kind, data and shape under the new name
  // and is added to the completion words. It keeps the result's scale only when that scale is
  // permanent.
  if (!target) {
    dvec* n = dvec_create(copy_string(lhs.c_str()), result->v_type,
                          static_cast<short>((result->v_flags & (DV_REAL | DV_COMPLEX)) | DV_PERMANENT), result->v_length,
                          nullptr);
    if (result->v_length) {
      if (isreal(result))
        memcpy(n->v_realdata, result->v_realdata, sizeof(double) * static_cast<size_t>(result->v_length));
      else
        memcpy(n->v_compdata, result->v_compdata, sizeof(cx_complex) * static_cast<size_t>(result->v_length));
    }
    n->v_numdims = result->v_numdims;
    memcpy(n->v_dims, result->v_dims, sizeof n->v_dims);
    n->v_scale = result->v_scale && (result->v_scale->v_flags & DV_PERMANENT) ? result->v_scale : nullptr;
    vec_new(n);
    cp_addkword(CT_VECTOR, n->v_name);
    target = n;
  } else if (!has_index) {
    // Assigning a vector to itself leaves it untouched.
    if (result != target) copy_whole(target, result);
  } else if (!copy_ranges(target, result, ranges)) {
    pnode_release(tree);
    return;
  }
  // Clears any given minimum and maximum signal limits, since the data has changed.
  target->v_minsignal = target->v_maxsignal = 0;
  target->v_flags = static_cast<short>(target->v_flags & ~(DV_MINGIVEN | DV_MAXGIVEN));
  // Only a permanent vector may serve as a scale beyond this command.
  target->v_scale = result->v_scale && (result->v_scale->v_flags & DV_PERMANENT) ? result->v_scale : nullptr;
  // A vector is never made its own scale.
  if (target->v_scale == target) target->v_scale = nullptr;
  pnode_release(tree);
}

void com_unlet(wordlist* words) {
  for (; words; words = words->wl_next) {
    const char* name = words->wl_word;
    // The current plot's scale vector is kept, with names compared without regard to case; every
    // other name goes to vec_unlink one at a time.
    if (plot_cur && plot_cur->pl_scale && strcasecmp(plot_cur->pl_scale->v_name, name) == 0) {
      err_printf("\nWarning: Scale vector '%s' of the current plot cannot be deleted!\nCommand 'unlet %s' is ignored.\n\n",
                 plot_cur->pl_scale->v_name, name);
      continue;
    }
    vec_unlink(name);
  }
}

// With no words, describes the current plot's scale. With one name, makes that vector the plot's
// scale. With two, sets the first vector's own scale to the second, or clears it when the second
// word is "none".
void com_setscale(wordlist* words) {
  if (!plot_cur) {
    err_printf("Error: no current plot.\n");
    return;
  }
  if (!words) {
    if (plot_cur->pl_scale) {
      page_init();
      vec_describe(plot_cur->pl_scale, false);
    }
    return;
  }
  auto find = [](const char* word) -> dvec* {
    // A name may be quoted; the outer quotes are stripped before the lookup.
    char* n = strip_outer_quotes(word);
    dvec* v = vec_get(n);
    if (!v) err_printf("Error: no such vector as %s.\n", n);
    tfree(n);
    return v;
  };
  dvec* first = find(words->wl_word);
  if (!first) return;
  if (!words->wl_next) {
    plot_cur->pl_scale = first;
    return;
  }
  if (strcmp(words->wl_next->wl_word, "none") == 0) {
    first->v_scale = nullptr;
    return;
  }
  dvec* s = find(words->wl_next->wl_word);
  if (s) first->v_scale = s;
}

// Words form groups of vector names, each group ended by a shape such as "[2][3]" or "[2,3]". A
// trailing group without a shape takes the shape of its first named vector and applies it to the
// rest. Each group is applied before the next is read.
void com_reshape(wordlist* words) {
  // Groups: names, then a shape.
  std::vector<std::string> names;
  wordlist* w = words;
  while (w || !names.empty()) {
    std::string shape;
    bool have_shape = false;
    while (w) {
      std::string word = w->wl_word ? w->wl_word : "";
      size_t lb = word.find('[');
      if (lb == std::string::npos) {
        names.push_back(word);
        w = w->wl_next;
        continue;
      }
      // A shape may be glued to the last name, as in "v[2,3]".
      if (lb > 0) names.push_back(word.substr(0, lb));
      shape = word.substr(lb);
      w = w->wl_next;
      // the shape may continue over further words until its brackets close
      while (w) {
        std::string t = shape;
        int depth = 0;
        for (char c : t) depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        std::string nxt = w->wl_word ? w->wl_word : "";
        // Keeps joining words while a bracket is still open or the next word starts a new bracket,
        // so a shape spread over several words becomes one string.
        if (depth > 0 || (!nxt.empty() && nxt[0] == '[')) {
          shape += " " + nxt;
          w = w->wl_next;
        } else {
          break;
        }
      }
      have_shape = true;
      break;
    }
    if (names.empty()) break;
    int dims[DV_MAXDIMS];
    int nd = 0;
    int empty_at = -1;
    // One dimension may be left empty, as in "[]", "[2][]" or "[2,]"; it is later set to whatever
    // size makes the element count fit.
    if (have_shape) {
      bool bad = false, skip = false;
      const char* p = shape.c_str();
      while (*p && !bad && !skip) {
        while (*p == ' ' || *p == '\t') p++;
        if (!*p) break;
        if (*p != '[') {
          bad = true;
          break;
        }
        p++;
        for (;;) {
          while (*p == ' ' || *p == '\t') p++;
          if (*p == ']') {
            if (nd == 0 || p[-1] == '[' || p[-1] == ',') {
              // an empty dimension
              if (empty_at >= 0) {
                err_printf("dimensions underspecified at dimension %d\n", nd);
                skip = true;
                break;
              }
              if (nd >= DV_MAXDIMS) {
                err_printf("Maximum of %d dimensions possible\n", DV_MAXDIMS);
                skip = true;
                break;
              }
              empty_at = nd;
              dims[nd++] = 0;
            }
            p++;
            break;
          }
          if (*p == ',') {
            p++;
            continue;
          }
          if (!isdigit(static_cast<unsigned char>(*p))) {
            bad = true;
            break;
          }
          if (nd >= DV_MAXDIMS) {
            err_printf("Maximum of %d dimensions possible\n", DV_MAXDIMS);
            skip = true;
            break;
          }
          // strtol also advances p past the digits it read.
          dims[nd++] = static_cast<int>(strtol(p, const_cast<char**>(&p), 10));
        }
      }
      // A syntax error ends the whole command, while a dimension error only drops the current
      // group and continues with the words that follow.
      if (bad) {
        err_printf("syntax error specifying dimensions\n");
        return;
      }
      if (skip) {
        names.clear();
        continue;
      }
    } else {
      dvec* first = vec_get(names[0].c_str());
      if (!first) {
        err_printf("'%s' dimensions vector not found\n", names[0].c_str());
        names.clear();
        continue;
      }
      nd = first->v_numdims;
      memcpy(dims, first->v_dims, sizeof dims);
      names.erase(names.begin());
    }
    // g is the product of the given dimensions, skipping the empty one. Example: shape [2][] on 12
    // elements gives g 2 and an empty dimension of 6; shape [2] alone on 12 elements appends a
    // last dimension of 6, and on 2 elements it stays [2].
    long g = 1;
    for (int i = 0; i < nd; i++)
      if (i != empty_at) g *= dims[i];
    for (const std::string& n : names) {
      dvec* v = vec_get(n.c_str());
      if (!v) {
        err_printf("'%s' vector not found\n", n.c_str());
        continue;
      }
      long size = 1;
      for (int i = 0; i < v->v_numdims; i++) size *= v->v_dims[i];
      // When the stored shape disagrees with the length, the length is used.
      if (size != v->v_length) {
        printf("dimensions of \"%s\" were inconsistent\n", v->v_name);
        size = v->v_length;
      }
      // A zero dimension makes g zero and is refused here before any division by it.
      if (g <= 0 || size % g != 0) {
        printf("dimensions don't fit \"%s\" (total size = %ld)\n", v->v_name, size);
        continue;
      }
      int newdims[DV_MAXDIMS];
      memcpy(newdims, dims, sizeof newdims);
      int newnd = nd;
      if (empty_at >= 0) {
        newdims[empty_at] = static_cast<int>(size / g);
      } else if (size / g > 1) {
        if (newnd >= DV_MAXDIMS) {
          printf("Maximum of %d dimensions possible\n", DV_MAXDIMS);
          continue;
        }
        newdims[newnd++] = static_cast<int>(size / g);
      }
      v->v_numdims = newnd;
      memcpy(v->v_dims, newdims, sizeof v->v_dims);
    }
    names.clear();
  }
}

// ---- compose ----

namespace {

// Wraps DATA, holding n reals, in a new permanent vector of no type, registers it and adds its
// name to the completion words.
dvec* make_permanent(const char* name, int n, double* data) {
  dvec* v = dvec_create(copy_string(name), SV_NOTYPE, static_cast<short>(DV_REAL | DV_PERMANENT), n, data);
  vec_new(v);
  cp_addkword(CT_VECTOR, name);
  return v;
}

}  // namespace

// Builds vector NAME, first removing any existing vector of that name. It works either from a list
// of "values" expressions or from parm=value settings that describe a linear, logarithmic,
// Gaussian or uniform sequence.
void com_compose(wordlist* words) {
  char* name = strip_outer_quotes(words->wl_word);
  vec_unlink(name);
  wordlist* rest = words->wl_next;
  const char* form = rest->wl_word;
  if (strcmp(form, "values") == 0) {
    std::vector<dvec*> vals;
    for (wordlist* w = rest->wl_next; w; w = w->wl_next) {
      // Each word is parsed alone, as a one-word list, so a value cannot span words.
      wordlist one{w->wl_word, nullptr, nullptr};
      pnode* p = ft_words_to_pnodes(&one, false);
      dvec* v = p ? ft_evaluate(p) : nullptr;
      pnode_release(p);
      if (!v) {
        tfree(name);
        return;
      }
      vals.push_back(v);
    }
    int dim0 = -1;
    bool complex = false;
    for (dvec* v : vals) {
      // Counts a scalar as 0 dimensions, a plain vector as 1 and anything else as v_numdims; all
      // values must agree. The result is complex if any value is complex.
      int d = v->v_numdims > 1 ? v->v_numdims : (v->v_length > 1 ? 1 : 0);
      if (d >= DV_MAXDIMS) {
        err_printf("Error: compose -> max dimensionality is %d\n", DV_MAXDIMS);
        tfree(name);
        return;
      }
      if (dim0 >= 0 && d != dim0) {
        err_printf("Error: compose -> all vectors must be of the same dimensionality\n");
        tfree(name);
        return;
      }
      dim0 = d;
      if (iscomplex(v)) complex = true;
    }
    // Values of one or more dimensions are laid end to end.
    int total = 0;
    // Scalars add one element each and vectors add their full length, all laid flat; for example,
    // "values 1 2 3" gives length 3 and two 4-element vectors give 8.
    for (dvec* v : vals) total += dim0 == 0 ? 1 : v->v_length;
    dvec* r = dvec_create(copy_string(name), SV_NOTYPE, static_cast<short>((complex ? DV_COMPLEX : DV_REAL) | DV_PERMANENT),
                          total, nullptr);
    int k = 0;
    for (dvec* v : vals) {
      int n = dim0 == 0 ? 1 : v->v_length;
      for (int i = 0; i < n; i++, k++) {
        if (complex)
          r->v_compdata[k] = isreal(v) ? cx_complex{v->v_realdata[i], 0} : v->v_compdata[i];
        else
          r->v_realdata[k] = v->v_realdata[i];
      }
    }
    vec_new(r);
    cp_addkword(CT_VECTOR, name);
    tfree(name);
    return;
  }
  // This form only calls vec_get, for the message it prints.
  if (strcmp(form, "device") == 0 && name[0] == '@') {
    dvec* v = vec_get(name);  // reports that no circuit is loaded
    (void)v;
    tfree(name);
    return;
  }
  if (strcmp(form, "plexa") == 0) {
    err_printf("There is no event node %s or it has no data\n", name);
    tfree(name);
    return;
  }
  // parm=value forms
  double start = 0, stop = 0, step = 0, center = 0, span = 0, mean = 0, sd = 1;
  bool g_start = false, g_stop = false, g_step = false, g_center = false, g_span = false, g_mean = false, g_sd = false;
  int lin = 0, lg = 0, dec = 0, oct = 0, gauss = 0, unif = 0;
  int counts_given = 0;
  // Accepts "parm=value", "parm =value", "parm= value" and "parm = value" spread over separate
  // words.
  for (wordlist* w = rest; w;) {
    std::string parm, value;
    std::string word = w->wl_word;
    size_t eq = word.find('=');
    if (eq == std::string::npos) {
      if (!w->wl_next || w->wl_next->wl_word[0] != '=') {
        err_printf("Error: compose -> bad syntax\n");
        tfree(name);
        return;
      }
      parm = word;
      std::string nx = w->wl_next->wl_word;
      if (nx.size() > 1) {
        value = nx.substr(1);
        w = w->wl_next->wl_next;
      } else {
        if (!w->wl_next->wl_next) {
          err_printf("Error: compose -> bad syntax\n");
          tfree(name);
          return;
        }
        value = w->wl_next->wl_next->wl_word;
        w = w->wl_next->wl_next->wl_next;
      }
    } else {
      parm = word.substr(0, eq);
      value = word.substr(eq + 1);
      w = w->wl_next;
      if (value.empty()) {
        if (!w) {
          err_printf("Error: compose -> bad syntax\n");
          tfree(name);
          return;
        }
        value = w->wl_word;
        w = w->wl_next;
      }
    }
    const char* vp = value.c_str();
    double x;
    // The value must parse as a number; a negative return from numparse rejects it.
    if (numparse(&vp, false, &x) < 0) {
      err_printf("Error: compose -> bad parm %s = %s\n", parm.c_str(), value.c_str());
      tfree(name);
      return;
    }
    const char* p = parm.c_str();
    if (!strcasecmp(p, "start")) { start = x; g_start = true; }
    else if (!strcasecmp(p, "stop")) { stop = x; g_stop = true; }
    else if (!strcasecmp(p, "step")) { step = x; g_step = true; }
    else if (!strcasecmp(p, "center")) { center = x; g_center = true; }
    else if (!strcasecmp(p, "span")) { span = x; g_span = true; }
    else if (!strcasecmp(p, "mean")) { mean = x; g_mean = true; }
    else if (!strcasecmp(p, "sd")) { sd = x; g_sd = true; }
    else if (!strcasecmp(p, "lin")) { lin = cx_count(x); counts_given++; }
    else if (!strcasecmp(p, "log")) { lg = cx_count(x); counts_given++; }
    else if (!strcasecmp(p, "dec")) { dec = cx_count(x); counts_given++; }
    else if (!strcasecmp(p, "oct")) { oct = cx_count(x); counts_given++; }
    else if (!strcasecmp(p, "gauss")) { gauss = cx_count(x); counts_given++; }
    else if (!strcasecmp(p, "unif")) { unif = cx_count(x); counts_given++; }
    else {
      err_printf("Error: compose -> bad parm %s\n", p);
      tfree(name);
      return;
    }
  }
  (void)g_sd;
  // center and span stand in for start and stop only when neither of those is given; for example,
  // center 10 and span 4 give 8 to 12.
  if (g_center && g_span && !g_start && !g_stop) {
    start = center - span / 2;
    stop = center + span / 2;
    g_start = g_stop = true;
  }
  if (g_step && step == 0.0) {
    err_printf("Error: compose -> step cannot = 0.0\n");
    tfree(name);
    return;
  }
  if (counts_given > 1) {
    err_printf("Error: compose -> can have at most one of (lin, log, dec, oct, unif, gauss)\n");
    tfree(name);
    return;
  }
  double* data = nullptr;
  int n = 0;
  // Linear mode applies when no count is given or when lin is given. This includes lin rounding to
  // 0, which then fails the positivity check.
  bool is_lin = counts_given == 0 || lin != 0 || (counts_given == 1 && !lg && !dec && !oct && !gauss && !unif);
  if (counts_given == 0) {
    if (!(g_start && g_stop && g_step)) {
      err_printf("Error: compose -> either one of (lin, log, dec, oct, unif, gauss) must be given, or all\n");
      err_printf("\tof (start, stop, and step) must be given.\n");
      tfree(name);
      return;
    }
    // Without a count, the point count follows from start, stop and step, with the step's sign
    // turned to point from start toward stop. Example: start 0, stop 1 and step 0.25 give 5
    // points, and step 0.3 gives 4.33, truncated to 4.
    if ((stop - start) * step < 0) step = -step;
    double count = (stop - start) / step + 1;
    // The negated test also refuses a NaN count.
    if (!(count >= 1)) {
      err_printf("Error: compose -> The number of linearly spaced points, lin, must be positive.\n");
      tfree(name);
      return;
    }
    if (!cx_length_ok(count, "compose")) {
      tfree(name);
      return;
    }
    n = static_cast<int>(count);
  } else if (is_lin) {
    n = lin;
    if (n <= 0) {
      err_printf("Error: compose -> The number of linearly spaced points, lin, must be positive.\n");
      tfree(name);
      return;
    }
    // With lin given, missing values are filled in: start and stop fix the step, stop with a step
    // fixes start, the step defaults to 1 and start to 0. Example: lin 5 with stop 10 gives 6 to
    // 10.
    if (g_start && g_stop) {
      double s = n > 1 ? (stop - start) / (n - 1) : 0;
      if (g_step && step != s) {
        err_printf("Warning: compose -> bad step -- should be %g. ", s);
        err_printf("Specify only three out of start, stop, step, lin.\n");
      }
      step = s;
    } else if (g_start && g_step) {
    } else if (g_start) {
      step = 1;
    } else if (g_stop && g_step) {
      start = stop - (n - 1) * step;
    } else if (g_stop) {
      start = stop - n + 1;
      step = 1;
    } else if (g_step) {
      start = 0;
    } else {
      start = 0;
      step = 1;
    }
  }
  if (is_lin && counts_given != 0 && !cx_length_ok(n, "compose")) {
    tfree(name);
    return;
  }
  if (counts_given == 0 || is_lin) {
    // Points come from repeated addition of step to start.
    data = TMALLOC(double, n);
    double x = start;
    for (int i = 0; i < n; i++) {
      data[i] = x;
      x += step;
    }
  } else if (lg || dec || oct) {
    if (g_center && g_span && !(g_start && g_stop)) {
      // handled above
    }
    // log, dec and oct need start and stop, which may have been derived from center and span
    // above.
    if (!(g_start && g_stop)) {
      err_printf("Error: compose -> start and stop or center and span needed in case of log, dec or oct\n");
      tfree(name);
      return;
    }
    if (g_center && g_span) {
      if (!(center > span / 2)) {
        err_printf("Error: compose -> center must be greater than span/2\n");
        tfree(name);
        return;
      }
      if (center <= 0 || span <= 0) {
        err_printf("Error: compose -> center and span must be greater than 0\n");
        tfree(name);
        return;
      }
    }
    if (start <= 0 || stop <= 0) {
      err_printf("Error: compose -> start and stop must be greater than 0\n");
      tfree(name);
      return;
    }
    double count;
    // log gives the count directly; dec and oct give that many points per decade or per octave
    // (dividing by log10 of 2), plus one. Example: start 1, stop 100 and dec 10 give 21 points.
    if (lg)
      count = lg;
    else if (dec)
      count = std::round(dec * log10(stop / start)) + 1;
    else
      count = std::round(oct * log10(stop / start) / 0.3010299956639812) + 1;
    if (!cx_length_ok(count, "compose")) {
      tfree(name);
      return;
    }
    n = count >= 1 ? static_cast<int>(count) : 1;
    data = TMALLOC(double, n);
    // Point i is start*(stop/start)^(i/(n-1)), so the first point is start and the last is stop; a
    // single point is just start.
    for (int i = 0; i < n; i++) data[i] = n > 1 ? start * pow(stop / start, static_cast<double>(i) / (n - 1)) : start;
  } else if (gauss) {
    if (gauss <= 0) {
      err_printf("Error: compose -> The number of Gaussian distributed points, gauss, must be positive.\n");
      tfree(name);
      return;
    }
    n = gauss;
    if (!cx_length_ok(n, "compose")) {
      tfree(name);
      return;
    }
    if (!g_mean) mean = 0;
    data = TMALLOC(double, n);
    // Draws normal samples around mean, which is 0 unless given, with sd, which is 1 unless given.
    for (int i = 0; i < n; i++) data[i] = mean + sd * rand_gauss();
  } else {
    // For the uniform case, start and stop set mean to their midpoint and span to their distance.
    // Without them, mean defaults to 0.5 and span to 1.
    if (g_start != g_stop) {
      err_printf("Error: compose -> For uniform distribution (start, stop) can be only given as bundle.\n");
      tfree(name);
      return;
    }
    if (g_start) {
      if (g_mean || g_span) {
        err_printf("Error: compose -> For uniform distribution (start, stop) can't be mixed with mean or span.\n");
        tfree(name);
        return;
      }
      span = fabs(stop - start);
      mean = (start + stop) / 2;
    } else {
      if (!g_mean) mean = 0.5;
      if (!g_span) span = 1;
    }
    if (unif <= 0) {
      err_printf("Error: compose -> The number of uniformly distributed points, unif, must be positive.\n");
      tfree(name);
      return;
    }
    n = unif;
    if (!cx_length_ok(n, "compose")) {
      tfree(name);
      return;
    }
    data = TMALLOC(double, n);
    for (int i = 0; i < n; i++) data[i] = mean + span / 2 * rand_uniform_signed();
  }
  make_permanent(name, n, data);
  tfree(name);
}
