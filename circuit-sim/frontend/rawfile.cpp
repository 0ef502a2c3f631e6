// Raw data files in text and binary form: one plot written per call, every plot of a file read.
#include "rawfile.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "alloc.h"
#include "compat.h"
#include "dvec.h"
#include "ftstate.h"
#include "lexer.h"
#include "streams.h"
#include "variables.h"
#include "version.h"
#include "wordlist.h"

namespace {

// Sets the number of digits after the point for text values. An integer rawfileprec is used as it
// stands; a real one is rounded to the nearest integer, halves away from zero (6.5 gives 7).
// Without the variable the precision is 15.
int precision() {
  double d = 0;
  int n = 0;
  if (cp_getvar("rawfileprec", CP_NUM, &n, 0)) return n;
  if (cp_getvar("rawfileprec", CP_REAL, &d, 0)) return (int)std::lround(d);
  return 15;
}

// Builds the text of a variable's value by joining its word list, freeing both temporaries before
// returning. A list kind is wrapped in parentheses: elements a and b give "( a b )", which is the
// form the set syntax parses back.
std::string var_value_text(const variable* v) {
  wordlist* w = cp_varwl(v);
  char* j = wordlist_join(w);
  std::string s = j ? j : "";
  tfree(j);
  wordlist_free(w);
  if (v->var_kind == CP_LIST) s = "( " + s + " )";
  return s;
}

// Gives the name a vector gets in the Variables section. A voltage is wrapped as "v(...)" unless
// it already starts with "v(" in any case, or newcompat.eg is set. With keep_branch set, a
// current's name stays as it is. Otherwise the first "#branch" (7 characters) is cut out and the
// rest is wrapped, e.g. "vdd#branch" gives "i(vdd)". Other types keep their name.
std::string written_name(const dvec* v, bool keep_branch) {
  std::string n = v->v_name ? v->v_name : "";
  if (v->v_type == SV_VOLTAGE) {
    if (strncasecmp(n.c_str(), "v(", 2) != 0 && !newcompat.eg) return "v(" + n + ")";
    return n;
  }
  if (v->v_type == SV_CURRENT) {
    if (keep_branch) return n;
    size_t at = n.find("#branch");
    if (at != std::string::npos) n.erase(at, 7);
    if (strncasecmp(n.c_str(), "i(", 2) != 0) return "i(" + n + ")";
    return n;
  }
  return n;
}

}  // namespace

// Writes one plot in a fixed order: header lines, Command and Option lines, the Variables table,
// then either text values or raw doubles. It returns false on an empty plot, on an open failure,
// or when any write or the close fails; only that last case also sets ft_output_failed. The append
// argument picks between adding to the file and truncating it.
bool raw_write(const char* name, plot* pl, bool append, bool binary) {
  bool nopadding = cp_isset("nopadding");
  bool keep_branch = cp_isset("keep#branch");
  if (!pl->pl_dvecs) {
    fprintf(stderr, "Error: plot is empty, nothing written.\n");
    return false;
  }
  FILE* fp = fopen(name, append ? (binary ? "ab" : "a") : (binary ? "wb" : "w"));
  if (!fp) {
    fprintf(stderr, "%s: %s\n", name, strerror(errno));
    return false;
  }
  out_printf("%s raw file \"%s\"\n", binary ? "binary" : "ASCII", name);
  int count = 0, length = 0;
  bool complex = false;
  const dvec* longest = nullptr;
  for (dvec* v = pl->pl_dvecs; v; v = v->v_next) {
    count++;
    if (iscomplex(v)) complex = true;
    // Vectors with fewer than two dimensions are rewritten in the plot itself as one dimension of
    // their full length. The per-vector dims comparison below relies on every vector having v_dims
    // filled.
    if (v->v_numdims < 2) {
      v->v_numdims = 1;
      v->v_dims[0] = v->v_length;
    }
    // The strict comparison keeps the earliest vector among equally long ones. Its length becomes
    // "No. Points", and its dimensions become the plot's dimensions against which each vector is
    // compared.
    if (!longest || v->v_length > length) {
      length = v->v_length;
      longest = v;
    }
  }
  int ndims = longest->v_numdims;
  int dims[DV_MAXDIMS];
  memcpy(dims, longest->v_dims, sizeof dims);
  fprintf(fp, "Title: %s\n", pl->pl_title ? pl->pl_title : "");
  fprintf(fp, "Date: %s\n", pl->pl_date ? pl->pl_date : "");
  fprintf(fp, "Command: %s-%s, Build %s\n", CORVANE_NAME, CORVANE_VERSION, CORVANE_BUILD_DATE);
  fprintf(fp, "Plotname: %s\n", pl->pl_name ? pl->pl_name : "");
  // If any one vector is complex, the whole file is complex. Every real vector is then written as
  // pairs with an imaginary part of 0.
  fprintf(fp, "Flags: %s%s\n", complex ? "complex" : "real", nopadding ? " unpadded" : "");
  fprintf(fp, "No. Variables: %d\n", count);
  fprintf(fp, "No. Points: %d\n", length);
  // A Dimensions line is written only for a multi-dimensional plot. One dimension is implied by
  // the point count.
  if (ndims > 1) {
    char buf[128];
    dims_text(dims, ndims, buf);
    fprintf(fp, "Dimensions: %s\n", buf);
  }
  for (wordlist* w = pl->pl_commands; w; w = w->wl_next) fprintf(fp, "Command: %s\n", w->wl_word);
  for (variable* v = pl->pl_env; v; v = v->var_next) {
    if (v->var_kind == CP_BOOL)
      fprintf(fp, "Option: %s\n", v->var_name);
    else
      fprintf(fp, "Option: %s = %s\n", v->var_name, var_value_text(v).c_str());
  }
  // The scale goes first.
  if (pl->pl_scale && pl->pl_dvecs != pl->pl_scale) {
    // Finds the node before the scale, unlinks the scale and relinks it at the head. This reorders
    // the plot's own vector list for good, not just this file. If the scale is not in the list,
    // the order stays as it was.
    dvec* prev = pl->pl_dvecs;
    while (prev && prev->v_next != pl->pl_scale) prev = prev->v_next;
    if (prev) {
      prev->v_next = pl->pl_scale->v_next;
      pl->pl_scale->v_next = pl->pl_dvecs;
      pl->pl_dvecs = pl->pl_scale;
    }
  }
  // The snapshot fixes the file order. Position i is the variable number written in the table and
  // the column order in the data.
  std::vector<dvec*> vecs;
  for (dvec* v = pl->pl_dvecs; v; v = v->v_next) vecs.push_back(v);
  fprintf(fp, "Variables:\n");
  for (size_t i = 0; i < vecs.size(); i++) {
    const dvec* v = vecs[i];
    const char* tn = type_names(v->v_type);
    fprintf(fp, "\t%d\t%s\t%s", (int)i, written_name(v, keep_branch).c_str(), tn ? tn : "notype");
    if (v->v_flags & DV_MINGIVEN) fprintf(fp, " min=%e", v->v_minsignal);
    if (v->v_flags & DV_MAXGIVEN) fprintf(fp, " max=%e", v->v_maxsignal);
    if (v->v_defcolor) fprintf(fp, " color=%s", v->v_defcolor);
    if (v->v_gridtype) fprintf(fp, " grid=%d", v->v_gridtype);
    if (v->v_plottype) fprintf(fp, " plot=%d", v->v_plottype);
    // dims= is added only when a vector's shape differs from the plot's. For example, plot dims
    // 3,4 against a vector of 12 points in one dimension writes " dims=12".
    bool differ = v->v_numdims != ndims;
    for (int k = 0; !differ && k < ndims; k++) differ = v->v_dims[k] != dims[k];
    if (differ) {
      char buf[128];
      dims_text(v->v_dims, v->v_numdims, buf);
      fprintf(fp, " dims=%s", buf);
    }
    fputc('\n', fp);
  }
  int prec = precision();
  // Both formats loop over the longest vector's length. A shorter vector is either padded with
  // zeros or, under nopadding, left out of the points beyond its end.
  if (binary) {
    fprintf(fp, "Binary:\n");
    // Each point is one row of doubles: one per vector, or two per vector when the file is
    // complex. Under nopadding the row gets shorter once shorter vectors run out. The reserve
    // covers the widest row.
    std::vector<double> row;
    row.reserve(vecs.size() * 2);
    for (int p = 0; p < length; p++) {
      row.clear();
      for (const dvec* v : vecs) {
        if (p < v->v_length) {
          if (isreal(v)) {
            row.push_back(v->v_realdata[p]);
            if (complex) row.push_back(0.0);
          } else {
            row.push_back(v->v_compdata[p].re);
            row.push_back(v->v_compdata[p].im);
          }
        } else if (!nopadding) {
          row.push_back(0.0);
          if (complex) row.push_back(0.0);
        }
      }
      // The doubles are written in the machine's native layout. A failed write shows up in the
      // ferror check after the loop.
      fwrite(row.data(), sizeof(double), row.size(), fp);
    }
  } else {
    fprintf(fp, "Values:\n");
    for (int p = 0; p < length; p++) {
      // Each point starts with its index. The first value follows on the same line and each
      // further value gets its own tab-indented line. The fputc after the inner loop adds a blank
      // line between points.
      fprintf(fp, " %d", p);
      for (const dvec* v : vecs) {
        if (p < v->v_length) {
          if (!complex)
            fprintf(fp, "\t%.*e\n", prec, isreal(v) ? v->v_realdata[p] : v->v_compdata[p].re);
          else if (isreal(v))
            fprintf(fp, "\t%.*e,0.0\n", prec, v->v_realdata[p]);
          else
            fprintf(fp, "\t%.*e,%.*e\n", prec, v->v_compdata[p].re, prec, v->v_compdata[p].im);
        } else if (!nopadding) {
          // Padding writes zero values in the same shape as real data, so a reader counting values
          // per point stays aligned.
          if (complex)
            fprintf(fp, "\t%.*e,%.*e\n", prec, 0.0, prec, 0.0);
          else
            fprintf(fp, "\t%.*e\n", prec, 0.0);
        }
      }
      fputc('\n', fp);
    }
  }
  // fclose flushes what is still buffered, so it can fail even when no earlier error was flagged.
  // Both results must be good for true.
  bool ok = !ferror(fp);
  if (fclose(fp) != 0) ok = false;
  if (!ok) {
    fprintf(stderr, "%s: %s\n", name, strerror(errno));
    ft_output_failed = true;
  }
  return ok;
}

// ---- reading -----------------------------------------------------------------------------------

namespace {

// Reads one line of at most 511 characters (a longer line comes in pieces); the line end and
// a CR before it are dropped. False at the end of the file.
bool read_line(FILE* fp, std::string* out) {
  char buf[512];
  if (!fgets(buf, sizeof buf, fp)) return false;
  size_t n = strlen(buf);
  if (n && buf[n - 1] == '\n') {
    buf[--n] = 0;
    if (n && buf[n - 1] == '\r') buf[--n] = 0;
  }
  out->assign(buf, n);
  return true;
}

// A case-insensitive prefix test: "Title: x" matches the key "title:". Any text after the key is
// allowed.
bool starts(const std::string& line, const char* key) { return strncasecmp(line.c_str(), key, strlen(key)) == 0; }

// The value: the rest after the keyword's first word and the blanks after it.
std::string value_of(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && line[i] != ' ' && line[i] != '\t') i++;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
  return line.substr(i);
}

// The number after the two words of "No. Variables:" / "No. Points:"; digits only.
bool count_of(const std::string& line, long long* out) {
  // Skips two words plus the blanks after each ("No." and "Variables:"), so the digits must start
  // the third word.
  size_t i = 0;
  for (int w = 0; w < 2; w++) {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') i++;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
  }
  if (i >= line.size() || !isdigit((unsigned char)line[i])) return false;
  long long v = 0;
  while (i < line.size() && isdigit((unsigned char)line[i])) {
    v = v * 10 + (line[i] - '0');
    // Stops above 2^40 so the accumulator cannot overflow, and absurd counts fail early. A
    // non-digit after the digits just ends the scan: "No. Points: 12x" yields 12.
    if (v > (1LL << 40)) return false;
    i++;
  }
  *out = v;
  return true;
}

// Splits on whitespace and commas, except inside parentheses. For example "min=1, dims=(2,3)"
// gives "min=1" and "dims=(2,3)", and "real, unpadded" gives two words.
std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (isspace((unsigned char)s[i]) || s[i] == ',')) i++;
    if (i >= s.size()) break;
    size_t b = i;
    int depth = 0;
    while (i < s.size()) {
      if (s[i] == '(') depth++;
      if (s[i] == ')') depth--;
      // Separators end a word only at depth 0. An unmatched ")" makes depth negative, and the word
      // then also ends at the next separator.
      if (depth <= 0 && (isspace((unsigned char)s[i]) || s[i] == ',')) break;
      i++;
    }
    out.push_back(s.substr(b, i - b));
  }
  return out;
}

// Used as the date of a plot that has no Date: line before its Plotname: line. The text is in
// local time.
std::string now_text() {
  time_t t = time(nullptr);
  char buf[64];
  struct tm tmv;
  localtime_r(&t, &tmv);
  strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tmv);
  return buf;
}

// Owns the open file and every plot built so far. An early return from raw_read makes the
// destructor close the file and free each plot with its vectors. On success raw_read empties the
// list first, so only the file is closed.
struct reader {
  FILE* fp = nullptr;
  plot* list = nullptr;  // newest first
  // Vectors are released one by one and pl_dvecs is cleared before the plot record is freed, so
  // the record is freed without a vector list attached.
  ~reader() {
    if (fp) fclose(fp);
    while (list) {
      plot* n = list->pl_next;
      for (dvec* v = list->pl_dvecs; v;) {
        dvec* nv = v->v_next;
        dvec_release(v);
        v = nv;
      }
      list->pl_dvecs = nullptr;
      plot_free_record(list);
      list = n;
    }
  }
};

// Command lines are consed at the front while reading. Each plot's list is reversed once, to file
// order, when the next Plotname: starts or at end of file.
void reverse_commands(plot* pl) {
  if (pl) pl->pl_commands = wordlist_reverse(pl->pl_commands);
}

}  // namespace

// Reads the file line by line. Title and Date are remembered for the next plot; Plotname starts a
// plot and resets the per-plot state; Flags, counts and Dimensions configure it; Variables creates
// its vectors; Values or Binary fills them. A fatal error returns null and the reader frees all
// partial plots. Otherwise the list comes back with the last plot of the file first.
plot* raw_read(const char* name) {
  reader r;
  r.fp = fopen(name, "rb");
  if (!r.fp) {
    fprintf(stderr, "%s: %s\n", name, strerror(errno));
    return nullptr;
  }
  struct stat st{};
  // The file size bounds the declared counts further down. When fstat fails it is -1, and the
  // bound checks are skipped.
  long long file_size = fstat(fileno(r.fp), &st) == 0 ? (long long)st.st_size : -1;
  plot* cur = nullptr;
  std::string title, date, line;
  bool have_title = false, have_date = false;
  long long npoints = 0, nvars = 0;
  bool padded = true, after_values = false;
  // Per-plot state starts with only DV_PERMANENT. The Flags line ORs in real or complex, and a new
  // Plotname resets it.
  short flags = DV_PERMANENT;
  int pdims[DV_MAXDIMS];
  int pndims = 0;
  std::vector<std::string> scale_names;
  while (read_line(r.fp, &line)) {
    if (starts(line, "title:")) {
      title = value_of(line);
      have_title = true;
    } else if (starts(line, "date:")) {
      date = value_of(line);
      have_date = true;
    } else if (starts(line, "offset:")) {
      fprintf(stderr, "Warning: Offset: is not supported\n");
    } else if (starts(line, "plotname:")) {
      reverse_commands(cur);
      cur = static_cast<plot*>(tmalloc(sizeof(plot)));
      cur->pl_name = copy_string(value_of(line).c_str());
      // The date is the last Date: line seen since the previous plot, otherwise the current local
      // time. The title falls back to "default title" the same way.
      cur->pl_date = copy_string(have_date ? date.c_str() : now_text().c_str());
      cur->pl_title = copy_string(have_title ? title.c_str() : "default title");
      cur->pl_xdim = cur->pl_ydim = -1;
      cur->pl_next = r.list;
      r.list = cur;
      // A Title: or Date: value is used by one plot only. A following plot without its own lines
      // gets the defaults again.
      have_title = have_date = false;
      npoints = nvars = 0;
      pndims = 0;
      padded = true;
      after_values = false;
      flags = DV_PERMANENT;
    } else if (starts(line, "flags:")) {
      // Known flag words may repeat and combine. "padded" and "unpadded" override each other in
      // the order given, and an unknown word only warns.
      for (const std::string& w : words_of(value_of(line))) {
        if (strcasecmp(w.c_str(), "real") == 0)
          flags = static_cast<short>(flags | DV_REAL);
        else if (strcasecmp(w.c_str(), "complex") == 0)
          flags = static_cast<short>(flags | DV_COMPLEX);
        else if (strcasecmp(w.c_str(), "unpadded") == 0)
          padded = false;
        else if (strcasecmp(w.c_str(), "padded") == 0)
          padded = true;
        else
          fprintf(stderr, "Warning: unknown flag %s\n", w.c_str());
      }
    } else if (starts(line, "no. variables:")) {
      if (!count_of(line, &nvars)) {
        fprintf(stderr, "Error: bad rawfile\n  bad No. Variables: line\n  load aborted\n");
        return nullptr;
      }
    } else if (starts(line, "no. points:")) {
      if (!count_of(line, &npoints)) {
        fprintf(stderr, "Error: bad rawfile\n  bad No. Points: line\n  load aborted\n");
        return nullptr;
      }
    } else if (starts(line, "dimensions:")) {
      // No. Points must come first because the product of the dimensions is checked against it.
      // "Dimensions: 3,4" is accepted with 12 points and ignored with 10. An ignored line leaves
      // the plot one-dimensional.
      if (npoints == 0) {
        fprintf(stderr, "Error: misplaced Dimensions: line\n");
        continue;
      }
      int d[DV_MAXDIMS], n = 0;
      if (dims_parse(value_of(line).c_str(), d, &n) != 0) {
        fprintf(stderr, "Warning: syntax error in dimensions, ignored.\n");
        pndims = 0;
        continue;
      }
      long long prod = 1;
      for (int k = 0; k < n; k++) prod *= d[k];
      if (prod != npoints) {
        fprintf(stderr, "Warning: dimensions inconsistent with no. of points, ignored.\n");
        pndims = 0;
        continue;
      }
      pndims = n;
      memcpy(pdims, d, sizeof(int) * (size_t)n);
    } else if (starts(line, "command:")) {
      std::string v = value_of(line);
      // Command lines beginning with the program's own name are skipped. raw_write always writes
      // such a line first, so they do not pile up when files are read and written again.
      if (strncasecmp(v.c_str(), CORVANE_NAME, strlen(CORVANE_NAME)) == 0) continue;
      if (!cur) {
        fprintf(stderr, "Error: misplaced Command: line\n");
        continue;
      }
      cur->pl_commands = wordlist_cons(copy_string(v.c_str()), cur->pl_commands);
    } else if (starts(line, "option:")) {
      if (!cur) {
        fprintf(stderr, "Error: misplaced Option: line\n");
        continue;
      }
      // An option line is parsed with the same syntax as the set command, and the resulting
      // variables go to the end of the plot's settings so file order is kept.
      wordlist* w = cp_split_line(value_of(line).c_str());
      variable* vars = cp_parse_settings(w);
      wordlist_free(w);
      variable** tail = &cur->pl_env;
      while (*tail) tail = &(*tail)->var_next;
      *tail = vars;
    } else if (starts(line, "variables:")) {
      if (!cur) {
        fprintf(stderr, "Error: no plot name given\n");
        return nullptr;
      }
      if (!(flags & (DV_REAL | DV_COMPLEX))) {
        // Without either word the vectors would have no storage to read into.
        fprintf(stderr, "Error: bad rawfile\n  no real or complex in the Flags: line\n  load aborted\n");
        return nullptr;
      }
      // Counts beyond what the file can hold are a damaged header: refuse it rather than
      // allocate for them.
      int per_value = (flags & DV_COMPLEX) ? 16 : 8;
      if (nvars > 1000000 || (file_size >= 0 && (nvars > file_size || npoints > file_size ||
                                                 nvars * npoints > file_size / (per_value > 8 ? 4 : 2) + 1))) {
        fprintf(stderr, "Error: bad rawfile\n  No. Variables: %lld or No. Points: %lld too large for the file\n  load aborted\n",
                nvars, npoints);
        return nullptr;
      }
      // The first variable line may sit on the same line as "Variables:". If that rest is empty,
      // the next line is read as the first variable.
      std::string rest = value_of(line);
      if (rest.empty() && nvars > 0 && !read_line(r.fp, &rest)) {
        fprintf(stderr, "Error: unable to read line\n");
        return nullptr;
      }
      // Without a valid Dimensions line, every vector gets one dimension of npoints.
      if (pndims == 0) {
        pndims = 1;
        pdims[0] = (int)npoints;
      }
      // Indexed by variable number and filled from scale= arguments. The names are looked up only
      // when values start, because they may refer to vectors defined later.
      scale_names.assign((size_t)nvars, std::string());
      dvec* built = nullptr;  // newest first
      // If a variable line is missing, the loop stops early with the vectors built so far, so the
      // plot can have fewer vectors than No. Variables says.
      for (long long i = 0; i < nvars; i++) {
        std::string vl;
        if (i == 0) {
          vl = rest;
        } else if (!read_line(r.fp, &vl)) {
          fprintf(stderr, "Error: unable to read variable line\n");
          break;
        }
        // Word 0 is the index and is not used; word 1 is the name and word 2 the type. Further
        // words are key=value settings for this vector.
        std::vector<std::string> w = words_of(vl);
        std::string vname = w.size() > 1 ? w[1] : "no vars\n";
        if (w.size() < 2) fprintf(stderr, "Error: bad var line %s\n", vl.c_str());
        int type = SV_NOTYPE;
        if (w.size() > 2) {
          type = strcasecmp(w[2].c_str(), "none") == 0 ? SV_NOTYPE : type_number(w[2].c_str());
          if (type < 0) type = SV_NOTYPE;
        } else if (w.size() == 2) {
          fprintf(stderr, "Error: bad var line %s\n", vl.c_str());
        }
        // A name starting with a digit is wrapped in its type's abbreviation. For example, if the
        // abbreviation is "x", the name "3" becomes "x(3)".
        if (!vname.empty() && isdigit((unsigned char)vname[0])) {
          const char* u = type_abbrev(type);
          if (u && *u) vname = std::string(u) + "(" + vname + ")";
        }
        // Storage is sized for npoints. A later dims= can make v_length shorter but never longer,
        // so every index below v_length stays inside the storage.
        dvec* v = dvec_create(copy_string(vname.c_str()), type, flags, (int)npoints, nullptr);
        v->v_plot = cur;
        bool own_dims = false;
        for (size_t k = 3; k < w.size(); k++) {
          const std::string& a = w[k];
          // The min and max flags are set even when the number fails to parse; the message is the
          // only sign of the failure.
          if (starts(a, "min=")) {
            if (sscanf(a.c_str() + 4, "%lf", &v->v_minsignal) != 1) fprintf(stderr, "Error: bad arg %s\n", a.c_str());
            v->v_flags = static_cast<short>(v->v_flags | DV_MINGIVEN);
          } else if (starts(a, "max=")) {
            if (sscanf(a.c_str() + 4, "%lf", &v->v_maxsignal) != 1) fprintf(stderr, "Error: bad arg %s\n", a.c_str());
            v->v_flags = static_cast<short>(v->v_flags | DV_MAXGIVEN);
          } else if (starts(a, "color=")) {
            v->v_defcolor = copy_string(a.c_str() + 6);
          } else if (starts(a, "scale=")) {
            scale_names[(size_t)i] = a.substr(6);
          } else if (starts(a, "grid=")) {
            v->v_gridtype = atoi(a.c_str() + 5);
          } else if (starts(a, "plot=")) {
            v->v_plottype = atoi(a.c_str() + 5);
          } else if (starts(a, "dims=")) {
            int d[DV_MAXDIMS], n = 0;
            if (dims_parse(a.c_str() + 5, d, &n) != 0) {
              fprintf(stderr, "Warning: syntax error in dimensions, ignored.\n");
              continue;
            }
            long long prod = 1;
            for (int q = 0; q < n; q++) prod *= d[q];
            // A shape with more points than were allocated is skipped without a message, and the
            // vector keeps the plot's shape.
            if (prod > v->v_length) continue;
            v->v_length = (int)prod;
            v->v_numdims = n;
            memcpy(v->v_dims, d, sizeof(int) * (size_t)n);
            own_dims = true;
          } else {
            fprintf(stderr, "Warning: bad var param %s\n", a.c_str());
          }
        }
        // Vectors without their own dims= take the plot's dimensions, or the single npoints
        // dimension.
        if (!own_dims) {
          v->v_numdims = pndims;
          memcpy(v->v_dims, pdims, sizeof(int) * (size_t)pndims);
        }
        v->v_next = built;
        built = v;
      }
      // Into file order.
      dvec* ordered = nullptr;
      while (built) {
        dvec* n = built->v_next;
        built->v_next = ordered;
        ordered = built;
        built = n;
      }
      cur->pl_dvecs = ordered;
      // The first vector in file order is the plot's scale, matching raw_write, which always
      // writes the scale first.
      cur->pl_scale = ordered;
    } else if (starts(line, "values:") || starts(line, "binary:")) {
      if (!cur) {
        fprintf(stderr, "Error: no plot name given\n");
        return nullptr;
      }
      bool binary = starts(line, "binary:");
      std::vector<dvec*> vecs;
      for (dvec* v = cur->pl_dvecs; v; v = v->v_next) vecs.push_back(v);
      // Scale names are matched case-insensitively against all of the plot's vectors, and the last
      // match wins. An unknown name gives a message and leaves that vector's v_scale null.
      for (size_t i = 0; i < vecs.size() && i < scale_names.size(); i++) {
        if (scale_names[i].empty()) continue;
        dvec* found = nullptr;
        for (dvec* v : vecs)
          if (strcasecmp(v->v_name, scale_names[i].c_str()) == 0) found = v;
        if (!found) fprintf(stderr, "Error: no such vector %s\n", scale_names[i].c_str());
        vecs[i]->v_scale = found;
      }
      bool complex = (flags & DV_COMPLEX) != 0;
      // Only a real plot named "Device Cross Section", with a two-dimensional grid of more than
      // one point each way that fills all npoints, gets pl_xdim and pl_ydim. Every other plot
      // keeps -1 for both.
      if ((flags & DV_REAL) && !complex && cur->pl_name && strcmp(cur->pl_name, "Device Cross Section") == 0 &&
          pndims == 2 && pdims[0] > 1 && pdims[1] > 1 && (long long)pdims[0] * pdims[1] == npoints) {
        cur->pl_xdim = pdims[0];
        cur->pl_ydim = pdims[1];
      }
      // With no points nothing is read. After a text section, later stray one-word lines are still
      // tolerated, just as after real data.
      if (npoints < 1) {
        after_values = !binary;
        continue;
      }
      for (long long p = 0; p < npoints; p++) {
        if (!binary) {
          int idx;
          // The text index is read to stay in step with the file, but its value is not checked
          // against p.
          if (fscanf(r.fp, " %d", &idx) != 1) {
            fprintf(stderr, "Error: unable to read point count\n");
            break;
          }
        }
        for (dvec* v : vecs) {
          bool inside = p < v->v_length;
          // A point beyond a vector's length is still read and thrown away when the file is
          // padded. In an unpadded file it is not present, so nothing is read for it.
          if (!inside && !padded) continue;
          double re = 0, im = 0;
          bool ok;
          if (binary) {
            // Binary values are native doubles. A complex value reads the real part, then the
            // imaginary part.
            ok = fread(&re, sizeof re, 1, r.fp) == 1 && (!complex || fread(&im, sizeof im, 1, r.fp) == 1);
          } else {
            // Complex text values must be written as "re, im" (the comma is required, blanks
            // around it are optional), as raw_write produces them.
            ok = complex ? fscanf(r.fp, " %lf, %lf", &re, &im) == 2 : fscanf(r.fp, " %lf", &re) == 1;
          }
          if (!ok) {
            fprintf(stderr, "Error: bad rawfile\n  point %lld, var %s\n  load aborted\n", p, v->v_name);
            return nullptr;
          }
          if (!inside) continue;
          if (complex)
            v->v_compdata[p] = {re, im};
          else
            v->v_realdata[p] = re;
        }
      }
      // Only text data sets after_values. After binary data, the next line must again be a known
      // keyword.
      after_values = !binary;
    } else {
      // After text data, lines of at most one word (blank ones too) are skipped, and anything
      // longer aborts. Before any data has been read, every unknown line aborts, empty ones
      // included.
      if (after_values) {
        if (words_of(line).size() > 1) {
          fprintf(stderr, "Error: strange line in rawfile:\n  %s\n  load aborted.\n", line.c_str());
          return nullptr;
        }
      } else if (!line.empty()) {
        fprintf(stderr, "Error: strange line in rawfile:\n  %s\n  load aborted.\n", line.c_str());
        return nullptr;
      } else {
        fprintf(stderr, "Error: strange line in rawfile:\n  %s\n  load aborted.\n", line.c_str());
        return nullptr;
      }
    }
  }
  // The last plot's commands still need reversing. Clearing r.list hands the plots to the caller,
  // so the reader's destructor only closes the file.
  reverse_commands(cur);
  plot* result = r.list;
  r.list = nullptr;
  return result;
}
